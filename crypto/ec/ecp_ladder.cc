// The prime-field slots of the constant-time ladder: x-only set-up, the
// combined differential addition and doubling, recovery of the affine result
// from the two registers, and the random rescaling of a Jacobian point. Each
// runs a fixed sequence of field operations whatever the values.

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ecp_ladder_words.h"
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

// The combined differential addition and doubling, written once for both
// field forms: s = r + s from the difference x, r = 2r, with kStepTemps
// temporaries; b4 is the curve's 4b, which the caller forms once. The two halves share only their inputs, so the products are
// laid out by depth — seven, seven, then four that do not wait on one
// another — which lets the processor overlap them instead of running one
// serial chain.
constexpr int kStepTemps = 10;
template <class F, class V, class C>
bool step_sequence(const F &f, V X1, V Z1, V X2, V Z2, C x, C a, C b4, V const (&t)[kStepTemps]) {
  // A*: the sum's X = 2(X1X2 + aZ1Z2)(X1Z2 + X2Z1) + 4bZ1²Z2² − x(X1Z2 − X2Z1)², Z = (X1Z2 − X2Z1)²;
  // D*: the double's X = (X1² − aZ1²)² − 8bX1Z1³, Z = 4(X1Z1(X1² + aZ1²) + bZ1⁴).
  V A1 = t[0], A2 = t[1], A3 = t[2], A4 = t[3], A5 = t[4];
  V D1 = t[5], D2 = t[6], D3 = t[7], D4 = t[8], D5 = t[9];
  return f.mul(A1, X1, X2) && f.mul(A2, Z1, Z2) && f.mul(A3, X1, Z2) && f.mul(A4, Z1, X2) &&
         f.sqr(D1, X1) && f.sqr(D2, Z1) && f.add(D3, X1, Z1) && f.sqr(D3, D3) &&
         // between the first and second products
         f.mul_a(A5, A2, a) && f.add(A5, A1, A5) && f.add(A1, A4, A3) && f.sub(A4, A3, A4) &&
         f.mul_a(D4, D2, a) && f.sub(D3, D3, D1) && f.sub(D3, D3, D2) &&
         f.sub(D5, D1, D4) && f.add(D1, D1, D4) &&
         // the second products: A5 = (X1Z2 + X2Z1)(X1X2 + aZ1Z2), D3 = 2X1Z1(X1² + aZ1²)
         f.mul(A5, A1, A5) && f.sqr(A2, A2) && f.sqr(Z2, A4) && f.sqr(D5, D5) && f.mul(D4, D2, D3) &&
         f.sqr(D2, D2) && f.mul(D3, D3, D1) &&
         // the third products and the results
         f.mul(A2, b4, A2) && f.mul(A3, Z2, x) && f.mul(D4, b4, D4) && f.mul(D2, D2, b4) &&
         f.dbl(A5, A5) && f.add(A2, A2, A5) && f.sub(X2, A2, A3) && f.sub(X1, D5, D4) &&
         f.dbl(D3, D3) && f.add(Z1, D2, D3);
}

// The two registers, the difference point's x and the curve's a and b as
// stack values of the group's word count, with the step's temporaries: the
// registers are read once and written back once, and the whole state is
// wiped by its owner.
template <int N, bool Adx>
struct StackState {
  using W = ec::words::Field<N, Adx>;
  using V = typename W::V;
  V X1, Z1, X2, Z2, x, a, b4, t[kStepTemps];

