// The limb kernels of the field-size Montgomery products (two to nine
// limbs), with the trip counts fixed so that the compiler lays every count
// out straight: shared by the word-vector entry of bn_mont_small.cc and by
// callers that keep their operands as limbs (the curve ladder's fixed-width
// field). The work and the memory touched depend on the count alone.
//
// A modulus of an odd word count 2K - 1 sits in K limbs with the top half
// limb zero; its Montgomery radix is 2^(32 (2K - 1)), so its reduction ends
// with a half round on 32-bit quotients (mont_limbs_odd).
#ifndef QUORIX_CRYPTO_BN_BN_MONT_SMALL_H
#define QUORIX_CRYPTO_BN_BN_MONT_SMALL_H

#include "include/internal/bn_limbs.h"

#if defined(KRVN_BN_LIMBS)

#include <cstdint>

namespace krvn::bn::limbs::fixed {

// s[0 .. 2K - 1] = a * b, row by row.
template <int K>
inline void product(uint64_t *s, const uint64_t *a, const uint64_t *b) {
#pragma GCC unroll 16
  for (int i = 0; i < K; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
      const u128 p = static_cast<u128>(a[j]) * b[i] + (i == 0 ? 0 : s[i + j]) + c;
      s[i + j] = lo(p);
      c = hi(p);
    }
    s[i + K] = c;
  }
}

// s[0 .. 2K - 1] = a^2: the cross products once, doubled, and the squares
// of the limbs added in the same pass.
template <int K>
inline void square(uint64_t *s, const uint64_t *a) {
  s[0] = 0;
  s[2 * K - 1] = 0;
#pragma GCC unroll 16
  for (int i = 0; i < K - 1; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 16
    for (int j = i + 1; j < K; ++j) {
      const u128 p = static_cast<u128>(a[i]) * a[j] + (i == 0 ? 0 : s[i + j]) + c;
      s[i + j] = lo(p);
      c = hi(p);
    }
    s[i + K] = c;
  }
  uint64_t top = 0;
  unsigned char c = 0;
#pragma GCC unroll 16
  for (int i = 0; i < K; ++i) {
    const uint64_t v0 = s[2 * i], v1 = s[2 * i + 1];
    const u128 sq = static_cast<u128>(a[i]) * a[i];
    c = add_carry(c, (v0 << 1) | top, lo(sq), &s[2 * i]);
    c = add_carry(c, (v1 << 1) | (v0 >> 63), hi(sq), &s[2 * i + 1]);
    top = v1 >> 63;
  }
}

