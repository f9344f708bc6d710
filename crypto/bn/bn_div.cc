// Long division. The loop count depends only on the word counts and every
// quotient digit is corrected by a masked add-back instead of a branch, so
// constant-time callers with public lengths may use the fixed-top form.
#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Shifts a divisor left in place until the top bit of its top word is set;
// returns the shift. The top word must be non-zero.
int left_align(BIGNUM *num) {
  BN_ULONG *d = num->d;
  const int top = num->top;
  const unsigned rshift = static_cast<unsigned>(BN_num_bits_word(d[top - 1])) % BN_BITS2;
  const unsigned lshift = (BN_BITS2 - rshift) % BN_BITS2;
  const BN_ULONG rmask = 0u - ((0u - static_cast<BN_ULONG>(rshift)) >> 31);
  BN_ULONG m = 0;
  for (int i = 0; i < top; ++i) {
    const BN_ULONG n = d[i];
    d[i] = (n << lshift) | m;
    m = (n >> rshift) & rmask;
  }
  return static_cast<int>(lshift);
}

}  // namespace

extern "C" {

int bn_div_fixed_top(BIGNUM *dv, BIGNUM *rm, const BIGNUM *num, const BIGNUM *divisor,
                     BN_CTX *ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *res = dv == nullptr ? BN_CTX_get(ctx) : dv;
  BIGNUM *tmp = BN_CTX_get(ctx);
  BIGNUM *snum = BN_CTX_get(ctx);
  BIGNUM *sdiv = BN_CTX_get(ctx);
  if (res == nullptr || tmp == nullptr || snum == nullptr || sdiv == nullptr) goto err;
  {
    if (BN_copy(sdiv, divisor) == nullptr) goto err;
    const int norm_shift = left_align(sdiv);
    sdiv->neg = 0;
    if (!bn_lshift_fixed_top(snum, num, norm_shift)) goto err;

    const int div_n = sdiv->top;
    int num_n = snum->top;
    if (num_n <= div_n) {
      if (bn_expand_words(snum, div_n + 1) == nullptr) goto err;
      for (int k = num_n; k <= div_n; ++k) snum->d[k] = 0;
      snum->top = num_n = div_n + 1;
    }
    const int loop = num_n - div_n;
    const int num_neg = num->neg;
    const int res_neg = num->neg ^ divisor->neg;
    const BN_ULONG d0 = sdiv->d[div_n - 1];
    const BN_ULONG d1 = div_n == 1 ? 0 : sdiv->d[div_n - 2];

    if (bn_expand_words(res, loop) == nullptr) goto err;
    res->neg = res_neg;
    res->top = loop;
    if (bn_expand_words(tmp, div_n + 1) == nullptr) goto err;

    BN_ULONG *wnum = snum->d + loop;
    BN_ULONG *wnumtop = snum->d + num_n - 1;
    BN_ULONG *resp = res->d + loop;
    for (int i = 0; i < loop; ++i, --wnumtop) {
      const BN_ULONG n0 = wnumtop[0];
      const BN_ULONG n1 = wnumtop[-1];
      BN_ULONG q;
      if (n0 == d0) {
        q = BN_MASK2;
      } else {
        const BN_ULONG n2 = wnumtop == wnum ? 0 : wnumtop[-2];
        q = bn_div_words(n0, n1, d0);
        BN_ULONG rem = n1 - q * d0;
        uint64_t t2 = static_cast<uint64_t>(d1) * q;
        for (;;) {
          if (t2 <= ((static_cast<uint64_t>(rem) << 32) | n2)) break;
          q--;
          rem += d0;
          if (rem < d0) break;  // rem overflowed: q is now small enough
          t2 -= d1;
        }
      }
      --wnum;
#if defined(KRVN_BN_LIMBS)
      // The digit's multiple taken off in the same pass that forms it.
      const BN_ULONG top_word = krvn_bn_limbs_sub_mul_words(wnum, sdiv->d, div_n, q);
      BN_ULONG borrow = wnum[div_n] < top_word ? 1u : 0u;
      wnum[div_n] -= top_word;
#else
      tmp->d[div_n] = bn_mul_words(tmp->d, sdiv->d, div_n, q);
      BN_ULONG borrow = bn_sub_words(wnum, wnum, tmp->d, div_n + 1);
#endif
      q -= borrow;
      // Add the divisor back when the digit was one too large, always doing
      // the work.
      const BN_ULONG mask = 0u - borrow;
      for (int j = 0; j < div_n; ++j) tmp->d[j] = sdiv->d[j] & mask;
      *wnumtop += bn_add_words(wnum, wnum, tmp->d, div_n);
      *--resp = q;
    }
    snum->neg = num_neg;
    snum->top = div_n;
    if (rm != nullptr && !bn_rshift_fixed_top(rm, snum, norm_shift)) goto err;
  }
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

int BN_div(BIGNUM *dv, BIGNUM *rm, const BIGNUM *num, const BIGNUM *divisor, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(BN_is_zero(divisor), ERR_LIB_BN, BN_R_DIV_BY_ZERO, 0);
  KRVN_RAISE_RETURN_IF(divisor->d[divisor->top - 1] == 0, ERR_LIB_BN, BN_R_NOT_INITIALIZED, 0);
  const int ret = bn_div_fixed_top(dv, rm, num, divisor, ctx);
  if (ret != 0) {
    if (dv != nullptr) bn_correct_top(dv);
    if (rm != nullptr) bn_correct_top(rm);
  }
  return ret;
}

}  // extern "C"