  void load(const W &f, const EC_GROUP *g, const EC_POINT *r, const EC_POINT *s, const EC_POINT *p) {
    ec::words::load(&X1, r->X);
    ec::words::load(&Z1, r->Z);
    ec::words::load(&X2, s->X);
    ec::words::load(&Z2, s->Z);
    ec::words::load(&x, p->X);
    ec::words::load(&a, g->a);
    ec::words::load(&b4, g->b);
    f.shl(&b4, &b4, 2);
  }
  bool store(EC_POINT *r, EC_POINT *s) const {
    return ec::words::store(r->X, X1) && ec::words::store(r->Z, Z1) && ec::words::store(s->X, X2) &&
           ec::words::store(s->Z, Z2);
  }
  bool step(const W &f) {
    V *tv[kStepTemps];
    for (int i = 0; i < kStepTemps; ++i) tv[i] = &t[i];
    return step_sequence(f, &X1, &Z1, &X2, &Z2, &x, &a, &b4, tv);
  }
  // Exchanges the registers when mask is all ones; mask is 0 or all ones.
  void cswap(ec::words::Limb mask) {
    ec::words::cswap(mask, &X1, &X2);
    ec::words::cswap(mask, &Z1, &Z2);
  }
};

// One step on stack values.
struct StepOnWords {
  template <int N, bool Adx>
  int run(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p) const {
    StackState<N, Adx> st;
    const typename StackState<N, Adx>::W f(mont, g->a_is_minus3 != 0);
    st.load(f, g, r, s, p);
    const bool ok = st.step(f) && st.store(r, s);
    KORVANE_cleanse(&st, sizeof st);
    return ok ? 1 : 0;
  }
};

// The whole main loop on stack values: per bit the exchange the driver
// makes and one step, then the closing exchange; the registers cross
// memory once each way instead of once a bit.
struct LoopOnWords {
  template <int N, bool Adx>
  int run(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
          const BN_ULONG *k, int bits) const {
    StackState<N, Adx> st;
    const typename StackState<N, Adx>::W f(mont, g->a_is_minus3 != 0);
    st.load(f, g, r, s, p);
    const bool ok = (vector_steps(&st, f, g, k, bits) || steps(&st, f, k, bits)) && st.store(r, s);
    KORVANE_cleanse(&st, sizeof st);
    return ok ? 1 : 0;
  }

 private:
  template <int N, bool Adx>
  static bool steps(StackState<N, Adx> *st, const typename StackState<N, Adx>::W &f, const BN_ULONG *k, int bits) {
    using Limb = ec::words::Limb;
    bool ok = true;
    BN_ULONG prev = 1;
    for (int i = bits - 1; i >= 0; --i) {
      const BN_ULONG bit = (k[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
      st->cswap(static_cast<Limb>(0) - static_cast<Limb>(bit ^ prev));
      ok = st->step(f) && ok;
      prev = bit;
    }
    st->cswap(static_cast<Limb>(0) - static_cast<Limb>(prev));
    KORVANE_cleanse(&prev, sizeof prev);
    return ok;
  }

  // The P-256 and P-384 primes take the vector loop where the host's path
  // record has it: the same exchanges and steps, eight products at a time.
  // False where it does not apply, and the steps above run instead.
  template <int N, bool Adx>
  static bool vector_steps(StackState<N, Adx> *st, const typename StackState<N, Adx>::W &f, const EC_GROUP *g,
                           const BN_ULONG *k, int bits) {
#if defined(KRVN_BN_LIMBS_ADX)
    if constexpr (Adx && (N == 8 || N == 12)) {
      const krvn_x86_path *x = krvn::bn::limbs::x86_path();
      const auto loop = x == nullptr ? nullptr : N == 8 ? x->ladder_p256 : x->ladder_p384;
      if (!(N == 8 ? f.p256() : f.p384()) || loop == nullptr) return false;
      typename StackState<N, Adx>::V b;
      ec::words::load(&b, g->b);
      loop(st->X1.v, st->Z1.v, st->X2.v, st->Z2.v, st->x.v, b.v, k, bits);
      return true;
    }
#endif
    (void)st, (void)f, (void)g, (void)k, (void)bits;
    return false;
  }
};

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
    return ec::words::for_words(group->field->top, StepOnWords{}, group, mont, r, s, p);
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
  if (!ec::words::for_words(group->field->top, LoopOnWords{}, group, mont, r, s, p, k, bits)) return 0;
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
