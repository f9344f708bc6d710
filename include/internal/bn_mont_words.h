// Montgomery products and squares at a fixed count of 32-bit words, written
// straight so that a processor without 64-bit words gets no loop, no call
// and no row set-up a product: the operands are scanned by columns
// (product-scanning, every 32x32 -> 64 product added into a column
// accumulator), the reduction is a second column pass over the double-width
// value, and the result is fully reduced by a masked final subtraction. A
// square forms each cross product once and doubles them in one pass.
//
// Primes whose words are all 0, 1 or 2^32 - 1 with n0 = 1 (the P-256 and
// P-384 primes) reduce with no products at all: written as signed digits
// of the word radix, p = -1 + sum of +-w^o + w^N, each column of t + m p
// is t's word plus or minus a few earlier quotient words.
//
// The quotients M = -t/p mod 2^(32 N) are unique, so every form gives the
// value (t + M p) / 2^(32 N) of the generic row routines, and so the same
// words after the final choice. Nothing branches on or indexes by a value;
// the scratch a routine leaves (the double-width value and the quotients)
// is the caller's to wipe.
#ifndef QUORIX_CRYPTO_BN_BN_MONT_WORDS_H
#define QUORIX_CRYPTO_BN_BN_MONT_WORDS_H

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "include/internal/constant_time.h"

#define KRVN_MONT_WORDS_INLINE __attribute__((always_inline)) inline

