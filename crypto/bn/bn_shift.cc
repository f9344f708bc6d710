// Shifts by one bit and by any number of bits. The fixed-top forms keep a
// word count that depends only on the operand's length and the shift's word
// count, and take the same steps for every bit offset.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

extern "C" {

// The word above the top is written even when the carry is 0, hence the room for one more.
int BN_lshift1(BIGNUM *r, const BIGNUM *a) {
  if (r != a) {
    r->neg = a->neg;
    if (bn_expand_words(r, a->top + 1) == nullptr) return 0;
    r->top = a->top;
  } else {
    if (bn_expand_words(r, a->top + 1) == nullptr) return 0;
  }
  // Fetched after the expansion, which can move the words when r is a.
  const BN_ULONG *ap = a->d;
  BN_ULONG *rp = r->d;
  BN_ULONG c = 0;
  for (int i = 0; i < a->top; ++i) {
    const BN_ULONG t = ap[i];
    rp[i] = (t << 1) | c;
    c = t >> (BN_BITS2 - 1);
  }
  rp[a->top] = c;
  // The carry is 0 or 1, so adding it counts the new word without a branch: 0x80000000 becomes the
  // words 0 and 1. In place this changes a->top too, so it comes last.
  r->top += static_cast<int32_t>(c);
  return 1;
}

int BN_rshift1(BIGNUM *r, const BIGNUM *a) {
  if (a->top == 0) {
    BN_zero(r);
    return 1;
  }
  int i = a->top;
  const BN_ULONG *ap = a->d;
  if (a != r) {
    if (bn_expand_words(r, i) == nullptr) return 0;
    r->neg = a->neg;
  }
  BN_ULONG *rp = r->d;
  r->top = i;
  BN_ULONG t = ap[--i];
  rp[i] = t >> 1;
  BN_ULONG c = t << (BN_BITS2 - 1);
  // Only a top word of 1 shifts to zero. The words 3, 1 (low first) become 0x80000001 with a top
  // of 1.
  r->top -= (t == 1) ? 1 : 0;
  while (i > 0) {
    t = ap[--i];
    rp[i] = (t >> 1) | c;
    c = t << (BN_BITS2 - 1);
  }
  // Halving -1 leaves zero, which must not stay negative.
  if (r->top == 0) r->neg = 0;
  return 1;
}

// Needs n >= 0. The result's top word may be zero; BN_lshift trims it.
int bn_lshift_fixed_top(BIGNUM *r, const BIGNUM *a, int n) {
  const int nw = n / BN_BITS2;
  const unsigned lb = static_cast<unsigned>(n) % BN_BITS2;
  // The remainder keeps rb at 0, not 32, for whole-word shifts, as shifting by the full word width
  // is undefined.
  const unsigned rb = (BN_BITS2 - lb) % BN_BITS2;
  // All ones when rb != 0, without a branch: 0 - rb has its top bit set then.
  const BN_ULONG rmask = 0u - ((0u - static_cast<BN_ULONG>(rb)) >> 31);
  if (bn_expand_words(r, a->top + nw + 1) == nullptr) return 0;
  BN_ULONG *t = r->d + nw;
  const BN_ULONG *f = a->d;
  if (a->top != 0) {
    const int top = a->top;
    BN_ULONG l = f[top - 1];
    t[top] = (l >> rb) & rmask;
    // Runs downwards so that, in place, no source word is overwritten before it is read.
    for (int i = top - 1; i > 0; --i) {
      const BN_ULONG m = l << lb;
      l = f[i - 1];
      t[i] = m | ((l >> rb) & rmask);
    }
    t[0] = l << lb;
  } else {
    t[0] = 0;
  }
  // Cleared last, since in place these words held source words.
  for (int i = 0; i < nw; ++i) r->d[i] = 0;
  r->neg = a->neg;
  r->top = a->top + nw + 1;
  return 1;
}

int BN_lshift(BIGNUM *r, const BIGNUM *a, int n) {
  KRVN_RAISE_RETURN_IF(n < 0, ERR_LIB_BN, BN_R_INVALID_SHIFT, 0);
  const int ret = bn_lshift_fixed_top(r, a, n);
  bn_correct_top(r);
  return ret;
}

int bn_rshift_fixed_top(BIGNUM *r, const BIGNUM *a, int n) {
  const int nw = n / BN_BITS2;
  if (nw >= a->top) {
    BN_zero(r);
    return 1;
  }
  const unsigned rb = static_cast<unsigned>(n) % BN_BITS2;
  const unsigned lb = (BN_BITS2 - rb) % BN_BITS2;
  // For a whole-word shift lb is 0, and without the mask the entire next word would be mixed in.
  const BN_ULONG mask = 0u - ((0u - static_cast<BN_ULONG>(lb)) >> 31);
  const int top = a->top - nw;
  if (r != a && bn_expand_words(r, top) == nullptr) return 0;
  BN_ULONG *t = r->d;
  const BN_ULONG *f = a->d + nw;
  BN_ULONG m = f[0];
  int i = 0;
  // Runs upwards, as results land at or below their sources; l is read before t[i] is written.
  for (; i < top - 1; ++i) {
    const BN_ULONG l = f[i + 1];
    t[i] = (m >> rb) | ((l << lb) & mask);
    m = l;
  }
  t[i] = m >> rb;
  r->neg = a->neg;
  r->top = top;
  return 1;
}

int BN_rshift(BIGNUM *r, const BIGNUM *a, int n) {
  KRVN_RAISE_RETURN_IF(n < 0, ERR_LIB_BN, BN_R_INVALID_SHIFT, 0);
  const int ret = bn_rshift_fixed_top(r, a, n);
  bn_correct_top(r);
  return ret;
}

}  // extern "C"
