// SIV (RFC 5297) on the envelope: every CMAC runs on a duplicate of one
// keyed template, so the key schedule is made once per key.
#include <cstring>

#include "include/internal/siv.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/params.h"

namespace {

constexpr size_t kBlock = 16;

// RFC 5297 dbl: multiplication by x in GF(2^128), big-endian.
void dbl(unsigned char b[kBlock]) {
  const unsigned char carry = b[0] >> 7;
  for (size_t i = 0; i + 1 < kBlock; ++i) b[i] = static_cast<unsigned char>((b[i] << 1) | (b[i + 1] >> 7));
  b[kBlock - 1] = static_cast<unsigned char>((b[kBlock - 1] << 1) ^ (carry ? 0x87 : 0));
}

void xor_into(unsigned char *dst, const unsigned char *src) {
  for (size_t i = 0; i < kBlock; ++i) dst[i] ^= src[i];
}

// The CMAC of up to two pieces on a fresh duplicate of the template.
int cmac(const SIV128_CONTEXT *ctx, const unsigned char *a, size_t alen, const unsigned char *b, size_t blen,
         unsigned char out[kBlock]) {
  // Working on a duplicate leaves the template keyed and empty of data, ready for the next MAC. A
  // null b means there is only one piece.
  EVP_MAC_CTX *m = EVP_MAC_CTX_dup(ctx->mac_ctx_init);
  size_t outl = 0;
  const int ok = m != nullptr && EVP_MAC_update(m, a, alen) && (b == nullptr || EVP_MAC_update(m, b, blen)) &&
                 EVP_MAC_final(m, out, &outl, kBlock) && outl == kBlock;
  EVP_MAC_CTX_free(m);
  return ok;
}

// The last step of S2V: mixes the text into the running value d and writes the resulting tag to v.
// AAD must all have been added to d before this.
int s2v(SIV128_CONTEXT *ctx, unsigned char v[kBlock], const unsigned char *in, size_t len) {
  unsigned char t[kBlock];
  int ok;
  if (len >= kBlock) {
    // D is XORed into the last 16 bytes only, and the rest is fed from in unchanged. For 40 bytes
    // the MAC covers the first 24 and then t.
    std::memcpy(t, in + len - kBlock, kBlock);
    xor_into(t, ctx->d);
    ok = cmac(ctx, in, len - kBlock, t, kBlock, v);
  } else {
    std::memset(t, 0, kBlock);
    if (len > 0) std::memcpy(t, in, len);
    // A short text is padded with 0x80 and zeros; an empty one becomes just that padding.
    t[len] = 0x80;
    // This changes ctx->d itself, so after a short text the context no longer holds the value that
    // the AAD produced.
    dbl(ctx->d);
    xor_into(t, ctx->d);
    ok = cmac(ctx, t, kBlock, nullptr, 0, v);
  }
  KORVANE_cleanse(t, sizeof(t));
  return ok;
}

void release(SIV128_CONTEXT *ctx) {
  EVP_CIPHER_CTX_free(ctx->cipher_ctx);
  EVP_MAC_CTX_free(ctx->mac_ctx_init);
  EVP_MAC_free(ctx->mac);
  // Nulling the pointers lets init or cleanup run on the context later without freeing the same
  // objects twice.
  ctx->cipher_ctx = nullptr;
  ctx->mac_ctx_init = nullptr;
  ctx->mac = nullptr;
}

// Counter mode from the tag with bits 63 and 31 cleared.
int run_ctr(SIV128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  unsigned char q[kBlock];
  std::memcpy(q, ctx->tag, kBlock);
  // The cleared bits keep carries in the counter's low 32 and 64 bits from spreading at once. Only
  // the copy changes; ctx->tag keeps all its bits.
  q[8] &= 0x7f;
  q[12] &= 0x7f;
  int outl = 0;
  // The length limit is there because the update call takes an int. Null cipher and key arguments
  // keep the key set in init and replace only the IV. Encryption serves both directions, as
  // counter mode is its own inverse.
  return len <= 0x7fffffff && EVP_CipherInit_ex(ctx->cipher_ctx, nullptr, nullptr, nullptr, q, 1) &&
         EVP_EncryptUpdate(ctx->cipher_ctx, out, &outl, in, static_cast<int>(len));
}

// Speed mode stays negative without counting down, so it never wraps.
int use_one(SIV128_CONTEXT *ctx) {
  if (ctx->crypto_ok == 0) return 0;
  if (ctx->crypto_ok > 0) ctx->crypto_ok--;
  return 1;
}

}  // namespace

