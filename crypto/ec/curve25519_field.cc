// Arithmetic in GF(2^255 - 19) on ten signed limbs of 26 and 25 bits.
//
// The target has no 128-bit integers, so every partial product is a signed
// 32x32->64 multiplication and every column a signed 64-bit sum. The loops
// below run over fixed bounds only and are unrolled into straight-line code;
// no branch or index depends on a limb's value.
#include <cstring>

#include "include/internal/curve25519.h"
#include "include/korvane/crypto.h"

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
inline void carry_chain_short(int64_t h[10], fe25519 *out) {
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

// The chain that follows a product: two interleaved runs so that each carry
// has a short dependency, then the wrap from limb 9.
inline void carry_chain_product(int64_t h[10], fe25519 *out) {
  carry_round(h, 0);
  carry_round(h, 4);
  carry_round(h, 1);
  carry_round(h, 5);
  carry_round(h, 2);
  carry_round(h, 6);
  carry_round(h, 3);
  carry_round(h, 7);
  carry_round(h, 4);
  carry_round(h, 8);
  carry_round(h, 9);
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
inline void square_columns(int64_t h[10], const fe25519 *f) {
  int32_t fv[10], f19[10];
#pragma GCC unroll 10
  for (int j = 0; j < 10; ++j) {
    fv[j] = f->v[j];
    f19[j] = fv[j] * 19;
  }
#pragma GCC unroll 10
  for (int k = 0; k < 10; ++k) {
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
    h[k] = acc;
  }
}

}  // namespace

void fe25519_from_bytes(fe25519 *h, const uint8_t s[32]) {
  int64_t t[10] = {
      load4(s),           load3(s + 4) << 6,  load3(s + 7) << 5,  load3(s + 10) << 3,
      load3(s + 13) << 2, load4(s + 16),      load3(s + 20) << 7, load3(s + 23) << 5,
      load3(s + 26) << 4, (load3(s + 29) & 0x7fffff) << 2,
  };
  carry_chain_short(t, h);
}

void fe25519_to_bytes(uint8_t s[32], const fe25519 *h) {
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

void fe25519_mul(fe25519 *h, const fe25519 *f, const fe25519 *g) {
  int32_t fv[10], f2[10], gv[10], g19[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    fv[i] = f->v[i];
    f2[i] = fv[i] * 2;
    gv[i] = g->v[i];
    g19[i] = gv[i] * 19;
  }
  // Column by column, so that each sum stays in a register.
  int64_t t[10];
#pragma GCC unroll 10
  for (int k = 0; k < 10; ++k) {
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

void fe25519_sq(fe25519 *h, const fe25519 *f) {
  int64_t t[10];
  square_columns(t, f);
  carry_chain_product(t, h);
}

void fe25519_sq2(fe25519 *h, const fe25519 *f) {
  int64_t t[10];
  square_columns(t, f);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) t[i] += t[i];
  carry_chain_product(t, h);
}

void fe25519_mul121666(fe25519 *h, const fe25519 *f) {
  int64_t t[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) t[i] = static_cast<int64_t>(f->v[i]) * 121666;
  carry_chain_short(t, h);
}

namespace {

inline void sq_times(fe25519 *h, const fe25519 *f, int n) {
  fe25519_sq(h, f);
  for (int i = 1; i < n; ++i) fe25519_sq(h, h);
}

// z^(2^250 - 1) into t0, with z^11 left in z11; both exponent chains share it.
void pow_2_250_minus_1(fe25519 *out, fe25519 *z11, const fe25519 *z) {
  fe25519 t0, t1, t2, t3;
  fe25519_sq(&t0, z);                 // z^2
  sq_times(&t1, &t0, 2);              // z^8
  fe25519_mul(&t1, z, &t1);           // z^9
  fe25519_mul(&t0, &t0, &t1);         // z^11
  fe25519_copy(z11, &t0);
  fe25519_sq(&t2, &t0);               // z^22
  fe25519_mul(&t1, &t1, &t2);         // z^(2^5 - 1)
  sq_times(&t2, &t1, 5);
  fe25519_mul(&t1, &t2, &t1);         // z^(2^10 - 1)
  sq_times(&t2, &t1, 10);
  fe25519_mul(&t2, &t2, &t1);         // z^(2^20 - 1)
  sq_times(&t3, &t2, 20);
  fe25519_mul(&t2, &t3, &t2);         // z^(2^40 - 1)
  sq_times(&t2, &t2, 10);
  fe25519_mul(&t1, &t2, &t1);         // z^(2^50 - 1)
  sq_times(&t2, &t1, 50);
  fe25519_mul(&t2, &t2, &t1);         // z^(2^100 - 1)
  sq_times(&t3, &t2, 100);
  fe25519_mul(&t2, &t3, &t2);         // z^(2^200 - 1)
  sq_times(&t2, &t2, 50);
  fe25519_mul(out, &t2, &t1);         // z^(2^250 - 1)
  KORVANE_cleanse(&t0, sizeof t0);
  KORVANE_cleanse(&t1, sizeof t1);
  KORVANE_cleanse(&t2, sizeof t2);
  KORVANE_cleanse(&t3, sizeof t3);
}

}  // namespace

void fe25519_invert(fe25519 *out, const fe25519 *z) {
  fe25519 t, z11;
  pow_2_250_minus_1(&t, &z11, z);
  sq_times(&t, &t, 5);                // z^(2^255 - 32)
  fe25519_mul(out, &t, &z11);         // z^(2^255 - 21)
  KORVANE_cleanse(&t, sizeof t);
  KORVANE_cleanse(&z11, sizeof z11);
}

void fe25519_pow_p58(fe25519 *out, const fe25519 *z) {
  fe25519 t, z11;
  pow_2_250_minus_1(&t, &z11, z);
  sq_times(&t, &t, 2);                // z^(2^252 - 4)
  fe25519_mul(out, &t, z);            // z^(2^252 - 3)
  KORVANE_cleanse(&t, sizeof t);
  KORVANE_cleanse(&z11, sizeof z11);
}

int fe25519_is_negative(const fe25519 *f) {
  uint8_t s[32];
  fe25519_to_bytes(s, f);
  const int r = s[0] & 1;
  KORVANE_cleanse(s, sizeof s);
  return r;
}

int fe25519_is_nonzero(const fe25519 *f) {
  static const uint8_t zero[32] = {};
  uint8_t s[32];
  fe25519_to_bytes(s, f);
  const int r = CRYPTO_memcmp(s, zero, sizeof s);
  KORVANE_cleanse(s, sizeof s);
  return r;
}
