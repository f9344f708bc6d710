// The classic-mode cipher functions of the built-in 16-byte block cipher
// records other than AES, over the generic mode routines. A family says
// how its legacy state reaches the mode routines:
//
//   struct Family {
//     static const void *schedule(const EVP_CIPHER_CTX *ctx);
//     static block128_f block(const EVP_CIPHER_CTX *ctx);
//     static void cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
//     static constexpr size_t kChunk;      // most bytes one routine call takes
//     static constexpr size_t kCfb1Chunk;  // most bytes of one 1-bit CFB call
//   };
//
// A long input is cut into chunks the routines take; the chaining value
// and number field carry across, so the cut never shows in the output.
#ifndef QUORIX_CRYPTO_EVP_LEGACY_BLOCK_MODES_H
#define QUORIX_CRYPTO_EVP_LEGACY_BLOCK_MODES_H

#include <algorithm>

#include "crypto/evp/legacy_cipher_record.h"
#include "include/korvane/evp.h"
#include "include/korvane/modes.h"
#include "runtime/runtime.h"

namespace krvn::evp {
namespace {

template <class Family>
struct ClassicModes {
  // Runs step over len bytes in pieces of at most chunk bytes.
  template <class Step>
  static void chunked(size_t chunk, unsigned char *out, const unsigned char *in, size_t len, Step step) {
    while (len > 0) {
      const size_t n = std::min(len, chunk);
      step(out, in, n);
      out += n;
      in += n;
      len -= n;
    }
  }

  // Whole blocks only: the envelope never passes a partial one.
  static int ecb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    const size_t bl = static_cast<size_t>(ctx->cipher->block_size);
    if (len < bl) return 1;
    const void *key = Family::schedule(ctx);
    const block128_f block = Family::block(ctx);
    for (size_t i = 0; i <= len - bl; i += bl) krvn_call(block, in + i, out + i, key);
    return 1;
  }

  static int cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked(Family::kChunk, out, in, len,
            [ctx](unsigned char *o, const unsigned char *i, size_t n) { Family::cbc(ctx, o, i, n); });
    return 1;
  }

  // One run of a feedback routine over iv and the number field.
  template <class Run>
  static void feedback(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len, size_t chunk,
                       Run run) {
    chunked(chunk, out, in, len, [ctx, run](unsigned char *o, const unsigned char *i, size_t n) {
      int num = ctx->num;
      run(o, i, n, Family::schedule(ctx), &num, Family::block(ctx));
      ctx->num = num;
    });
  }

  static int ofb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    feedback(ctx, out, in, len, Family::kChunk,
             [ctx](unsigned char *o, const unsigned char *i, size_t n, const void *key, int *num, block128_f b) {
               CRYPTO_ofb128_encrypt(i, o, n, key, ctx->iv, num, b);
             });
    return 1;
  }

  static int cfb128(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    feedback(ctx, out, in, len, Family::kChunk,
             [ctx](unsigned char *o, const unsigned char *i, size_t n, const void *key, int *num, block128_f b) {
               CRYPTO_cfb128_encrypt(i, o, n, key, ctx->iv, num, ctx->encrypt, b);
             });
    return 1;
  }

  static int cfb8(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    feedback(ctx, out, in, len, Family::kChunk,
             [ctx](unsigned char *o, const unsigned char *i, size_t n, const void *key, int *num, block128_f b) {
               CRYPTO_cfb128_8_encrypt(i, o, n, key, ctx->iv, num, ctx->encrypt, b);
             });
    return 1;
  }

  // With the bit-length flag the length counts bits and goes in one call;
  // otherwise bytes, fed as bit counts that stay within 32 bits.
  static int cfb1(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    const bool bits = (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) != 0;
    feedback(ctx, out, in, len, bits ? len : Family::kCfb1Chunk,
             [ctx, bits](unsigned char *o, const unsigned char *i, size_t n, const void *key, int *num,
                         block128_f b) { CRYPTO_cfb128_1_encrypt(i, o, bits ? n : n * 8, key, ctx->iv, num, ctx->encrypt, b); });
    return 1;
  }

  static int ctr(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    if (ctx->num < 0) return 0;
    unsigned int num = static_cast<unsigned int>(ctx->num);
    CRYPTO_ctr128_encrypt(in, out, len, Family::schedule(ctx), ctx->iv, ctx->buf, &num, Family::block(ctx));
    ctx->num = static_cast<int>(num);
    return 1;
  }
};

}  // namespace
}  // namespace krvn::evp

#endif
