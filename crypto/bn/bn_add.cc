// Signed and unsigned addition and subtraction of values.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Gives an unsigned result its sign; zero stays non-negative. Callers read
// the operands' signs first: r may be one of them.
int with_sign(int ok, BIGNUM *r, int neg) {
  r->neg = r->top != 0 ? neg : 0;
  return ok;
}

}  // namespace

extern "C" {

int BN_uadd(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  if (a->top < b->top) {
    const BIGNUM *t = a;
    a = b;
    b = t;
  }
  const int max = a->top;
  const int min = b->top;
  if (bn_expand_words(r, max + 1) == nullptr) return 0;
  r->top = max;
  // Digit pointers are taken after the growth, so they stay right when r is also an operand and
  // its array moves.
  const BN_ULONG *ap = a->d;
  BN_ULONG *rp = r->d;
  BN_ULONG carry = bn_add_words(rp, ap, b->d, min);
  for (int i = min; i < max; ++i) {
    const BN_ULONG t = ap[i] + carry;
    // The carry lives on only while a sum wraps to zero: 0xffffffff + 1 gives 0 and passes 1 on,
    // any other word absorbs it.
    carry &= t == 0 ? 1u : 0u;
    rp[i] = t;
  }
  rp[max] = carry;
  r->top += static_cast<int32_t>(carry);
  r->neg = 0;
  return 1;
}

// Requires |a| >= |b|. Only the word counts are checked here, so callers compare first, as BN_add
// and BN_sub do with BN_ucmp.
int BN_usub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  const int max = a->top;
  const int min = b->top;
  KRVN_RAISE_RETURN_IF(max < min, ERR_LIB_BN, BN_R_ARG2_LT_ARG3, 0);
  if (bn_expand_words(r, max) == nullptr) return 0;
  const BN_ULONG *ap = a->d;
  BN_ULONG *rp = r->d;
  BN_ULONG borrow = bn_sub_words(rp, ap, b->d, min);
  for (int i = min; i < max; ++i) {
    const BN_ULONG t = ap[i];
    rp[i] = t - borrow;
    // A borrow passes only through a zero word, which becomes all ones.
    borrow &= t == 0 ? 1u : 0u;
  }
  int top = max;
  while (top > 0 && rp[top - 1] == 0) --top;
  r->top = top;
  r->neg = 0;
  return 1;
}

int BN_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  const int aneg = a->neg, bneg = b->neg;
  if (aneg == bneg) return with_sign(BN_uadd(r, a, b), r, aneg);
  const int cmp = BN_ucmp(a, b);
  // The larger magnitude gives the sign: 3 + (-5) computes 5 - 3 and takes b's sign, giving -2.
  if (cmp > 0) return with_sign(BN_usub(r, a, b), r, aneg);
  if (cmp < 0) return with_sign(BN_usub(r, b, a), r, bneg);
  BN_zero(r);
  return 1;
}

int BN_sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  const int aneg = a->neg, bneg = b->neg;
  if (aneg != bneg) return with_sign(BN_uadd(r, a, b), r, aneg);
  const int cmp = BN_ucmp(a, b);
  if (cmp > 0) return with_sign(BN_usub(r, a, b), r, aneg);
  // The operands were swapped, so b's sign is flipped: 3 - 5 computes 2 and becomes -2.
  if (cmp < 0) return with_sign(BN_usub(r, b, a), r, bneg != 0 ? 0 : 1);
  BN_zero(r);
  return 1;
}

}  // extern "C"
