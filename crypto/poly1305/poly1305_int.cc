// The integer Poly1305 routine set: radix 2^32, five accumulator words and
// 32x32->64-bit products, which a 32-bit PowerPC does in two instructions.
// Builds with 128-bit products (the 64-bit host) run the blocks on word
// pairs instead, keeping the same words in the area.
#include <cstddef>
#include <cstring>

#include "crypto/poly1305/poly1305_local.h"
#if defined(__x86_64__)
#include "crypto/poly1305/x86_64/poly1305_carry.h"
#endif

namespace {

struct IntArea {
  uint32_t h[5];  // accumulator, h[4] a few bits wide between blocks
  uint32_t r[4];
};
static_assert(sizeof(IntArea) <= sizeof(POLY1305::opaque));

constexpr size_t kAtH = offsetof(IntArea, h) / sizeof(uint32_t);
constexpr size_t kAtR = offsetof(IntArea, r) / sizeof(uint32_t);

inline uint32_t word(const void *area, size_t i) { return krvn::poly1305::get<uint32_t>(area, i); }
inline void set_word(void *area, size_t i, uint32_t v) { krvn::poly1305::put<uint32_t>(area, i, v); }

inline uint64_t mul(uint32_t a, uint32_t b) { return uint64_t{a} * b; }

}  // namespace

