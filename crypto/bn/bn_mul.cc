// Products of values: Comba for 8 x 8 words, Karatsuba recursion from 16
// words when the lengths differ by at most one word, schoolbook otherwise
// (on limbs where both lengths are whole word pairs and the build has
// them). The method depends only on the operand lengths.
#include <cstdint>
#include <cstring>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/korvane/crypto.h"

namespace {

inline void zero_words(BN_ULONG *p, int n) {
  if (n > 0) std::memset(p, 0, static_cast<size_t>(n) * sizeof(BN_ULONG));
}

// The magnitudes of the halves' differences for the middle term:
// t[0 ..] = |a_lo - a_hi| and t[n ..] = |b_hi - b_lo|, subtracting in the
// order the flags give (a_hi first, b_lo first).
void form_differences(BN_ULONG *t, const BN_ULONG *a, const BN_ULONG *b, int n, int tna, int tnb,
                      bool a_hi_first, bool b_lo_first) {
  if (a_hi_first)
    bn_sub_part_words(t, a + n, a, tna, tna - n);
  else
    bn_sub_part_words(t, a, a + n, tna, n - tna);
  if (b_lo_first)
    bn_sub_part_words(t + n, b, b + n, tnb, n - tnb);
  else
    bn_sub_part_words(t + n, b + n, b, tnb, tnb - n);
}

// The method of a product follows from the operand lengths alone: Comba
// for 8 x 8 words, the recursion on halves of j words for lengths within a
// word of each other from 16 on (the partial form when one exceeds j), the
// schoolbook otherwise; with the words the result and the work area take.
struct MulPlan {
  enum Kind { comba8, recursive, part_recursive, schoolbook } kind;
  int j;
  int words;
  int temp;
};

MulPlan plan_product(int al, int bl) {
  const int i = al - bl;
  if (i == 0 && al == 8) return {MulPlan::comba8, 0, 16, 0};
  if (al >= 16 && bl >= 16 && i >= -1 && i <= 1) {
    const int j = bn_floor_power_of_two(i >= 0 ? al : bl);
    if (al > j || bl > j) return {MulPlan::part_recursive, j, 8 * j, 8 * j};
    return {MulPlan::recursive, j, 4 * j, 4 * j};
  }
  return {MulPlan::schoolbook, 0, al + bl, 0};
}

void run_product(BN_ULONG *r, const BIGNUM *a, const BIGNUM *b, const MulPlan &p, BN_ULONG *t) {
  const int al = a->top, bl = b->top;
  switch (p.kind) {
    case MulPlan::comba8:
      bn_mul_comba8(r, a->d, b->d);
      break;
    case MulPlan::part_recursive:
      bn_mul_part_recursive(r, a->d, b->d, p.j, al - p.j, bl - p.j, t);
      break;
    case MulPlan::recursive:
      bn_mul_recursive(r, a->d, b->d, p.j, al - p.j, bl - p.j, t);
      break;
    case MulPlan::schoolbook:
      bn_mul_normal(r, a->d, al, b->d, bl);
      break;
  }
}

}  // namespace

