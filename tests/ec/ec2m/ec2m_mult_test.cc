// Scalar multiplication on the binary curves: the ladder the method's
// dispatcher picks for one or two terms, against the windowed sum and the
// schoolbook reference.
#include "ec2m_support.h"

namespace {

using namespace ec2test;

TEST(Gf2mMul, LadderWindowedAndReferenceAgree) {
  on_curves(-1, [](const BinaryCurve &c, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt G{Bn(BN_dup(c.gx.get())), Bn(BN_dup(c.gy.get()))};
    const Pt P = ref.random_point();
    const EC_POINT *gen = EC_GROUP_get0_generator(gp);
    Point p = point(gp, P, ctx), r(EC_POINT_new(gp)), w(EC_POINT_new(gp));
    for (int i = 0; i < 2; ++i) {
      Bn k = ectest::random_below(c.n.get()), j = ectest::random_below(c.n.get());
      Bn rest = bn();
      BN_mod_sub(rest.get(), k.get(), j.get(), c.n.get(), ctx);
      const std::string kG = Gf2mRef::text(ref.mul(k.get(), G));

      // k·G by the ladder, and as j·G + (k − j)·G by the windowed sum.
      ASSERT_EQ(EC_POINT_mul(gp, r.get(), k.get(), nullptr, nullptr, ctx), 1);
      EXPECT_EQ(text(gp, r.get(), ctx), kG);
      const EC_POINT *pts[2] = {gen, gen};
      const BIGNUM *scs[2] = {j.get(), rest.get()};
      ASSERT_EQ(EC_POINTs_mul(gp, w.get(), nullptr, 2, pts, scs, ctx), 1);
      EXPECT_EQ(EC_POINT_cmp(gp, r.get(), w.get(), ctx), 0);

      // k·P by the ladder, then j·G + k·P as two ladders and a sum.
      ASSERT_EQ(EC_POINT_mul(gp, r.get(), nullptr, p.get(), k.get(), ctx), 1);
      EXPECT_EQ(text(gp, r.get(), ctx), Gf2mRef::text(ref.mul(k.get(), P)));
      ASSERT_EQ(EC_POINT_mul(gp, r.get(), j.get(), p.get(), k.get(), ctx), 1);
      const std::string jGkP = Gf2mRef::text(ref.add(ref.mul(j.get(), G), ref.mul(k.get(), P)));
      EXPECT_EQ(text(gp, r.get(), ctx), jGkP);
      // The result may overwrite the point it multiplies.
      Point alias(EC_POINT_dup(p.get(), gp));
      ASSERT_EQ(EC_POINT_mul(gp, alias.get(), j.get(), alias.get(), k.get(), ctx), 1);
      EXPECT_EQ(text(gp, alias.get(), ctx), jGkP);
    }
    // n·G is infinity on both paths.
    Bn zero = bn();
    BN_zero(zero.get());
    ASSERT_EQ(EC_POINT_mul(gp, r.get(), c.n.get(), nullptr, nullptr, ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, r.get()), 1);
    const EC_POINT *pts[2] = {gen, gen};
    const BIGNUM *scs[2] = {c.n.get(), zero.get()};
    ASSERT_EQ(EC_POINTs_mul(gp, w.get(), nullptr, 2, pts, scs, ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, w.get()), 1);
  });
}

}  // namespace
