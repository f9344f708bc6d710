// The characteristic-two curve method, y² + xy = x³ + ax² + b over GF(2^m)
// in polynomial basis: group and point set-up, affine addition and doubling,
// the curve equation and the field slots. Points stay affine (Z = 1, or Z = 0
// for infinity); only the ladder registers carry other Z values.
#include "crypto/ec/ec2_field.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "include/internal/bignum.h"
#include "include/korvane/err.h"

namespace {

using ec::Gf2mField;

// Coefficients are kept at the field's full word length, zero above their
// top, so that fixed-length callers such as the ladder read defined words.
bool reduce_padded(BIGNUM *r, const BIGNUM *v, const int poly[6]) {
  // Reduction comes first because it fixes the significant word count that the padding below
  // starts from.
  if (!BN_GF2m_mod_arr(r, v, poly)) return false;
  // This rounds the field degree up to whole words: a reduced element has at most poly[0] bits, so
  // degree 163 with 64-bit words gives (163 + 63) / 64 = 3 words.
  const int words = (poly[0] + BN_BITS2 - 1) / BN_BITS2;
  const int top = bn_get_top(r);
  if (words <= top) return true;
  if (bn_expand_words(r, words) == nullptr) return false;
  // The word pointer is fetched only after the expansion, which may move the storage. The zeros go
  // above the top and the top itself is left alone, so the value of r does not change.
  BN_ULONG *d = bn_get_words(r);
  for (int i = top; i < words; ++i) d[i] = 0;
  return true;
}

// The caller picks the release function: BN_free for an ordinary teardown, BN_clear_free to wipe
// the words first. Both accept null, so a group whose set-up stopped half way can be passed in
// too.
void free_coefficients(EC_GROUP *group, void (*release)(BIGNUM *)) {
  release(group->field);
  release(group->a);
  release(group->b);
  // The pointers are nulled so that a second teardown of the same group has nothing left to
  // release.
  group->field = group->a = group->b = nullptr;
}

// (x, y) of a point that is affine or whose Z is one.
bool affine_pair(const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y, BN_CTX *ctx) {
  // The coordinates are copied, not borrowed, so the caller may overwrite the point afterwards.
  // The caller rules out infinity first, as that has no affine pair.
  if (p->Z_is_one) return BN_copy(x, p->X) != nullptr && BN_copy(y, p->Y) != nullptr;
  return EC_POINT_get_affine_coordinates(group, p, x, y, ctx) != 0;
}

}  // namespace

extern "C" {

int krvn_ec_GF2m_simple_group_init(EC_GROUP *group) {
  group->field = BN_new();
  group->a = BN_new();
  group->b = BN_new();
  // One test covers the three allocations; free_coefficients releases those that succeeded and
  // nulls them all.
  if (group->field == nullptr || group->a == nullptr || group->b == nullptr) {
    free_coefficients(group, BN_free);
    return 0;
  }
  return 1;
}

void krvn_ec_GF2m_simple_group_finish(EC_GROUP *group) { free_coefficients(group, BN_free); }

void krvn_ec_GF2m_simple_group_clear_finish(EC_GROUP *group) {
  free_coefficients(group, BN_clear_free);
  // The exponent list is reset along with the numbers. The -1 in the last place is the end mark
  // that the BN_GF2m array functions look for.
  static constexpr int kCleared[6] = {0, 0, 0, 0, 0, -1};
  for (int i = 0; i < 6; ++i) group->poly[i] = kCleared[i];
}

// The destination must already have its three numbers from group_init. The polynomial is copied
// before a and b because reduce_padded reduces and pads them by dest->poly. A failure part way
// leaves dest partly overwritten.
int krvn_ec_GF2m_simple_group_copy(EC_GROUP *dest, const EC_GROUP *src) {
  if (BN_copy(dest->field, src->field) == nullptr) return 0;
  for (int i = 0; i < 6; ++i) dest->poly[i] = src->poly[i];
  return reduce_padded(dest->a, src->a, dest->poly) && reduce_padded(dest->b, src->b, dest->poly);
}

int krvn_ec_GF2m_simple_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                        const BIGNUM *b, BN_CTX *) {
  if (BN_copy(group->field, p) == nullptr) return 0;
  // A polynomial over GF(2) has no sign, so one carried in on p is dropped.
  BN_set_negative(group->field, 0);
  // The count includes the closing -1, so a trinomial gives 4 and a pentanomial gives 6: x^233 +
  // x^74 + 1 becomes {233, 74, 0, -1}. By the time another count is refused, the group's field and
  // poly have already been overwritten.
  const int terms = BN_GF2m_poly2arr(group->field, group->poly, 6);
  if (terms != 4 && terms != 6) {
    ERR_raise(ERR_LIB_EC, EC_R_UNSUPPORTED_FIELD);
    return 0;
  }
  return reduce_padded(group->a, a, group->poly) && reduce_padded(group->b, b, group->poly);
}

