// Scalar multiplication on any curve method: the constant-time Montgomery
// ladder for single-term products, whose scalar may be a secret; the
// interleaved windowed-NAF sum for products of public scalars; and the table
// of generator multiples that the sum draws on. Field work goes through the
// method's slots, so prime and characteristic-two groups share this code.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ec_wnaf_sum.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/internal/refcount.h"

namespace {

int fail(int reason) {
  ERR_raise(ERR_LIB_EC, reason);
  return 0;
}

// The window of a scalar's NAF grows with its length, trading table size
// against additions.
int window_bits(int b) {
  if (b >= 2000) return 6;
  if (b >= 800) return 5;
  if (b >= 300) return 4;
  if (b >= 70) return 3;
  if (b >= 20) return 2;
  return 1;
}

// Swaps two ladder registers when cond is 1, without a branch on cond.
void point_cswap(BN_ULONG cond, EC_POINT *a, EC_POINT *b, int words) {
  BN_consttime_swap(cond, a->X, b->X, words);
  BN_consttime_swap(cond, a->Y, b->Y, words);
  BN_consttime_swap(cond, a->Z, b->Z, words);
  const int t = (a->Z_is_one ^ b->Z_is_one) & static_cast<int>(0 - (cond & 1));
  a->Z_is_one ^= t;
  b->Z_is_one ^= t;
}

bool consttime_coordinates(EC_POINT *pt, int words) {
  BIGNUM *const c[] = {pt->X, pt->Y, pt->Z};
  for (BIGNUM *n : c) {
    BN_set_flags(n, BN_FLG_CONSTTIME);
    if (bn_expand_words(n, words) == nullptr) return false;
  }
  return true;
}

void free_points(EC_POINT **pts, size_t n, bool wipe) {
  if (pts == nullptr) return;
  for (size_t i = 0; i < n; ++i) {
    if (wipe)
      EC_POINT_clear_free(pts[i]);
    else
      EC_POINT_free(pts[i]);
  }
  KRVN_free(pts);
}

// Zeroed so that a partly filled array can always be released.
template <class T>
T *alloc_array(size_t n) {
  return static_cast<T *>(KRVN_zalloc(static_cast<uint32_t>(n * sizeof(T))));
}

// Fixed-length word arithmetic for the ladder's scalar: every word is
// touched whatever the values, and carries are masks, not branches.
namespace words {

namespace ct = krvn::ct;

// r = a + b over n words; returns the carry out (0 or 1).
BN_ULONG add(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  BN_ULONG carry = 0;
  for (int i = 0; i < n; ++i) {
    const BN_ULONG t = a[i] + b[i];
    const BN_ULONG u = t + carry;
    carry = (ct::lt<BN_ULONG>(t, a[i]) | ct::lt<BN_ULONG>(u, t)) & 1u;
    r[i] = u;
  }
  return carry;
}

// r = a − b over n words; returns the borrow out (0 or 1).
BN_ULONG sub(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  BN_ULONG borrow = 0;
  for (int i = 0; i < n; ++i) {
    const BN_ULONG t = a[i] - b[i];
    const BN_ULONG next = (ct::lt<BN_ULONG>(a[i], b[i]) | ct::lt<BN_ULONG>(t, borrow)) & 1u;
    r[i] = t - borrow;
    borrow = next;
  }
  return borrow;
}

void shr1(BN_ULONG *a, int n) {
  for (int i = 0; i < n; ++i)
    a[i] = (a[i] >> 1) | (i + 1 < n ? a[i + 1] << (BN_BITS2 - 1) : 0);
}

// a where mask is set, b kept otherwise; swaps when swap is true.
void select_into(BN_ULONG mask, BN_ULONG *dst, const BN_ULONG *src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = ct::select<BN_ULONG>(mask, src[i], dst[i]);
}
void cswap(BN_ULONG mask, BN_ULONG *a, BN_ULONG *b, int n) {
  for (int i = 0; i < n; ++i) {
    const BN_ULONG t = (a[i] ^ b[i]) & ct::barrier(mask);
    a[i] ^= t;
    b[i] = b[i] ^ t;
  }
}

// k = k mod c for k below 2^(BN_BITS2·n0) by shift-and-subtract from the
// highest multiple c·2^s that can fit: a fixed number of passes, each a
// masked subtraction.
void reduce(BN_ULONG *k, const BN_ULONG *c, int c_bits, int n0, int n, BN_ULONG *t,
            BN_ULONG *m) {
  const int shift = BN_BITS2 * n0 - c_bits;
  std::memset(m, 0, sizeof(BN_ULONG) * static_cast<size_t>(n));
  // m = c << shift, built from whole words and one partial shift.
  const int wshift = shift / BN_BITS2, bshift = shift % BN_BITS2;
  for (int i = n - 1; i >= 0; --i) {
    const int j = i - wshift;
    BN_ULONG v = 0;
    if (j >= 0) v = c[j] << bshift;
    if (bshift != 0 && j - 1 >= 0) v |= c[j - 1] >> (BN_BITS2 - bshift);
    m[i] = v;
  }
  for (int s = shift; s >= 0; --s) {
    const BN_ULONG borrow = sub(t, k, m, n);
    select_into(static_cast<BN_ULONG>(0) - (borrow ^ 1u), k, t, n);
    shr1(m, n);
  }
}

}  // namespace words

// What one wNAF product owns until it returns.
struct Terms {
  size_t total = 0;
  size_t *wsize = nullptr;
  size_t *len = nullptr;
  signed char **naf = nullptr;      // total + 1 entries, the last null
  EC_POINT *const **table = nullptr;  // each term's odd multiples, in val or in the table
  EC_POINT **val = nullptr;          // the odd multiples made here, null-ended
  size_t num_val = 0;
  EC_POINT *tmp = nullptr;

