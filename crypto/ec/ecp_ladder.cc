// The prime-field slots of the constant-time ladder: x-only set-up, the
// combined differential addition and doubling, recovery of the affine result
// from the two registers, and the random rescaling of a Jacobian point. Each
// runs a fixed sequence of field operations whatever the values.

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ecp_ladder_stack.h"
#include "include/korvane/err.h"

namespace {

// A uniform non-zero residue, so that a random projective factor never
// collapses a register to infinity.
bool random_nonzero(BIGNUM *r, const BIGNUM *p, BN_CTX *ctx) {
  do {
    if (!BN_priv_rand_range_ex(r, p, 0, ctx)) return false;
  } while (BN_is_zero(r));
  return true;
}

// The curve's coefficients and the difference point's coordinates at the
// field's width: public, but operands of full-width products.
struct Inputs {
  const BIGNUM *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr;

  bool take(const ec::Field &f, ec::Pool &pool, const EC_POINT *p, bool with_y) {
    a = full(f, pool, f.g->a);
    b = full(f, pool, f.g->b);
    x = full(f, pool, p->X);
    y = with_y ? full(f, pool, p->Y) : p->Y;
    return a != nullptr && b != nullptr && x != nullptr && y != nullptr;
  }

 private:
  // A pool temporary is taken only for a value that needs padding, so the
  // steps of the usual curves draw none.
  static const BIGNUM *full(const ec::Field &f, ec::Pool &pool, const BIGNUM *v) {
    if (v->top == f.words()) return v;
    BIGNUM *spare = pool.get();
    return spare == nullptr ? nullptr : f.wide(v, spare);
  }
};

using ec::ladder::kStepTemps;
using ec::ladder::step_sequence;

// The stack-value slot bodies: the host's own product forms where its path
// record has them, else the compiled ones.
int step_on_words(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p) {
#if defined(KRVN_BN_LIMBS_ADX)
  if (const krvn_x86_path *x = krvn::bn::limbs::x86_path()) return x->ec_ladder_step(g, mont, r, s, p);
#endif
  return ec::ladder::step_on_words<ec::words::Compiled>(g, mont, r, s, p);
}
int loop_on_words(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
                  const BN_ULONG *k, int bits) {
#if defined(KRVN_BN_LIMBS_ADX)
  if (const krvn_x86_path *x = krvn::bn::limbs::x86_path()) return x->ec_ladder_loop(g, mont, r, s, p, k, bits);
#endif
  return ec::ladder::loop_on_words<ec::words::Compiled>(g, mont, r, s, p, k, bits);
}

}  // namespace

