// AES-XTS rows: one data unit per update or one-shot call, with the tweak
// of the last initialisation; equal key halves refused for encryption.
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes_xts.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digestcommon.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// IEEE Std 1619-2018 and SP 800-38E: at most 2^20 blocks per data unit.
constexpr size_t kMaxUnit = size_t{1} << 24;
constexpr size_t kBlock = 16;

PROV_AES_XTS_CTX *as_xts(void *vctx) { return static_cast<PROV_AES_XTS_CTX *>(vctx); }

// Creation and the fixed answers are the frame's.
struct XtsFamily {
  using Ctx = PROV_AES_XTS_CTX;
};
template <size_t KeyBits>
using XtsRow = krvn::prov::CipherRow<XtsFamily, KeyBits, 8, 128, EVP_CIPH_XTS_MODE, PROV_CIPHER_FLAG_CUSTOM_IV,
                                     krvn_prov_cipher_hw_aes_xts>;

void aes_xts_freectx(void *vctx) {
  krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
  KRVN_clear_free(vctx, sizeof(PROV_AES_XTS_CTX));
}

void *aes_xts_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  PROV_AES_XTS_CTX *src = as_xts(vctx);
  // A record whose key pointers lead elsewhere is not one this table made.
  if ((src->xts.key1 != nullptr && src->xts.key1 != &src->ks1.ks) ||
      (src->xts.key2 != nullptr && src->xts.key2 != &src->ks2.ks))
    return nullptr;
  auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(sizeof(PROV_AES_XTS_CTX)));
  if (copy != nullptr) krvn_call(src->base.hw->copyctx, copy, &src->base);
  return copy;
}

int aes_xts_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t keylen;
    if (!KRVN_PARAM_get_size_t(p, &keylen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (keylen != as_xts(vctx)->base.key_length) return 0;
  }
  return 1;
}

// Equal halves make XTS a plain tweaked mode with a known relation
// between tweak and data keys.
int aes_xts_check_keys_differ(const unsigned char *key, size_t half, int enc) {
  if (enc && CRYPTO_memcmp(key, key + half, half) == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_XTS_DUPLICATED_KEYS, 0);
  return 1;
}

int aes_xts_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  PROV_CIPHER_CTX *ctx = &as_xts(vctx)->base;
  ctx->encrypting = enc != 0;
  if (iv != nullptr && !krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!aes_xts_check_keys_differ(key, keylen / 2, enc)) return 0;
    if (!krvn_call(ctx->hw->init, ctx, key, keylen)) return 0;
    ctx->key_set = 1;
  }
  return aes_xts_set_ctx_params(vctx, params);
}

int aes_xts_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return aes_xts_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int aes_xts_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return aes_xts_init(vctx, key, keylen, iv, ivlen, params, 0);
}

int aes_xts_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                   size_t inl) {
  PROV_AES_XTS_CTX *xctx = as_xts(vctx);
  PROV_CIPHER_CTX *ctx = &xctx->base;
  if (!krvn_prov_is_running() || xctx->xts.key1 == nullptr || xctx->xts.key2 == nullptr || !ctx->iv_set ||
      out == nullptr || in == nullptr || inl < kBlock)
    return 0;
  if (inl > kMaxUnit) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE, 0);
  // The unit is written whole: the stated room must hold it.
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (xctx->stream != nullptr) {
    if (xctx->stream(in, out, inl, &xctx->ks1.ks, &xctx->ks2.ks, ctx->running_iv) != 0) return 0;
  } else if (CRYPTO_xts128_encrypt(&xctx->xts, ctx->running_iv, in, out, inl, ctx->encrypting) != 0) {
    return 0;
  }
  *outl = inl;
  return 1;
}

int aes_xts_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                          size_t inl) {
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!aes_xts_cipher(vctx, out, outl, outsize, in, inl))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

int aes_xts_stream_final(void *, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  *outl = 0;
  return 1;
}

const KRVN_PARAM *aes_xts_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_end(),
  };
  return known;
}

}  // namespace

#define KRVN_AES_XTS_TABLE(R)                                                                                 \
  {                                                                                                           \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &aes_xts_einit),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &aes_xts_dinit),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &aes_xts_stream_update),                                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &aes_xts_stream_final),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &aes_xts_cipher),                                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &aes_xts_freectx),                                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &aes_xts_dupctx),                                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                                     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_generic_get_ctx_params),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &aes_xts_set_ctx_params),                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),          \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_generic_gettable_ctx_params),  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &aes_xts_settable_ctx_params),              \
        KRVN_DISPATCH_END                                                                                     \
  }

extern "C" {
const KRVN_DISPATCH krvn_aes256xts_functions[] = KRVN_AES_XTS_TABLE(XtsRow<512>);
const KRVN_DISPATCH krvn_aes128xts_functions[] = KRVN_AES_XTS_TABLE(XtsRow<256>);
}
