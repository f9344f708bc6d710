// What both Poly1305 routine sets share: the clamping of r and the last
// step from a partly reduced accumulator to the tag.
#ifndef QUORIX_CRYPTO_POLY1305_POLY1305_LOCAL_H
#define QUORIX_CRYPTO_POLY1305_POLY1305_LOCAL_H

#include <cstdint>

#include "include/internal/byte_order.h"
#include "include/internal/poly1305.h"

namespace krvn::poly1305 {

// r as four 28-bit words; words 1 to 3 are multiples of 4, which makes the
// terms that wrap past 2^130 exact multiples of 5/4.
inline void clamp(uint32_t r[4], const unsigned char key[16]) {
  r[0] = krvn::load_le32(key) & 0x0FFFFFFFu;
  r[1] = krvn::load_le32(key + 4) & 0x0FFFFFFCu;
  r[2] = krvn::load_le32(key + 8) & 0x0FFFFFFCu;
  r[3] = krvn::load_le32(key + 12) & 0x0FFFFFFCu;
}

// h: five 32-bit words, the fifth holding the bits above 2^128 (a few
// bits). Reduces fully modulo 2^130 - 5 without branches, adds s and
// writes the tag.
inline void emit_tag(uint32_t h[5], unsigned char mac[16], const uint32_t nonce[4]) {
  // Fold the bits above 2^130 first: afterwards h < 2p, so one conditional
  // subtraction of p is a full reduction whatever the set left in h[4].
  uint64_t t = uint64_t{h[4] >> 2} * 5;
  h[4] &= 3;
  for (int i = 0; i < 4; ++i) {
    t += h[i];
    h[i] = static_cast<uint32_t>(t);
    t >>= 32;
  }
  h[4] += static_cast<uint32_t>(t);

  uint32_t g[5];
  t = 5;
  for (int i = 0; i < 4; ++i) {
    t += h[i];
    g[i] = static_cast<uint32_t>(t);
    t >>= 32;
  }
  g[4] = h[4] + static_cast<uint32_t>(t);
  uint32_t mask = 0u - (g[4] >> 2);  // all ones when h + 5 reaches 2^130, i.e. h >= p
  t = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = (h[i] & ~mask) | (g[i] & mask);
    t += uint64_t{v} + nonce[i];
    krvn::store_le32(mac + 4 * i, static_cast<uint32_t>(t));
    t >>= 32;
  }
}

}  // namespace krvn::poly1305

#endif
