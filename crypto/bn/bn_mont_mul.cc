// Montgomery products and reduction: the word-vector routines for the
// common sizes, the generic multiply-then-reduce path and the conversion out
// of Montgomery form. Every loop runs on the modulus length only and the
// final subtraction is a masked selection, so the products are constant-time
// for operands of the modulus length.
#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/bn_mont_words.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

namespace ct = krvn::ct;

constexpr int kMontMaxWords = 1024;
constexpr int kMont1xMaxWords = 32;
// The word-wise squaring path keeps its square on the stack up to this size.
[[maybe_unused]] constexpr int kMontSqrMaxWords = 128;

// rp = ap * bp * 2^(-32 num) mod np with ap, bp < np. t has cap >= num + 2
// words. Each pass clears the lowest word of the running value, so the value
// moves up one word a pass inside t instead of being copied down; only when
// it reaches the end of t is it moved back to the start. Where t has room
// for 2 num + 2 words that never happens. The moves depend on num and cap
// alone.
void mont_mul_words(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                    BN_ULONG n0, int num, BN_ULONG *t, int cap) {
  for (int i = 0; i < cap; ++i) t[i] = 0;
  BN_ULONG *w = t;
  for (int i = 0; i < num; ++i) {
    if (w + num + 2 > t + cap) {
      // The words above the value must read as zero when it reaches them.
      for (int j = 0; j < num + 1; ++j) t[j] = w[j];
      for (int j = num + 1; j < cap; ++j) t[j] = 0;
      w = t;
    }
    BN_ULONG c = bn_mul_add_words(w, ap, num, bp[i]);
    BN_ULONG s = w[num] + c;
    w[num + 1] += ct::lt<BN_ULONG>(s, c) & 1u;
    w[num] = s;
    const BN_ULONG m = w[0] * n0;
    c = bn_mul_add_words(w, np, num, m);
    s = w[num] + c;
    w[num + 1] += ct::lt<BN_ULONG>(s, c) & 1u;
    w[num] = s;
    // w[0] is now zero: the value goes on one word up.
    ++w;
  }
  // w < 2 np: subtract once and keep whichever is reduced.
  const BN_ULONG borrow = bn_sub_words(rp, w, np, num);
  const BN_ULONG keep_w = w[num] - borrow;  // all ones exactly when w < np
  for (int i = 0; i < num; ++i) rp[i] = ct::select<BN_ULONG>(keep_w, w[i], rp[i]);
  for (int i = 0; i < cap; ++i) t[i] = 0;
}

// Adds multiples of n to the 2 * num words of rp until the lower num words
// are zero; returns the carry out of the upper half (0 or 1).
BN_ULONG mont_reduce_words(BN_ULONG *rp, const BN_ULONG *np, BN_ULONG n0, int num) {
#if defined(KRVN_BN_LIMBS)
  if (num % 2 == 0)
    return krvn_bn_limbs_mont_reduce(rp, np, krvn::bn::limbs::nprime64(n0, krvn::bn::limbs::load(np, 0)),
                                     num / 2);
#endif
  BN_ULONG carry = 0;
  for (int i = 0; i < num; ++i) {
    BN_ULONG v = bn_mul_add_words(rp + i, np, num, rp[i] * n0);
    v = v + carry + rp[i + num];
    carry = (carry | static_cast<BN_ULONG>(v != rp[i + num])) & static_cast<BN_ULONG>(v <= rp[i + num]);
    rp[i + num] = v;
  }
  return carry;
}

#if !defined(KRVN_BN_LIMBS)
// The squaring path of the four-word routine: the square, then the
// reduction, which takes fewer products than the interleaved form. t holds
// 4 * num words.
void mont_sqr_words(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *np, BN_ULONG n0, int num,
                    BN_ULONG *t) {
  bn_sqr_normal(t, ap, num, t + 2 * num);
  const BN_ULONG carry = mont_reduce_words(t, np, n0, num);
  BN_ULONG *up = t + num;
  const BN_ULONG mask = carry - bn_sub_words(t, up, np, num);  // all ones when up < np
  for (int i = 0; i < num; ++i) rp[i] = ct::select<BN_ULONG>(mask, up[i], t[i]);
  KORVANE_cleanse(t, sizeof(BN_ULONG) * static_cast<size_t>(4 * num));
}
#endif

