// scrypt in one call through the provider derivation "SCRYPT"; the cost
// checks are the derivation's, which reports them itself.
#include <cstdint>

#include "crypto/evp/kdf_local.h"
#include "include/internal/err.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {
// The memory ceiling of a call that names none.
constexpr uint64_t kDefaultMaxMem = 32u * 1024u * 1024u;
}  // namespace

extern "C" {

// The scalars are by-value copies, and the parameter list points at them and at the caller's
// buffers, so everything it names must stay put until derive_once returns.
int EVP_PBE_scrypt_ex(const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t N,
                      uint64_t r, uint64_t p, uint64_t maxmem, unsigned char *key, size_t keylen, KRVN_LIB_CTX *ctx,
                      const char *propq) {
  // r and p arrive as 64-bit values but must fit 32 bits: 4294967295 goes on to the derivation,
  // 4294967296 raises here. N is passed on unchecked.
  KRVN_RAISE_RETURN_IF(r > UINT32_MAX || p > UINT32_MAX, ERR_LIB_EVP, EVP_R_PARAMETER_TOO_LARGE, 0);
  static const char kEmpty[] = "";
  if (pass == nullptr) {
    pass = kEmpty;
    passlen = 0;
  }
  if (salt == nullptr) {
    salt = reinterpret_cast<const unsigned char *>(kEmpty);
    saltlen = 0;
  }
  // Zero selects the default, 32 * 1024 * 1024 = 33554432, so a caller cannot ask for a ceiling of
  // zero.
  if (maxmem == 0) maxmem = kDefaultMaxMem;
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, const_cast<char *>(pass), passlen),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt), saltlen),
      KRVN_PARAM_construct_uint64(KRVN_KDF_PARAM_SCRYPT_N, &N),
      KRVN_PARAM_construct_uint64(KRVN_KDF_PARAM_SCRYPT_R, &r),
      KRVN_PARAM_construct_uint64(KRVN_KDF_PARAM_SCRYPT_P, &p),
      KRVN_PARAM_construct_uint64(KRVN_KDF_PARAM_SCRYPT_MAXMEM, &maxmem),
      KRVN_PARAM_construct_end()};
  return krvn::evp::derive_once(ctx, "SCRYPT", propq, key, keylen, params);
}

int EVP_PBE_scrypt(const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t N, uint64_t r,
                   uint64_t p, uint64_t maxmem, unsigned char *key, size_t keylen) {
  return EVP_PBE_scrypt_ex(pass, passlen, salt, saltlen, N, r, p, maxmem, key, keylen, nullptr, nullptr);
}

}  // extern "C"