extern "C" {

void bn_karatsuba_combine(BN_ULONG *r, BN_ULONG *t, int n, int nn, int neg) {
  int c;
#if defined(KRVN_BN_LIMBS_ADX)
  // lo + hi and the middle term in one pass on the two carry chains.
  const krvn_x86_path *x = nn % 8 == 0 ? krvn::bn::limbs::x86_path() : nullptr;
  if (x != nullptr) {
    c = static_cast<int>(x->karatsuba_mid(reinterpret_cast<uint64_t *>(t + nn), reinterpret_cast<const uint64_t *>(r),
                                          reinterpret_cast<const uint64_t *>(r + nn), nn / 2, neg));
  } else
#endif
  {
    c = static_cast<int>(bn_add_words(t, r, r + nn, nn));
    if (neg != 0)
      c -= static_cast<int>(bn_sub_words(t + nn, t, t + nn, nn));
    else
      c += static_cast<int>(bn_add_words(t + nn, t + nn, t, nn));
  }
  c += static_cast<int>(bn_add_words(r + n, r + n, t + nn, nn));
  if (c != 0) {
    BN_ULONG *p = r + n + nn;
    BN_ULONG lo = *p;
    BN_ULONG ln = lo + static_cast<BN_ULONG>(c);
    *p = ln;
    // The carry never leaves r: the product fits its 2 * nn words.
    while (ln < lo) {
      ++p;
      lo = *p;
      ln = lo + 1;
      *p = ln;
    }
  }
}

void bn_mul_normal(BN_ULONG *r, const BN_ULONG *a, int na, const BN_ULONG *b, int nb) {
  if (na < nb) {
    const int itmp = na;
    na = nb;
    nb = itmp;
    const BN_ULONG *ltmp = a;
    a = b;
    b = ltmp;
  }
  if (nb <= 0) {
    bn_mul_words(r, a, na, 0);
    return;
  }
#if defined(KRVN_BN_LIMBS)
  // Whole word pairs: the same product on limbs.
  if (na % 2 == 0 && nb % 2 == 0) {
    krvn_bn_limbs_mul(r, a, na / 2, b, nb / 2);
    return;
  }
#endif
  r[na] = bn_mul_words(r, a, na, b[0]);
  for (int k = 1; k < nb; ++k) r[na + k] = bn_mul_add_words(r + k, a, na, b[k]);
}

void bn_mul_low_normal(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  bn_mul_words(r, a, n, b[0]);
  for (int k = 1; k < n; ++k) bn_mul_add_words(r + k, a, n - k, b[k]);
}

BN_ULONG bn_sub_part_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int cl, int dl) {
  BN_ULONG c = bn_sub_words(r, a, b, cl);
  r += cl;
  a += cl;
  b += cl;
  if (dl < 0) {
    for (int k = 0; k < -dl; ++k) {
      const BN_ULONG t = b[k];
      r[k] = 0u - t - c;
      c = (t | c) != 0 ? 1u : 0u;
    }
  } else {
    for (int k = 0; k < dl; ++k) {
      const BN_ULONG t = a[k];
      r[k] = t - c;
      c &= t == 0 ? 1u : 0u;
    }
  }
  return c;
}

void bn_mul_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n2, int dna,
                      int dnb, BN_ULONG *t) {
  const int n = n2 / 2;
  const int tna = n + dna, tnb = n + dnb;
  if (n2 == 8 && dna == 0 && dnb == 0) {
    bn_mul_comba8(r, a, b);
    return;
  }
  if (n2 < 16) {
    bn_mul_normal(r, a, n2 + dna, b, n2 + dnb);
    if (dna + dnb < 0) zero_words(r + 2 * n2 + dna + dnb, -(dna + dnb));
    return;
  }
  const int c1 = bn_cmp_part_words(a, a + n, tna, n - tna);
  const int c2 = bn_cmp_part_words(b + n, b, tnb, tnb - n);
  bool zero = false, neg = false;
  switch (c1 * 3 + c2) {
    case -4:
      form_differences(t, a, b, n, tna, tnb, true, true);
      break;
    case -2:
      form_differences(t, a, b, n, tna, tnb, true, false);
      neg = true;
      break;
    case 2:
      form_differences(t, a, b, n, tna, tnb, false, true);
      neg = true;
      break;
    case 4:
      form_differences(t, a, b, n, tna, tnb, false, false);
      break;
    default:
      zero = true;
      break;
  }
  if (n == 8 && dna == 0 && dnb == 0) {
    const BnComba8Forms leaf = bn_comba8_forms();
    if (!zero)
      leaf.mul(t + n2, t, t + n);
    else
      zero_words(t + n2, 16);
    leaf.mul(r, a, b);
    leaf.mul(r + n2, a + n, b + n);
  } else {
    BN_ULONG *p = t + n2 * 2;
    if (!zero)
      bn_mul_recursive(t + n2, t, t + n, n, 0, 0, p);
    else
      zero_words(t + n2, n2);
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    bn_mul_recursive(r + n2, a + n, b + n, n, dna, dnb, p);
  }
  bn_karatsuba_combine(r, t, n, n2, neg ? 1 : 0);
}