// Turns r (below N * R) into r * R^(-1) mod N at N's word count.
int from_montgomery_word(BIGNUM *ret, BIGNUM *r, BN_MONT_CTX *mont) {
  const BIGNUM *n = &mont->N;
  const int nl = n->top;
  if (nl == 0) {
    ret->top = 0;
    return 1;
  }
  const int max = 2 * nl;
  if (bn_expand_words(r, max) == nullptr) return 0;
  r->neg ^= n->neg;
  BN_ULONG *rp = r->d;
  const uint32_t rtop = static_cast<uint32_t>(r->top);
  for (uint32_t i = 0; i < static_cast<uint32_t>(max); ++i) rp[i] &= ct::lt<uint32_t>(i, rtop);
  r->top = max;

  const BN_ULONG carry = mont_reduce_words(rp, n->d, mont->nprime[0], nl);
  if (bn_expand_words(ret, nl) == nullptr) return 0;
  ret->top = nl;
  ret->neg = r->neg;
  BN_ULONG *ap = rp + nl;
  const BN_ULONG mask = carry - bn_sub_words(ret->d, ap, n->d, nl);
  for (int i = 0; i < nl; ++i) {
    ret->d[i] = ct::select<BN_ULONG>(mask, ap[i], ret->d[i]);
    ap[i] = 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int bn_mul_mont_int(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                    const BN_ULONG *nprime, int num) {
  if (num < 2 || num >= kMont1xMaxWords) return 0;
#if defined(KRVN_BN_LIMBS)
  if (num % 2 == 0) {
    const uint64_t n0 = krvn::bn::limbs::nprime64(nprime[0], krvn::bn::limbs::load(np, 0));
    if (krvn_bn_limbs_mont_small(rp, ap, bp, np, n0, num / 2) == 0)
      krvn_bn_limbs_mont_mul(rp, ap, bp, np, n0, num / 2);
    return 1;
  }
#endif
  BN_ULONG t[2 * kMont1xMaxWords + 2];
  mont_mul_words(rp, ap, bp, np, nprime[0], num, t, 2 * num + 2);
  return 1;
}

int bn_mul4x_mont_int(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                      const BN_ULONG *nprime, int num) {
#if defined(KRVN_BN_LIMBS)
  const uint64_t n0 = krvn::bn::limbs::nprime64(nprime[0], krvn::bn::limbs::load(np, 0));
#if defined(KRVN_BN_LIMBS_ADX)
  // 1024-bit moduli, the primality tests' and the exponentiations' usual
  // size, straight to their laid-out form.
  const krvn_x86_path *x = num == 32 ? krvn::bn::limbs::x86_path() : nullptr;
  if (x != nullptr) {
    const auto *n = reinterpret_cast<const uint64_t *>(np);
    auto *r = reinterpret_cast<uint64_t *>(rp);
    if (ap == bp)
      x->mont_sqr16(r, reinterpret_cast<const uint64_t *>(ap), n, n0);
    else
      x->mont_mul16(r, reinterpret_cast<const uint64_t *>(ap), reinterpret_cast<const uint64_t *>(bp), n, n0);
    return 1;
  }
#endif
  if (krvn_bn_limbs_mont_small(rp, ap, bp, np, n0, num / 2) != 0) return 1;
  if (ap == bp && num % 8 == 0)
    krvn_bn_limbs_mont_sqr(rp, ap, np, n0, num / 2);
  else
    krvn_bn_limbs_mont_mul(rp, ap, bp, np, n0, num / 2);
  return 1;
#else
  if (ap == bp && num % 8 == 0 && num <= kMontSqrMaxWords) {
    BN_ULONG t[4 * kMontSqrMaxWords];
    mont_sqr_words(rp, ap, np, nprime[0], num, t);
    return 1;
  }
  BN_ULONG t[kMontMaxWords + 2];
  const int cap = num <= kMontMaxWords / 2 ? 2 * num + 2 : kMontMaxWords + 2;
  mont_mul_words(rp, ap, bp, np, nprime[0], num, t, cap);
  return 1;
#endif
}

int bn_mul_mont(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                const BN_ULONG *nprime, int num) {
  if (num < 4) return 0;
#if !defined(KRVN_BN_LIMBS)
  // P-256 and P-384 sizes: straight-line words, no rows. Tested here, ahead
  // of the row routines, so that their frames stay as they are for the
  // sizes they serve (the other curve sizes' ladders and inverses take the
  // words directly).
  if (num == 8 || num == 12) return krvn::bn::mont_words::mont_any(rp, ap, bp, np, nprime[0], num) ? 1 : 0;
#endif
  if (num % 4 == 0) return bn_mul4x_mont_int(rp, ap, bp, np, nprime, num);
  return bn_mul_mont_int(rp, ap, bp, np, nprime, num);
}

int bn_mul_mont_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                          BN_CTX *ctx) {
  const int num = mont->N.top;
  if (num >= 2 && num <= kMontMaxWords && a->top == num && b->top == num) {
    // Once per product of an exponentiation: the room test in line.
    if (r->dmax < num && bn_expand_words(r, num) == nullptr) return 0;
    if (bn_mul_mont(r->d, a->d, b->d, mont->N.d, mont->nprime, num)) {
      r->neg = a->neg ^ b->neg;
      r->top = num;
      return 1;
    }
  }
  if (a->top + b->top > 2 * num) return 0;
  BN_CTX_start(ctx);
  int ok = 0;
  BIGNUM *tmp = BN_CTX_get(ctx);
  if (tmp != nullptr) {
    const int prod = a == b ? bn_sqr_fixed_top(tmp, a, ctx) : bn_mul_fixed_top(tmp, a, b, ctx);
    ok = prod && from_montgomery_word(r, tmp, mont);
  }
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_mul_montgomery(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                          BN_CTX *ctx) {
  const int ok = bn_mul_mont_fixed_top(r, a, b, mont, ctx);
  bn_correct_top(r);
  return ok;
}

int bn_from_mont_fixed_top(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  int ok = 0;
  BIGNUM *t = BN_CTX_get(ctx);
  if (t != nullptr && BN_copy(t, a) != nullptr) ok = from_montgomery_word(r, t, mont);
  BN_CTX_end(ctx);
  return ok;
}

int BN_from_montgomery(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx) {
  const int ok = bn_from_mont_fixed_top(r, a, mont, ctx);
  bn_correct_top(r);
  return ok;
}

}  // extern "C"