  ~Terms() {
    if (naf != nullptr)
      for (size_t i = 0; i < total; ++i) KRVN_free(naf[i]);
    KRVN_free(naf);
    KRVN_free(wsize);
    KRVN_free(len);
    KRVN_free(table);
    free_points(val, num_val, true);
    EC_POINT_free(tmp);
  }
  bool alloc(size_t n) {
    total = n;
    wsize = alloc_array<size_t>(n);
    len = alloc_array<size_t>(n);
    naf = alloc_array<signed char *>(n + 1);
    table = alloc_array<EC_POINT *const *>(n);
    return wsize != nullptr && len != nullptr && naf != nullptr && table != nullptr;
  }
};

// Where the generator's digits come from on the wNAF path.
struct GenPlan {
  const EC_PRE_COMP *pre = nullptr;  // a usable table, or none
  size_t blocksize = 8;
  size_t numblocks = 0;
  size_t per_block = 0;
};

bool plan_generator(const EC_GROUP *group, const BIGNUM *scalar, GenPlan *plan, BN_CTX *ctx) {
  const EC_POINT *gen = group->generator;
  if (gen == nullptr) return fail(EC_R_UNDEFINED_GENERATOR) != 0;
  const auto *pre = group->pre_comp_type == KRVN_EC_PRE_COMP_WNAF
                        ? static_cast<const EC_PRE_COMP *>(group->pre_comp)
                        : nullptr;
  // A table built before the generator changed describes another point.
  if (pre != nullptr && pre->numblocks != 0 && EC_POINT_cmp(group, gen, pre->points[0], ctx) == 0) {
    plan->pre = pre;
    plan->blocksize = pre->blocksize;
    plan->numblocks = static_cast<size_t>(BN_num_bits(scalar)) / pre->blocksize + 1;
    if (plan->numblocks > pre->numblocks) plan->numblocks = pre->numblocks;
    plan->per_block = static_cast<size_t>(1) << (pre->w - 1);
    if (pre->num != pre->numblocks * plan->per_block) return fail(ERR_R_INTERNAL_ERROR) != 0;
  } else {
    plan->numblocks = 1;
  }
  return true;
}

// The generator's NAF against the table: one term on the first block when
// it is no longer than the variable terms, else cut into one term per block,
// each block's digits evaluated against that block's multiples.
bool split_generator(const GenPlan &plan, const BIGNUM *scalar, size_t first, Terms *t,
                     size_t *max_len) {
  const EC_PRE_COMP *pre = plan.pre;
  uint32_t naf_len = 0;
  signed char *naf = bn_compute_wNAF(scalar, static_cast<int>(pre->w), &naf_len);
  if (naf == nullptr) return false;
  if (naf_len <= *max_len) {
    t->wsize[first] = pre->w;
    t->naf[first] = naf;
    t->len[first] = naf_len;
    t->table[first] = pre->points;
    return true;
  }
  size_t numblocks = plan.numblocks;
  bool ok = true;
  if (naf_len < numblocks * plan.blocksize) {
    numblocks = (naf_len + plan.blocksize - 1) / plan.blocksize;
    ok = numblocks <= pre->numblocks;
  }
  // Block terms past numblocks keep length 0 and take no part.
  size_t left = naf_len;
  const signed char *pp = naf;
  for (size_t b = 0; ok && b < numblocks; ++b) {
    const size_t i = first + b;
    const bool last = b + 1 == numblocks;
    EC_POINT *const *block = pre->points + b * plan.per_block;
    if ((!last && left < plan.blocksize) || *block == nullptr) {
      ok = false;
      break;
    }
    const size_t n = last ? left : plan.blocksize;
    if ((t->naf[i] = static_cast<signed char *>(KRVN_malloc(static_cast<uint32_t>(n + 1)))) ==
        nullptr) {
      KRVN_free(naf);
      return false;
    }
    std::memcpy(t->naf[i], pp, n);
    t->wsize[i] = pre->w;
    t->len[i] = n;
    t->table[i] = block;
    if (n > *max_len) *max_len = n;
    pp += n;
    left -= n;
  }
  KRVN_free(naf);
  return ok || fail(ERR_R_INTERNAL_ERROR) != 0;
}

// The scalar's words below the group's order, reduced as the ladder
// reduces its own, by masked subtractions over fixed rows: false for a
// negative scalar or one of more than ten words (a public form).
constexpr int kP256Words = 8, kP256Row = kP256Words + 2;
struct P256Scalar {
  BN_ULONG k[kP256Row], c[kP256Row], t[kP256Row], m[kP256Row];
  ~P256Scalar() { KORVANE_cleanse(this, sizeof *this); }
};

// w starts zeroed.
bool p256_reduced(const EC_GROUP *group, const BIGNUM *scalar, P256Scalar *w) {
  const int top = bn_get_top(scalar);
  if (top > kP256Row || BN_is_negative(scalar)) return false;
  const BN_ULONG *d = bn_get_words(scalar);
  for (int i = 0; i < top; ++i) w->k[i] = d[i];
  if (!bn_copy_words(w->c, group->order, kP256Row)) return false;
  words::reduce(w->k, w->c, BN_num_bits(group->order), top > kP256Words ? top : kP256Words, kP256Row,
                w->t, w->m);
  return true;
}

// k·G from the P-256 table where the group is the one it was made for and
// the scalar's form (public) allows: -1 leaves the product to the ladder.
int base_table_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar) {
  P256Scalar w{};
  if (!krvn_ec_GFp_p256_base_serves(group) || !p256_reduced(group, scalar, &w)) return -1;
  return krvn_ec_GFp_p256_base_mul(group, r, w.k);
}

