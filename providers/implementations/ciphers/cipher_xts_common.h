// The XTS envelope shared by the block ciphers that offer it: one data unit
// per update or one-shot call with the tweak of the last initialisation,
// the unit's size limits, the copy of a context, and the method table over
// a frame row (creation, release, fixed answers). A family names its
// context, its key check, its settable parameters and how it runs a unit:
//   struct Family {
//     using Ctx = ...;  // base, ks1.ks, ks2.ks and xts as in the AES record
//     static constexpr bool marks_key_set;
//     static int check_key(const unsigned char *key, size_t keylen, int enc);
//     static int set_ctx_params(void *vctx, const KRVN_PARAM params[]);
//     static int run_unit(Ctx *x, const unsigned char *in, unsigned char *out, size_t len);
//   };
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_XTS_COMMON_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_XTS_COMMON_H

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphercommon.h"

namespace krvn::prov::xts {

// IEEE Std 1619-2018 and SP 800-38E: at most 2^20 blocks per data unit.
constexpr size_t kMaxUnit = size_t{1} << 24;
constexpr size_t kBlock = 16;

template <class F>
typename F::Ctx *as_xts(void *vctx) {
  return static_cast<typename F::Ctx *>(vctx);
}

template <class F>
void *dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  typename F::Ctx *src = as_xts<F>(vctx);
  // A record whose key pointers lead elsewhere is not one this table made.
  if ((src->xts.key1 != nullptr && src->xts.key1 != &src->ks1.ks) ||
      (src->xts.key2 != nullptr && src->xts.key2 != &src->ks2.ks))
    return nullptr;
  auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(sizeof(typename F::Ctx)));
  if (copy != nullptr) krvn_call(src->base.hw->copyctx, copy, &src->base);
  return copy;
}

// Neither buffer nor position is touched: a unit is one call.
template <class F>
int init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
         const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  PROV_CIPHER_CTX *ctx = &as_xts<F>(vctx)->base;
  ctx->encrypting = enc != 0;
  if (iv != nullptr && !krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!F::check_key(key, keylen, enc)) return 0;
    if (!krvn_call(ctx->hw->init, ctx, key, keylen)) return 0;
    if (F::marks_key_set) ctx->key_set = 1;
  }
  return F::set_ctx_params(vctx, params);
}

template <class F>
int einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
          const KRVN_PARAM params[]) {
  return init<F>(vctx, key, keylen, iv, ivlen, params, 1);
}

template <class F>
int dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
          const KRVN_PARAM params[]) {
  return init<F>(vctx, key, keylen, iv, ivlen, params, 0);
}

template <class F>
int cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  typename F::Ctx *xctx = as_xts<F>(vctx);
  PROV_CIPHER_CTX *ctx = &xctx->base;
  if (!krvn_prov_is_running() || xctx->xts.key1 == nullptr || xctx->xts.key2 == nullptr || !ctx->iv_set ||
      out == nullptr || in == nullptr || inl < kBlock)
    return 0;
  if (inl > kMaxUnit) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE, 0);
  // The unit is written whole: the stated room must hold it.
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (F::run_unit(xctx, in, out, inl) != 0) return 0;
  *outl = inl;
  return 1;
}

template <class F>
int stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                  size_t inl) {
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!cipher<F>(vctx, out, outl, outsize, in, inl)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

inline int stream_final(void *, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  *outl = 0;
  return 1;
}

}  // namespace krvn::prov::xts

// The method table of family F over its frame row R, with the family's
// list of settable parameters.
#define KRVN_XTS_TABLE(F, R, settable)                                                        \
  {                                                                                                            \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn::prov::xts::einit<F>),                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn::prov::xts::dinit<F>),                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn::prov::xts::stream_update<F>),                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn::prov::xts::stream_final),                           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn::prov::xts::cipher<F>),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &krvn::prov::xts::dupctx<F>),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_generic_get_ctx_params),             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &F::set_ctx_params),                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_generic_gettable_ctx_params),   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, settable),                                   \
        KRVN_DISPATCH_END                                                                                      \
  }

#endif
