// The generic CCM method-table entries: each a call of the CCM mode
// primitive on the context's state, with the tag check of decryption done
// here so that no plaintext leaves under a wrong tag.
#include "include/korvane/crypto.h"
#include "providers/implementations/ciphers/ciphercommon_ccm.h"

extern "C" {

// The state's flags byte is formatted again from the context's M and L:
// both may have changed since the key was set, and a state keeping the
// old L would take a shorter nonce than the one given.
int krvn_ccm_hw_setiv(PROV_CCM_CTX *ctx, const unsigned char *nonce, size_t nlen, size_t mlen) {
  CCM128_CONTEXT *state = &ctx->ccm_state;
  CRYPTO_ccm128_init(state, static_cast<unsigned int>(ctx->tag_length),
                     static_cast<unsigned int>(ctx->length_field_size), state->key, state->block);
  return CRYPTO_ccm128_setiv(state, nonce, nlen, mlen) == 0;
}

int krvn_ccm_hw_setaad(PROV_CCM_CTX *ctx, const unsigned char *aad, size_t alen) {
  CRYPTO_ccm128_aad(&ctx->ccm_state, aad, alen);
  return 1;
}

int krvn_ccm_hw_auth_encrypt(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len,
                             unsigned char *tag, size_t taglen) {
  const int rv = ctx->ccm64_stream_fn != nullptr
                     ? CRYPTO_ccm128_encrypt_ccm64(&ctx->ccm_state, in, out, len, ctx->ccm64_stream_fn)
                     : CRYPTO_ccm128_encrypt(&ctx->ccm_state, in, out, len);
  if (rv != 0) return 0;
  return tag == nullptr || krvn_ccm_hw_gettag(ctx, tag, taglen);
}

int krvn_ccm_hw_auth_decrypt(PROV_CCM_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len,
                             const unsigned char *expected_tag, size_t taglen) {
  const int rv = ctx->ccm64_stream_fn != nullptr
                     ? CRYPTO_ccm128_decrypt_ccm64(&ctx->ccm_state, in, out, len, ctx->ccm64_stream_fn)
                     : CRYPTO_ccm128_decrypt(&ctx->ccm_state, in, out, len);
  bool ok = rv == 0;
  if (ok) {
    unsigned char tag[16];
    ok = taglen <= sizeof(tag) && krvn_ccm_hw_gettag(ctx, tag, taglen) &&
         CRYPTO_memcmp(tag, expected_tag, taglen) == 0;
    KORVANE_cleanse(tag, sizeof(tag));
  }
  if (!ok) KORVANE_cleanse(out, len);
  return ok ? 1 : 0;
}

int krvn_ccm_hw_gettag(PROV_CCM_CTX *ctx, unsigned char *tag, size_t taglen) {
  return CRYPTO_ccm128_tag(&ctx->ccm_state, tag, taglen) > 0;
}
}