// u1·G + u2·Q on P-256 (a verification's sum) from G's odd multiples in
// constant data and Q's own: -1 leaves it to the general sum. u1 is brought
// below n (G's order is n); u2 is taken as it is, since Q, which may not
// be on the curve, need not have that order.
int base_table_sum(const EC_GROUP *group, EC_POINT *r, const BIGNUM *u1, const EC_POINT *q,
                   const BIGNUM *u2) {
  P256Scalar w1{};
  if (!krvn_ec_GFp_p256_base_serves(group) || !p256_reduced(group, u1, &w1) || BN_is_negative(u2) ||
      bn_get_top(u2) > kP256Words || EC_POINT_is_at_infinity(group, q))
    return -1;
  BN_ULONG k2[kP256Words] = {};
  if (!bn_copy_words(k2, u2, kP256Words)) return -1;
  return krvn_ec_GFp_p256_sum_mul(group, r, w1.k, q, k2);
}

// The sum kept in the result point, each step through the method's slots.
struct SlotSum {
  const EC_GROUP *group;
  EC_POINT *r;
  BN_CTX *ctx;
  bool first(const EC_POINT *p) const { return ec::wnaf_first_point(group, r, p, ctx) != 0; }
  bool add(const EC_POINT *p) const { return EC_POINT_add(group, r, r, p, ctx) != 0; }
  bool dbl() const { return EC_POINT_dbl(group, r, r, ctx) != 0; }
  bool invert() const { return EC_POINT_invert(group, r, ctx) != 0; }
  bool finish(bool at_infinity, bool inverted) const {
    if (at_infinity) return EC_POINT_set_to_infinity(group, r) != 0;
    return !inverted || EC_POINT_invert(group, r, ctx) != 0;
  }
};

}  // namespace

