// The AES-GCM method table: the key schedule and hash key, with the
// vector-permute or the portable AES routines as this opener's capability
// word stands at each key set-up, and the generic GCM steps.
#include "include/internal/aes_path.h"
#include "runtime/runtime.h"
#include "providers/implementations/ciphers/cipher_aes_gcm.h"

namespace {

int aes_gcm_initkey(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &reinterpret_cast<PROV_AES_GCM_CTX *>(ctx)->ks.ks;
  const krvn_aes_path &path = krvn_aes_current_path();
  if (path.set_encrypt_key(key, static_cast<int>(keylen * 8), ks) != 0) return 0;
  CRYPTO_gcm128_init(&ctx->gcm_state, ks, path.encrypt);
  ctx->key_set = 1;
  return 1;
}

constexpr PROV_GCM_HW kAesGcm = {aes_gcm_initkey,           krvn_gcm_hw_setiv,        krvn_gcm_hw_aad_update,
                                 krvn_gcm_hw_cipher_update, krvn_gcm_hw_cipher_final, krvn_gcm_hw_one_shot};

}  // namespace

extern "C" const PROV_GCM_HW *krvn_prov_aes_hw_gcm(size_t) { return &kAesGcm; }