// Each output may be null when the caller does not want it. The values come out as stored, so a
// and b are the reduced ones and may differ from what was passed to set_curve.
int krvn_ec_GF2m_simple_group_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b,
                                        BN_CTX *) {
  if (p != nullptr && BN_copy(p, group->field) == nullptr) return 0;
  if (a != nullptr && BN_copy(a, group->a) == nullptr) return 0;
  if (b != nullptr && BN_copy(b, group->b) == nullptr) return 0;
  return 1;
}

int krvn_ec_GF2m_simple_group_get_degree(const EC_GROUP *group) {
  // The reduction polynomial has its leading term at x^m and so is m + 1 bits long: for m = 233 it
  // has 234 bits, and the degree is one less.
  return BN_num_bits(group->field) - 1;
}

// A result of 0 stands both for a singular curve and for a failure on the way; only a pool that
// could not be set up raises an error here.
int krvn_ec_GF2m_simple_group_check_discriminant(const EC_GROUP *group, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  if (!pool.ok()) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  BIGNUM *t = pool.get();
  if (t == nullptr || !BN_GF2m_mod_arr(t, group->b, group->poly)) return 0;
  // With b = 0 the curve has the singular point (0, 0).
  return BN_is_zero(t) ? 0 : 1;
}

// Point records are the same as the prime-field method's.
int krvn_ec_GF2m_simple_point_init(EC_POINT *point) { return krvn_ec_GFp_simple_point_init(point); }

void krvn_ec_GF2m_simple_point_finish(EC_POINT *point) { krvn_ec_GFp_simple_point_finish(point); }

void krvn_ec_GF2m_simple_point_clear_finish(EC_POINT *point) {
  krvn_ec_GFp_simple_point_clear_finish(point);
}

int krvn_ec_GF2m_simple_point_copy(EC_POINT *dest, const EC_POINT *src) {
  return krvn_ec_GFp_simple_point_copy(dest, src);
}

int krvn_ec_GF2m_simple_point_set_to_infinity(const EC_GROUP *group, EC_POINT *point) {
  return krvn_ec_GFp_simple_point_set_to_infinity(group, point);
}

