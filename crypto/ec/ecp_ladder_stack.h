// The ladder's combined step written once for both field forms, and its
// slot bodies on stack values for a field of N words with the product
// form P (ecp_ladder_words.h): the portable file and the x86-64 host's own
// (crypto/ec/x86_64/ecp_ladder_mulx.cc) instantiate the same code.
#ifndef QUORIX_CRYPTO_EC_ECP_LADDER_STACK_H
#define QUORIX_CRYPTO_EC_ECP_LADDER_STACK_H

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "include/korvane/crypto.h"

namespace ec::ladder {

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
template <int N, class P>
struct StackState {
  using W = ec::words::Field<N, P>;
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
  template <int N, class P>
  int run(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p) const {
    StackState<N, P> st;
    const typename StackState<N, P>::W f(mont, g->a_is_minus3 != 0);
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
  template <int N, class P>
  int run(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
          const BN_ULONG *k, int bits) const {
    StackState<N, P> st;
    const typename StackState<N, P>::W f(mont, g->a_is_minus3 != 0);
    st.load(f, g, r, s, p);
    const bool ok = (P::whole_loop(&st, f, g, k, bits) || steps(&st, f, k, bits)) && st.store(r, s);
    KORVANE_cleanse(&st, sizeof st);
    return ok ? 1 : 0;
  }

 private:
  template <int N, class P>
  static bool steps(StackState<N, P> *st, const typename StackState<N, P>::W &f, const BN_ULONG *k, int bits) {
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
};

// The slot bodies on stack values, for the group's word count, which must
// be served.
template <class P>
int step_on_words(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p) {
  return ec::words::for_words<P>(g->field->top, StepOnWords{}, g, mont, r, s, p);
}
template <class P>
int loop_on_words(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
                  const BN_ULONG *k, int bits) {
  return ec::words::for_words<P>(g->field->top, LoopOnWords{}, g, mont, r, s, p, k, bits);
}

}  // namespace ec::ladder

#endif