extern "C" {

int krvn_ec_GFp_simple_ladder_pre(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                  BN_CTX *ctx) {
  if (!p->Z_is_one) return 0;
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  const ec::SecretField field(group, pool.ctx());
  const ec::Field &f = field.field();
  Inputs in;
  if (!field.ok() || !in.take(f, pool, p, false)) return 0;
  const BIGNUM *x = in.x, *a = in.a, *b = in.b;
  // r = 2P in x-only form: X = (x² − a)² − 8bx, Z = 4(x³ + ax + b).
  if (!f.sqr(s->X, x) || !f.sub(r->X, s->X, a) || !f.sqr(r->X, r->X) || !f.mul(s->Y, x, b) ||
      !f.shl(s->Y, s->Y, 3) || !f.sub(r->X, r->X, s->Y) || !f.add(s->Z, s->X, a) ||
      !f.mul(r->Z, x, s->Z) || !f.add(r->Z, b, r->Z) || !f.shl(r->Z, r->Z, 2))
    return 0;
  if (!random_nonzero(r->Y, group->field, pool.ctx()) ||
      !random_nonzero(s->Z, group->field, pool.ctx()) ||
      !krvn_bn_widen_fixed_top(r->Y, f.words()) || !krvn_bn_widen_fixed_top(s->Z, f.words()))
    return 0;
  if (!f.encode(r->Y, r->Y) || !f.encode(s->Z, s->Z)) return 0;
  if (!f.mul(r->Z, r->Z, r->Y) || !f.mul(r->X, r->X, r->Y) || !f.mul(s->X, x, s->Z)) return 0;
  r->Z_is_one = 0;
  s->Z_is_one = 0;
  return 1;
}

// s = r + s from the difference x of p; r = 2r. Y is left alone.
int krvn_ec_GFp_simple_ladder_step(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                   BN_CTX *ctx) {
  if (const BN_MONT_CTX *mont = ec::words::served(group))
    return step_on_words(group, mont, r, s, p);
  ec::Pool pool(group, ctx);
  BIGNUM *t[kStepTemps];
  for (BIGNUM *&v : t) v = pool.get();
  BIGNUM *b4 = pool.get();
  if (b4 == nullptr) return 0;
  const ec::SecretField field(group, pool.ctx());
  const ec::Field &f = field.field();
  Inputs in;
  if (!field.ok() || !in.take(f, pool, p, false)) return 0;
  return f.shl(b4, in.b, 2) && step_sequence(f, r->X, r->Z, s->X, s->Z, in.x, in.a, static_cast<const BIGNUM *>(b4), t) ? 1 : 0;
}

int krvn_ec_GFp_simple_ladder_loop(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
                                   const BN_ULONG *k, int bits) {
  const BN_MONT_CTX *mont = ec::words::served(group);
  if (mont == nullptr) return -1;
  if (!loop_on_words(group, mont, r, s, p, k, bits)) return 0;
  // The steps leave Y alone, and the exchanges of a whole loop always come
  // to an odd number (each bit's, telescoped, and the closing one).
  BN_consttime_swap(1, r->Y, s->Y, group->field->top);
  return 1;
}

// With r = kP and s = (k+1)P in x-only form, the y of r follows from the
// curve equation through x, y of p (the Okeya–Sakurai recovery). The result
// stays at the field's width: whether it is public is the driver's call.
int krvn_ec_GFp_simple_ladder_post(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                   BN_CTX *ctx) {
  // Only the final registers are asked; their infinity follows from the public product.
  if (krvn_bn_is_zero_public(r->Z)) return EC_POINT_set_to_infinity(group, r);
  if (krvn_bn_is_zero_public(s->Z)) return EC_POINT_copy(r, p) && EC_POINT_invert(group, r, ctx) ? 1 : 0;

  ec::Pool pool(group, ctx);
  BIGNUM *t1 = pool.get(), *t2 = pool.get(), *t3 = pool.get(), *t4 = pool.get();
  BIGNUM *t5 = pool.get(), *t6 = pool.get(), *t7 = pool.get();
  if (t7 == nullptr) return 0;
  const ec::SecretField field(group, pool.ctx());
  const ec::Field &f = field.field();
  Inputs in;
  if (!field.ok() || !in.take(f, pool, p, true)) return 0;
  const BIGNUM *a = in.a, *b = in.b, *x = in.x, *y = in.y;
  BIGNUM *X1 = r->X, *Z1 = r->Z, *X2 = s->X, *Z2 = s->Z;
  if (!f.dbl(t5, y) || !f.mul(t7, X1, t5) || !f.mul(t7, Z2, t7) || !f.mul(t6, Z1, t7) ||
      !f.dbl(t2, b) || !f.mul(t2, Z2, t2) || !f.sqr(t4, Z1) || !f.mul(t3, t4, t2) ||
      !f.mul(t7, Z1, a) || !f.mul(t2, x, X1) || !f.add(t2, t2, t7) || !f.mul(t2, Z2, t2) ||
      !f.mul(t1, x, Z1) || !f.add(t7, X1, t1) || !f.mul(t7, t7, t2) || !f.add(t7, t7, t3) ||
      !f.sub(t1, t1, X1) || !f.sqr(t1, t1) || !f.mul(t1, t1, X2) || !f.sub(t1, t7, t1) ||
      !f.mul(t2, Z2, t5) || !f.mul(t2, t4, t2))
    return 0;
  // One inversion of the common denominator 2y·Z1²·Z2 gives both coordinates.
  if (!f.inv(t2, t2, t3)) return 0;
  if (!f.mul(X1, t6, t2) || !f.mul(r->Y, t1, t2) || !f.one(Z1)) return 0;
  r->Z_is_one = 1;
  return 1;
}

// (X, Y, Z) → (λ²X, λ³Y, λZ) with a fresh λ: the same point, unpredictable
// coordinates.
int krvn_ec_GFp_simple_blind_coordinates(const EC_GROUP *group, EC_POINT *p, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  BIGNUM *lambda = pool.get(), *t = pool.get();
  if (t == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  // Blinding is a hardening, not a requirement: without randomness the point
  // stays as it is and the product is still correct.
  ERR_set_mark();
  const bool drawn = random_nonzero(lambda, group->field, pool.ctx());
  ERR_pop_to_mark();
  if (!drawn) return 1;
  const ec::Field f{group, pool.ctx()};
  if ((group->meth->field_encode != nullptr && !f.encode(lambda, lambda)) ||
      !f.mul(p->Z, p->Z, lambda) || !f.sqr(t, lambda) || !f.mul(p->X, p->X, t) ||
      !f.mul(t, t, lambda) || !f.mul(p->Y, p->Y, t))
    return 0;
  p->Z_is_one = 0;
  return 1;
}

}  // extern "C"