// Coordinates are reduced modulo f: an unreduced x would compare unequal to
// its reduced twin and make P + P divide by zero.
int krvn_ec_GF2m_simple_point_set_affine_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                     const BIGNUM *x, const BIGNUM *y, BN_CTX *) {
  if (x == nullptr || y == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // Z and the Z_is_one flag have to agree: the getter below tests the number, while addition,
  // comparison and the curve equation test the flag.
  if (!BN_GF2m_mod_arr(point->X, x, group->poly) || !BN_GF2m_mod_arr(point->Y, y, group->poly) ||
      !BN_one(point->Z))
    return 0;
  // Signs are cleared because krvn_ec_GF2m_simple_cmp uses BN_cmp, for which two equal bit
  // patterns with different signs are unequal.
  BN_set_negative(point->X, 0);
  BN_set_negative(point->Y, 0);
  point->Z_is_one = 1;
  return 1;
}

int krvn_ec_GF2m_simple_point_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *point,
                                                     BIGNUM *x, BIGNUM *y, BN_CTX *) {
  if (EC_POINT_is_at_infinity(group, point)) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  // Nothing here divides by Z, so a point with any Z other than one, such as a ladder register, is
  // refused and not converted.
  if (BN_cmp(point->Z, BN_value_one()) != 0) {
    ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // Either output may be null, so a caller can ask for x or y alone.
  if (x != nullptr) {
    if (BN_copy(x, point->X) == nullptr) return 0;
    BN_set_negative(x, 0);
  }
  if (y != nullptr) {
    if (BN_copy(y, point->Y) == nullptr) return 0;
    BN_set_negative(y, 0);
  }
  return 1;
}

// Chord-and-tangent addition in affine form. With a = 0 and b = 1, doubling (1, 0) gives λ = 1 +
// 0/1 = 1, x2 = 1 + 1 + 0 = 0 and y2 = 1·(1 + 0) + 0 + 0 = 1, which is (0, 1), the point of order
// two. Adding (1, 0) and (0, 1) gives λ = 1, x2 = 1 and y2 = 1, which is (1, 1), the negative of
// (1, 0).
int krvn_ec_GF2m_simple_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a,
                            const EC_POINT *b, BN_CTX *ctx) {
  // Infinity is the neutral element, so the sum is the other operand. Both cases must leave before
  // the formulas, which need affine coordinates.
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_copy(r, b) ? 1 : 0;
  if (EC_POINT_is_at_infinity(group, b)) return EC_POINT_copy(r, a) ? 1 : 0;

  ec::Pool pool(group, ctx);
  BIGNUM *x0 = pool.get(), *y0 = pool.get(), *x1 = pool.get(), *y1 = pool.get();
  BIGNUM *x2 = pool.get(), *y2 = pool.get(), *s = pool.get(), *t = pool.get();
  // Testing only the last number relies on a failed get making the later ones fail as well.
  if (t == nullptr) return 0;
  const Gf2mField f{group, pool.ctx()};
  if (!affine_pair(group, a, x0, y0, pool.ctx()) || !affine_pair(group, b, x1, y1, pool.ctx()))
    return 0;

  // Equal x must be split off because the chord slope divides by x0 + x1, which is zero then. The
  // comparison is of bit patterns, so it depends on coordinates being stored reduced.
  if (BN_GF2m_cmp(x0, x1) != 0) {
    // λ = (y0 + y1) / (x0 + x1); x2 = λ² + λ + x0 + x1 + a
    if (!f.add(t, x0, x1) || !f.add(s, y0, y1) || !f.div(s, s, t) || !f.sqr(x2, s) ||
        !f.add(x2, x2, group->a) || !f.add(x2, x2, s) || !f.add(x2, x2, t))
      return 0;
  } else {
    // b = −a, or a point of order two doubled.
    if (BN_GF2m_cmp(y0, y1) != 0 || BN_is_zero(x1)) return EC_POINT_set_to_infinity(group, r);
    // λ = x1 + y1 / x1; x2 = λ² + λ + a
    if (!f.div(s, y1, x1) || !f.add(s, s, x1) || !f.sqr(x2, s) || !f.add(x2, x2, s) ||
        !f.add(x2, x2, group->a))
      return 0;
  }
  // y2 = λ·(x1 + x2) + x2 + y1
  if (!f.add(y2, x1, x2) || !f.mul(y2, y2, s) || !f.add(y2, y2, x2) || !f.add(y2, y2, y1))
    return 0;
  // The result is written to r only here, after the last read of a and b, so r may be the same
  // point as either operand, as it is in the final sum of ec_GF2m_simple_points_mul.
  return EC_POINT_set_affine_coordinates(group, r, x2, y2, pool.ctx());
}

int krvn_ec_GF2m_simple_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx) {
  // Passing the same point twice leads to the equal-x branch of the addition, which holds the
  // tangent formula and the order-two case.
  return krvn_ec_GF2m_simple_add(group, r, a, a, ctx);
}

// The negative of (x, y) on this curve form is (x, x + y), so only Y changes: (1, 0) becomes (1,
// 1), and negating again restores it. Infinity is its own negative.
int krvn_ec_GF2m_simple_invert(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(group, point)) return 1;
  // The formula holds for affine coordinates only, so the point is brought to Z = 1 before Y is
  // touched.
  if (group->meth->make_affine == nullptr || !group->meth->make_affine(group, point, ctx))
    return 0;
  return BN_GF2m_add(point->Y, point->X, point->Y);
}

int krvn_ec_GF2m_simple_is_at_infinity(const EC_GROUP *group, const EC_POINT *point) {
  return krvn_ec_GFp_simple_is_at_infinity(group, point);
}