namespace krvn::poly1305 {

void blocks_words(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
  if (len < POLY1305_BLOCK_SIZE) return;
  const uint32_t r0 = word(area, kAtR), r1 = word(area, kAtR + 1), r2 = word(area, kAtR + 2), r3 = word(area, kAtR + 3);
  // r_i * 2^128 = (r_i / 4) * 2^130, which is 5 * r_i / 4 modulo p.
  const uint32_t s1 = r1 + (r1 >> 2), s2 = r2 + (r2 >> 2), s3 = r3 + (r3 >> 2);
  uint32_t h0 = word(area, kAtH), h1 = word(area, kAtH + 1), h2 = word(area, kAtH + 2);
  uint32_t h3 = word(area, kAtH + 3), h4 = word(area, kAtH + 4);
  // The part of the last product above 2^130, times 5, not yet added back:
  // adding it together with the next block makes one carry chain of two.
  uint64_t fold = 0;

  do {
    uint64_t t = uint64_t{h0} + krvn::load_le32(inp) + fold;
    h0 = static_cast<uint32_t>(t);
    t = (t >> 32) + h1 + krvn::load_le32(inp + 4);
    h1 = static_cast<uint32_t>(t);
    t = (t >> 32) + h2 + krvn::load_le32(inp + 8);
    h2 = static_cast<uint32_t>(t);
    t = (t >> 32) + h3 + krvn::load_le32(inp + 12);
    h3 = static_cast<uint32_t>(t);
    h4 += static_cast<uint32_t>(t >> 32) + padbit;

    // Each column stays below 2^63: four products of a 32-bit and a
    // 28.4-bit factor plus a small h4 term. h4 is at most 6 here, so its
    // products fit 32 bits (one multiply instead of two on a 32-bit CPU).
    // The terms of the words that the chain above finishes last come last.
    uint64_t d0 = mul(h0, r0) + mul(h1, s3) + mul(h2, s2) + mul(h3, s1);
    uint64_t d1 = mul(h0, r1) + mul(h1, r0) + mul(h2, s3) + mul(h3, s2) + uint32_t{h4 * s1};
    uint64_t d2 = mul(h0, r2) + mul(h1, r1) + mul(h2, r0) + mul(h3, s3) + uint32_t{h4 * s2};
    uint64_t d3 = mul(h0, r3) + mul(h1, r2) + mul(h2, r1) + mul(h3, r0) + uint32_t{h4 * s3};
    uint32_t d4 = h4 * r0;

    h0 = static_cast<uint32_t>(d0);
    d1 += d0 >> 32;
    h1 = static_cast<uint32_t>(d1);
    d2 += d1 >> 32;
    h2 = static_cast<uint32_t>(d2);
    d3 += d2 >> 32;
    h3 = static_cast<uint32_t>(d3);
    d4 += static_cast<uint32_t>(d3 >> 32);

    // Partial reduction: the part above 2^130 comes back times 5.
    h4 = d4 & 3;
    fold = uint64_t{d4 >> 2} * 5;
    inp += POLY1305_BLOCK_SIZE;
    len -= POLY1305_BLOCK_SIZE;
  } while (len >= POLY1305_BLOCK_SIZE);

  uint64_t t = fold + h0;
  set_word(area, kAtH, static_cast<uint32_t>(t));
  t = (t >> 32) + h1;
  set_word(area, kAtH + 1, static_cast<uint32_t>(t));
  t = (t >> 32) + h2;
  set_word(area, kAtH + 2, static_cast<uint32_t>(t));
  t = (t >> 32) + h3;
  set_word(area, kAtH + 3, static_cast<uint32_t>(t));
  set_word(area, kAtH + 4, h4 + static_cast<uint32_t>(t >> 32));
}

#if KRVN_POLY1305_LIMBS
#if !defined(__x86_64__)
// *sum = a + b + carry_in; returns the carry out. The x86-64 host has a
// form of its own (x86_64/poly1305_carry.h).
inline uint64_t add_carry(uint64_t carry_in, uint64_t a, uint64_t b, uint64_t *sum) {
  const uint64_t t = a + b;
  const uint64_t s = t + carry_in;
  *sum = s;
  return (t < a) | (s < t);
}
#endif

void blocks_limbs(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
  if (len < POLY1305_BLOCK_SIZE) return;
  // r = r0 + r1 * 2^64, both below 2^60; r1 is a multiple of 4, so
  // r1 * 2^128 = (r1 / 4) * 2^130 is exactly s1 = 5 * r1 / 4 modulo p.
  const uint64_t r0 = word(area, kAtR) | uint64_t{word(area, kAtR + 1)} << 32;
  const uint64_t r1 = word(area, kAtR + 2) | uint64_t{word(area, kAtR + 3)} << 32;
  const uint64_t s1 = r1 + (r1 >> 2);
  uint64_t h0 = word(area, kAtH) | uint64_t{word(area, kAtH + 1)} << 32;
  uint64_t h1 = word(area, kAtH + 2) | uint64_t{word(area, kAtH + 3)} << 32;
  uint64_t h2 = word(area, kAtH + 4);
  // As in the word form, the part above 2^130 of the last product, times
  // 5, waits to be added with the next block: the block's own addition then
  // runs while the product is still being reduced.
  uint64_t fold = 0;

  do {
    uint64_t c = add_carry(0, h0, krvn::load_le64(inp), &h0);
    c = add_carry(c, h1, krvn::load_le64(inp + 8), &h1);
    h2 += c + padbit;
    c = add_carry(0, h0, fold, &h0);
    c = add_carry(c, h1, 0, &h1);
    h2 += c;

    // h2 is at most 6 here, so its products stay within 64 bits and the
    // columns below 2^127.
    const u128 d0 = u128{h0} * r0 + u128{h1} * s1;
    u128 d1 = u128{h0} * r1 + u128{h1} * r0 + h2 * s1;
    d1 += static_cast<uint64_t>(d0 >> 64);  // the latest term last
    const uint64_t d2 = h2 * r0 + static_cast<uint64_t>(d1 >> 64);

    h0 = static_cast<uint64_t>(d0);
    h1 = static_cast<uint64_t>(d1);
    h2 = d2 & 3;
    fold = (d2 >> 2) * 5;
    inp += POLY1305_BLOCK_SIZE;
    len -= POLY1305_BLOCK_SIZE;
  } while (len >= POLY1305_BLOCK_SIZE);

  uint64_t c = add_carry(0, h0, fold, &h0);
  c = add_carry(c, h1, 0, &h1);
  h2 += c;
  set_word(area, kAtH, static_cast<uint32_t>(h0));
  set_word(area, kAtH + 1, static_cast<uint32_t>(h0 >> 32));
  set_word(area, kAtH + 2, static_cast<uint32_t>(h1));
  set_word(area, kAtH + 3, static_cast<uint32_t>(h1 >> 32));
  set_word(area, kAtH + 4, static_cast<uint32_t>(h2));
}
#endif

}  // namespace krvn::poly1305

extern "C" {

int poly1305_init_int(void *area, const unsigned char key[16]) {
  uint32_t r[4] = {};
  if (key != nullptr) krvn::poly1305::clamp(r, key);
  // Word by word, as blocks reads them: a wide copy through the stack
  // would stall each of them.
  for (size_t i = 0; i < 5; ++i) set_word(area, kAtH + i, 0);
  for (size_t i = 0; i < 4; ++i) set_word(area, kAtR + i, r[i]);
  return 0;
}

void poly1305_blocks_int(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
#if KRVN_POLY1305_LIMBS
  krvn::poly1305::blocks_limbs(area, inp, len, padbit);
#else
  krvn::poly1305::blocks_words(area, inp, len, padbit);
#endif
}

void poly1305_emit_int(void *area, unsigned char mac[16], const uint32_t nonce[4]) {
  krvn::poly1305::emit_tag(word(area, kAtH), word(area, kAtH + 1), word(area, kAtH + 2), word(area, kAtH + 3),
                           word(area, kAtH + 4), mac, nonce);
}

}  // extern "C"