extern "C" {

int krvn_ec_point_blind_coordinates(const EC_GROUP *group, EC_POINT *p, BN_CTX *ctx) {
  if (group->meth->blind_coordinates == nullptr) return 1;
  return group->meth->blind_coordinates(group, p, ctx);
}

void krvn_ec_point_publish(EC_POINT *point) {
  for (BIGNUM *c : {point->X, point->Y, point->Z}) {
    krvn_bn_publish(c);
    BN_set_negative(c, 0);
  }
}

int krvn_ec_scalar_mul_ladder(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                              const EC_POINT *point, BN_CTX *ctx) {
  if (!krvn_ec_scalar_mul_ladder_secret(group, r, scalar, point, ctx)) return 0;
  krvn_ec_point_publish(r);
  return 1;
}

int krvn_ec_ladder_affine_xy(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x, BIGNUM *y, BN_CTX *ctx) {
  // Whether the product exists is the one answer read from it: its absence
  // fails the caller.
  if (EC_POINT_is_at_infinity(group, point)) return 0;
  bool ok = true;
  for (auto [out, in] : {std::pair{x, point->X}, std::pair{y, point->Y}}) {
    if (out == nullptr) continue;
    if (group->meth->field_decode == nullptr) {
      ok = ok && BN_copy(out, in) != nullptr;
    } else if (group->meth->field_mul == krvn_ec_GFp_mont_field_mul) {
      // Of the built-in methods only the Montgomery one encodes its values.
      BN_MONT_CTX *mont = krvn_ec_GFp_mont_field_ctx(group);
      ok = ok && mont != nullptr && bn_from_mont_fixed_top(out, in, mont, ctx) != 0;
    } else {
      ok = false;
    }
    // Whoever reads the coordinate next must not normalise it either.
    BN_set_flags(out, BN_FLG_CONSTTIME);
  }
  return ok ? 1 : 0;
}

int krvn_ec_ladder_affine_x(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x, BN_CTX *ctx) {
  return krvn_ec_ladder_affine_xy(group, point, x, nullptr, ctx);
}

int krvn_ec_scalar_mul_ladder_secret(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                                     const EC_POINT *point, BN_CTX *ctx) {
  if (point != nullptr && EC_POINT_is_at_infinity(group, point))
    return EC_POINT_set_to_infinity(group, r);
  if (group->order == nullptr || BN_is_zero(group->order)) return fail(EC_R_UNKNOWN_ORDER);
  if (group->cofactor == nullptr || BN_is_zero(group->cofactor))
    return fail(EC_R_UNKNOWN_COFACTOR);
  if (point == nullptr && group->generator == nullptr) return fail(EC_R_UNDEFINED_GENERATOR);

  const EC_METHOD *m = group->meth;
  int ret = 0;
  BN_CTX_start(ctx);
  EC_POINT *p = EC_POINT_new(group), *s = EC_POINT_new(group);
  BIGNUM *cardinality = nullptr, *k = nullptr;
  BN_ULONG *kw = nullptr, *lw = nullptr, *cw = nullptr;
  int cardinality_bits = 0, group_top = 0, field_top = 0, n = 0;
  BN_ULONG kbit = 0, pbit = 1;
  if (p == nullptr || s == nullptr || !EC_POINT_copy(p, point != nullptr ? point : group->generator)) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  field_top = bn_get_top(group->field);
  cardinality = BN_CTX_get(ctx);
  k = BN_CTX_get(ctx);
  if (k == nullptr || !BN_mul(cardinality, group->order, group->cofactor, ctx)) goto bn_err;
  cardinality_bits = BN_num_bits(cardinality);
  group_top = bn_get_top(cardinality);
  // The scalar lives in fixed rows of group_top + 2 words from here on, so
  // no length, reallocation or branch follows its value: the scalar, its
  // sum with the cardinality, the cardinality and two scratch rows.
  n = group_top + 2;
  if ((kw = alloc_array<BN_ULONG>(5 * static_cast<size_t>(n))) == nullptr ||
      BN_copy(k, scalar) == nullptr)
    goto bn_err;
  lw = kw + n;
  cw = lw + n;
  BN_set_flags(k, BN_FLG_CONSTTIME);
  // Only a scalar with more words than the cardinality, or a negative one,
  // is reduced by value; both are public facts about its form.
  if ((bn_get_top(k) > group_top || BN_is_negative(k)) && !BN_nnmod(k, k, cardinality, ctx))
    goto bn_err;
  if (!bn_copy_words(kw, k, n) || !bn_copy_words(cw, cardinality, n)) goto bn_err;
  BN_clear(k);
  words::reduce(kw, cw, cardinality_bits, group_top, n, cw + n, cw + 2 * n);
  // k + c or k + 2c, whichever has exactly cardinality_bits + 1 bits: the
  // ladder then always runs the same number of steps with a leading 1.
  words::add(lw, kw, cw, n);
  words::add(kw, lw, cw, n);
  kbit = (lw[cardinality_bits / BN_BITS2] >> (cardinality_bits % BN_BITS2)) & 1u;
  words::cswap(static_cast<BN_ULONG>(0) - kbit, kw, lw, n);
  if (!consttime_coordinates(p, field_top) || !consttime_coordinates(r, field_top) ||
      !consttime_coordinates(s, field_top))
    goto bn_err;

  if (!p->Z_is_one && (m->make_affine == nullptr || !m->make_affine(group, p, ctx))) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  if (m->ladder_pre != nullptr ? !m->ladder_pre(group, r, s, p, ctx)
                               : !EC_POINT_copy(s, p) || !EC_POINT_dbl(group, r, s, ctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_LADDER_PRE_FAILURE);
    goto done;
  }
  // The prime-field step of this library runs the whole loop in one call
  // where the group's registers allow it, with the same exchanges and steps.
  if (m->ladder_step == krvn_ec_GFp_simple_ladder_step) {
    const int whole = krvn_ec_GFp_simple_ladder_loop(group, r, s, p, kw, cardinality_bits);
    if (whole == 0) {
      ERR_raise(ERR_LIB_EC, EC_R_LADDER_STEP_FAILURE);
      goto done;
    }
    if (whole == 1) goto post;
  }
  for (int i = cardinality_bits - 1; i >= 0; --i) {
    const BN_ULONG bit = (kw[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
    kbit = bit ^ pbit;
    point_cswap(kbit, r, s, field_top);
    if (m->ladder_step != nullptr ? !m->ladder_step(group, r, s, p, ctx)
                                  : !EC_POINT_add(group, s, r, s, ctx) ||
                                        !EC_POINT_dbl(group, r, r, ctx)) {
      ERR_raise(ERR_LIB_EC, EC_R_LADDER_STEP_FAILURE);
      goto done;
    }
    pbit = bit;
  }
  point_cswap(pbit, r, s, field_top);
post:
  if (m->ladder_post != nullptr && !m->ladder_post(group, r, s, p, ctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_LADDER_POST_FAILURE);
    goto done;
  }
  ret = 1;
  goto done;
bn_err:
  ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
done:
  EC_POINT_free(p);
  EC_POINT_clear_free(s);
  if (kw != nullptr) KRVN_clear_free(kw, static_cast<uint32_t>(5 * n * sizeof(BN_ULONG)));
  BN_CTX_end(ctx);
  return ret;
}

int krvn_ec_wNAF_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar, size_t num,
                     const EC_POINT *points[], const BIGNUM *scalars[], BN_CTX *ctx) {
  // Single-term products take the ladder: that is where secret scalars
  // arrive. Only the group's own order object, which is public, stays here.
  if (group->order != nullptr && group->cofactor != nullptr && !BN_is_zero(group->order) &&
      !BN_is_zero(group->cofactor)) {
    if (scalar != nullptr && num == 0 && scalar != group->order) {
      const int from_table = base_table_mul(group, r, scalar);
      if (from_table >= 0) return from_table;
      return krvn_ec_scalar_mul_ladder(group, r, scalar, nullptr, ctx);
    }
    if (scalar == nullptr && num == 1 && scalars[0] != group->order)
      return krvn_ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx);
  }
  if (scalar != nullptr && num == 1) {
    const int from_table = base_table_sum(group, r, scalar, points[0], scalars[0]);
    if (from_table >= 0) return from_table;
  }

  GenPlan plan;
  if (scalar != nullptr && !plan_generator(group, scalar, &plan, ctx)) return 0;
  // Without a usable table the generator is one more variable term.
  const size_t num_scalar = scalar != nullptr && plan.pre == nullptr ? 1 : 0;
  Terms t;
  if (!t.alloc(num + plan.numblocks)) return 0;

  size_t max_len = 0, num_val = 0;
  for (size_t i = 0; i < num + num_scalar; ++i) {
    const BIGNUM *e = i < num ? scalars[i] : scalar;
    t.wsize[i] = static_cast<size_t>(window_bits(BN_num_bits(e)));
    uint32_t l = 0;
    if ((t.naf[i] = bn_compute_wNAF(e, static_cast<int>(t.wsize[i]), &l)) == nullptr) return 0;
    t.len[i] = l;
    if (l > max_len) max_len = l;
    num_val += static_cast<size_t>(1) << (t.wsize[i] - 1);
  }
  if (plan.pre != nullptr && !split_generator(plan, scalar, num, &t, &max_len)) return 0;

  // The odd multiples P, 3P, 5P, ... of each variable term, all made affine
  // at once so that the evaluation adds with mixed coordinates.
  if ((t.val = alloc_array<EC_POINT *>(num_val + 1)) == nullptr) return 0;
  t.num_val = num_val;
  for (size_t i = 0; i < num_val; ++i)
    if ((t.val[i] = EC_POINT_new(group)) == nullptr) return 0;
  if ((t.tmp = EC_POINT_new(group)) == nullptr) return 0;
  size_t made = 0;
  for (size_t i = 0; i < num + num_scalar; ++i) {
    EC_POINT **v = t.val + made;
    t.table[i] = v;
    if (!EC_POINT_copy(v[0], i < num ? points[i] : group->generator)) return 0;
    const size_t n = static_cast<size_t>(1) << (t.wsize[i] - 1);
    if (n > 1 && !EC_POINT_dbl(group, t.tmp, v[0], ctx)) return 0;
    for (size_t j = 1; j < n; ++j)
      if (!EC_POINT_add(group, v[j], v[j - 1], t.tmp, ctx)) return 0;
    made += n;
  }
  if (made != num_val) return fail(ERR_R_INTERNAL_ERROR);
  if (group->meth->points_make_affine == nullptr ||
      !group->meth->points_make_affine(group, num_val, t.val, ctx))
    return 0;

  const ec::WnafDigits digits{t.total, t.len, t.naf, t.table, max_len};
  const int words = krvn_ec_GFp_simple_wnaf_sum(group, r, &digits, ctx);
  if (words >= 0) return words;
  SlotSum acc{group, r, ctx};
  return ec::wnaf_sum(acc, digits);
}

EC_PRE_COMP *EC_ec_pre_comp_dup(EC_PRE_COMP *pre) {
  if (pre != nullptr) krvn::refcount::add(pre->references);
  return pre;
}

void EC_ec_pre_comp_free(EC_PRE_COMP *pre) {
  if (pre == nullptr) return;
  if (!krvn::refcount::down_is_last(pre->references)) return;
  if (pre->points != nullptr)
    for (EC_POINT **p = pre->points; *p != nullptr; ++p) EC_POINT_free(*p);
  KRVN_free(pre->points);
  KRVN_free(pre);
}

void EC_pre_comp_free(EC_GROUP *group) {
  if (group->pre_comp_type == KRVN_EC_PRE_COMP_WNAF)
    EC_ec_pre_comp_free(static_cast<EC_PRE_COMP *>(group->pre_comp));
  group->pre_comp = nullptr;
  group->pre_comp_type = 0;
}

int krvn_ec_wNAF_precompute_mult(EC_GROUP *group, BN_CTX *ctx) {
  EC_pre_comp_free(group);
  if (group->generator == nullptr) return fail(EC_R_UNDEFINED_GENERATOR);
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  if (group->order == nullptr || BN_is_zero(group->order)) return fail(EC_R_UNKNOWN_ORDER);

  const int bits = BN_num_bits(group->order);
  const size_t blocksize = 8;
  const size_t w = bits >= 2000 ? 6 : bits >= 800 ? 5 : 4;
  const size_t numblocks = (static_cast<size_t>(bits) + 7) / 8;
  const size_t per_block = static_cast<size_t>(1) << (w - 1);
  const size_t num = numblocks * per_block;

  auto *pre = static_cast<EC_PRE_COMP *>(KRVN_zalloc(sizeof(EC_PRE_COMP)));
  if (pre == nullptr) return 0;
  pre->references = 1;
  EC_POINT **points = alloc_array<EC_POINT *>(num + 1);
  EC_POINT *t = EC_POINT_new(group), *base = EC_POINT_new(group);
  bool ok = points != nullptr && t != nullptr && base != nullptr;
  for (size_t i = 0; ok && i < num; ++i) ok = (points[i] = EC_POINT_new(group)) != nullptr;
  if (!ok || !EC_POINT_copy(base, group->generator)) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    ok = false;
  }
  BN_CTX *c = pool.ctx();
  EC_POINT **var = points;
  for (size_t i = 0; ok && i < numblocks; ++i) {
    // base, 3·base, 5·base, ... with base = 2^(8i)·G.
    ok = EC_POINT_dbl(group, t, base, c) && EC_POINT_copy(*var++, base);
    for (size_t j = 1; ok && j < per_block; ++j, ++var)
      ok = EC_POINT_add(group, *var, *(var - 1), t, c) != 0;
    if (ok && i + 1 < numblocks) {
      ok = EC_POINT_dbl(group, base, t, c) != 0;
      for (size_t j = 0; ok && j < blocksize - 2; ++j) ok = EC_POINT_dbl(group, base, base, c) != 0;
    }
  }
  ok = ok && group->meth->points_make_affine != nullptr &&
       group->meth->points_make_affine(group, num, points, c);
  EC_POINT_free(t);
  EC_POINT_free(base);
  if (!ok) {
    free_points(points, num, false);
    KRVN_free(pre);
    return 0;
  }
  pre->group = group;
  pre->blocksize = blocksize;
  pre->numblocks = numblocks;
  pre->w = w;
  pre->points = points;
  pre->num = num;
  group->pre_comp_type = KRVN_EC_PRE_COMP_WNAF;
  group->pre_comp = pre;
  return 1;
}

