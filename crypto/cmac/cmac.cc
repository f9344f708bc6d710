// CMAC over a CBC cipher context: the cipher context carries the CBC-MAC
// chain from one call to the next, so this record keeps only the subkeys,
// the last ciphertext block and the held-back tail of the message, which
// always holds the last 1 to block-size bytes so the final can tell a full
// last block (K1) from a padded one (K2).
#include <cstdint>
#include <cstring>

#include "include/internal/cmac.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kMaxBlock = 32;  // the largest block of any cipher
constexpr int kBurst = 2048;   // scratch for bulk encryption in an update

const unsigned char kZeroBlock[kMaxBlock] = {};

// Multiplication by x in GF(2^(8 bl)): 0x87 reduces a 128-bit block, 0x1B
// every other size (the 64-bit block's polynomial).
void double_block(unsigned char *out, const unsigned char *in, int bl) {
  const unsigned char carry = static_cast<unsigned char>(in[0] >> 7);
  for (int i = 0; i < bl - 1; ++i) out[i] = static_cast<unsigned char>((in[i] << 1) | (in[i + 1] >> 7));
  const unsigned char r = bl == 16 ? 0x87 : 0x1B;
  // Without a branch on the key-derived bit.
  out[bl - 1] = static_cast<unsigned char>((in[bl - 1] << 1) ^ (r & (0u - carry)));
}

}  // namespace

struct CMAC_CTX_st {
  EVP_CIPHER_CTX *cctx;
  unsigned char k1[kMaxBlock];
  unsigned char k2[kMaxBlock];
  unsigned char tbl[kMaxBlock];   // last ciphertext block
  unsigned char last[kMaxBlock];  // held-back input
  int nlast;                      // bytes in last; -1: no key
};

