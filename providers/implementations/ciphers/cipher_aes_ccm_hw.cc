// AES key set-up for CCM: only the encryption direction (CCM runs the
// block cipher forwards alone), on the vector-permute or the portable
// routines as this opener's capability word stands at the set-up.
#include "include/internal/aes_path.h"
#include "providers/implementations/ciphers/cipher_aes_ccm.h"

namespace {

int aes_ccm_initkey(PROV_CCM_CTX *ctx, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &reinterpret_cast<PROV_AES_CCM_CTX *>(ctx)->ks.ks;
  const krvn_aes_path &path = krvn_aes_current_path();
  if (path.set_encrypt_key(key, static_cast<int>(keylen * 8), ks) < 0) return 0;
  CRYPTO_ccm128_init(&ctx->ccm_state, static_cast<unsigned int>(ctx->tag_length),
                     static_cast<unsigned int>(ctx->length_field_size), ks, path.encrypt);
  ctx->ccm64_stream_fn = nullptr;
  ctx->key_set = 1;
  return 1;
}

constexpr PROV_CCM_HW kAesCcm = {aes_ccm_initkey,          krvn_ccm_hw_setiv,        krvn_ccm_hw_setaad,
                                 krvn_ccm_hw_auth_encrypt, krvn_ccm_hw_auth_decrypt, krvn_ccm_hw_gettag};

}  // namespace

extern "C" const PROV_CCM_HW *krvn_prov_aes_hw_ccm(size_t) { return &kAesCcm; }
