// The typed key-context setters for derivations, MAC keys and signatures.
// Each value reaches a provider-run operation as one parameter record and a
// legacy method as the numbered control it has always understood; which
// one depends only on whether the context holds provider operation state.
#include <climits>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_setters.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

using krvn::pkey_setters::get_one;
using krvn::pkey_setters::provided;
using krvn::pkey_setters::set_one;

constexpr int kSigOps = KRVN_PKEY_OP_TYPE_SIG;
constexpr int kDerive = EVP_PKEY_OP_DERIVE;
// The same name is used to look for the parameter, read it back and set it, so the append path
// cannot read one parameter and write another.
constexpr const char *kInfo = "info";

// One shared bit is enough, so a mask such as kSigOps accepts each operation whose bit is in it. A
// null context fails here, which lets the setters below test for null and for the wrong operation
// in one step.
bool takes(const EVP_PKEY_CTX *ctx, int optype) { return ctx != nullptr && (ctx->operation & optype) != 0; }

// A null context is sent down the control route only to keep provided() from being called on it;
// the callee refuses it with -2 before it looks at that choice.
int set_octets(EVP_PKEY_CTX *ctx, const char *param, int optype, int cmd, const void *data, int len) {
  return evp_pkey_ctx_set1_octet_string(ctx, ctx == nullptr || !provided(ctx), param, optype, cmd,
                                        static_cast<const unsigned char *>(data), len);
}

// Handles a null context as set_octets does: the refusal is left to evp_pkey_ctx_set_md.
int set_digest(EVP_PKEY_CTX *ctx, const EVP_MD *md, const char *param, int optype, int cmd) {
  return evp_pkey_ctx_set_md(ctx, md, ctx == nullptr || !provided(ctx), param, optype, cmd);
}

// The provider's current info with the new bytes behind it, set again as
// one value. Nothing is set unless the old value was read in full.
int append_info(EVP_PKEY_CTX *ctx, const unsigned char *data, int datalen) {
  // With no buffer and size 0 the first read only asks for the length, which comes back in
  // return_size.
  KRVN_PARAM probe = KRVN_PARAM_construct_octet_string(kInfo, nullptr, 0);
  if (get_one(ctx, probe, false) <= 0 || probe.return_size == KRVN_PARAM_NOT_MODIFIED) return 0;
  const uint32_t current = probe.return_size;
  // Sizes come back as 32-bit values, so the sum must fit in one too. The test subtracts from the
  // maximum because adding first could wrap round.
  KRVN_RAISE_RETURN_IF(current > UINT32_MAX - static_cast<uint32_t>(datalen), ERR_LIB_EVP, EVP_R_INVALID_LENGTH, 0);
  // With 10 bytes held and 4 new ones, total is 14: the old value is read into offsets 0 to 9 and
  // the new bytes are copied to offsets 10 to 13. The caller has already turned away datalen of 0
  // or less, so total is at least 1.
  const size_t total = static_cast<size_t>(current) + static_cast<size_t>(datalen);
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_zalloc(total)), total);
  if (buf.get() == nullptr) return 0;
  if (current != 0) {
    KRVN_PARAM old = KRVN_PARAM_construct_octet_string(kInfo, buf.get(), current);
    // The second read must give exactly the length the probe gave. A shorter answer would leave
    // zero bytes between the old info and the new, and these would become part of the derivation
    // input.
    if (get_one(ctx, old, false) <= 0 || old.return_size != current) return 0;
  }
  std::memcpy(buf.get() + current, data, static_cast<size_t>(datalen));
  return set_one(ctx, KRVN_PARAM_construct_octet_string(kInfo, buf.get(), total), false);
}

}  // namespace

namespace krvn::pkey_setters {

// A length below 1 gives -2 with no error recorded, while -2 from the operation itself also
// records "command not supported" under the caller's name in func.
int set_kdf_outlen(EVP_PKEY_CTX *ctx, int len, const char *func) {
  if (len < 1) return -2;
  size_t outlen = static_cast<size_t>(len);
  const int ret = set_one(ctx, KRVN_PARAM_construct_size_t("kdf-outlen", &outlen));
  if (ret == -2) KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
  return ret;
}

// The caller picks in unsupported what it returns when the operation lacks this parameter; other
// failures give -1. *len is written only on success.
int get_kdf_outlen(EVP_PKEY_CTX *ctx, int *len, int unsupported, const char *func) {
  // Stays out of range unless the operation answers.
  size_t outlen = static_cast<size_t>(-1);
  KRVN_PARAM record = KRVN_PARAM_construct_size_t("kdf-outlen", &outlen);
  const int ret = get_one(ctx, record);
  if (ret == -2) {
    KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
    return unsupported;
  }
  // If the read reports 1 but never fills outlen, it still holds the largest size_t, which is
  // above INT_MAX, so the result is -1 and not a made-up length.
  if (ret != 1 || outlen > static_cast<size_t>(INT_MAX)) return -1;
  *len = static_cast<int>(outlen);
  return 1;
}

// Ownership of ukm moves only on success: the buffer is freed here once the set returns 1. On any
// other result the caller still owns it and must free it.
int set0_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len, const char *func) {
  const int ret = set_one(ctx, KRVN_PARAM_construct_octet_string("kdf-ukm", ukm, static_cast<size_t>(len)));
  if (ret == -2) KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
  if (ret == 1) KRVN_free(ukm);
  return ret;
}

