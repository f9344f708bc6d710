// Word pairs as 64-bit limbs, for builds whose compiler forms 128-bit
// products (the 64-bit host): one limb product does the work of four word
// products, and the routines built on them give exactly the words of the
// word-wise routines they stand in for. Builds without 128-bit products
// (the 32-bit PowerPC) see none of this and keep the word-wise forms.
#ifndef QUORIX_CRYPTO_BN_BN_LIMBS_H
#define QUORIX_CRYPTO_BN_BN_LIMBS_H

#include <cstdint>
#include <cstring>

#include "include/internal/bn_modular.h"
#include "include/internal/constant_time.h"
#include "include/internal/cpuid.h"
#if defined(__x86_64__)
#include "include/internal/x86_64/x86_path.h"
#endif

#if defined(__SIZEOF_INT128__)
#define KRVN_BN_LIMBS 1
#if defined(__x86_64__)
#define KRVN_BN_LIMBS_ADX 1
#include "include/internal/x86_64/bn_limb_carry.h"
#endif

namespace krvn::bn::limbs {

__extension__ typedef unsigned __int128 u128;

// Limb i of a word vector: words 2i (low) and 2i + 1 (high). On a
// little-endian machine that is the limb's own memory image, so one copy of
// eight bytes moves it (the compiler does not always join the two words).
inline uint64_t load(const BN_ULONG *p, int i) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t v;
  std::memcpy(&v, p + 2 * i, sizeof v);
  return v;
#else
  return static_cast<uint64_t>(p[2 * i]) | (static_cast<uint64_t>(p[2 * i + 1]) << 32);
#endif
}
inline void store(BN_ULONG *p, int i, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p + 2 * i, &v, sizeof v);
#else
  p[2 * i] = static_cast<BN_ULONG>(v);
  p[2 * i + 1] = static_cast<BN_ULONG>(v >> 32);
#endif
}
// out = x + y + c with the carry out (c and the result are 0 or 1), and
// out = x - y - b with the borrow out. The x86-64 host has forms of its own
// (x86_64/bn_limb_carry.h).
#if !defined(__x86_64__)
inline unsigned char add_carry(unsigned char c, uint64_t x, uint64_t y, uint64_t *out) {
  const uint64_t s = x + y;
  const uint64_t t = s + c;
  *out = t;
  return static_cast<unsigned char>((s < x ? 1 : 0) | (t < s ? 1 : 0));
}
inline unsigned char sub_borrow(unsigned char b, uint64_t x, uint64_t y, uint64_t *out) {
  const uint64_t d = x - y;
  const uint64_t t = d - b;
  *out = t;
  return static_cast<unsigned char>((x < y ? 1 : 0) | (d < b ? 1 : 0));
}
#endif

inline uint64_t lo(u128 v) { return static_cast<uint64_t>(v); }
inline uint64_t hi(u128 v) { return static_cast<uint64_t>(v >> 64); }

// -n^(-1) mod 2^64 from the one-word form nprime0 = -n^(-1) mod 2^32 and the
// modulus' low limb: one Newton step doubles the inverse's precision, so the
// result does not rest on the context's second nprime word.
inline uint64_t nprime64(BN_ULONG nprime0, uint64_t n_lo) {
  const uint64_t inv = static_cast<uint64_t>(0u - nprime0);  // n^(-1) mod 2^32
  const uint64_t inv64 = inv * (2 - n_lo * inv);
  return 0 - inv64;
}

// rp = t - n when that does not borrow past t's carry limb `top`, else t,
// over k limbs; both computed, the choice masked. rp may be an operand of
// the product, which is no longer read: the difference goes there first,
// four limbs a pass so the borrow stays in the flags, and the choice is
// made in place. Inlined so that a constant k lays the passes out straight.
__attribute__((always_inline)) inline void select_reduced(BN_ULONG *rp, const uint64_t *t, uint64_t top,
                                                          const uint64_t *n, int k) {
  unsigned char borrow = 0;
  int j = 0;
  for (; j + 4 <= k; j += 4) {
    uint64_t d0, d1, d2, d3;
    borrow = sub_borrow(borrow, t[j], n[j], &d0);
    borrow = sub_borrow(borrow, t[j + 1], n[j + 1], &d1);
    borrow = sub_borrow(borrow, t[j + 2], n[j + 2], &d2);
    borrow = sub_borrow(borrow, t[j + 3], n[j + 3], &d3);
    store(rp, j, d0);
    store(rp, j + 1, d1);
    store(rp, j + 2, d2);
    store(rp, j + 3, d3);
  }
  for (; j < k; ++j) {
    uint64_t d;
    borrow = sub_borrow(borrow, t[j], n[j], &d);
    store(rp, j, d);
  }
  const uint64_t keep_t = top - borrow;  // all ones exactly when t < n
  for (j = 0; j < k; ++j) store(rp, j, krvn::ct::select<uint64_t>(keep_t, t[j], load(rp, j)));
}

// The largest modulus, in limbs, of the stack-based Montgomery routines.
constexpr int kMaxLimbs = 512;

#if defined(KRVN_BN_LIMBS_ADX)
// The host's assembly rows and leaf products, where its path record has
// them: a property of the processor, the same for every call, never of the
// values. Null otherwise, and the loops here run.
inline const krvn_x86_path *x86_path() { return krvn_x86_current_path(); }
#endif

}  // namespace krvn::bn::limbs

extern "C" {

// rp = ap * bp * 2^(-64 k) mod np over 2k words (k limbs, 1 <= k <= kMaxLimbs);
// ap and bp below 2^(64 k); rp may be ap or bp. n0 = -np^(-1) mod 2^64.
void krvn_bn_limbs_mont_mul(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp,
                            const BN_ULONG *np, uint64_t n0, int k);
// The same with bp = ap, through the square.
void krvn_bn_limbs_mont_sqr(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *np, uint64_t n0,
                            int k);
// The same product at the field sizes, 2 <= k <= 9, each count in its own
// straight-line routine (bp == ap squares); returns 0, writing nothing,
// for any other count.
int krvn_bn_limbs_mont_small(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                             uint64_t n0, int k);
// Reduces the 4k words of tp in place: on return tp[2k .. 4k - 1] holds the
// upper half and the result is the carry out of it (0 or 1); tp[0 .. 2k - 1]
// is zero.
BN_ULONG krvn_bn_limbs_mont_reduce(BN_ULONG *tp, const BN_ULONG *np, uint64_t n0, int k);
// Schoolbook products on limbs: r[0 .. 2(ka + kb) - 1] = a * b over ka and
// kb >= 1 limbs, and r[0 .. 4k - 1] = a^2 over k >= 1 limbs; r overlaps
// neither operand.
void krvn_bn_limbs_mul(BN_ULONG *r, const BN_ULONG *a, int ka, const BN_ULONG *b, int kb);
void krvn_bn_limbs_sqr(BN_ULONG *r, const BN_ULONG *a, int k);
// r[0 .. n - 1] -= a[0 .. n - 1] * w over words, pairs at a time; returns
// the word still to be taken from r[n] (the multiple's top word plus the
// borrow out of r).
BN_ULONG krvn_bn_limbs_sub_mul_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w);
}

#endif

#endif
