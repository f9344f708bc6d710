// What the small hash-iterating password derivations (PKCS #12, PBKDF1,
// PVK) hold alike: a digest, a password that is wiped whenever it goes,
// and a salt; set from an array, a part of the frame, and checked present.
#ifndef QUORIX_PROVIDERS_KDFS_PASSWORD_INPUTS_H
#define QUORIX_PROVIDERS_KDFS_PASSWORD_INPUTS_H

#include "include/korvane/core_names.h"
#include "providers/implementations/kdfs/kdfcommon.h"

namespace krvn::prov {

struct PasswordInputs {
  PROV_DIGEST digest;
  unsigned char *pass;
  size_t pass_len;
  unsigned char *salt;
  size_t salt_len;
};

// The inputs as a part of a derivation's frame: the salt, the password,
// then the digest, in the order a copy takes them.
template <auto M>
using PasswordInputsAt = kdf::Nested<M, kdf::Secret<&PasswordInputs::salt, &PasswordInputs::salt_len>,
                                   kdf::Secret<&PasswordInputs::pass, &PasswordInputs::pass_len>,
                                   kdf::Digest<&PasswordInputs::digest>>;

// The digest (when the array names one), then password and salt.
inline int set_inputs(PasswordInputs &in, const KRVN_PARAM params[], KRVN_LIB_CTX *libctx) {
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr &&
      krvn_prov_digest_load_from_params(&in.digest, params, libctx) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PASSWORD); p != nullptr) {
    if (store_present_bytes(p, in.pass, in.pass_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT); p != nullptr) {
    if (store_present_bytes(p, in.salt, in.salt_len) == 0) return 0;
  }
  return 1;
}

// "missing pass" or "missing salt" when one is not there.
inline int inputs_present(const PasswordInputs &in) {
  if (in.pass == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_PASS);
    return 0;
  }
  if (in.salt == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SALT);
    return 0;
  }
  return 1;
}

}  // namespace krvn::prov

#endif