// s[0 .. 2K - 1] = a * b column by column into a three-limb accumulator:
// each partial product is one multiply and a carry chain of two limbs, with
// no double-width sums.
template <int K>
inline void product_columns(uint64_t *s, const uint64_t *a, const uint64_t *b) {
  uint64_t c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 16
  for (int k = 0; k < 2 * K - 1; ++k) {
#pragma GCC unroll 16
    for (int i = k < K ? 0 : k - K + 1; i <= (k < K ? k : K - 1); ++i) {
      const u128 p = static_cast<u128>(a[i]) * b[k - i];
      unsigned char c = add_carry(0, c0, lo(p), &c0);
      c = add_carry(c, c1, hi(p), &c1);
      c2 += c;
    }
    s[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  s[2 * K - 1] = c0;
}

// One reduction row: s[i .. i + K - 1] += n * m, its carry and the previous
// row's deferred carry added into s[i + K]; returns the carry out of that
// limb.
template <int K>
inline uint64_t reduce_row(uint64_t *s, const uint64_t *n, uint64_t m, int i, uint64_t carry) {
  uint64_t c = 0;
#pragma GCC unroll 16
  for (int j = 0; j < K; ++j) {
    const u128 p = static_cast<u128>(n[j]) * m + s[i + j] + c;
    s[i + j] = lo(p);
    c = hi(p);
  }
  const u128 v = static_cast<u128>(s[i + K]) + c + carry;
  s[i + K] = lo(v);
  return hi(v);
}

// Adds multiples of n to s so that its low K limbs vanish; returns the
// carry out of the upper half (0 or 1).
template <int K>
inline uint64_t reduce(uint64_t *s, const uint64_t *n, uint64_t n0) {
  uint64_t carry = 0;
#pragma GCC unroll 16
  for (int i = 0; i < K; ++i) carry = reduce_row<K>(s, n, s[i] * n0, i, carry);
  return carry;
}

// s = a * b, through the square when the operands are one array (a
// public fact, never a value).
template <int K>
inline void product_or_square(uint64_t *s, const uint64_t *a, const uint64_t *b) {
  if (a == b)
    square<K>(s, a);
  else
    product<K>(s, a, b);
}

// r = a * b * R^(-1) mod n, R = 2^(64 K), fully reduced; a, b below n. s is
// the caller's scratch of 2K limbs, left holding the product's upper half.
template <int K>
inline void mont_limbs(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0,
                       uint64_t *s) {
  product_or_square<K>(s, a, b);
  const uint64_t carry = reduce<K>(s, n, n0);
  select_reduced(reinterpret_cast<BN_ULONG *>(r), s + K, carry, n, K);
}

// r = the reduced value of 2K - 1 words that starts half a limb into
// s[K - 1]; it is below 2n, so one masked subtraction ends it.
template <int K>
inline void shift_half_and_reduce(uint64_t *r, const uint64_t *n, uint64_t *s) {
  // Moved down in place: limb j is read before any write reaches it.
#pragma GCC unroll 16
  for (int j = 0; j < K; ++j) s[j] = (s[K - 1 + j] >> 32) | (s[K + j] << 32);
  select_reduced(reinterpret_cast<BN_ULONG *>(r), s, 0, n, K);
}

// The same for a modulus of 2K - 1 words (R = 2^(64 K - 32)): K - 1 full
// rounds, then one on the low half of limb K - 1, after which the value
// starts half a limb up. It is below 2n < 2^(64 K - 31), so it fits K limbs
// with no carry limb. s needs 2K limbs here too.
template <int K>
inline void mont_limbs_odd(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0,
                           uint64_t *s) {
  product_or_square<K>(s, a, b);
  uint64_t carry = 0;
#pragma GCC unroll 16
  for (int i = 0; i < K - 1; ++i) carry = reduce_row<K>(s, n, s[i] * n0, i, carry);
  // The sum stays below n^2 + R n < 2^(128 K - 63): nothing carries out of
  // the top limb.
  reduce_row<K>(s, n, static_cast<uint32_t>(s[K - 1] * n0), K - 1, carry);
  shift_half_and_reduce<K>(r, n, s);
}

// The same for the P-256 prime p = 2^256 - 2^224 + 2^192 + 2^96 - 1 (four
// limbs, R = 2^256), its sparse form in place of the reduction's products.
// p = -1 mod 2^64, so each round's quotient is the limb itself (n0 = 1), and
// m·p = m·2^96 + m·(2^64 - 2^32 + 1)·2^192 - m: the -m clears the limb, m·2^96
// is a shift, and one product remains a round. Below 2p at the end, as in
// the generic rounds; n is p, which the final subtraction reads. Products
// go by columns, squares by the doubled cross products.
__attribute__((always_inline)) inline void mont_p256(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t *s) {
  if (a == b)
    square<4>(s, a);
  else
    product_columns<4>(s, a, b);
  constexpr uint64_t kTop = 0xffffffff00000001u;
  uint64_t carry = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const uint64_t m = s[i];
    const u128 t = static_cast<u128>(m) * kTop;
    unsigned char c = add_carry(0, s[i + 1], m << 32, &s[i + 1]);
    c = add_carry(c, s[i + 2], m >> 32, &s[i + 2]);
    c = add_carry(c, s[i + 3], lo(t), &s[i + 3]);
    const u128 v = static_cast<u128>(s[i + 4]) + hi(t) + c + carry;
    s[i + 4] = lo(v);
    carry = hi(v);
  }
  select_reduced(reinterpret_cast<BN_ULONG *>(r), s + 4, carry, n, 4);
}

}  // namespace krvn::bn::limbs::fixed

#endif

#endif
