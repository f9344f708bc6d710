// Squares of values: Comba for 4 and 8 words, Karatsuba recursion for
// power-of-two lengths from 16 words, schoolbook otherwise (on limbs for
// whole word pairs where the build has them). Each cross product is formed
// once and doubled.
#include <cstdint>
#include <cstring>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/korvane/crypto.h"

namespace {

// The square's method follows from the length alone: Comba for 4 and 8
// words, the recursion for powers of two from 16, the schoolbook
// otherwise; with the words of work area each takes.
int square_temp_words(int al) {
  if (al == 4 || al == 8) return 0;
  if (al >= 16 && al == bn_floor_power_of_two(al)) return 4 * al;
  return 2 * al;
}

void run_square(BN_ULONG *r, const BN_ULONG *a, int al, BN_ULONG *t) {
  if (al == 4)
    bn_sqr_comba4(r, a);
  else if (al == 8)
    bn_sqr_comba8(r, a);
  else if (al >= 16 && al == bn_floor_power_of_two(al))
    bn_sqr_recursive(r, a, al, t);
  else
    bn_sqr_normal(r, a, al, t);
}

}  // namespace

extern "C" {

void bn_sqr_normal(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG *tmp) {
#if defined(KRVN_BN_LIMBS)
  // Whole word pairs: the same square on limbs.
  if (n > 0 && n % 2 == 0) {
    krvn_bn_limbs_sqr(r, a, n / 2);
    return;
  }
#endif
  const int max = n * 2;
  r[0] = 0;
  r[max - 1] = 0;
  if (n > 1) r[n] = bn_mul_words(r + 1, a + 1, n - 1, a[0]);
  for (int i = 1; i <= n - 2; ++i)
    r[n + i] = bn_mul_add_words(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  bn_add_words(r, r, r, max);
  bn_sqr_words(tmp, a, n);
  bn_add_words(r, r, tmp, max);
}

void bn_sqr_recursive(BN_ULONG *r, const BN_ULONG *a, int n2, BN_ULONG *t) {
  const int n = n2 / 2;
  if (n2 == 4) {
    bn_sqr_comba4(r, a);
    return;
  }
  if (n2 == 8) {
    bn_sqr_comba8(r, a);
    return;
  }
  if (n2 < 16) {
    bn_sqr_normal(r, a, n2, t);
    return;
  }
  const int c1 = bn_cmp_words(a, a + n, n);
  bool zero = false;
  if (c1 > 0)
    bn_sub_words(t, a, a + n, n);
  else if (c1 < 0)
    bn_sub_words(t, a + n, a, n);
  else
    zero = true;
  BN_ULONG *p = t + n2 * 2;
  if (n == 8) {
    const BnComba8Forms leaf = bn_comba8_forms();
    if (!zero)
      leaf.sqr(t + n2, t);
    else
      std::memset(t + n2, 0, static_cast<size_t>(n2) * sizeof(BN_ULONG));
    leaf.sqr(r, a);
    leaf.sqr(r + n2, a + n);
  } else {
    if (!zero)
      bn_sqr_recursive(t + n2, t, n, p);
    else
      std::memset(t + n2, 0, static_cast<size_t>(n2) * sizeof(BN_ULONG));
    bn_sqr_recursive(r, a, n, p);
    bn_sqr_recursive(r + n2, a + n, n, p);
  }

  // lo + hi - (lo - hi)^2 = 2 lo hi is never negative.
  bn_karatsuba_combine(r, t, n, n2, 1);
}

int bn_sqr_fixed_top(BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  const int al = a->top;
  if (al <= 0) {
    r->top = 0;
    r->neg = 0;
    return 1;
  }
  const int temp = square_temp_words(al);
  // A fresh result with a work area that fits the stack takes nothing from
  // the pool.
  if (a != r && temp <= kStackTempWords) {
    if (bn_expand_words(r, 2 * al) == nullptr) return 0;
    BN_ULONG t[kStackTempWords];
    run_square(r->d, a->d, al, t);
    if (temp > 0) KORVANE_cleanse(t, sizeof(BN_ULONG) * static_cast<size_t>(temp));
    r->neg = 0;
    r->top = 2 * al;
    return 1;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *rr = a != r ? r : BN_CTX_get(ctx);
  BIGNUM *tmp = BN_CTX_get(ctx);
  if (rr == nullptr || tmp == nullptr) goto err;
  if (bn_expand_words(rr, 2 * al) == nullptr || bn_expand_words(tmp, temp) == nullptr) goto err;
  run_square(rr->d, a->d, al, tmp->d);
  rr->neg = 0;
  rr->top = 2 * al;
  if (rr != r && BN_copy(r, rr) == nullptr) goto err;
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

int BN_sqr(BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  const int ret = bn_sqr_fixed_top(r, a, ctx);
  bn_correct_top(r);
  return ret;
}

}  // extern "C"