// Returns the length, with *ukm pointing at the bytes the operation handed out; no copy is made
// here, so the caller must not free them. On failure *ukm is left as it was.
int get0_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm, int unsupported, const char *func) {
  void *found = nullptr;
  KRVN_PARAM record = KRVN_PARAM_construct_octet_ptr("kdf-ukm", &found, 0);
  const int ret = get_one(ctx, record);
  if (ret == -2) {
    KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
    return unsupported;
  }
  // The length is returned as an int, so one above INT_MAX would turn negative and look like an
  // error code.
  if (ret != 1 || record.return_size > static_cast<uint32_t>(INT_MAX)) return -1;
  *ukm = static_cast<unsigned char *>(found);
  return static_cast<int>(record.return_size);
}

}  // namespace krvn::pkey_setters

extern "C" {

int evp_pkey_ctx_set1_octet_string(EVP_PKEY_CTX *ctx, int use_ctrl, const char *param, int optype, int cmd,
                                   const unsigned char *data, int datalen) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, optype), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (use_ctrl) return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, datalen, const_cast<unsigned char *>(data));
  // Checked before the cast below, where -1 would become the largest size_t.
  KRVN_RAISE_RETURN_IF(datalen < 0, ERR_LIB_EVP, EVP_R_INVALID_LENGTH, 0);
  return set_one(ctx, KRVN_PARAM_construct_octet_string(param, const_cast<unsigned char *>(data),
                                                        static_cast<size_t>(datalen)),
                 false);
}

int evp_pkey_ctx_set_md(EVP_PKEY_CTX *ctx, const EVP_MD *md, int use_ctrl, const char *param, int optype, int cmd) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, optype), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (use_ctrl) return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, 0, const_cast<EVP_MD *>(md));
  // No digest is sent as the empty name, which the operation reads as
  // "none chosen".
  const char *name = md != nullptr ? EVP_MD_get0_name(md) : nullptr;
  // A writable array, since the name is passed on as a plain char pointer; it lives until set_one
  // returns. Its length is sent as 0, the terminator not being counted.
  char empty[1] = {'\0'};
  char *text = name != nullptr ? const_cast<char *>(name) : empty;
  return set_one(ctx, KRVN_PARAM_construct_utf8_string(param, text, std::strlen(text)), false);
}

// Both routes get the address of the local value, which is valid only during this call. The
// control's integer argument is an int and could cut off a 64-bit value, so it is sent as 0.
int evp_pkey_ctx_set_uint64(EVP_PKEY_CTX *ctx, const char *param, int optype, int cmd, uint64_t value) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, kDerive), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (provided(ctx)) return set_one(ctx, KRVN_PARAM_construct_uint64(param, &value), false);
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, 0, &value);
}

int evp_pkey_ctx_add1_octet_string(EVP_PKEY_CTX *ctx, const unsigned char *data, int datalen) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, kDerive), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  // A legacy method appends by itself.
  if (!provided(ctx))
    return EVP_PKEY_CTX_ctrl(ctx, -1, kDerive, EVP_PKEY_CTRL_HKDF_INFO, datalen, const_cast<unsigned char *>(data));
  KRVN_RAISE_RETURN_IF(datalen < 0, ERR_LIB_EVP, EVP_R_INVALID_LENGTH, 0);
  // Adding nothing succeeds without touching the provider, and append_info can then count on a
  // length above 0.
  if (datalen == 0) return 1;
  // A provider replaces its info on every set; one that cannot read it back
  // keeps only the last piece.
  if (KRVN_PARAM_locate_const(EVP_PKEY_CTX_gettable_params(ctx), kInfo) != nullptr)
    return append_info(ctx, data, datalen);
  // The 0 forces the parameter route, so the control number passed here goes unused.
  return evp_pkey_ctx_set1_octet_string(ctx, 0, kInfo, kDerive, EVP_PKEY_CTRL_HKDF_INFO, data, datalen);
}

// Tied to key generation, unlike the derivation setters below: a context set up only to derive
// gets -2.
int EVP_PKEY_CTX_set_mac_key(EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen) {
  return set_octets(ctx, "priv", EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, key, keylen);
}

