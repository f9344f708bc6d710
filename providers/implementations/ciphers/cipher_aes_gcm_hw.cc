// The AES-GCM method table: the key schedule and hash key, with the
// vector-permute or the portable AES routines as this opener's capability
// word stands at each key set-up, and the generic GCM steps.
#include "include/internal/aes_path.h"
#include "runtime/runtime.h"
#include "providers/implementations/ciphers/cipher_aes_gcm.h"

namespace {

PROV_AES_GCM_CTX *aes_ctx(PROV_GCM_CTX *ctx) { return reinterpret_cast<PROV_AES_GCM_CTX *>(ctx); }

int aes_gcm_initkey(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &aes_ctx(ctx)->ks.ks;
  const krvn_aes_path &path = krvn_aes_current_path();
  if (path.set_encrypt_key(key, static_cast<int>(keylen * 8), ks) != 0) return 0;
  CRYPTO_gcm128_init(&ctx->gcm_state, ks, path.encrypt);
  aes_ctx(ctx)->ctr32 = path.ctr32;
  ctx->key_set = 1;
  return 1;
}

// The text through the path's counter mode where it has one: whole runs of
// blocks in one call instead of a block call each.
int aes_gcm_cipher_update(PROV_GCM_CTX *ctx, const unsigned char *in, size_t len, unsigned char *out) {
  const ctr128_f ctr = aes_ctx(ctx)->ctr32;
  if (ctr == nullptr) return krvn_gcm_hw_cipher_update(ctx, in, len, out);
  const int ret = ctx->encrypting ? CRYPTO_gcm128_encrypt_ctr32(&ctx->gcm_state, in, out, len, ctr)
                                  : CRYPTO_gcm128_decrypt_ctr32(&ctx->gcm_state, in, out, len, ctr);
  return ret == 0;
}

constexpr PROV_GCM_HW kAesGcm = {aes_gcm_initkey,       krvn_gcm_hw_setiv,        krvn_gcm_hw_aad_update,
                                 aes_gcm_cipher_update, krvn_gcm_hw_cipher_final, krvn_gcm_hw_one_shot};

}  // namespace

extern "C" const PROV_GCM_HW *krvn_prov_aes_hw_gcm(size_t) { return &kAesGcm; }
