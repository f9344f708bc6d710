// AES-XTS key set-up: both halves of the double key on the AES path this
// opener's capability word stands for at the moment, the data-unit half in
// the context's direction and the tweak half always encrypting.
#include <cstring>

#include "include/internal/aes_path.h"
#include "providers/implementations/ciphers/cipher_aes_xts.h"

namespace {

int cipher_hw_aes_xts_generic_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  auto *xctx = reinterpret_cast<PROV_AES_XTS_CTX *>(ctx);
  const krvn_aes_path &path = krvn_aes_current_path();
  const size_t half = keylen / 2;
  const int bits = static_cast<int>(half * 8);
  if (ctx->encrypting) {
    path.set_encrypt_key(key, bits, &xctx->ks1.ks);
    xctx->xts.block1 = path.encrypt;
  } else {
    path.set_decrypt_key(key, bits, &xctx->ks1.ks);
    xctx->xts.block1 = path.decrypt;
  }
  path.set_encrypt_key(key + half, bits, &xctx->ks2.ks);
  xctx->xts.block2 = path.encrypt;
  xctx->xts.key1 = &xctx->ks1.ks;
  xctx->xts.key2 = &xctx->ks2.ks;
  xctx->stream = nullptr;
  return 1;
}

void cipher_hw_aes_xts_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  std::memcpy(static_cast<void *>(dst), src, sizeof(PROV_AES_XTS_CTX));
  auto *xdst = reinterpret_cast<PROV_AES_XTS_CTX *>(dst);
  xdst->xts.key1 = &xdst->ks1.ks;
  xdst->xts.key2 = &xdst->ks2.ks;
}

constexpr PROV_CIPHER_HW kXts = {cipher_hw_aes_xts_generic_initkey, nullptr, cipher_hw_aes_xts_copyctx};

}  // namespace

extern "C" const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_xts(size_t) { return &kXts; }