void bn_mul_part_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n, int tna,
                           int tnb, BN_ULONG *t) {
  const int n2 = n * 2;
  if (n < 8) {
    bn_mul_normal(r, a, n + tna, b, n + tnb);
    return;
  }
  const int c1 = bn_cmp_part_words(a, a + n, tna, n - tna);
  const int c2 = bn_cmp_part_words(b + n, b, tnb, tnb - n);
  bool neg = false;
  switch (c1 * 3 + c2) {
    case -4:
      form_differences(t, a, b, n, tna, tnb, true, true);
      break;
    case -3:
    case -2:
      form_differences(t, a, b, n, tna, tnb, true, false);
      neg = true;
      break;
    case -1:
    case 0:
    case 1:
    case 2:
      form_differences(t, a, b, n, tna, tnb, false, true);
      neg = true;
      break;
    default:
      form_differences(t, a, b, n, tna, tnb, false, false);
      break;
  }
  if (n == 8) {
    const BnComba8Forms leaf = bn_comba8_forms();
    leaf.mul(t + n2, t, t + n);
    leaf.mul(r, a, b);
    bn_mul_normal(r + n2, a + n, tna, b + n, tnb);
    zero_words(r + n2 + tna + tnb, n2 - tna - tnb);
  } else {
    BN_ULONG *p = t + n2 * 2;
    bn_mul_recursive(t + n2, t, t + n, n, 0, 0, p);
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    int i = n / 2;
    const int j = (tna > tnb ? tna : tnb) - i;
    if (j == 0) {
      bn_mul_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, p);
      zero_words(r + n2 + i * 2, n2 - i * 2);
    } else if (j > 0) {
      bn_mul_part_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, p);
      zero_words(r + n2 + tna + tnb, n2 - tna - tnb);
    } else {
      zero_words(r + n2, n2);
      if (tna < 16 && tnb < 16) {
        bn_mul_normal(r + n2, a + n, tna, b + n, tnb);
      } else {
        // tna and tnb differ by at most one, so one of these ends the search.
        for (;;) {
          i /= 2;
          if (i < tna || i < tnb) {
            bn_mul_part_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, p);
            break;
          }
          if (i == tna || i == tnb) {
            bn_mul_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, p);
            break;
          }
        }
      }
    }
  }
  bn_karatsuba_combine(r, t, n, n2, neg ? 1 : 0);
}

void bn_mul_low_recursive(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n2,
                          BN_ULONG *t) {
  const int n = n2 / 2;
  bn_mul_recursive(r, a, b, n, 0, 0, t);
  if (n >= 32) {
    bn_mul_low_recursive(t, a, b + n, n, t + n2);
    bn_add_words(r + n, r + n, t, n);
    bn_mul_low_recursive(t, a + n, b, n, t + n2);
    bn_add_words(r + n, r + n, t, n);
  } else {
    bn_mul_low_normal(t, a, b + n, n);
    bn_mul_low_normal(t + n, a + n, b, n);
    bn_add_words(r + n, r + n, t, n);
    bn_add_words(r + n, r + n, t + n, n);
  }
}

int bn_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  const int al = a->top, bl = b->top;
  if (al == 0 || bl == 0) {
    BN_zero(r);
    return 1;
  }
  const MulPlan plan = plan_product(al, bl);
  const bool alias = a == r || b == r;
  // The common case, a fresh result and a work area that fits the stack,
  // takes nothing from the pool.
  if (!alias && plan.temp <= kStackTempWords) {
    if (bn_expand_words(r, plan.words) == nullptr) return 0;
    BN_ULONG t[kStackTempWords];
    run_product(r->d, a, b, plan, t);
    if (plan.temp > 0) KORVANE_cleanse(t, sizeof(BN_ULONG) * static_cast<size_t>(plan.temp));
    r->top = al + bl;
    r->neg = a->neg ^ b->neg;
    return 1;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *rr = alias ? BN_CTX_get(ctx) : r;
  BIGNUM *t = plan.temp > 0 ? BN_CTX_get(ctx) : nullptr;
  if (rr == nullptr || (plan.temp > 0 && t == nullptr)) goto err;
  if (bn_expand_words(rr, plan.words) == nullptr ||
      (t != nullptr && bn_expand_words(t, plan.temp) == nullptr))
    goto err;
  run_product(rr->d, a, b, plan, t != nullptr ? t->d : nullptr);
  rr->top = al + bl;
  rr->neg = a->neg ^ b->neg;
  if (r != rr && BN_copy(r, rr) == nullptr) goto err;
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

int BN_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  const int ret = bn_mul_fixed_top(r, a, b, ctx);
  bn_correct_top(r);
  return ret;
}

}  // extern "C"