// The result has three values: 1 on the curve, 0 off it, and -1 when the test could not be made,
// which includes a point without the Z_is_one flag. Callers must not read it as a plain truth
// value.
int krvn_ec_GF2m_simple_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(group, point)) return 1;
  if (!point->Z_is_one) return -1;
  ec::Pool pool(group, ctx);
  BIGNUM *lh = pool.get(), *y2 = pool.get();
  if (y2 == nullptr) return -1;
  const Gf2mField f{group, pool.ctx()};
  // ((x + a)·x + y)·x + b + y² vanishes exactly on the curve.
  const BIGNUM *x = point->X, *y = point->Y;
  // Nesting the products evaluates x³ + ax² + xy + b + y² with two multiplications and one
  // squaring. For (1, 0) with a = 0 and b = 1 the steps give 1, 1, 1, 1, 0 and, after adding y² =
  // 0, 0.
  if (!f.add(lh, x, group->a) || !f.mul(lh, lh, x) || !f.add(lh, lh, y) || !f.mul(lh, lh, x) ||
      !f.add(lh, lh, group->b) || !f.sqr(y2, y) || !f.add(lh, lh, y2))
    return -1;
  return BN_is_zero(lh) ? 1 : 0;
}

// Returns 0 for equal points, 1 for different ones and -1 on failure, so a nonzero result alone
// does not prove a difference.
int krvn_ec_GF2m_simple_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b,
                            BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_is_at_infinity(group, b) ? 0 : 1;
  if (EC_POINT_is_at_infinity(group, b)) return 1;
  // Coordinates with Z = 1 can be compared directly because each field element has a single
  // reduced form, which set_affine_coordinates stores.
  if (a->Z_is_one && b->Z_is_one)
    return BN_cmp(a->X, b->X) != 0 || BN_cmp(a->Y, b->Y) != 0 ? 1 : 0;
  ec::Pool pool(group, ctx);
  BIGNUM *ax = pool.get(), *ay = pool.get(), *bx = pool.get(), *by = pool.get();
  if (by == nullptr || !EC_POINT_get_affine_coordinates(group, a, ax, ay, pool.ctx()) ||
      !EC_POINT_get_affine_coordinates(group, b, bx, by, pool.ctx()))
    return -1;
  return BN_cmp(ax, bx) != 0 || BN_cmp(ay, by) != 0 ? 1 : 0;
}

int krvn_ec_GF2m_simple_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx) {
  if (point->Z_is_one || EC_POINT_is_at_infinity(group, point)) return 1;
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get();
  // The affine getter of this method accepts only Z equal to one, so this succeeds for a point
  // whose Z is one but whose flag was not set, and fails for any other Z.
  if (y == nullptr || !EC_POINT_get_affine_coordinates(group, point, x, y, pool.ctx()) ||
      BN_copy(point->X, x) == nullptr || BN_copy(point->Y, y) == nullptr ||
      !BN_set_word(point->Z, 1))
    return 0;
  point->Z_is_one = 1;
  return 1;
}

int krvn_ec_GF2m_simple_points_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[],
                                           BN_CTX *ctx) {
  // The loop stops at the first failure, and the points before it stay converted.
  for (size_t i = 0; i < num; ++i)
    if (!group->meth->make_affine(group, points[i], ctx)) return 0;
  return 1;
}

int krvn_ec_GF2m_simple_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                  const BIGNUM *b, BN_CTX *ctx) {
  // Multiplication and squaring reduce by the exponent list, while division and inversion below
  // take the polynomial as a number. The two forms must describe the same field, so poly and field
  // have to change together, as they do in set_curve.
  return BN_GF2m_mod_mul_arr(r, a, b, group->poly, ctx);
}

int krvn_ec_GF2m_simple_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                  BN_CTX *ctx) {
  return BN_GF2m_mod_sqr_arr(r, a, group->poly, ctx);
}

int krvn_ec_GF2m_simple_field_div(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                  const BIGNUM *b, BN_CTX *ctx) {
  return BN_GF2m_mod_div(r, a, b, group->field, ctx);
}

int ec_GF2m_simple_field_inv(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  // Zero has no inverse, so it ends here as an error.
  if (!BN_GF2m_mod_inv(r, a, group->field, ctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_CANNOT_INVERT);
    return 0;
  }
  return 1;
}

// One or two terms, one of them possibly a secret, take the ladder; longer
// sums and groups without an order or cofactor take the windowed method.
int ec_GF2m_simple_points_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                              size_t num, const EC_POINT *points[], const BIGNUM *scalars[],
                              BN_CTX *ctx) {
  if (num > 1 || BN_is_zero(group->order) || BN_is_zero(group->cofactor))
    return krvn_ec_wNAF_mul(group, r, scalar, num, points, scalars, ctx);
  if (num == 0) return krvn_ec_scalar_mul_ladder(group, r, scalar, nullptr, ctx);
  // Without a scalar for the generator, the single point's product is the whole result and no
  // addition is needed.
  if (scalar == nullptr) return krvn_ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx);
  EC_POINT *t = EC_POINT_new(group);
  if (t == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    return 0;
  }
  // The generator's product goes to a separate point so that r stays untouched until points[0] has
  // been used, which matters when the two are the same point. The chain stops at the first
  // failure, and t is freed either way.
  const int ok = krvn_ec_scalar_mul_ladder(group, t, scalar, nullptr, ctx) &&
                 krvn_ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx) &&
                 EC_POINT_add(group, r, t, r, ctx);
  EC_POINT_free(t);
  return ok ? 1 : 0;
}

