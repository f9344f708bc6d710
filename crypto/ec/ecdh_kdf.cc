// The ANSI X9.63 derivation of key material from an agreed secret, through
// the provider KDF so that one implementation serves every caller.
#include "crypto/ec/ec_local.h"
#include "include/internal/kdf_derive.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

extern "C" {

// Runs one X963KDF derivation: the digest's name, the secret and the shared info go into a
// parameter list that derive_once turns into outlen bytes. ECDH_KDF_X9_62 is the same call with a
// null library context and property query.
int krvn_ecdh_kdf_X9_63(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                        const unsigned char *sinfo, size_t sinfolen, const EVP_MD *md,
                        KRVN_LIB_CTX *libctx, const char *propq) {
  // The KDF is told its digest by name, so one without a name fails before out is touched.
  const char *mdname = EVP_MD_get0_name(md);
  if (mdname == nullptr) return 0;
  // The constructors take non-const pointers, hence the casts. No count is passed on, so the end
  // entry must stay last.
  const KRVN_PARAM params[] = {
      KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(mdname), 0),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, const_cast<unsigned char *>(Z), Zlen),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_INFO, const_cast<unsigned char *>(sinfo),
                                        sinfolen),
      KRVN_PARAM_construct_end()};
  return krvn::evp::derive_once(libctx, "X963KDF", propq, out, outlen, params);
}

int ECDH_KDF_X9_62(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                   const unsigned char *sinfo, size_t sinfolen, const EVP_MD *md) {
  return krvn_ecdh_kdf_X9_63(out, outlen, Z, Zlen, sinfo, sinfolen, md, nullptr, nullptr);
}

}  // extern "C"