extern "C" {

// klen is the length of one half: key holds 2 * klen bytes, the first half for CMAC and the second
// for counter mode. With klen 16 the caller supplies 32 bytes.
int krvn_siv128_init(SIV128_CONTEXT *ctx, const unsigned char *key, int klen, const EVP_CIPHER *cbc,
                     const EVP_CIPHER *ctr, KRVN_LIB_CTX *libctx, const char *propq) {
  if (ctx == nullptr) return 0;
  std::memset(ctx->d, 0, kBlock);
  // Frees what an earlier init left, so the pointers in ctx must be valid or null on entry;
  // krvn_siv128_new ensures this with zeroed memory.
  release(ctx);
  if (key == nullptr || cbc == nullptr || ctr == nullptr || klen <= 0) return 0;
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_CIPHER, const_cast<char *>(EVP_CIPHER_get0_name(cbc)), 0),
      KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_KEY, const_cast<unsigned char *>(key),
                                        static_cast<size_t>(klen)),
      KRVN_PARAM_construct_end()};
  static const unsigned char zero[kBlock] = {0};
  // Each step needs the ones before it, and the chain stops at the first failure. The last step
  // sets d to the CMAC of a zero block, the starting value of S2V.
  int ok = (ctx->cipher_ctx = EVP_CIPHER_CTX_new()) != nullptr &&
           (ctx->mac = EVP_MAC_fetch(libctx, "CMAC", propq)) != nullptr &&
           (ctx->mac_ctx_init = EVP_MAC_CTX_new(ctx->mac)) != nullptr &&
           EVP_MAC_CTX_set_params(ctx->mac_ctx_init, params) &&
           EVP_EncryptInit_ex(ctx->cipher_ctx, ctr, nullptr, key + klen, nullptr) &&
           cmac(ctx, zero, kBlock, nullptr, 0, ctx->d);
  if (!ok) {
    release(ctx);
    return 0;
  }
  ctx->crypto_ok = 1;
  // Stays -1 until an encryption or decryption succeeds.
  ctx->final_ret = -1;
  return 1;
}

SIV128_CONTEXT *krvn_siv128_new(const unsigned char *key, int klen, const EVP_CIPHER *cbc, const EVP_CIPHER *ctr,
                                KRVN_LIB_CTX *libctx, const char *propq) {
  auto *ctx = static_cast<SIV128_CONTEXT *>(KRVN_zalloc(sizeof(SIV128_CONTEXT)));
  if (ctx != nullptr && !krvn_siv128_init(ctx, key, klen, cbc, ctr, libctx, propq)) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Each call adds one complete AAD string: d is doubled, then XORed with the string's CMAC.
// Splitting a string over two calls gives a different tag, and the order of strings matters.
int krvn_siv128_aad(SIV128_CONTEXT *ctx, const unsigned char *aad, size_t len) {
  unsigned char mac[kBlock];
  dbl(ctx->d);
  if (!cmac(ctx, aad, len, nullptr, 0, mac)) return 0;
  xor_into(ctx->d, mac);
  return 1;
}

int krvn_siv128_encrypt(SIV128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  // The tag is computed first because it is the counter start, and because in must be read before
  // out may overwrite it.
  if (!use_one(ctx) || !s2v(ctx, ctx->tag, in, len) || !run_ctr(ctx, in, out, len)) return 0;
  ctx->final_ret = 0;
  return static_cast<int>(len);
}

// The expected tag must be set beforehand, since it starts the counter. The text is decrypted
// first because S2V runs over the plaintext; v keeps the computed tag apart from the expected one.
int krvn_siv128_decrypt(SIV128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  unsigned char v[kBlock];
  if (!use_one(ctx) || !run_ctr(ctx, in, out, len) || !s2v(ctx, v, out, len)) return 0;
  if (CRYPTO_memcmp(v, ctx->tag, kBlock) != 0) {
    // On a mismatch the plaintext is wiped, and final_ret is left as it was.
    KORVANE_cleanse(out, len);
    return 0;
  }
  ctx->final_ret = 0;
  return static_cast<int>(len);
}

int krvn_siv128_finish(SIV128_CONTEXT *ctx) { return ctx->final_ret; }

int krvn_siv128_set_tag(SIV128_CONTEXT *ctx, const unsigned char *tag, size_t len) {
  if (len != kBlock) return 0;
  std::memcpy(ctx->tag, tag, kBlock);
  return 1;
}

int krvn_siv128_get_tag(SIV128_CONTEXT *ctx, unsigned char *tag, size_t len) {
  if (len != kBlock) return 0;
  std::memcpy(tag, ctx->tag, kBlock);
  return 1;
}

// Copies d and the keyed cipher and MAC objects; the tag, crypto_ok and final_ret of dest are not
// touched.
int krvn_siv128_copy_ctx(SIV128_CONTEXT *dest, SIV128_CONTEXT *src) {
  std::memcpy(dest->d, src->d, kBlock);
  if (src->cipher_ctx != nullptr) {
    if (dest->cipher_ctx == nullptr && (dest->cipher_ctx = EVP_CIPHER_CTX_new()) == nullptr) return 0;
    if (!EVP_CIPHER_CTX_copy(dest->cipher_ctx, src->cipher_ctx)) return 0;
  }
  EVP_MAC_CTX_free(dest->mac_ctx_init);
  dest->mac_ctx_init = nullptr;
  if (src->mac_ctx_init != nullptr && (dest->mac_ctx_init = EVP_MAC_CTX_dup(src->mac_ctx_init)) == nullptr) return 0;
  if (src->mac != nullptr) {
    // Both contexts will free the MAC object, so dest takes a reference of its own.
    if (!EVP_MAC_up_ref(src->mac)) return 0;
    dest->mac = src->mac;
  }
  return 1;
}

// Wipes and releases the contents but not the structure, which can be given to init again.
int krvn_siv128_cleanup(SIV128_CONTEXT *ctx) {
  if (ctx == nullptr) return 1;
  release(ctx);
  KORVANE_cleanse(ctx->d, kBlock);
  KORVANE_cleanse(ctx->tag, kBlock);
  ctx->final_ret = -1;
  ctx->crypto_ok = 1;
  return 1;
}

int krvn_siv128_speed(SIV128_CONTEXT *ctx, int flag) {
  // A flag of 1 removes the limit of one text per init; any other value allows one more.
  ctx->crypto_ok = flag == 1 ? -1 : 1;
  return 1;
}
}
