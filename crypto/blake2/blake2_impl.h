// What BLAKE2b and BLAKE2s share: the parameter block, the compression of
// RFC 7693 over the word size of each, the buffering that always keeps the
// last block back for Final, and Final itself. A variant gives its word
// type, records, rotations, rounds and initial values.
#ifndef QUORIX_CRYPTO_BLAKE2_BLAKE2_IMPL_H
#define QUORIX_CRYPTO_BLAKE2_BLAKE2_IMPL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/blake2.h"
#include "include/internal/byte_order.h"
#include "include/korvane/crypto.h"

namespace krvn::blake2 {

// Message schedule of RFC 7693, 2.7; BLAKE2b's rounds 10 and 11 reuse rows
// 0 and 1.
inline constexpr unsigned char kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// Hashes a message block by block for the variant whose word type, records and constants V
// supplies. init mixes the parameter block into the chaining words h, update compresses full
// blocks and keeps the rest in buf, and final marks the kept block as the last, compresses it and
// writes the digest. init_key is init followed by an update with the key block. Ctx carries h, the
// byte counter t, the flags f and the buffer between calls; final wipes it, so another message
// needs a new init.
template <class V>
struct Blake2 {
  using W = typename V::Word;
  using Ctx = typename V::Ctx;
  using Param = typename V::Param;
  // The sizes follow from the word: 8-byte words give 128-byte blocks and digests of up to 64
  // bytes, 4-byte words 64 and 32.
  static constexpr size_t kWord = sizeof(W);
  static constexpr size_t kBlock = 16 * kWord;
  static constexpr size_t kOut = 8 * kWord;
  // init reads the record as raw words, so padding inside it would change the hash.
  static_assert(sizeof(Param) == kOut, "the parameter block is eight words");
  static_assert(sizeof(Ctx{}.buf) == kBlock, "one block of buffer");

  // n must be above 0 and below the word's width in bits, because a shift by the full width is
  // undefined.
  static W rotr(W x, unsigned n) { return static_cast<W>((x >> n) | (x << (8 * kWord - n))); }

