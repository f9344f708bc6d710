// PBKDF2-HMAC in one call, through the provider derivation with its lower
// bounds off: password-based encryption and scrypt need short salts, one
// iteration and any key length.
#include <cstring>

#include "crypto/evp/kdf_local.h"
#include "include/internal/pbkdf2.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

extern "C" {

// Turns a password, salt, iteration count and digest into keylen bytes at out with a single PBKDF2
// derivation. The extended function normalises its inputs, packs them into a parameter array and
// hands that to derive_once. The two public functions forward to it with a null library context
// and property query, one with the caller's digest and the other with a SHA1 digest it fetches
// itself.
int krvn_pkcs5_pbkdf2_hmac_ex(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
                              const EVP_MD *digest, int keylen, unsigned char *out, KRVN_LIB_CTX *libctx,
                              const char *propq) {
  static const char kEmpty[] = "";
  // A null password becomes the empty one whatever passlen says, so null with length 5 derives
  // from zero bytes.
  if (pass == nullptr) {
    pass = kEmpty;
    passlen = 0;
  } else if (passlen == -1) {
    passlen = static_cast<int>(std::strlen(pass));
  }
  if (salt == nullptr && saltlen == 0) salt = reinterpret_cast<const unsigned char *>(kEmpty);
  // A length of -1 has been resolved by now for a non-null password, so -2, for example, is
  // refused here, before the casts to size_t could make it huge.
  if (digest == nullptr || passlen < 0 || saltlen < 0 || keylen < 0) return 0;
  const char *mdname = EVP_MD_get0_name(digest);
  if (mdname == nullptr) return 0;
  int pkcs5 = 1;
  // The array points at iter and pkcs5 instead of holding their values, so both must stay alive
  // until derive_once returns.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, const_cast<char *>(pass),
                                                           static_cast<size_t>(passlen)),
                         KRVN_PARAM_construct_int(KRVN_KDF_PARAM_PKCS5, &pkcs5),
                         KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt),
                                                           static_cast<size_t>(saltlen)),
                         KRVN_PARAM_construct_int(KRVN_KDF_PARAM_ITER, &iter),
                         KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(mdname), 0),
                         KRVN_PARAM_construct_end()};
  return krvn::evp::derive_once(libctx, "PBKDF2", propq, out, static_cast<size_t>(keylen), params);
}

int PKCS5_PBKDF2_HMAC(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
                      const EVP_MD *digest, int keylen, unsigned char *out) {
  return krvn_pkcs5_pbkdf2_hmac_ex(pass, passlen, salt, saltlen, iter, digest, keylen, out, nullptr, nullptr);
}

int PKCS5_PBKDF2_HMAC_SHA1(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter, int keylen,
                           unsigned char *out) {
  // The digest is fetched anew for each call, and must be released only after the derivation has
  // used it.
  EVP_MD *sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  if (sha1 == nullptr) return 0;
  const int ok = krvn_pkcs5_pbkdf2_hmac_ex(pass, passlen, salt, saltlen, iter, sha1, keylen, out, nullptr, nullptr);
  EVP_MD_free(sha1);
  return ok;
}

}  // extern "C"
