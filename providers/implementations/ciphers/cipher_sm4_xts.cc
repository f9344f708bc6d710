// SM4-XTS: one data unit per update or one-shot call, with the tweak of
// the last initialisation, in the GB/T 17964-2021 tweak convention (a
// fresh context's) or the IEEE Std 1619 one, chosen by "xts_standard".
#include "include/internal/err.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_sm4.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digestcommon.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// At most 2^20 blocks per data unit, as in IEEE Std 1619.
constexpr size_t kMaxUnit = size_t{1} << 24;
constexpr size_t kBlock = 16;
constexpr size_t kKeyBytes = 32;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_CUSTOM_IV;

PROV_SM4_XTS_CTX *as_xts(void *vctx) { return static_cast<PROV_SM4_XTS_CTX *>(vctx); }

void *sm4_xts_newctx(void *) {
  auto *ctx = static_cast<PROV_SM4_XTS_CTX *>(KRVN_zalloc(sizeof(PROV_SM4_XTS_CTX)));
  if (ctx != nullptr)
    krvn_cipher_generic_init_ctx(&ctx->base, kKeyBytes * 8, 8, 128, EVP_CIPH_XTS_MODE, kFlags,
                                 krvn_prov_cipher_hw_sm4_xts(kKeyBytes * 8), nullptr);
  return ctx;
}

void sm4_xts_freectx(void *vctx) {
  krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
  KRVN_clear_free(vctx, sizeof(PROV_SM4_XTS_CTX));
}

void *sm4_xts_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  PROV_SM4_XTS_CTX *src = as_xts(vctx);
  // A record whose key pointers lead elsewhere is not one this table made.
  if ((src->xts.key1 != nullptr && src->xts.key1 != &src->ks1.ks) ||
      (src->xts.key2 != nullptr && src->xts.key2 != &src->ks2.ks))
    return nullptr;
  auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(sizeof(PROV_SM4_XTS_CTX)));
  if (copy != nullptr) krvn_call(src->base.hw->copyctx, copy, &src->base);
  return copy;
}

int sm4_xts_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_XTS_STANDARD);
  if (p == nullptr) return 1;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
  const char *name = nullptr;
  if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  if (KORVANE_strcasecmp(name, "GB") == 0)
    as_xts(vctx)->xts_standard = KRVN_SM4_XTS_GB;
  else if (KORVANE_strcasecmp(name, "IEEE") == 0)
    as_xts(vctx)->xts_standard = KRVN_SM4_XTS_IEEE;
  else
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// Neither buffer, position nor key-set mark is touched: a unit is one
// call, and the key pointers say whether a key was given.
int sm4_xts_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  PROV_CIPHER_CTX *ctx = &as_xts(vctx)->base;
  ctx->encrypting = enc != 0;
  if (iv != nullptr && !krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  if (key != nullptr) {
    if (keylen != kKeyBytes) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!krvn_call(ctx->hw->init, ctx, key, keylen)) return 0;
  }
  return sm4_xts_set_ctx_params(vctx, params);
}

int sm4_xts_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return sm4_xts_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int sm4_xts_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return sm4_xts_init(vctx, key, keylen, iv, ivlen, params, 0);
}

int sm4_xts_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                   size_t inl) {
  PROV_SM4_XTS_CTX *xctx = as_xts(vctx);
  PROV_CIPHER_CTX *ctx = &xctx->base;
  if (!krvn_prov_is_running() || xctx->xts.key1 == nullptr || xctx->xts.key2 == nullptr || !ctx->iv_set ||
      out == nullptr || in == nullptr || inl < kBlock)
    return 0;
  if (inl > kMaxUnit) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE, 0);
  // The unit is written whole: the stated room must hold it.
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  const bool gb = xctx->xts_standard == KRVN_SM4_XTS_GB;
  const auto whole_unit = gb ? xctx->stream_gb : xctx->stream;
  int r;
  if (whole_unit != nullptr)
    r = whole_unit(in, out, inl, &xctx->ks1.ks, &xctx->ks2.ks, ctx->running_iv, ctx->encrypting);
  else if (gb)
    r = krvn_xts128gb_encrypt(&xctx->xts, ctx->running_iv, in, out, inl, ctx->encrypting);
  else
    r = CRYPTO_xts128_encrypt(&xctx->xts, ctx->running_iv, in, out, inl, ctx->encrypting);
  if (r != 0) return 0;
  *outl = inl;
  return 1;
}

int sm4_xts_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                          size_t inl) {
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!sm4_xts_cipher(vctx, out, outl, outsize, in, inl))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

int sm4_xts_stream_final(void *, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  *outl = 0;
  return 1;
}

int sm4_xts_get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, EVP_CIPH_XTS_MODE, kFlags, kKeyBytes * 8, 8, 128);
}

const KRVN_PARAM *sm4_xts_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_XTS_STANDARD, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}

}  // namespace

extern "C" const KRVN_DISPATCH krvn_sm4128xts_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &sm4_xts_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &sm4_xts_einit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &sm4_xts_dinit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &sm4_xts_stream_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &sm4_xts_stream_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &sm4_xts_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &sm4_xts_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &sm4_xts_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &sm4_xts_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_generic_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &sm4_xts_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_generic_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &sm4_xts_settable_ctx_params),
    KRVN_DISPATCH_END,
};