namespace krvn::bn::mont_words {

// The scratch words a routine of N words needs: the double-width value and
// the N quotients.
template <int N>
constexpr int kScratch = 3 * N;

// A column's sum as lo + hi 2^32: the products' low and high halves go to
// separate 64-bit sums, so that adding one costs no carry test. Both stay
// far below 2^64 for any count served here.
struct Column {
  uint64_t lo = 0, hi = 0;
};

KRVN_MONT_WORDS_INLINE void mac(Column *c, uint32_t a, uint32_t b) {
  const uint64_t p = static_cast<uint64_t>(a) * b;
  c->lo += static_cast<uint32_t>(p);
  c->hi += p >> 32;
}

// The column's low word; the rest becomes the next column's start.
KRVN_MONT_WORDS_INLINE uint32_t next(Column *c) {
  const uint32_t w = static_cast<uint32_t>(c->lo);
  c->lo = (c->lo >> 32) + c->hi;
  c->hi = 0;
  return w;
}

// The words of a value in locals: the stores into the scratch could
// otherwise reach an operand, and every operand word would be read again
// after each.
template <int N>
struct Words {
  uint32_t v[N];
};
template <int N>
KRVN_MONT_WORDS_INLINE Words<N> copy(const uint32_t *a) {
  Words<N> w;
#pragma GCC unroll 32
  for (int i = 0; i < N; ++i) w.v[i] = a[i];
  return w;
}

// t[0 .. 2N - 1] = a b.
template <int N>
KRVN_MONT_WORDS_INLINE void product(uint32_t *t, const uint32_t *ap, const uint32_t *bp) {
  const Words<N> wa = copy<N>(ap), wb = copy<N>(bp);
  const uint32_t *a = wa.v, *b = wb.v;
  Column c;
#pragma GCC unroll 64
  for (int k = 0; k < 2 * N - 1; ++k) {
#pragma GCC unroll 32
    for (int i = k < N ? 0 : k - N + 1; i <= (k < N ? k : N - 1); ++i) mac(&c, a[i], b[k - i]);
    t[k] = next(&c);
  }
  t[2 * N - 1] = static_cast<uint32_t>(c.lo);
}

// t[0 .. 2N - 1] = a^2: the cross products a_i a_j (i < j) by columns,
// then one pass that doubles them and adds the squares a_i^2.
template <int N>
KRVN_MONT_WORDS_INLINE void square(uint32_t *t, const uint32_t *ap) {
  const Words<N> wa = copy<N>(ap);
  const uint32_t *a = wa.v;
  Column c;
  t[0] = 0;
#pragma GCC unroll 64
  for (int k = 1; k < 2 * N - 2; ++k) {
#pragma GCC unroll 32
    for (int i = k < N ? 0 : k - N + 1; 2 * i < k; ++i) mac(&c, a[i], a[k - i]);
    t[k] = next(&c);
  }
  t[2 * N - 2] = static_cast<uint32_t>(c.lo);
  t[2 * N - 1] = 0;
  uint64_t carry = 0;
  uint32_t out = 0;  // the bit the doubling moves into the next word
#pragma GCC unroll 32
  for (int i = 0; i < N; ++i) {
    const uint64_t sq = static_cast<uint64_t>(a[i]) * a[i];
    const uint32_t w0 = t[2 * i], w1 = t[2 * i + 1];
    carry += static_cast<uint64_t>((w0 << 1) | out) + static_cast<uint32_t>(sq);
    t[2 * i] = static_cast<uint32_t>(carry);
    carry = (carry >> 32) + ((w1 << 1) | (w0 >> 31)) + (sq >> 32);
    t[2 * i + 1] = static_cast<uint32_t>(carry);
    carry >>= 32;
    out = w1 >> 31;
  }
}

// r = u - p when u + top 2^(32 N) is at or above p, else u: the value is
// below 2p, so one subtraction ends it; both are formed and the choice is
// masked. r may be u.
template <int N>
KRVN_MONT_WORDS_INLINE void select_reduced(uint32_t *r, const uint32_t *u, uint32_t top, const uint32_t *p) {
  uint32_t d[N];
  uint32_t borrow = 0;
#pragma GCC unroll 32
  for (int i = 0; i < N; ++i) {
    const uint64_t x = static_cast<uint64_t>(u[i]) - p[i] - borrow;
    d[i] = static_cast<uint32_t>(x);
    borrow = static_cast<uint32_t>(x >> 32) & 1u;
  }
  // All ones exactly when top is 0 and the subtraction borrowed: u stands.
  const uint32_t keep = top - borrow;
#pragma GCC unroll 32
  for (int i = 0; i < N; ++i) r[i] = krvn::ct::select<uint32_t>(keep, u[i], d[i]);
}

// r = t / 2^(32 N) mod p for t below p 2^(32 N), any odd p with n0 = -1/p
// mod 2^32: each column adds the products of the quotients found so far,
// and while the low half lasts the column's own quotient makes its word
// vanish. s: kScratch<N> words, t in its first 2N.
template <int N>
KRVN_MONT_WORDS_INLINE void reduce(uint32_t *r, uint32_t *s, const uint32_t *pp, uint32_t n0) {
  const Words<N> wp = copy<N>(pp);
  const uint32_t *p = wp.v, *t = s;
  uint32_t *m = s + 2 * N;
  Column c;
#pragma GCC unroll 32
  for (int k = 0; k < N; ++k) {
    c.lo += t[k];
#pragma GCC unroll 32
    for (int j = 0; j < k; ++j) mac(&c, m[j], p[k - j]);
    m[k] = static_cast<uint32_t>(c.lo) * n0;
    mac(&c, m[k], p[0]);
    next(&c);
  }
  uint32_t u[N];
#pragma GCC unroll 32
  for (int k = N; k < 2 * N; ++k) {
    c.lo += t[k];
#pragma GCC unroll 32
    for (int j = k - N + 1; j < N; ++j) mac(&c, m[j], p[k - j]);
    u[k - N] = next(&c);
  }
  select_reduced<N>(r, u, static_cast<uint32_t>(c.lo), p);
}

// r = a b / 2^(32 N) mod p and r = a^2 / 2^(32 N) mod p, a and b below p;
// r may be an operand.
template <int N>
KRVN_MONT_WORDS_INLINE void mul(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0,
                                uint32_t *s) {
  product<N>(s, a, b);
  reduce<N>(r, s, p, n0);
}
template <int N>
KRVN_MONT_WORDS_INLINE void sqr(uint32_t *r, const uint32_t *a, const uint32_t *p, uint32_t n0, uint32_t *s) {
  square<N>(s, a);
  reduce<N>(r, s, p, n0);
}

// The reductions: the generic one, or a sparse prime's own.
enum class Reduction { kGeneric, kP256, kP384 };

// A prime p = w^N + sum of sign(d) w^|d| over Digits - 1 (w = 2^32) with
// every |d| in 1 .. N - 1, and its words; R names its reduction.
template <Reduction R, int N, int... Digits>
struct SparsePrime {
  static_assert(((Digits != 0 && Digits < N && -Digits < N) && ...));
  static constexpr Reduction kReduction = R;
  static constexpr int kWords = N;
  static constexpr int kDigits[] = {Digits...};
  struct Words {
    uint32_t v[N];
  };
  // Formed from the digits, so the words and the reduction cannot disagree.
  static constexpr Words kP = [] {
    Words w{};
    int64_t c = -1;
    for (int k = 0; k < N; ++k) {
      for (int d : {Digits...}) c += (d == k ? 1 : 0) - (d == -k ? 1 : 0);
      w.v[k] = static_cast<uint32_t>(c);
      c >>= 32;
    }
    return w;
  }();
};

// 2^256 - 2^224 + 2^192 + 2^96 - 1 and 2^384 - 2^128 - 2^96 + 2^32 - 1.
using P256 = SparsePrime<Reduction::kP256, 8, 3, 6, -7>;
using P384 = SparsePrime<Reduction::kP384, 12, 1, -3, -4>;

// The sparse prime's reduction: n0 = 1, so each low column's quotient is
// its word itself, and the m p term of column k is m_(k-N) plus the signed
// m_(k-|d|) of the digits; a column's sum stays within a few words either
// side of zero, so one signed 64-bit value carries it.
template <class P>
KRVN_MONT_WORDS_INLINE void reduce_sparse(uint32_t *r, uint32_t *s) {
  constexpr int N = P::kWords;
  const uint32_t *t = s;
  uint32_t *m = s + 2 * N;
  uint32_t u[N];
  int64_t c = 0;
#pragma GCC unroll 64
  for (int k = 0; k < 2 * N; ++k) {
    c += t[k];
    if (k >= N) c += m[k - N];
#pragma GCC unroll 8
    for (int d : P::kDigits) {
      const int j = k - (d < 0 ? -d : d);
      if (j >= 0 && j < N) {
        if (d < 0)
          c -= m[j];
        else
          c += m[j];
      }
    }
    if (k < N)
      m[k] = static_cast<uint32_t>(c);  // the digit -1 at w^0 cancels the word
    else
      u[k - N] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  select_reduced<N>(r, u, static_cast<uint32_t>(c), P::kP.v);
}

template <class P>
KRVN_MONT_WORDS_INLINE void mul_sparse(uint32_t *r, const uint32_t *a, const uint32_t *b, uint32_t *s) {
  product<P::kWords>(s, a, b);
  reduce_sparse<P>(r, s);
}
template <class P>
KRVN_MONT_WORDS_INLINE void sqr_sparse(uint32_t *r, const uint32_t *a, uint32_t *s) {
  square<P::kWords>(s, a);
  reduce_sparse<P>(r, s);
}

// Whether p's N words are P's (p is public).
template <class P>
inline bool is(const uint32_t *p) {
  bool same = true;
  for (int i = 0; i < P::kWords; ++i) same = same && p[i] == P::kP.v[i];
  return same;
}

// The same laid out once each (bn_mont_words.cc), for callers that make
// many products at one count: at the counts served (the prime curves'
// fields and orders from 192 to 384 bits; one list, expanded wherever the
// counts are named) the generic forms, and the P-256 and P-384 primes' own.
#define KRVN_MONT_WORDS_COUNTS(X) X(6) X(7) X(8) X(12)

constexpr bool served(int n) {
#define KRVN_MONT_WORDS_IS(N) n == (N) ||
  return KRVN_MONT_WORDS_COUNTS(KRVN_MONT_WORDS_IS) false;
#undef KRVN_MONT_WORDS_IS
}

// The scratch the widest served count needs.
constexpr int kMaxScratch = [] {
  int most = 0;
#define KRVN_MONT_WORDS_WIDER(N) most = kScratch<N> > most ? kScratch<N> : most;
  KRVN_MONT_WORDS_COUNTS(KRVN_MONT_WORDS_WIDER)
#undef KRVN_MONT_WORDS_WIDER
  return most;
}();

// fn(std::integral_constant<int, N>{}) for the served count N == n; false,
// with fn not called, for any other n.
template <class Fn>
inline bool at_served(int n, const Fn &fn) {
  switch (n) {
#define KRVN_MONT_WORDS_CASE(N) \
  case N:                       \
    fn(std::integral_constant<int, N>{}); \
    return true;
    KRVN_MONT_WORDS_COUNTS(KRVN_MONT_WORDS_CASE)
#undef KRVN_MONT_WORDS_CASE
    default:
      return false;
  }
}

template <int N>
void mont_mul(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0, uint32_t *s);
template <int N>
void mont_sqr(uint32_t *r, const uint32_t *a, const uint32_t *p, uint32_t n0, uint32_t *s);
#define KRVN_MONT_WORDS_AT(N)                                                                                \
  extern template void mont_mul<N>(uint32_t *, const uint32_t *, const uint32_t *, const uint32_t *, uint32_t, \
                                   uint32_t *);                                                              \
  extern template void mont_sqr<N>(uint32_t *, const uint32_t *, const uint32_t *, uint32_t, uint32_t *);
KRVN_MONT_WORDS_COUNTS(KRVN_MONT_WORDS_AT)
#undef KRVN_MONT_WORDS_AT
template <class P>
void sparse_mul(uint32_t *r, const uint32_t *a, const uint32_t *b, uint32_t *s);
template <class P>
void sparse_sqr(uint32_t *r, const uint32_t *a, uint32_t *s);
#define KRVN_MONT_WORDS_SPARSE(P)                                                              \
  extern template void sparse_mul<P>(uint32_t *, const uint32_t *, const uint32_t *, uint32_t *); \
  extern template void sparse_sqr<P>(uint32_t *, const uint32_t *, uint32_t *);
KRVN_MONT_WORDS_SPARSE(P256)
KRVN_MONT_WORDS_SPARSE(P384)
#undef KRVN_MONT_WORDS_SPARSE

// Runs P's laid-out form when red is P's reduction at P's count (the square
// where a == b); false where it is not.
template <class P, int N>
inline bool sparse_at(uint32_t *r, const uint32_t *a, const uint32_t *b, Reduction red, uint32_t *s) {
  if constexpr (N == P::kWords) {
    if (red == P::kReduction) {
      if (a == b)
        sparse_sqr<P>(r, a, s);
      else
        sparse_mul<P>(r, a, b, s);
      return true;
    }
  }
  return false;
}

// Which reduction a modulus takes (public).
inline Reduction reduction_of(const uint32_t *p, int n) {
  if (n == P256::kWords && is<P256>(p)) return Reduction::kP256;
  if (n == P384::kWords && is<P384>(p)) return Reduction::kP384;
  return Reduction::kGeneric;
}

// r = a b / 2^(32 N) mod p at a served count N through the laid-out forms,
// the square where a == b (a public fact); red is reduction_of(p, N). r
// may be an operand; the scratch (kScratch<N> words) is the caller's to
// wipe.
template <int N>
inline void mont_at(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0,
                    Reduction red, uint32_t *s) {
  static_assert(served(N));
  if (sparse_at<P256, N>(r, a, b, red, s) || sparse_at<P384, N>(r, a, b, red, s)) return;
  if (a == b)
    mont_sqr<N>(r, a, p, n0, s);
  else
    mont_mul<N>(r, a, b, p, n0, s);
}

// The same for a count known only at run time, the scratch wiped before
// the return. False, with nothing written, for a count not served.
bool mont_any(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0, int n);

}  // namespace krvn::bn::mont_words

#undef KRVN_MONT_WORDS_INLINE

#endif
