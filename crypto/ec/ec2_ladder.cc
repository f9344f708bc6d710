// The characteristic-two Montgomery-ladder steps in López–Dahab X/Z
// coordinates (x = X/Z): register set-up from an affine point with random
// Z values, one differential addition plus doubling, and recovery of the
// affine result with y. The step runs a fixed sequence of field operations
// so that its time does not depend on the scalar bits, and every operation
// takes the field's fixed-width form: the registers depend on the scalar.
#include "crypto/ec/ec2_field.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "include/internal/bignum.h"
#include "include/korvane/err.h"

namespace {

// A nonzero random multiplier below 2^m, in the method's representation.
bool random_multiplier(const EC_GROUP *group, BIGNUM *r, BN_CTX *ctx) {
  const int m = BN_num_bits(group->field) - 1;
  do {
    if (!BN_priv_rand_ex(r, m, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, ctx)) {
      ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
      return false;
    }
  } while (BN_is_zero(r));
  // At the field's width like every register coordinate, so that the
  // driver's swaps never exchange lengths that differ.
  return (group->meth->field_encode == nullptr || group->meth->field_encode(group, r, r, ctx) != 0) &&
         bn_gf2m_widen_fixed_top(r, group->poly) != 0;
}

}  // namespace

extern "C" {

// r = 2P and s = P, each scaled by its own random Z.
int ec_GF2m_simple_ladder_pre(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                              BN_CTX *ctx) {
  if (!p->Z_is_one) return 0;
  const ec::Gf2mField f{group, ctx, true};
  const BIGNUM *x = p->X;
  if (!random_multiplier(group, s->Z, ctx) || !f.mul(s->X, x, s->Z)) return 0;
  if (!random_multiplier(group, r->Y, ctx)) return 0;
  // 2P: X = x⁴ + b, Z = x².
  if (!f.sqr(r->Z, x) || !f.sqr(r->X, r->Z) || !f.add(r->X, r->X, group->b) ||
      !f.mul(r->Z, r->Z, r->Y) || !f.mul(r->X, r->X, r->Y))
    return 0;
  // s.Y is scratch for the step, but the swaps exchange it too.
  BN_zero(s->Y);
  if (!bn_gf2m_widen_fixed_top(s->Y, group->poly)) return 0;
  s->Z_is_one = 0;
  r->Z_is_one = 0;
  return 1;
}

// s = r + s with the difference x of p, and r = 2r; the Y numbers are scratch.
int ec_GF2m_simple_ladder_step(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                               BN_CTX *ctx) {
  const ec::Gf2mField f{group, ctx, true};
  if (!f.mul(r->Y, r->Z, s->X) || !f.mul(s->X, r->X, s->Z) || !f.sqr(s->Y, r->Z) ||
      !f.sqr(r->Z, r->X))
    return 0;
  // Z = (X1·Z2 + X2·Z1)², X = x·Z + X1·Z2·X2·Z1
  if (!f.add(s->Z, r->Y, s->X) || !f.sqr(s->Z, s->Z) || !f.mul(s->X, r->Y, s->X) ||
      !f.mul(r->Y, s->Z, p->X) || !f.add(s->X, s->X, r->Y))
    return 0;
  // X = X1⁴ + b·Z1⁴, Z = X1²·Z1²
  if (!f.sqr(r->Y, r->Z) || !f.mul(r->Z, r->Z, s->Y) || !f.sqr(s->Y, s->Y) ||
      !f.mul(s->Y, s->Y, group->b))
    return 0;
  return f.add(r->X, r->Y, s->Y) ? 1 : 0;
}

// r = the affine k·P from r = k·P and s = (k + 1)·P in X/Z form.
int ec_GF2m_simple_ladder_post(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                               BN_CTX *ctx) {
  // Whether a register ends at infinity is a fact of the public result: the
  // product is then infinity (r) or −P (s).
  if (krvn_bn_is_zero_public(r->Z)) return EC_POINT_set_to_infinity(group, r);
  if (krvn_bn_is_zero_public(s->Z)) {
    if (!EC_POINT_copy(r, p) || !EC_POINT_invert(group, r, ctx)) {
      ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
      return 0;
    }
    return 1;
  }
  BN_CTX_start(ctx);
  BIGNUM *t0 = BN_CTX_get(ctx), *t1 = BN_CTX_get(ctx), *t2 = BN_CTX_get(ctx);
  int ok = 0;
  const ec::Gf2mField f{group, ctx, true};
  const BIGNUM *x = p->X, *y = p->Y;
  if (t2 == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    goto done;
  }
  if (!f.mul(t0, r->Z, s->Z) || !f.mul(t1, x, r->Z) || !f.add(t1, r->X, t1) ||
      !f.mul(t2, x, s->Z) || !f.mul(r->Z, r->X, t2) || !f.add(t2, t2, s->X) ||
      !f.mul(t1, t1, t2))
    goto done;
  if (!f.sqr(t2, x) || !f.add(t2, y, t2) || !f.mul(t2, t2, t0) || !f.add(t1, t2, t1)) goto done;
  if (!f.mul(t2, x, t0) || !f.inv(t2, t2) || !f.mul(t1, t1, t2) || !f.mul(r->X, r->Z, t2))
    goto done;
  if (!f.add(t2, x, r->X) || !f.mul(t2, t2, t1) || !f.add(r->Y, y, t2)) goto done;
  if (!BN_set_word(r->Z, 1)) goto done;
  // The affine result stays at the field's width: whether it is public is
  // the driver's call.
  r->Z_is_one = 1;
  ok = 1;
done:
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
