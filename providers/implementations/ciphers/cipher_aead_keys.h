// GCM and CCM key set-up of a family whose block routine has no whole-run
// form: the family's schedule, the mode state over its forward block
// function, the frames' block-function paths, and the two method tables
// with the generic steps. The families say where their schedules lie
// (schedule(ctx)) and how one is built (SetKey: 1 on success).
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AEAD_KEYS_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AEAD_KEYS_H

#include "providers/implementations/ciphers/ciphercommon_ccm.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

namespace krvn::prov {
namespace {

template <class CcmFamily, class GcmFamily, int (*SetKey)(const unsigned char *key, size_t keylen, void *ks),
          block128_f Block>
struct AeadKeys {
  static int ccm(PROV_CCM_CTX *ctx, const unsigned char *key, size_t keylen) {
    void *ks = CcmFamily::schedule(reinterpret_cast<typename CcmFamily::Ctx *>(ctx));
    if (!SetKey(key, keylen, ks)) return 0;
    CRYPTO_ccm128_init(&ctx->ccm_state, static_cast<unsigned int>(ctx->tag_length),
                       static_cast<unsigned int>(ctx->length_field_size), ks, Block);
    ctx->ccm64_stream_fn = nullptr;
    ctx->key_set = 1;
    return 1;
  }
  static int gcm(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen) {
    void *ks = GcmFamily::schedule(reinterpret_cast<typename GcmFamily::Ctx *>(ctx));
    if (!SetKey(key, keylen, ks)) return 0;
    CRYPTO_gcm128_init(&ctx->gcm_state, ks, Block);
    ctx->key_set = 1;
    return 1;
  }
  static constexpr PROV_CCM_HW kCcm = {ccm, krvn_ccm_hw_setiv, krvn_ccm_hw_setaad, krvn_ccm_hw_auth_encrypt,
                                       krvn_ccm_hw_auth_decrypt, krvn_ccm_hw_gettag};
  static constexpr PROV_GCM_HW kGcm = {gcm, krvn_gcm_hw_setiv, krvn_gcm_hw_aad_update, krvn_gcm_hw_cipher_update,
                                       krvn_gcm_hw_cipher_final, krvn_gcm_hw_one_shot};
};

}  // namespace
}  // namespace krvn::prov

#endif
