// The integer Poly1305 routine set: radix 2^32, five accumulator words and
// 32x32->64-bit products, which a 32-bit PowerPC does in two instructions.
#include <cstring>

#include "crypto/poly1305/poly1305_local.h"

namespace {

struct IntArea {
  uint32_t h[5];  // accumulator, h[4] a few bits wide between blocks
  uint32_t r[4];
};
static_assert(sizeof(IntArea) <= sizeof(POLY1305::opaque));

inline uint64_t mul(uint32_t a, uint32_t b) { return uint64_t{a} * b; }

}  // namespace

extern "C" {

int poly1305_init_int(void *area, const unsigned char key[16]) {
  IntArea st{};
  if (key != nullptr) krvn::poly1305::clamp(st.r, key);
  std::memcpy(area, &st, sizeof st);
  return 0;
}

void poly1305_blocks_int(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
  IntArea st;
  std::memcpy(&st, area, sizeof st);
  const uint32_t r0 = st.r[0], r1 = st.r[1], r2 = st.r[2], r3 = st.r[3];
  // r_i * 2^128 = (r_i / 4) * 2^130, which is 5 * r_i / 4 modulo p.
  const uint32_t s1 = r1 + (r1 >> 2), s2 = r2 + (r2 >> 2), s3 = r3 + (r3 >> 2);
  uint32_t h0 = st.h[0], h1 = st.h[1], h2 = st.h[2], h3 = st.h[3], h4 = st.h[4];

  for (; len >= POLY1305_BLOCK_SIZE; len -= POLY1305_BLOCK_SIZE, inp += POLY1305_BLOCK_SIZE) {
    uint64_t t = uint64_t{h0} + krvn::load_le32(inp);
    h0 = static_cast<uint32_t>(t);
    t = (t >> 32) + h1 + krvn::load_le32(inp + 4);
    h1 = static_cast<uint32_t>(t);
    t = (t >> 32) + h2 + krvn::load_le32(inp + 8);
    h2 = static_cast<uint32_t>(t);
    t = (t >> 32) + h3 + krvn::load_le32(inp + 12);
    h3 = static_cast<uint32_t>(t);
    h4 += static_cast<uint32_t>(t >> 32) + padbit;

    // Each column stays below 2^63: four products of a 32-bit and a
    // 28.4-bit factor plus a small h4 term.
    uint64_t d0 = mul(h0, r0) + mul(h1, s3) + mul(h2, s2) + mul(h3, s1);
    uint64_t d1 = mul(h0, r1) + mul(h1, r0) + mul(h2, s3) + mul(h3, s2) + mul(h4, s1);
    uint64_t d2 = mul(h0, r2) + mul(h1, r1) + mul(h2, r0) + mul(h3, s3) + mul(h4, s2);
    uint64_t d3 = mul(h0, r3) + mul(h1, r2) + mul(h2, r1) + mul(h3, r0) + mul(h4, s3);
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
    t = uint64_t{d4 >> 2} * 5 + h0;
    h4 = d4 & 3;
    h0 = static_cast<uint32_t>(t);
    t = (t >> 32) + h1;
    h1 = static_cast<uint32_t>(t);
    t = (t >> 32) + h2;
    h2 = static_cast<uint32_t>(t);
    t = (t >> 32) + h3;
    h3 = static_cast<uint32_t>(t);
    h4 += static_cast<uint32_t>(t >> 32);
  }

  st.h[0] = h0;
  st.h[1] = h1;
  st.h[2] = h2;
  st.h[3] = h3;
  st.h[4] = h4;
  std::memcpy(area, &st, sizeof st);
}

void poly1305_emit_int(void *area, unsigned char mac[16], const uint32_t nonce[4]) {
  IntArea st;
  std::memcpy(&st, area, sizeof st);
  krvn::poly1305::emit_tag(st.h, mac, nonce);
}

}  // extern "C"