extern "C" {

CMAC_CTX *CMAC_CTX_new(void) {
  CMAC_CTX *ctx = static_cast<CMAC_CTX *>(KRVN_malloc(sizeof(CMAC_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->cctx = EVP_CIPHER_CTX_new();
  if (ctx->cctx == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->nlast = -1;
  return ctx;
}

void CMAC_CTX_cleanup(CMAC_CTX *ctx) {
  EVP_CIPHER_CTX_reset(ctx->cctx);
  KORVANE_cleanse(ctx->tbl, kMaxBlock);
  KORVANE_cleanse(ctx->k1, kMaxBlock);
  KORVANE_cleanse(ctx->k2, kMaxBlock);
  KORVANE_cleanse(ctx->last, kMaxBlock);
  ctx->nlast = -1;
}

void CMAC_CTX_free(CMAC_CTX *ctx) {
  if (ctx == nullptr) return;
  CMAC_CTX_cleanup(ctx);
  EVP_CIPHER_CTX_free(ctx->cctx);
  KRVN_free(ctx);
}

EVP_CIPHER_CTX *CMAC_CTX_get0_cipher_ctx(CMAC_CTX *ctx) { return ctx->cctx; }

int CMAC_CTX_copy(CMAC_CTX *out, const CMAC_CTX *in) {
  if (in->nlast == -1) return 0;
  const int bl = EVP_CIPHER_CTX_get_block_size(in->cctx);
  if (bl <= 0 || bl > kMaxBlock) return 0;
  if (!EVP_CIPHER_CTX_copy(out->cctx, in->cctx)) return 0;
  std::memcpy(out->k1, in->k1, static_cast<size_t>(bl));
  std::memcpy(out->k2, in->k2, static_cast<size_t>(bl));
  std::memcpy(out->tbl, in->tbl, static_cast<size_t>(bl));
  std::memcpy(out->last, in->last, static_cast<size_t>(bl));
  out->nlast = in->nlast;
  return 1;
}

int krvn_cmac_init(CMAC_CTX *ctx, const void *key, size_t keylen, const EVP_CIPHER *cipher, ENGINE *impl,
                   const KRVN_PARAM params[]) {
  // A new message under the key already set.
  if (key == nullptr && cipher == nullptr && impl == nullptr && keylen == 0) {
    if (ctx->nlast == -1) return 0;
    if (!EVP_EncryptInit_ex2(ctx->cctx, nullptr, nullptr, kZeroBlock, params)) return 0;
    const int bl = EVP_CIPHER_CTX_get_block_size(ctx->cctx);
    if (bl <= 0) return 0;
    std::memset(ctx->tbl, 0, static_cast<size_t>(bl));
    ctx->nlast = 0;
    return 1;
  }
  if (cipher != nullptr) {
    ctx->nlast = -1;
    const int ok = impl != nullptr ? EVP_EncryptInit_ex(ctx->cctx, cipher, impl, nullptr, nullptr)
                                   : EVP_EncryptInit_ex2(ctx->cctx, cipher, nullptr, nullptr, params);
    if (!ok) return 0;
  }
  if (key != nullptr) {
    ctx->nlast = -1;
    if (EVP_CIPHER_CTX_get0_cipher(ctx->cctx) == nullptr) return 0;
    if (keylen > static_cast<size_t>(INT32_MAX) ||
        EVP_CIPHER_CTX_set_key_length(ctx->cctx, static_cast<int>(keylen)) <= 0)
      return 0;
    if (!EVP_EncryptInit_ex2(ctx->cctx, nullptr, static_cast<const unsigned char *>(key), kZeroBlock, params))
      return 0;
    const int bl = EVP_CIPHER_CTX_get_block_size(ctx->cctx);
    // A block this record cannot hold would overrun its buffers.
    if (bl <= 0 || bl > kMaxBlock) return 0;
    if (EVP_Cipher(ctx->cctx, ctx->tbl, kZeroBlock, static_cast<unsigned int>(bl)) <= 0) return 0;
    double_block(ctx->k1, ctx->tbl, bl);
    double_block(ctx->k2, ctx->k1, bl);
    KORVANE_cleanse(ctx->tbl, static_cast<size_t>(bl));
    if (!EVP_EncryptInit_ex2(ctx->cctx, nullptr, nullptr, kZeroBlock, params)) return 0;
    std::memset(ctx->tbl, 0, static_cast<size_t>(bl));
    ctx->nlast = 0;
  }
  return 1;
}

int CMAC_Init(CMAC_CTX *ctx, const void *key, size_t keylen, const EVP_CIPHER *cipher, ENGINE *impl) {
  return krvn_cmac_init(ctx, key, keylen, cipher, impl, nullptr);
}

int CMAC_Update(CMAC_CTX *ctx, const void *in, size_t dlen) {
  if (ctx->nlast == -1) return 0;
  if (dlen == 0) return 1;
  const int bl = EVP_CIPHER_CTX_get_block_size(ctx->cctx);
  if (bl <= 0) return 0;
  const size_t ubl = static_cast<size_t>(bl);
  const unsigned char *data = static_cast<const unsigned char *>(in);
  if (ctx->nlast > 0) {
    size_t take = ubl - static_cast<size_t>(ctx->nlast);
    if (dlen < take) take = dlen;
    std::memcpy(ctx->last + ctx->nlast, data, take);
    ctx->nlast += static_cast<int>(take);
    dlen -= take;
    data += take;
    // A block just filled stays held back: it may be the last one.
    if (dlen == 0) return 1;
    if (EVP_Cipher(ctx->cctx, ctx->tbl, ctx->last, static_cast<unsigned int>(bl)) <= 0) return 0;
  }
  // Encrypt all but the last 1 to bl bytes now.
  size_t blocks = (dlen - 1) / ubl;
  if (blocks > 0) {
    unsigned char scratch[kBurst];
    const size_t burst = kBurst / ubl;
    while (blocks > 0) {
      const size_t n = blocks < burst ? blocks : burst;
      if (EVP_Cipher(ctx->cctx, scratch, data, static_cast<unsigned int>(n * ubl)) <= 0) {
        KORVANE_cleanse(scratch, sizeof(scratch));
        return 0;
      }
      data += n * ubl;
      dlen -= n * ubl;
      blocks -= n;
      if (blocks == 0) std::memcpy(ctx->tbl, scratch + (n - 1) * ubl, ubl);
    }
    KORVANE_cleanse(scratch, sizeof(scratch));
  }
  std::memcpy(ctx->last, data, dlen);
  ctx->nlast = static_cast<int>(dlen);
  return 1;
}

int CMAC_Final(CMAC_CTX *ctx, unsigned char *out, size_t *poutlen) {
  if (ctx->nlast == -1) return 0;
  const int bl = EVP_CIPHER_CTX_get_block_size(ctx->cctx);
  if (bl <= 0) return 0;
  const size_t ubl = static_cast<size_t>(bl);
  if (poutlen != nullptr) *poutlen = ubl;
  if (out == nullptr) return 1;
  const size_t lb = static_cast<size_t>(ctx->nlast);
  if (lb == ubl) {
    for (size_t i = 0; i < ubl; ++i) out[i] = static_cast<unsigned char>(ctx->last[i] ^ ctx->k1[i]);
  } else {
    ctx->last[lb] = 0x80;
    if (ubl - lb > 1) std::memset(ctx->last + lb + 1, 0, ubl - lb - 1);
    for (size_t i = 0; i < ubl; ++i) out[i] = static_cast<unsigned char>(ctx->last[i] ^ ctx->k2[i]);
  }
  if (EVP_Cipher(ctx->cctx, out, out, static_cast<unsigned int>(bl)) <= 0) {
    KORVANE_cleanse(out, ubl);
    return 0;
  }
  return 1;
}

// Puts the chain back where the last update left it, so the message can
// go on after a final.
int CMAC_resume(CMAC_CTX *ctx) {
  if (ctx->nlast == -1) return 0;
  return EVP_EncryptInit_ex(ctx->cctx, nullptr, nullptr, nullptr, ctx->tbl);
}

}  // extern "C"
