// Products of values: Comba for 8 x 8 words, Karatsuba recursion from 16
// words when the lengths differ by at most one word, schoolbook otherwise
// (on limbs where both lengths are whole word pairs and the build has
// them). The method depends only on the operand lengths.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_limbs.h"
#include "crypto/bn/bn_local.h"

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

}  // namespace

extern "C" {

void bn_karatsuba_combine(BN_ULONG *r, BN_ULONG *t, int n, int nn, int neg) {
  int c = static_cast<int>(bn_add_words(t, r, r + nn, nn));
  if (neg != 0)
    c -= static_cast<int>(bn_sub_words(t + nn, t, t + nn, nn));
  else
    c += static_cast<int>(bn_add_words(t + nn, t + nn, t, nn));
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
  const int top = al + bl;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *rr = (a == r || b == r) ? BN_CTX_get(ctx) : r;
  if (rr == nullptr) goto err;
  {
    const int i = al - bl;
    if (i == 0 && al == 8) {
      if (bn_expand_words(rr, 16) == nullptr) goto err;
      rr->top = 16;
      bn_mul_comba8(rr->d, a->d, b->d);
    } else if (al >= 16 && bl >= 16 && i >= -1 && i <= 1) {
      const int j = bn_floor_power_of_two(i >= 0 ? al : bl);
      BIGNUM *t = BN_CTX_get(ctx);
      if (t == nullptr) goto err;
      if (al > j || bl > j) {
        if (bn_expand_words(t, 8 * j) == nullptr || bn_expand_words(rr, 8 * j) == nullptr)
          goto err;
        bn_mul_part_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
      } else {
        if (bn_expand_words(t, 4 * j) == nullptr || bn_expand_words(rr, 4 * j) == nullptr)
          goto err;
        bn_mul_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
      }
      rr->top = top;
    } else {
      if (bn_expand_words(rr, top) == nullptr) goto err;
      rr->top = top;
      bn_mul_normal(rr->d, a->d, al, b->d, bl);
    }
  }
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
