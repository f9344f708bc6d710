// The characteristic-two ladder slots, driven directly by a plain ladder in
// the test and compared with the schoolbook reference's multiples.
#include <utility>

#include "include/internal/bignum.h"

#include "ec2m_support.h"

namespace {

using namespace ec2test;
using ectest::Ctx;
using ectest::last_reason;

// k·P for k ≥ 1 through the method's ladder slots. After set-up r = 2P,
// s = P; each step leaves s = r + s and r = 2r, so the registers are
// oriented by the current bit and end as r = k·P, s = (k + 1)·P.
struct Ladder {
  const EC_GROUP *g;
  BN_CTX *ctx;
  Point r{EC_POINT_new(g)}, s{EC_POINT_new(g)};
  Bn first_rx = bn();

  bool run(const BIGNUM *k, EC_POINT *p) {
    const EC_METHOD *m = g->meth;
    EC_POINT *rp = r.get(), *sp = s.get();
    if (!m->ladder_pre(g, rp, sp, p, ctx)) return false;
    BN_copy(first_rx.get(), rp->X);
    int orient = 1;
    for (int i = BN_num_bits(k) - 2; i >= 0; --i) {
      const int bit = BN_is_bit_set(k, i);
      if (bit != orient) std::swap(rp, sp);
      orient = bit;
      if (!m->ladder_step(g, rp, sp, p, ctx)) return false;
    }
    if (orient == 1) std::swap(rp, sp);
    if (!m->ladder_post(g, rp, sp, p, ctx)) return false;
    // As the driver does for a public product.
    krvn_ec_point_publish(rp);
    if (rp != r.get()) EC_POINT_copy(r.get(), rp);
    return true;
  }
};

TEST(Gf2mLadder, MatchesReferenceOnEveryCurve) {
  on_curves(-1, [](const BinaryCurve &c, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt G{Bn(BN_dup(c.gx.get())), Bn(BN_dup(c.gy.get()))};
    Point gen = point(gp, G, ctx);

    Bn n1 = bn(), n2 = bn();
    BN_sub(n1.get(), c.n.get(), BN_value_one());
    BN_sub(n2.get(), c.n.get(), ectest::word(2).get());
    std::vector<Bn> ks;
    ks.push_back(ectest::word(1));
    ks.push_back(ectest::word(2));
    ks.push_back(ectest::word(3));
    ks.push_back(Bn(BN_dup(n2.get())));
    for (int i = 0; i < 3; ++i) ks.push_back(ectest::random_below(c.n.get()));
    for (const Bn &k : ks) {
      if (BN_is_zero(k.get())) continue;
      Ladder l{gp, ctx};
      ASSERT_TRUE(l.run(k.get(), gen.get())) << ectest::to_hex(k.get());
      EXPECT_EQ(text(gp, l.r.get(), ctx), Gf2mRef::text(ref.mul(k.get(), G)))
          << ectest::to_hex(k.get());
      EXPECT_EQ(EC_POINT_is_on_curve(gp, l.r.get(), ctx), 1);
    }

    // k = n − 1 leaves s at infinity: the result is −G.
    Ladder neg{gp, ctx};
    ASSERT_TRUE(neg.run(n1.get(), gen.get()));
    EXPECT_EQ(text(gp, neg.r.get(), ctx), Gf2mRef::text(ref.neg(G)));
    // k = n leaves r at infinity.
    Ladder zero{gp, ctx};
    ASSERT_TRUE(zero.run(c.n.get(), gen.get()));
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, zero.r.get()), 1);
  });
}

TEST(Gf2mLadder, RandomRegistersSameResult) {
  on_curves(0, [](const BinaryCurve &c, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt P = ref.random_point();
    Point p = point(gp, P, ctx);
    Bn k = ectest::random_below(c.n.get());
    BN_set_bit(k.get(), 100);
    Ladder one{gp, ctx}, two{gp, ctx};
    ASSERT_TRUE(one.run(k.get(), p.get()));
    ASSERT_TRUE(two.run(k.get(), p.get()));
    EXPECT_NE(BN_cmp(one.first_rx.get(), two.first_rx.get()), 0);
    EXPECT_EQ(EC_POINT_cmp(gp, one.r.get(), two.r.get(), ctx), 0);
    EXPECT_EQ(text(gp, one.r.get(), ctx), Gf2mRef::text(ref.mul(k.get(), P)));
  });
}

TEST(Gf2mLadder, RegistersAreNotAffine) {
  Ctx ctx(BN_CTX_new());
  Group g = make_group(binary_curve(0), ctx.get());
  ASSERT_NE(g, nullptr);
  const EC_GROUP *gp = g.get();
  Point r(EC_POINT_new(gp)), s(EC_POINT_new(gp));
  Point p(EC_POINT_dup(EC_GROUP_get0_generator(gp), gp));
  ASSERT_EQ(gp->meth->ladder_pre(gp, r.get(), s.get(), p.get(), ctx.get()), 1);
  // Every coordinate of both registers keeps the field's width, so that
  // the driver's swaps never exchange lengths that differ.
  const int words = EC_GROUP_get_degree(gp) / 32 + 1;
  for (int step = 0; step < 2; ++step) {
    for (const EC_POINT *pt : {r.get(), s.get()})
      for (const BIGNUM *v : {pt->X, pt->Y, pt->Z}) EXPECT_EQ(bn_get_top(v), words) << step;
    ASSERT_EQ(gp->meth->ladder_step(gp, r.get(), s.get(), p.get(), ctx.get()), 1);
  }
  Bn x = bn();
  EXPECT_EQ(EC_POINT_get_affine_coordinates(gp, r.get(), x.get(), nullptr, ctx.get()), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  EXPECT_EQ(EC_POINT_make_affine(gp, r.get(), ctx.get()), 0);
  ERR_clear_error();
  // A register cannot seed another ladder.
  EXPECT_EQ(gp->meth->ladder_pre(gp, p.get(), s.get(), r.get(), ctx.get()), 0);
}

}  // namespace
