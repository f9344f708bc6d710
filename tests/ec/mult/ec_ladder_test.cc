// The prime-field ladder and blinding slots on their own: the set-up's
// registers hold 2P and P under fresh random factors, it refuses a
// projective input, and blinding changes the coordinates but not the point.
#include <vector>

#include "crypto/ec/ecp_field.h"
#include "include/korvane/objects.h"
#include "mult_support.h"

namespace {

using namespace ectest;

// x·Z = X in the method's representation: the register stands for x.
bool represents_x(const EC_GROUP *g, const EC_POINT *reg, const BIGNUM *x, BN_CTX *ctx) {
  const ec::Field f{g, ctx};
  Bn xe = bn(), lhs = bn();
  return f.encode(xe.get(), x) && f.mul(lhs.get(), xe.get(), reg->Z) &&
         BN_cmp(lhs.get(), reg->X) == 0;
}

TEST(EcLadderSlots, SetUpGivesTwoPAndPWithRandomFactors) {
  Ctx ctx(BN_CTX_new());
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g = make_group(curve(2), m.get(), ctx.get());
    ASSERT_NE(g, nullptr);
    const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
    Point p(EC_POINT_dup(gen, g.get()));
    Point twice(EC_POINT_new(g.get()));
    ASSERT_EQ(EC_POINT_dbl(g.get(), twice.get(), gen, ctx.get()), 1);
    Bn x2 = bn(), x1 = bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), twice.get(), x2.get(), nullptr, ctx.get()), 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), gen, x1.get(), nullptr, ctx.get()), 1);

    std::string first_rx, first_sz;
    for (int run = 0; run < 2; ++run) {
      Point r(EC_POINT_new(g.get())), s(EC_POINT_new(g.get()));
      ASSERT_EQ(krvn_ec_GFp_simple_ladder_pre(g.get(), r.get(), s.get(), p.get(), ctx.get()), 1);
      EXPECT_TRUE(represents_x(g.get(), r.get(), x2.get(), ctx.get()));
      EXPECT_TRUE(represents_x(g.get(), s.get(), x1.get(), ctx.get()));
      EXPECT_EQ(r->Z_is_one, 0);
      EXPECT_EQ(s->Z_is_one, 0);
      if (run == 0) {
        first_rx = to_hex(r->X);
        first_sz = to_hex(s->Z);
      } else {
        EXPECT_NE(to_hex(r->X), first_rx);
        EXPECT_NE(to_hex(s->Z), first_sz);
      }
    }

    // The driver makes its input affine first; the slot does not.
    Bn gx = bn(), gy = bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), gen, gx.get(), gy.get(), ctx.get()), 1);
    Point pj = jacobian(g.get(), gx.get(), gy.get(), ctx.get());
    Point r(EC_POINT_new(g.get())), s(EC_POINT_new(g.get()));
    EXPECT_EQ(krvn_ec_GFp_simple_ladder_pre(g.get(), r.get(), s.get(), pj.get(), ctx.get()), 0);
  }
}

TEST(EcLadderSlots, BlindingKeepsThePoint) {
  Ctx ctx(BN_CTX_new());
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g = make_group(curve(0), m.get(), ctx.get());
    ASSERT_NE(g, nullptr);
    Point p(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
    const auto before = affine(g.get(), p.get(), ctx.get());
    const std::string x_before = to_hex(p->X);
    ASSERT_EQ(p->Z_is_one, 1);
    ASSERT_EQ(krvn_ec_point_blind_coordinates(g.get(), p.get(), ctx.get()), 1);
    EXPECT_EQ(p->Z_is_one, 0);
    EXPECT_NE(to_hex(p->X), x_before);
    EXPECT_EQ(affine(g.get(), p.get(), ctx.get()), before);
    // Blinding again, from a projective point, still keeps it.
    ASSERT_EQ(krvn_ec_point_blind_coordinates(g.get(), p.get(), ctx.get()), 1);
    EXPECT_EQ(affine(g.get(), p.get(), ctx.get()), before);
  }
}

}  // namespace

namespace {

using namespace ectest;

// Every built-in prime curve, whatever its word count or coefficient a:
// the ladder's k·G and k·P against the wNAF sum of the same products, for
// scalars at the ends of the range and at random.
TEST(EcLadderCurves, EveryBuiltInPrimeCurveAgreesWithTheSum) {
  Ctx ctx(BN_CTX_new());
  std::vector<EC_builtin_curve> all(EC_get_builtin_curves(nullptr, 0));
  EC_get_builtin_curves(all.data(), all.size());
  int prime = 0;
  for (const EC_builtin_curve &c : all) {
    Group g(EC_GROUP_new_by_curve_name(c.nid));
    ASSERT_NE(g, nullptr) << c.nid;
    if (EC_METHOD_get_field_type(EC_GROUP_method_of(g.get())) != EC_METHOD_get_field_type(EC_GFp_mont_method()))
      continue;
    ++prime;
    SCOPED_TRACE(OBJ_nid2sn(c.nid));
    const BIGNUM *n = EC_GROUP_get0_order(g.get());
    Bn minus1(BN_dup(n)), seven = word(7);
    BN_sub_word(minus1.get(), 1);
    Point p = mul(g.get(), seven.get(), nullptr, Path::kWnaf, ctx.get());
    for (const Bn &k : {word(1), word(2), Bn(BN_dup(minus1.get())), random_below(n), random_below(n)}) {
      for (const EC_POINT *base : {static_cast<const EC_POINT *>(nullptr), static_cast<const EC_POINT *>(p.get())}) {
        Point a = mul(g.get(), k.get(), base, Path::kLadder, ctx.get());
        Point b = mul(g.get(), k.get(), base, Path::kWnaf, ctx.get());
        EXPECT_EQ(affine(g.get(), a.get(), ctx.get()), affine(g.get(), b.get(), ctx.get()))
            << to_hex(k.get()) << (base == nullptr ? " G" : " 7G");
      }
    }
  }
  EXPECT_GT(prime, 0);
}

}  // namespace
