// Arithmetic in GF(2^255 - 19) on ten signed limbs of 26 and 25 bits.
//
// The target has no 128-bit integers, so every partial product is a signed
// 32x32->64 multiplication and every column a signed 64-bit sum. The loops
// below run over fixed bounds only and are unrolled into straight-line code;
// no branch or index depends on a limb's value. It is the field of every
// build without 128-bit integers, and is built and tested everywhere.
#include <cstring>

#include "crypto/ec/curve25519_field_chain.h"
#include "include/internal/curve25519.h"

namespace {

constexpr int kWidth[10] = {26, 25, 26, 25, 26, 25, 26, 25, 26, 25};

// Rounded carry out of limb i into limb i + 1 (limb 9 wraps into limb 0
// times 19, since 2^255 = 19 mod p).
inline void carry_round(int64_t h[10], int i) {
  const int w = kWidth[i];
  const int64_t c = (h[i] + (int64_t{1} << (w - 1))) >> w;
  h[i] -= c * (int64_t{1} << w);
  if (i == 9)
    h[0] += c * 19;
  else
    h[i + 1] += c;
}

// The chain that follows decoding and multiplication by a constant.
inline void carry_chain_short(int64_t h[10], fe25519_10 *out) {
  carry_round(h, 9);
  carry_round(h, 1);
  carry_round(h, 3);
  carry_round(h, 5);
  carry_round(h, 7);
  carry_round(h, 0);
  carry_round(h, 2);
  carry_round(h, 4);
  carry_round(h, 6);
  carry_round(h, 8);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) out->v[i] = static_cast<int32_t>(h[i]);
}

// The chain that follows a product: one run from limb 0 to limb 9 and the
// wrap into limb 0 once more, eleven carries, the fewest that bring every
// column back into a limb. A column (of a product of two sums of three
// reduced elements, or of a doubled square) is below 2^62 in magnitude, so
// no carry along the run exceeds 2^37; the one out of limb 9 comes back as
// at most 19 * 2^37 into a limb 0 within 2^25, whose carry of at most 2^17
// leaves limb 1 within 2^24 + 2^17. Every other limb ends within 2^25 (even
// limbs) or 2^24 (odd ones), rounded.
inline void carry_chain_product(int64_t h[10], fe25519_10 *out) {
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) carry_round(h, i);
  carry_round(h, 0);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) out->v[i] = static_cast<int32_t>(h[i]);
}

inline int64_t load3(const uint8_t *s) {
  return static_cast<int64_t>(s[0]) | static_cast<int64_t>(s[1]) << 8 | static_cast<int64_t>(s[2]) << 16;
}

inline int64_t load4(const uint8_t *s) { return load3(s) | static_cast<int64_t>(s[3]) << 24; }

// Squaring's columns before carrying: each cross product once, its factor of
// two folded into the left operand with the odd-odd factor, the 19 of the
// wrap into the right one, so that both stay 32-bit.
inline void square_columns(int64_t h[10], const fe25519_10 *f) {
  int32_t fv[10], f19[10];
#pragma GCC unroll 10
  for (int j = 0; j < 10; ++j) {
    fv[j] = f->v[j];
    f19[j] = fv[j] * 19;
  }
#pragma GCC unroll 10
  for (int k = 9; k >= 0; --k) {
    int64_t acc = 0;
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i) {
      const int j = (k - i + 10) % 10;
      if (j < i) continue;  // each cross product once, from its smaller index
      const int32_t scale = (i != j ? 2 : 1) * ((i & j & 1) != 0 ? 2 : 1);
      const int32_t left = fv[i] * scale;
      const int32_t right = i > k ? f19[j] : fv[j];
      acc += static_cast<int64_t>(left) * right;
    }
    h[k] = acc;  // top column first, as the product's are formed
  }
}

}  // namespace

void fe25519_from_bytes(fe25519_10 *h, const uint8_t s[32]) {
  int64_t t[10] = {
      load4(s),           load3(s + 4) << 6,  load3(s + 7) << 5,  load3(s + 10) << 3,
      load3(s + 13) << 2, load4(s + 16),      load3(s + 20) << 7, load3(s + 23) << 5,
      load3(s + 26) << 4, (load3(s + 29) & 0x7fffff) << 2,
  };
  carry_chain_short(t, h);
}

void fe25519_to_bytes(uint8_t s[32], const fe25519_10 *h) {
  int32_t t[10];
  std::memcpy(t, h->v, sizeof t);
  // q = floor(v / p), found by running the carries without storing them.
  int32_t q = (19 * t[9] + (int32_t{1} << 24)) >> 25;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) q = (t[i] + q) >> kWidth[i];
  t[0] += 19 * q;
  // Floor carries make every limb non-negative; the carry out of limb 9 is q
  // itself and is dropped, which with the 19q above subtracts q*p.
#pragma GCC unroll 9
  for (int i = 0; i < 9; ++i) {
    const int32_t c = t[i] >> kWidth[i];
    t[i + 1] += c;
    t[i] -= c * (int32_t{1} << kWidth[i]);
  }
  t[9] &= (int32_t{1} << 25) - 1;

  uint64_t acc = 0;
  int bits = 0, at = 0;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    acc |= static_cast<uint64_t>(static_cast<uint32_t>(t[i])) << bits;
    bits += kWidth[i];
#pragma GCC unroll 4
    while (bits >= 8) {
      s[at++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  s[at] = static_cast<uint8_t>(acc);  // the last 7 bits; bit 255 is 0
}

void fe25519_mul(fe25519_10 *h, const fe25519_10 *f, const fe25519_10 *g) {
  int32_t fv[10], f2[10], gv[10], g19[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    fv[i] = f->v[i];
    f2[i] = fv[i] * 2;
    gv[i] = g->v[i];
    g19[i] = gv[i] * 19;
  }
  // Column by column, so that each sum stays in a register, and from the
  // top column down: column k takes g_j for j <= k and 19 g_j above, so
  // once column j is done g_j is needed only times 19 and the two need not
  // be held at once (the 32-bit target has registers for one of them).
  int64_t t[10];
#pragma GCC unroll 10
  for (int k = 9; k >= 0; --k) {
    int64_t acc = 0;
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i) {
      const int j = (k - i + 10) % 10;
      // Two odd weights together exceed the column's weight by one bit.
      const int32_t left = (i & j & 1) != 0 ? f2[i] : fv[i];
      const int32_t right = i > k ? g19[j] : gv[j];
      acc += static_cast<int64_t>(left) * right;
    }
    t[k] = acc;
  }
  carry_chain_product(t, h);
}

void fe25519_sq(fe25519_10 *h, const fe25519_10 *f) {
  int64_t t[10];
  square_columns(t, f);
  carry_chain_product(t, h);
}

void fe25519_sq2(fe25519_10 *h, const fe25519_10 *f) {
  int64_t t[10];
  square_columns(t, f);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) t[i] += t[i];
  carry_chain_product(t, h);
}

void fe25519_mul121666(fe25519_10 *h, const fe25519_10 *f) {
  int64_t t[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) t[i] = static_cast<int64_t>(f->v[i]) * 121666;
  carry_chain_short(t, h);
}

QUORIX_FE25519_DEFINE_CHAINS(fe25519_10)