int EVP_PKEY_CTX_set1_scrypt_salt(EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen) {
  return set_octets(ctx, "salt", kDerive, EVP_PKEY_CTRL_SCRYPT_SALT, salt, saltlen);
}

int EVP_PKEY_CTX_set1_pbe_pass(EVP_PKEY_CTX *ctx, const char *pass, int passlen) {
  return set_octets(ctx, "pass", kDerive, EVP_PKEY_CTRL_PASS, pass, passlen);
}

int EVP_PKEY_CTX_set1_hkdf_key(EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen) {
  return set_octets(ctx, "key", kDerive, EVP_PKEY_CTRL_HKDF_KEY, key, keylen);
}

// Shares the parameter name "salt" with the scrypt setter; only the legacy control number tells
// the two apart.
int EVP_PKEY_CTX_set1_hkdf_salt(EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen) {
  return set_octets(ctx, "salt", kDerive, EVP_PKEY_CTRL_HKDF_SALT, salt, saltlen);
}

int EVP_PKEY_CTX_add1_tls1_prf_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, int seedlen) {
  return set_octets(ctx, "seed", kDerive, EVP_PKEY_CTRL_TLS_SEED, seed, seedlen);
}

int EVP_PKEY_CTX_set1_tls1_prf_secret(EVP_PKEY_CTX *ctx, const unsigned char *secret, int secretlen) {
  return set_octets(ctx, "secret", kDerive, EVP_PKEY_CTRL_TLS_SECRET, secret, secretlen);
}

int EVP_PKEY_CTX_set_hkdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return set_digest(ctx, md, "digest", kDerive, EVP_PKEY_CTRL_HKDF_MD);
}

int EVP_PKEY_CTX_set_tls1_prf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return set_digest(ctx, md, "digest", kDerive, EVP_PKEY_CTRL_TLS_MD);
}

// Uses the signature mask in place of kDerive, so one setter serves each operation in that mask.
// The sign and verify init calls must come first, or it returns -2.
int EVP_PKEY_CTX_set_signature_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return set_digest(ctx, md, "digest", kSigOps, EVP_PKEY_CTRL_MD);
}

// The value is passed on with no range check here, as with r, p and the memory limit below.
int EVP_PKEY_CTX_set_scrypt_N(EVP_PKEY_CTX *ctx, uint64_t n) {
  return evp_pkey_ctx_set_uint64(ctx, "n", kDerive, EVP_PKEY_CTRL_SCRYPT_N, n);
}

int EVP_PKEY_CTX_set_scrypt_r(EVP_PKEY_CTX *ctx, uint64_t r) {
  return evp_pkey_ctx_set_uint64(ctx, "r", kDerive, EVP_PKEY_CTRL_SCRYPT_R, r);
}

int EVP_PKEY_CTX_set_scrypt_p(EVP_PKEY_CTX *ctx, uint64_t p) {
  return evp_pkey_ctx_set_uint64(ctx, "p", kDerive, EVP_PKEY_CTRL_SCRYPT_P, p);
}

int EVP_PKEY_CTX_set_scrypt_maxmem_bytes(EVP_PKEY_CTX *ctx, uint64_t maxmem_bytes) {
  return evp_pkey_ctx_set_uint64(ctx, "maxmem_bytes", kDerive, EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES, maxmem_bytes);
}

int EVP_PKEY_CTX_set_hkdf_mode(EVP_PKEY_CTX *ctx, int mode) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, kDerive), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (!provided(ctx)) return EVP_PKEY_CTX_ctrl(ctx, -1, kDerive, EVP_PKEY_CTRL_HKDF_MODE, mode, nullptr);
  // Only the parameter route checks the sign, and it answers 0, not the -2 used for a wrong
  // operation. The legacy control gets mode as given.
  KRVN_RAISE_RETURN_IF(mode < 0, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
  return set_one(ctx, KRVN_PARAM_construct_int("mode", &mode), false);
}

int EVP_PKEY_CTX_get_signature_md(EVP_PKEY_CTX *ctx, const EVP_MD **md) {
  KRVN_RAISE_RETURN_IF(!takes(ctx, kSigOps), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (!provided(ctx)) return EVP_PKEY_CTX_ctrl(ctx, -1, kSigOps, EVP_PKEY_CTRL_GET_MD, 0, md);
  // Room for a name of 79 characters and its terminator.
  char name[80] = "";
  KRVN_PARAM record = KRVN_PARAM_construct_utf8_string("digest", name, sizeof name);
  // Each failure of the read becomes 0 here, so on this route -2 comes only from the operation
  // check above. *md is written only once the name has been resolved to a digest in the context's
  // own library context.
  if (get_one(ctx, record, false) <= 0) return 0;
  const EVP_MD *found = evp_get_digestbyname_ex(ctx->libctx, name);
  if (found == nullptr) return 0;
  *md = found;
  return 1;
}

}  // extern "C"
