// ARIA key set-up for GCM and CCM: both directions run the block cipher
// forwards, so one encryption schedule serves; the frames take their
// block-function paths (there is no whole-run ARIA routine).
#include "include/internal/block_fn_adapter.h"
#include "providers/implementations/ciphers/cipher_aria.h"

namespace {

constexpr block128_f kAriaBlock = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;

int aria_ccm_initkey(PROV_CCM_CTX *ctx, const unsigned char *key, size_t keylen) {
  ARIA_KEY *ks = &reinterpret_cast<PROV_ARIA_CCM_CTX *>(ctx)->ks.ks;
  if (krvn_aria_set_encrypt_key(key, static_cast<int>(keylen * 8), ks) < 0) return 0;
  CRYPTO_ccm128_init(&ctx->ccm_state, static_cast<unsigned int>(ctx->tag_length),
                     static_cast<unsigned int>(ctx->length_field_size), ks, kAriaBlock);
  ctx->ccm64_stream_fn = nullptr;
  ctx->key_set = 1;
  return 1;
}

int aria_gcm_initkey(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen) {
  ARIA_KEY *ks = &reinterpret_cast<PROV_ARIA_GCM_CTX *>(ctx)->ks.ks;
  if (krvn_aria_set_encrypt_key(key, static_cast<int>(keylen * 8), ks) < 0) return 0;
  CRYPTO_gcm128_init(&ctx->gcm_state, ks, kAriaBlock);
  ctx->ctr_stream_fn = nullptr;
  ctx->key_set = 1;
  return 1;
}

constexpr PROV_CCM_HW kAriaCcm = {aria_ccm_initkey,         krvn_ccm_hw_setiv,        krvn_ccm_hw_setaad,
                                  krvn_ccm_hw_auth_encrypt, krvn_ccm_hw_auth_decrypt, krvn_ccm_hw_gettag};
constexpr PROV_GCM_HW kAriaGcm = {aria_gcm_initkey,          krvn_gcm_hw_setiv,        krvn_gcm_hw_aad_update,
                                  krvn_gcm_hw_cipher_update, krvn_gcm_hw_cipher_final, krvn_gcm_hw_one_shot};

}  // namespace

extern "C" {
const PROV_CCM_HW *krvn_prov_aria_hw_ccm(size_t) { return &kAriaCcm; }
const PROV_GCM_HW *krvn_prov_aria_hw_gcm(size_t) { return &kAriaGcm; }
}