const EC_METHOD *EC_GF2m_simple_method(void) {
  // The entries are positional and must follow the member order of EC_METHOD, so a slot added
  // there needs its place here. The field_encode and field_decode slots are null because elements
  // are kept in plain polynomial form.
  static constexpr EC_METHOD ret = {
      EC_FLAGS_DEFAULT_OCT,
      407,
      krvn_ec_GF2m_simple_group_init,
      krvn_ec_GF2m_simple_group_finish,
      krvn_ec_GF2m_simple_group_clear_finish,
      krvn_ec_GF2m_simple_group_copy,
      krvn_ec_GF2m_simple_group_set_curve,
      krvn_ec_GF2m_simple_group_get_curve,
      krvn_ec_GF2m_simple_group_get_degree,
      krvn_ec_group_simple_order_bits,
      krvn_ec_GF2m_simple_group_check_discriminant,
      krvn_ec_GF2m_simple_point_init,
      krvn_ec_GF2m_simple_point_finish,
      krvn_ec_GF2m_simple_point_clear_finish,
      krvn_ec_GF2m_simple_point_copy,
      krvn_ec_GF2m_simple_point_set_to_infinity,
      krvn_ec_GF2m_simple_point_set_affine_coordinates,
      krvn_ec_GF2m_simple_point_get_affine_coordinates,
      nullptr,  // point_set_compressed_coordinates: the default codec
      nullptr,  // point2oct
      nullptr,  // oct2point
      krvn_ec_GF2m_simple_add,
      krvn_ec_GF2m_simple_dbl,
      krvn_ec_GF2m_simple_invert,
      krvn_ec_GF2m_simple_is_at_infinity,
      krvn_ec_GF2m_simple_is_on_curve,
      krvn_ec_GF2m_simple_cmp,
      krvn_ec_GF2m_simple_make_affine,
      krvn_ec_GF2m_simple_points_make_affine,
      ec_GF2m_simple_points_mul,
      nullptr,  // precompute_mult
      nullptr,  // have_precompute_mult
      krvn_ec_GF2m_simple_field_mul,
      krvn_ec_GF2m_simple_field_sqr,
      krvn_ec_GF2m_simple_field_div,
      ec_GF2m_simple_field_inv,
      nullptr,  // field_encode
      nullptr,  // field_decode
      nullptr,  // field_set_to_one
      krvn_ec_key_simple_priv2oct,
      krvn_ec_key_simple_oct2priv,
      nullptr,  // set_private
      krvn_ec_key_simple_generate_key,
      krvn_ec_key_simple_check_key,
      krvn_ec_key_simple_generate_public_key,
      nullptr,  // keycopy
      nullptr,  // keyfinish
      krvn_ecdh_simple_compute_key,
      // The signature slots are those of the prime tables.
      krvn_ecdsa_simple_sign_setup,
      krvn_ecdsa_simple_sign_sig,
      krvn_ecdsa_simple_verify_sig,
      nullptr,  // field_inverse_mod_ord
      nullptr,  // blind_coordinates
      ec_GF2m_simple_ladder_pre,
      ec_GF2m_simple_ladder_step,
      ec_GF2m_simple_ladder_post,
      nullptr,  // group_full_init
  };
  // The table is a static constant, so every call returns the same address and the caller does not
  // free it.
  return &ret;
}

}  // extern "C"

extern "C" {

// The characteristic-two spellings of the generic point calls.
int EC_POINT_set_affine_coordinates_GF2m(const EC_GROUP *group, EC_POINT *point, const BIGNUM *x,
                                         const BIGNUM *y, BN_CTX *ctx) {
  // The call is passed on unchanged, without testing that the group is of characteristic two.
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_get_affine_coordinates_GF2m(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x,
                                         BIGNUM *y, BN_CTX *ctx) {
  return EC_POINT_get_affine_coordinates(group, point, x, y, ctx);
}

}  // extern "C"
