// The published prime curves on each prime-field method: the data itself
// (primes, generator on the curve, n·G = O, derived cofactor) and the group
// object built from it (curve read-back, copy, comparison, inverse mod n).
#include "ec_support.h"
#include "include/internal/ec.h"

namespace {

using namespace ectest;

TEST(EcCurves, PublishedDataHolds) {
  Ctx ctx(BN_CTX_new());
  const auto all = curves();
  ASSERT_EQ(all.size(), 5u);
  for (const Curve &c : all) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BN_check_prime(c.p.get(), ctx.get(), nullptr), 1);
    EXPECT_EQ(BN_check_prime(c.n.get(), ctx.get(), nullptr), 1);
    for (const Method &m : methods()) {
      SCOPED_TRACE(m.name);
      Group g = make_group(c, m.get(), ctx.get());
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), ctx.get()), 1);
      EXPECT_EQ(EC_GROUP_get_degree(g.get()), BN_num_bits(c.p.get()));
      EXPECT_EQ(EC_GROUP_order_bit_length(g.get()), BN_num_bits(c.n.get()));
      // The published cofactor is what the generator's order implies.
      EXPECT_EQ(BN_cmp(EC_GROUP_get0_cofactor(g.get()), c.h.get()), 0);
      EXPECT_NE(EC_GROUP_get_mont_data(g.get()), nullptr);
      const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
      Point ng = times(g.get(), c.n.get(), gen, ctx.get());
      EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), ng.get()), 1);
      Bn n1 = bn();
      BN_sub(n1.get(), c.n.get(), BN_value_one());
      Point minus = times(g.get(), n1.get(), gen, ctx.get()), neg(EC_POINT_dup(gen, g.get()));
      EXPECT_EQ(EC_POINT_invert(g.get(), neg.get(), ctx.get()), 1);
      EXPECT_EQ(EC_POINT_cmp(g.get(), minus.get(), neg.get(), ctx.get()), 0);

      Bn p = bn(), a = bn(), b = bn();
      ASSERT_EQ(EC_GROUP_get_curve(g.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
      EXPECT_EQ(BN_cmp(p.get(), c.p.get()), 0);
      EXPECT_EQ(BN_cmp(a.get(), c.a.get()), 0);
      EXPECT_EQ(BN_cmp(b.get(), c.b.get()), 0);
      EXPECT_EQ(g->a_is_minus3, 1);
    }
  }
}

TEST(EcCurves, CopyAndCompare) {
  Ctx ctx(BN_CTX_new());
  const auto all = curves();
  const Curve &p256 = all[2], &p384 = all[3];
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g = make_group(p256, m.get(), ctx.get());
    ASSERT_NE(g, nullptr);
    EC_GROUP_set_curve_nid(g.get(), 415);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g.get()), 1);
    ASSERT_EQ(EC_GROUP_set_seed(g.get(), reinterpret_cast<const unsigned char *>("seed"), 4), 4u);
    Group d(EC_GROUP_dup(g.get()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(d.get()), 415);
    EXPECT_EQ(EC_GROUP_get_seed_len(d.get()), 4u);
    EXPECT_EQ(EC_GROUP_cmp(g.get(), d.get(), ctx.get()), 0);
    EXPECT_EQ(EC_GROUP_cmp(g.get(), d.get(), nullptr), 0);
    // The copy's field data is its own: freeing the source leaves it working.
    g.reset();
    Point twice(EC_POINT_new(d.get()));
    EXPECT_EQ(EC_POINT_dbl(d.get(), twice.get(), EC_GROUP_get0_generator(d.get()), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_is_on_curve(d.get(), twice.get(), ctx.get()), 1);

    // An explicit copy (no name) of a named group is still the same group;
    // an absent cofactor does not make them differ.
    Group e = make_group(p256, m.get(), ctx.get());
    EXPECT_EQ(EC_GROUP_cmp(d.get(), e.get(), ctx.get()), 0);
    BN_zero(e->cofactor);
    EXPECT_EQ(EC_GROUP_cmp(d.get(), e.get(), ctx.get()), 0);
    EC_GROUP_set_curve_nid(e.get(), 416);
    EXPECT_EQ(EC_GROUP_cmp(d.get(), e.get(), ctx.get()), 1);
    Group other = make_group(p384, m.get(), ctx.get());
    EXPECT_EQ(EC_GROUP_cmp(d.get(), other.get(), ctx.get()), 1);
    EXPECT_EQ(EC_GROUP_set_seed(d.get(), nullptr, 0), 1u);
    EXPECT_EQ(EC_GROUP_get0_seed(d.get()), nullptr);
  }
  // Copies only go between groups of one method.
  Group s = make_group(p256, EC_GFp_simple_method(), ctx.get());
  Group t = make_group(p256, EC_GFp_mont_method(), ctx.get());
  EXPECT_EQ(EC_GROUP_copy(t.get(), s.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
}

TEST(EcCurves, InverseModuloOrder) {
  Ctx ctx(BN_CTX_new());
  const auto all = curves();
  for (const Curve &c : all) {
    SCOPED_TRACE(c.name);
    Group g = make_group(c, EC_GFp_mont_method(), ctx.get());
    for (int i = 0; i < 4; ++i) {
      Bn x = random_below(c.n.get()), inv = bn(), prod = bn();
      if (BN_is_zero(x.get())) continue;
      ASSERT_EQ(krvn_ec_group_do_inverse_ord(g.get(), inv.get(), x.get(), ctx.get()), 1);
      BN_mod_mul(prod.get(), inv.get(), x.get(), c.n.get(), ctx.get());
      EXPECT_TRUE(BN_is_one(prod.get()));
      ASSERT_EQ(krvn_ec_group_do_inverse_ord(g.get(), inv.get(), x.get(), nullptr), 1);
    }
  }
}

}  // namespace
