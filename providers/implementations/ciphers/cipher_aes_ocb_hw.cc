// AES key set-up for OCB: both directions from the one key, since
// decryption runs the forward cipher too (additional data and the tag), on
// the vector-permute or the portable routines as this opener's capability
// word stands at the set-up.
#include "include/internal/aes_path.h"
#include "providers/implementations/ciphers/cipher_aes_ocb.h"

namespace {

int cipher_hw_aes_ocb_generic_initkey(PROV_CIPHER_CTX *vctx, const uint8_t *key, size_t keylen) {
  auto *ctx = reinterpret_cast<PROV_AES_OCB_CTX *>(vctx);
  // A new key makes the old offset table worthless; until the new one is
  // in place there is no usable key.
  ctx->ocb_key_set = 0;
  CRYPTO_ocb128_cleanup(&ctx->ocb);
  const krvn_aes_path &path = krvn_aes_current_path();
  const int bits = static_cast<int>(keylen * 8);
  if (path.set_encrypt_key(key, bits, &ctx->ksenc) < 0 || path.set_decrypt_key(key, bits, &ctx->ksdec) < 0) return 0;
  if (!CRYPTO_ocb128_init(&ctx->ocb, &ctx->ksenc, &ctx->ksdec, path.encrypt, path.decrypt, nullptr)) return 0;
  ctx->ocb_key_set = 1;
  return 1;
}

constexpr PROV_CIPHER_HW kAesOcb = {cipher_hw_aes_ocb_generic_initkey, nullptr, nullptr};

}  // namespace

extern "C" const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ocb(size_t) { return &kAesOcb; }
