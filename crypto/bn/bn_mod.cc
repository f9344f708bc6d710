// Modular addition, subtraction, multiplication, squaring and shifts:
// general forms, quick forms for reduced operands and the constant-time
// fixed-top forms.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

namespace ct = krvn::ct;

// Reads word i of an operand as if it were zero-extended to any length:
// words at or beyond top read as 0, and the index stays on the last
// allocated word, so the access pattern is the same for every value.
struct FixedReader {
  const BN_ULONG *d;
  uint32_t top, last, i = 0;

  // A value with no storage of its own reads through the fallback, whose contents do not matter:
  // with top 0 the mask in next() clears every word.
  FixedReader(const BIGNUM *x, const BN_ULONG *fallback)
      : d(x->d != nullptr ? x->d : fallback),
        top(static_cast<uint32_t>(x->top)),
        last(x->dmax > 0 ? static_cast<uint32_t>(x->dmax) - 1 : 0) {}

  BN_ULONG next(uint32_t pos) {
    const BN_ULONG w = d[i] & ct::lt<uint32_t>(pos, top);
    // While i is below last the difference wraps and its top bit is 1, so i moves on; at last it
    // is 0 and i stays. With last = 2 the calls read words 0, 1, 2, 2, 2.
    i += (i - last) >> 31;
    return w;
  }
};

}  // namespace

extern "C" {

int BN_nnmod(BIGNUM *r, const BIGNUM *m, const BIGNUM *d, BN_CTX *ctx) {
  // d is still needed after BN_mod has written r, so the two must be distinct.
  KRVN_RAISE_RETURN_IF(r == d, ERR_LIB_BN, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (!BN_mod(r, m, d, ctx)) return 0;
  if (!r->neg) return 1;
  // The remainder carries the sign of m, so one |d| lifts it into range: for m = -7 it is -2, and
  // both d = 5 and d = -5 give 3.
  return (d->neg != 0 ? BN_sub : BN_add)(r, r, d);
}

int BN_mod_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx) {
  if (!BN_add(r, a, b)) return 0;
  return BN_nnmod(r, r, m, ctx);
}

// Expects a and b below m. The sum is built apart from r, so r may be a or b.
int bn_mod_add_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const int mtop = m->top;
  if (bn_expand_words(r, mtop) == nullptr) return 0;
  BN_ULONG storage[32];
  BN_ULONG *tp = storage;
  if (mtop > 32) {
    tp = static_cast<BN_ULONG *>(KRVN_malloc(static_cast<uint32_t>(mtop) * sizeof(BN_ULONG)));
    if (tp == nullptr) return 0;
  }
  FixedReader ra(a, tp), rb(b, tp);
  BN_ULONG carry = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(mtop); ++i) {
    const BN_ULONG x = ra.next(i);
    const BN_ULONG y = rb.next(i);
    const BN_ULONG t1 = x + y;
    const BN_ULONG t2 = t1 + carry;
    // At most one of the two additions wraps: if x + y did, t1 is at most 2^32 - 2 and takes the
    // carry without wrapping.
    carry = (ct::lt<BN_ULONG>(t1, x) | ct::lt<BN_ULONG>(t2, t1)) & 1u;
    tp[i] = t2;
  }
  BN_ULONG *rp = r->d;
  // For reduced operands a carry out always meets a borrow here, leaving 0. With one word, m =
  // 0xFFFFFFFB and a = b = m - 1, the sum is 0xFFFFFFF4 with carry 1, the subtraction borrows, and
  // 0xFFFFFFF9 = m - 2 is kept.
  carry -= bn_sub_words(rp, tp, m->d, mtop);
  // carry is now all ones exactly when a + b < m: keep the unreduced sum.
  for (int i = 0; i < mtop; ++i) {
    rp[i] = ct::select<BN_ULONG>(carry, tp[i], rp[i]);
    tp[i] = 0;
  }
  // The length stays that of m even when high words are zero, so it tells nothing of the value.
  r->top = mtop;
  r->neg = 0;
  if (tp != storage) KRVN_free(tp);
  return 1;
}

int BN_mod_add_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const int ret = bn_mod_add_fixed_top(r, a, b, m);
  // Trims the leading zero words, after which the length follows the value.
  if (ret != 0) bn_correct_top(r);
  return ret;
}

int BN_mod_sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx) {
  if (!BN_sub(r, a, b)) return 0;
  return BN_nnmod(r, r, m, ctx);
}