  static void g(W *v, int a, int b, int c, int d, W x, W y) {
    v[a] = v[a] + v[b] + x;
    v[d] = rotr(v[d] ^ v[a], V::kRot[0]);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], V::kRot[1]);
    v[a] = v[a] + v[b] + y;
    v[d] = rotr(v[d] ^ v[a], V::kRot[2]);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], V::kRot[3]);
  }

  // The function F of RFC 7693, 3.2, over one block at p.
  static void compress_block(Ctx *c, const unsigned char *p) {
    W m[16], v[16];
    for (int i = 0; i < 16; ++i) m[i] = V::load(p + kWord * i);
    for (int i = 0; i < 8; ++i) {
      v[i] = c->h[i];
      v[i + 8] = V::kIv[i];
    }
    // The counter and flags enter the working state here, so equal blocks compress differently at
    // another position or as the last block.
    v[12] ^= c->t[0];
    v[13] ^= c->t[1];
    v[14] ^= c->f[0];
    v[15] ^= c->f[1];
    for (int r = 0; r < V::kRounds; ++r) {
      const unsigned char *s = kSigma[r % 10];
      // The first four calls mix the columns of the 4 by 4 state and the next four its diagonals,
      // with s choosing the message words for this round.
      g(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
      g(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
      g(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
      g(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
      g(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
      g(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
      g(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
      g(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; ++i) c->h[i] ^= v[i] ^ v[i + 8];
    // m holds message or key bytes and v values derived from them, so both are wiped before the
    // stack is reused.
    KORVANE_cleanse(m, sizeof m);
    KORVANE_cleanse(v, sizeof v);
  }

  // Each block adds the step, fixed for the call, to the byte counter; a
  // length of 0 still compresses one block (the empty message's).
  static void compress(Ctx *c, const unsigned char *data, size_t len) {
    // Beyond one block, len must be a multiple of kBlock: with 128-byte blocks, 300 would leave 44
    // after two steps and then wrap. update passes whole blocks, and final at most one.
    size_t step = len < kBlock ? len : kBlock;
    do {
      W add = static_cast<W>(step);
      c->t[0] += add;
      // An unsigned sum smaller than its addend has wrapped: in 32 bits, 0xffffffc0 plus 64 gives
      // 0, and the carry goes to t[1].
      if (c->t[0] < add) ++c->t[1];
      compress_block(c, data);
      data += step;
      len -= step;
    } while (len != 0);
  }

  static void param_init(Param *P) {
    std::memset(P, 0, sizeof *P);
    P->digest_length = static_cast<uint8_t>(kOut);
    P->fanout = 1;
    P->depth = 1;
  }

  template <size_t N>
  static void set_field(uint8_t (&field)[N], const uint8_t *src, size_t len) {
    if (len > N) len = N;  // the field's size bounds the copy
    if (len != 0) std::memcpy(field, src, len);
    // Zeroing the rest removes the tail of a longer value set earlier.
    std::memset(field + len, 0, N - len);
  }

  static int init(Ctx *c, const Param *P) {
    std::memset(c, 0, sizeof *c);
    const auto *pb = reinterpret_cast<const unsigned char *>(P);
    for (int i = 0; i < 8; ++i) c->h[i] = V::kIv[i] ^ V::load(pb + kWord * i);
    c->outlen = P->digest_length;
    return 1;
  }

  static int update(Ctx *c, const void *data_, size_t len) {
    auto *in = static_cast<const unsigned char *>(data_);
    size_t fill = kBlock - c->buflen;
    // Strictly greater, so a buffer that is just filled waits for more data or final. With
    // 128-byte blocks, 100 bytes buffered and 300 new ones, 28 complete the buffer, 256 are
    // compressed straight from the input and 16 are kept.
    if (len > fill) {
      if (c->buflen != 0) {
        std::memcpy(c->buf + c->buflen, in, fill);
        compress(c, c->buf, kBlock);
        c->buflen = 0;
        in += fill;
        len -= fill;
      }
      if (len > kBlock) {
        // An exact multiple keeps a full block, not 0 bytes: of 256, 128 are compressed and 128
        // kept.
        size_t keep = len % kBlock == 0 ? kBlock : len % kBlock;
        compress(c, in, len - keep);
        in += len - keep;
        len = keep;
      }
    }
    if (len != 0) {
      std::memcpy(c->buf + c->buflen, in, len);
      c->buflen += static_cast<uint32_t>(len);
    }
    return 1;
  }

  static int init_key(Ctx *c, const Param *P, const void *key) {
    init(c, P);
    unsigned char block[kBlock] = {};
    size_t klen = P->key_length <= kOut ? P->key_length : kOut;  // at most a key's field
    if (klen != 0) std::memcpy(block, key, klen);
    // The key goes in as one whole block padded with zeros. It exactly fills buf and waits there,
    // so for an empty message final compresses it as the last block.
    update(c, block, kBlock);
    KORVANE_cleanse(block, sizeof block);
    return 1;
  }

  static int final(unsigned char *md, Ctx *c) {
    size_t outlen = c->outlen <= kOut ? c->outlen : kOut;
    // The flag must be set before compress, which folds it into the state. The zero padding is not
    // counted, because compress is given buflen and not kBlock.
    c->f[0] = static_cast<W>(~W{0});
    std::memset(c->buf + c->buflen, 0, kBlock - c->buflen);
    compress(c, c->buf, c->buflen);
    // A digest that ends inside a word goes through out, so that md is not written past outlen: 20
    // bytes of 8-byte words store three words, 24 bytes, and copy 20.
    if (outlen % kWord == 0) {
      for (size_t i = 0; i < outlen / kWord; ++i) V::store(md + kWord * i, c->h[i]);
    } else {
      unsigned char out[kOut] = {};
      for (size_t i = 0; i < (outlen + kWord - 1) / kWord; ++i) V::store(out + kWord * i, c->h[i]);
      std::memcpy(md, out, outlen);
      KORVANE_cleanse(out, sizeof out);
    }
    KORVANE_cleanse(c, sizeof *c);
    return 1;
  }
};

}  // namespace krvn::blake2

// The C entry points of one variant (v: blake2b or blake2s) over Impl.
#define KRVN_BLAKE2_ENTRIES(v, PARAM, CTX, Impl)                                                         \
  extern "C" {                                                                                           \
  void krvn_##v##_param_init(PARAM *P) { Impl::param_init(P); }                                          \
  void krvn_##v##_param_set_digest_length(PARAM *P, uint8_t outlen) { P->digest_length = outlen; }       \
  void krvn_##v##_param_set_key_length(PARAM *P, uint8_t keylen) { P->key_length = keylen; }             \
  void krvn_##v##_param_set_personal(PARAM *P, const uint8_t *personal, size_t len) {                    \
    Impl::set_field(P->personal, personal, len);                                                         \
  }                                                                                                      \
  void krvn_##v##_param_set_salt(PARAM *P, const uint8_t *salt, size_t len) {                            \
    Impl::set_field(P->salt, salt, len);                                                                 \
  }                                                                                                      \
  int krvn_##v##_init(CTX *c, const PARAM *P) { return Impl::init(c, P); }                               \
  int krvn_##v##_init_key(CTX *c, const PARAM *P, const void *key) { return Impl::init_key(c, P, key); } \
  int krvn_##v##_update(CTX *c, const void *data, size_t len) { return Impl::update(c, data, len); }     \
  int krvn_##v##_final(unsigned char *md, CTX *c) { return Impl::final(md, c); }                         \
  }

#endif
