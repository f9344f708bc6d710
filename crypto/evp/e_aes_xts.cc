// The built-in AES-XTS records (IEEE Std 1619): two keys of 128 or 256
// bits, one data unit per cipher call with the IV as its tweak.
#include <climits>
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// IEEE Std 1619 bounds a data unit at 2^20 blocks.
constexpr size_t kMaxDataUnit = size_t{1} << 24;

EVP_AES_XTS_CTX *xts_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_XTS_CTX>(ctx); }

// The copy has the source's bytes, so its key pointers still point into
// the source; each is moved to the same schedule of the copy.
int xts_rebase(const void *&key, const EVP_AES_XTS_CTX *src, EVP_AES_XTS_CTX *dst) {
  if (key == nullptr) return 1;
  if (key == &src->ks1)
    key = &dst->ks1;
  else if (key == &src->ks2)
    key = &dst->ks2;
  else
    return 0;
  return 1;
}

int aes_xts_ctrl(EVP_CIPHER_CTX *ctx, int type, int, void *ptr) {
  EVP_AES_XTS_CTX *xctx = xts_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      xctx->xts.key1 = nullptr;
      xctx->xts.key2 = nullptr;
      return 1;
    case EVP_CTRL_COPY: {
      auto *out = static_cast<EVP_CIPHER_CTX *>(ptr);
      EVP_AES_XTS_CTX *dst = xts_state(out);
      if (xts_rebase(dst->xts.key1, xctx, dst) == 0 || xts_rebase(dst->xts.key2, xctx, dst) == 0) return 0;
      return 1;
    }
    default:
      return -1;
  }
}

int aes_xts_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc) {
  if (key == nullptr && iv == nullptr) return 1;
  EVP_AES_XTS_CTX *xctx = xts_state(ctx);
  if (key != nullptr) {
    const int total = ctx->key_len;
    if (total <= 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
      return 0;
    }
    const int half = total / 2;
    const int bits = half > INT_MAX / 8 ? 0 : half * 8;
    // Equal halves make the tweak predictable from the data key (IEEE Std
    // 1619-2018); data written that way can still be read.
    if (enc != 0 && CRYPTO_memcmp(key, key + half, static_cast<size_t>(half)) == 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_XTS_DUPLICATED_KEYS);
      return 0;
    }
    const krvn_aes_path &path = krvn_aes_current_path();
    int r;
    if (enc != 0) {
      r = path.set_encrypt_key(key, bits, &xctx->ks1);
      xctx->xts.block1 = path.encrypt;
    } else {
      r = path.set_decrypt_key(key, bits, &xctx->ks1);
      xctx->xts.block1 = path.decrypt;
    }
    if (r == 0) r = path.set_encrypt_key(key + half, bits, &xctx->ks2);
    xctx->xts.block2 = path.encrypt;
    if (r < 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_AES_KEY_SETUP_FAILED);
      return 0;
    }
    xctx->xts.key1 = &xctx->ks1;
  }
  if (iv != nullptr) {
    xctx->xts.key2 = &xctx->ks2;
    std::memcpy(ctx->iv, iv, 16);
  }
  return 1;
}

int aes_xts_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_XTS_CTX *xctx = xts_state(ctx);
  if (xctx->xts.key1 == nullptr || xctx->xts.key2 == nullptr || out == nullptr || in == nullptr || len < 16)
    return 0;
  if (len > kMaxDataUnit) {
    ERR_raise(ERR_LIB_EVP, EVP_R_XTS_DATA_UNIT_IS_TOO_LARGE);
    return 0;
  }
  return CRYPTO_xts128_encrypt(&xctx->xts, ctx->iv, in, out, len, ctx->encrypt) == 0 ? 1 : 0;
}

constexpr uint32_t kXtsFlags =
    EVP_CIPH_XTS_MODE | EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CTRL_INIT | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV;

constexpr EVP_CIPHER xts(int nid, int key_len) {
  return legacy_cipher_record(nid, 1, key_len, 16, kXtsFlags, {aes_xts_init_key, aes_xts_cipher, aes_xts_ctrl, nullptr},
                              sizeof(EVP_AES_XTS_CTX));
}

const EVP_CIPHER kAes128Xts = xts(913, 32);
const EVP_CIPHER kAes256Xts = xts(914, 64);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_xts(void) { return &kAes128Xts; }
const EVP_CIPHER *EVP_aes_256_xts(void) { return &kAes256Xts; }

}  // extern "C"