int bn_mod_sub_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const int mtop = m->top;
  if (bn_expand_words(r, mtop) == nullptr) return 0;
  BN_ULONG *rp = r->d;
  // The readers are made after r has grown, since r may be a or b; both words at i are read before
  // rp[i] is written.
  FixedReader ra(a, rp), rb(b, rp);
  BN_ULONG borrow = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(mtop); ++i) {
    const BN_ULONG ta = ra.next(i);
    const BN_ULONG tb = rb.next(i);
    rp[i] = ta - tb - borrow;
    // Equal words pass the incoming borrow on, as 5 - 5 - 1 borrows again; otherwise the
    // comparison alone decides.
    const BN_ULONG differ = ~ct::eq<BN_ULONG>(ta, tb);
    borrow = ct::select<BN_ULONG>(differ, ct::lt<BN_ULONG>(ta, tb) & 1u, borrow);
  }
  // A difference down to -2m needs the modulus added back up to twice.
  for (int round = 0; round < 2; ++round) {
    const BN_ULONG mask = 0u - borrow;
    BN_ULONG carry = 0;
    for (int i = 0; i < mtop; ++i) {
      const BN_ULONG ta = m->d[i] & mask;
      const BN_ULONG t1 = rp[i] + carry;
      const BN_ULONG t2 = t1 + ta;
      carry = (ct::lt<BN_ULONG>(t1, carry) | ct::lt<BN_ULONG>(t2, ta)) & 1u;
      rp[i] = t2;
    }
    // A carry out cancels the borrow, and the next round then adds zero. For 2 - 5 modulo 7 the
    // first round turns 0xFFFFFFFD into 4 with a carry.
    borrow -= carry;
  }
  r->top = mtop;
  r->neg = 0;
  return 1;
}

int BN_mod_sub_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  // m may have to be added back after r is written.
  KRVN_RAISE_RETURN_IF(r == m, ERR_LIB_BN, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (!BN_sub(r, a, b)) return 0;
  if (r->neg != 0) return BN_add(r, r, m);
  return 1;
}

int BN_mod_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  if (t == nullptr) goto err;
  if (a == b) {
    if (!BN_sqr(t, a, ctx)) goto err;
  } else {
    if (!BN_mul(t, a, b, ctx)) goto err;
  }
  if (!BN_nnmod(r, t, m, ctx)) goto err;
  ret = 1;
err:
  // Both outcomes pass here, so each start is matched by an end; t must not be used afterwards.
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_sqr(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx) {
  if (!BN_sqr(r, a, ctx)) return 0;
  // A square is never negative: the plain remainder is already in range.
  return BN_mod(r, r, m, ctx);
}

int BN_mod_lshift1(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx) {
  if (!BN_lshift1(r, a)) return 0;
  return BN_nnmod(r, r, m, ctx);
}

int BN_mod_lshift1_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *m) {
  if (!BN_lshift1(r, a)) return 0;
  // With a below m the double is below 2m, so one subtraction is enough.
  if (BN_cmp(r, m) >= 0) return BN_sub(r, r, m);
  return 1;
}

int BN_mod_lshift_quick(BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m) {
  if (r != a && BN_copy(r, a) == nullptr) return 0;
  while (n > 0) {
    // Shifting by the gap in bit lengths keeps r below 2m, so one subtraction per step suffices.
    // For r = 3, n = 4, m = 13: shift by 2 to 12, then double to 24 and reduce to 11, then 22 to
    // 9, which is 48 mod 13.
    int max_shift = BN_num_bits(m) - BN_num_bits(r);
    KRVN_RAISE_RETURN_IF(max_shift < 0, ERR_LIB_BN, BN_R_INPUT_NOT_REDUCED, 0);
    if (max_shift > n) max_shift = n;
    if (max_shift != 0) {
      if (!BN_lshift(r, r, max_shift)) return 0;
      n -= max_shift;
    } else {
      if (!BN_lshift1(r, r)) return 0;
      --n;
    }
    if (BN_cmp(r, m) >= 0 && !BN_sub(r, r, m)) return 0;
  }
  return 1;
}

int BN_mod_lshift(BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m, BN_CTX *ctx) {
  if (!BN_nnmod(r, a, m, ctx)) return 0;
  const BIGNUM *abs_m = m;
  BIGNUM *copy = nullptr;
  // The quick form compares and subtracts with signs, so it needs a positive modulus; the caller's
  // m is left untouched.
  if (m->neg != 0) {
    copy = BN_dup(m);
    if (copy == nullptr) return 0;
    copy->neg = 0;
    abs_m = copy;
  }
  const int ret = BN_mod_lshift_quick(r, r, n, abs_m);
  BN_free(copy);
  return ret;
}

}  // extern "C"
