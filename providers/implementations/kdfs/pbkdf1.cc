// PBKDF1 of PKCS #5 (RFC 8018 section 5.1): the hash of password and salt,
// re-hashed, at most one digest long. Kept for the old password-based
// encryption that needs it.
#include <cstdint>
#include <cstring>

#include "include/korvane/evp.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/kdfs/password_inputs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::PasswordInputs;

// Derives a key by hashing password then salt once, re-hashing the digest until the iteration
// count is reached, and copying out its leading bytes. Settings gather in one context: the
// parameter setter can run on its own beforehand and runs again at the start of a derive call,
// which then checks that the inputs are present before any hashing. The dispatch table at the end
// hands these functions to the provider framework.
constexpr size_t kBlock = 64;

struct KDF_PBKDF1 {
  void *provctx;
  PasswordInputs in;
  uint64_t iter;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_PBKDF1, kdf::Provider<&KDF_PBKDF1::provctx>,
                             krvn::prov::PasswordInputsAt<&KDF_PBKDF1::in>, kdf::Value<&KDF_PBKDF1::iter>>;

int kdf_pbkdf1_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF1 *>(vctx);
  if (params == nullptr) return 1;
  if (set_inputs(ctx->in, params, libctx_of(ctx)) == 0) return 0;
  // An absent count leaves the earlier value in place, so settings from separate calls add up.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_ITER);
      p != nullptr && KRVN_PARAM_get_uint64(p, &ctx->iter) == 0)
    return 0;
  return 1;
}

int kdf_pbkdf1_do_derive(const unsigned char *pass, size_t passlen, const unsigned char *salt, size_t saltlen,
                         uint64_t iter, const EVP_MD *md, unsigned char *out, size_t n) {
  EVP_MD_CTX *mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_EVP_LIB);
    return 0;
  }
  unsigned char t[kBlock];
  int ok = EVP_DigestInit_ex(mctx, md, nullptr) != 0 && EVP_DigestUpdate(mctx, pass, passlen) != 0 &&
           EVP_DigestUpdate(mctx, salt, saltlen) != 0 && EVP_DigestFinal_ex(mctx, t, nullptr) != 0;
  const int hlen = md != nullptr ? EVP_MD_get_size(md) : 0;
  // A null digest or one without a positive size stops here, before hlen is cast to size_t, where
  // a negative value would turn huge.
  if (ok && hlen <= 0) ok = 0;
  // The result is a prefix of one digest, with no second block to draw on: SHA-1 gives 20 bytes,
  // so n = 16 is served and n = 24 is refused.
  if (ok && n > static_cast<size_t>(hlen)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_LENGTH_TOO_LARGE);
    ok = 0;
  }
  // The hash above counts as iteration one, so iter = 1000 means 999 re-hashes here, and 0 or 1
  // means none.
  for (uint64_t i = 1; ok && i < iter; ++i)
    ok = EVP_DigestInit_ex(mctx, md, nullptr) != 0 && EVP_DigestUpdate(mctx, t, static_cast<size_t>(hlen)) != 0 &&
         EVP_DigestFinal_ex(mctx, t, nullptr) != 0;
  if (ok) std::memcpy(out, t, n);
  // t holds key material, so failures run down to this wipe through ok instead of returning early.
  KORVANE_cleanse(t, sizeof t);
  EVP_MD_CTX_free(mctx);
  return ok ? 1 : 0;
}

int kdf_pbkdf1_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF1 *>(vctx);
  // Parameters passed with the call are stored first, so they take part in this derivation.
  if (!krvn_prov_is_running() || kdf_pbkdf1_set_ctx_params(ctx, params) == 0) return 0;
  if (inputs_present(ctx->in) == 0) return 0;
  return kdf_pbkdf1_do_derive(ctx->in.pass, ctx->in.pass_len, ctx->in.salt, ctx->in.salt_len, ctx->iter,
                              krvn_prov_digest_md(&ctx->in.digest), key, keylen);
}

const KRVN_PARAM *kdf_pbkdf1_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_ITER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_pbkdf1_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_pbkdf1_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_pbkdf1_settable_ctx_params, krvn::prov::get_unlimited_size<-2>,
                             kdf_pbkdf1_set_ctx_params)};

}  // extern "C"
