// What both Poly1305 routine sets share: the clamping of r and the last
// step from a partly reduced accumulator to the tag.
#ifndef QUORIX_CRYPTO_POLY1305_POLY1305_LOCAL_H
#define QUORIX_CRYPTO_POLY1305_POLY1305_LOCAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/poly1305.h"

namespace krvn::poly1305 {

// One value of a routine set's area, read or written in place: the blocks
// routines touch only what they need instead of copying the whole area.
template <class T>
inline T get(const void *area, size_t i) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char *>(area) + i * sizeof v, sizeof v);
  return v;
}
template <class T>
inline void put(void *area, size_t i, T v) {
  std::memcpy(static_cast<unsigned char *>(area) + i * sizeof v, &v, sizeof v);
}

// r as four 28-bit words; words 1 to 3 are multiples of 4, which makes the
// terms that wrap past 2^130 exact multiples of 5/4.
inline void clamp(uint32_t r[4], const unsigned char key[16]) {
  r[0] = krvn::load_le32(key) & 0x0FFFFFFFu;
  r[1] = krvn::load_le32(key + 4) & 0x0FFFFFFCu;
  r[2] = krvn::load_le32(key + 8) & 0x0FFFFFFCu;
  r[3] = krvn::load_le32(key + 12) & 0x0FFFFFFCu;
}

// h0 to h4: the accumulator's five 32-bit words, h4 holding the bits above
// 2^128 (a few bits). Reduces fully modulo 2^130 - 5 without branches, adds
// s and writes the tag. The words come as values, not as an array: a
// routine set hands them over straight from the word stores of its last
// blocks call, which a wide copy could not take over without a stall.
inline void emit_tag(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3, uint32_t h4, unsigned char mac[16],
                     const uint32_t nonce[4]) {
  // Fold the bits above 2^130 first: afterwards h < 2p, so one conditional
  // subtraction of p is a full reduction whatever the set left in h4.
  uint64_t t = uint64_t{h4 >> 2} * 5 + h0;
  h0 = static_cast<uint32_t>(t);
  t = (t >> 32) + h1;
  h1 = static_cast<uint32_t>(t);
  t = (t >> 32) + h2;
  h2 = static_cast<uint32_t>(t);
  t = (t >> 32) + h3;
  h3 = static_cast<uint32_t>(t);
  h4 = (h4 & 3) + static_cast<uint32_t>(t >> 32);

  // g = h + 5; its bit 130 says whether h >= p.
  t = uint64_t{h0} + 5;
  uint32_t g0 = static_cast<uint32_t>(t);
  t = (t >> 32) + h1;
  uint32_t g1 = static_cast<uint32_t>(t);
  t = (t >> 32) + h2;
  uint32_t g2 = static_cast<uint32_t>(t);
  t = (t >> 32) + h3;
  uint32_t g3 = static_cast<uint32_t>(t);
  uint32_t g4 = h4 + static_cast<uint32_t>(t >> 32);
  uint32_t mask = 0u - (g4 >> 2);  // all ones when h + 5 reaches 2^130, i.e. h >= p

  t = uint64_t{(h0 & ~mask) | (g0 & mask)} + nonce[0];
  krvn::store_le32(mac, static_cast<uint32_t>(t));
  t = (t >> 32) + ((h1 & ~mask) | (g1 & mask)) + nonce[1];
  krvn::store_le32(mac + 4, static_cast<uint32_t>(t));
  t = (t >> 32) + ((h2 & ~mask) | (g2 & mask)) + nonce[2];
  krvn::store_le32(mac + 8, static_cast<uint32_t>(t));
  t = (t >> 32) + ((h3 & ~mask) | (g3 & mask)) + nonce[3];
  krvn::store_le32(mac + 12, static_cast<uint32_t>(t));
}

// The integer set's blocks in its two forms: on the accumulator's 32-bit
// words, and on word pairs where the compiler forms 128-bit products. Both
// take and leave the same area; the tags they lead to are the same.
void blocks_words(void *area, const unsigned char *inp, size_t len, unsigned int padbit);
#if defined(__SIZEOF_INT128__)
#define KRVN_POLY1305_LIMBS 1
__extension__ typedef unsigned __int128 u128;
void blocks_limbs(void *area, const unsigned char *inp, size_t len, unsigned int padbit);
#else
#define KRVN_POLY1305_LIMBS 0
#endif

}  // namespace krvn::poly1305

#endif
