// The generic GCM method-table entries: each a thin step over the GCM mode
// primitive on the context's state. The tag is compared there, in constant
// time.
#include "runtime/runtime.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

extern "C" {

int krvn_gcm_hw_setiv(PROV_GCM_CTX *ctx, const unsigned char *iv, size_t ivlen) {
  CRYPTO_gcm128_setiv(&ctx->gcm_state, iv, ivlen);
  return 1;
}

int krvn_gcm_hw_aad_update(PROV_GCM_CTX *ctx, const unsigned char *aad, size_t aadlen) {
  return CRYPTO_gcm128_aad(&ctx->gcm_state, aad, aadlen) == 0;
}

int krvn_gcm_hw_cipher_update(PROV_GCM_CTX *ctx, const unsigned char *in, size_t len, unsigned char *out) {
  const int ret = ctx->encrypting ? CRYPTO_gcm128_encrypt(&ctx->gcm_state, in, out, len)
                                  : CRYPTO_gcm128_decrypt(&ctx->gcm_state, in, out, len);
  return ret == 0;
}

// Encrypting: the whole tag goes out. Decrypting: tag holds the expected
// tag of tag_length bytes.
int krvn_gcm_hw_cipher_final(PROV_GCM_CTX *ctx, unsigned char *tag) {
  if (ctx->encrypting) {
    CRYPTO_gcm128_tag(&ctx->gcm_state, tag, GCM_TAG_MAX_SIZE);
    ctx->tag_length = GCM_TAG_MAX_SIZE;
    return 1;
  }
  return CRYPTO_gcm128_finish(&ctx->gcm_state, tag, ctx->tag_length) == 0;
}

int krvn_gcm_hw_one_shot(PROV_GCM_CTX *ctx, unsigned char *aad, size_t aad_len, const unsigned char *in,
                         size_t in_len, unsigned char *out, unsigned char *tag, size_t tag_len) {
  const PROV_GCM_HW *hw = ctx->hw;
  if (krvn_call(hw->aadupdate, ctx, static_cast<const unsigned char *>(aad), aad_len) == 0) return 0;
  if (krvn_call(hw->cipherupdate, ctx, in, in_len, out) == 0) return 0;
  ctx->tag_length = tag_len;
  return krvn_call(hw->cipherfinal, ctx, tag) != 0;
}

}  // extern "C"