int krvn_ec_wNAF_have_precompute_mult(const EC_GROUP *group) {
  return group->pre_comp_type == KRVN_EC_PRE_COMP_WNAF && group->pre_comp != nullptr;
}

int EC_POINTs_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar, size_t num,
                  const EC_POINT *points[], const BIGNUM *scalars[], BN_CTX *ctx) {
  if (!krvn_ec_point_is_compat(r, group)) return fail(EC_R_INCOMPATIBLE_OBJECTS);
  if (scalar == nullptr && num == 0) return EC_POINT_set_to_infinity(group, r);
  for (size_t i = 0; i < num; ++i)
    if (!krvn_ec_point_is_compat(points[i], group)) return fail(EC_R_INCOMPATIBLE_OBJECTS);
  BN_CTX *owned = nullptr;
  if (ctx == nullptr && (ctx = owned = BN_CTX_secure_new()) == nullptr)
    return fail(ERR_R_INTERNAL_ERROR);
  const int ret = group->meth->mul != nullptr
                      ? group->meth->mul(group, r, scalar, num, points, scalars, ctx)
                      : krvn_ec_wNAF_mul(group, r, scalar, num, points, scalars, ctx);
  BN_CTX_free(owned);
  return ret;
}

int EC_POINT_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *g_scalar, const EC_POINT *point,
                 const BIGNUM *p_scalar, BN_CTX *ctx) {
  if (!krvn_ec_point_is_compat(r, group) ||
      (point != nullptr && !krvn_ec_point_is_compat(point, group)))
    return fail(EC_R_INCOMPATIBLE_OBJECTS);
  if (g_scalar == nullptr && p_scalar == nullptr) return EC_POINT_set_to_infinity(group, r);
  const size_t num = point != nullptr && p_scalar != nullptr ? 1 : 0;
  const EC_POINT *pts[1] = {point};
  const BIGNUM *scs[1] = {p_scalar};
  return EC_POINTs_mul(group, r, g_scalar, num, pts, scs, ctx);
}

int EC_GROUP_precompute_mult(EC_GROUP *group, BN_CTX *ctx) {
  if (group->meth->mul == nullptr) return krvn_ec_wNAF_precompute_mult(group, ctx);
  if (group->meth->precompute_mult != nullptr) return group->meth->precompute_mult(group, ctx);
  return 1;
}

int EC_GROUP_have_precompute_mult(const EC_GROUP *group) {
  if (group->meth->mul == nullptr) return krvn_ec_wNAF_have_precompute_mult(group);
  if (group->meth->have_precompute_mult != nullptr) return group->meth->have_precompute_mult(group);
  return 0;
}

}  // extern "C"
