// The windowed-NAF sum of eight-word curves in Montgomery form, which keeps
// its accumulator in stack words for the whole loop, against the same curves
// under the simple method, whose sum steps through the point slots: scalars
// at the edges (zero, one, the order and its neighbours, negative), sums
// that meet the double (P + P) or the point at infinity on the way, a term
// at infinity, and the generator with and without its table of multiples.
#include "include/korvane/objects.h"
#include "mult_support.h"

namespace {

using namespace ectest;

// A scalar relative to the order n; kRandom and kNegRandom are one random
// k below n per case, kComplement is n − k for that same k.
enum class S { kNone, kZero, kOne, kOrderMinusOne, kOrder, kOrderPlusOne, kRandom, kNegRandom, kComplement };
// A term's point: G, −G, a random multiple of G (affine or with a random Z),
// or the point at infinity.
enum class P { kGen, kNegGen, kRandom, kRandomJacobian, kInfinity };

struct Term {
  P point;
  S scalar;
};
struct Case {
  const char *name;
  S g;
  Term terms[2];
  size_t n;  // how many of terms take part
};

const Case kCases[] = {
    {"G + G meets the double", S::kOne, {{P::kGen, S::kOne}}, 1},
    {"G + -G is infinity", S::kOne, {{P::kNegGen, S::kOne}}, 1},
    {"(n-1)G + G is infinity", S::kOrderMinusOne, {{P::kGen, S::kOne}}, 1},
    {"kG + (n-k)G is infinity", S::kRandom, {{P::kGen, S::kComplement}}, 1},
    {"(n-1)G + (n-1)G", S::kOrderMinusOne, {{P::kGen, S::kOrderMinusOne}}, 1},
    {"0G + kP", S::kZero, {{P::kRandom, S::kRandom}}, 1},
    {"kG + 0P", S::kRandom, {{P::kRandom, S::kZero}}, 1},
    {"0G + 0P", S::kZero, {{P::kRandom, S::kZero}}, 1},
    {"1G + 1P", S::kOne, {{P::kRandom, S::kOne}}, 1},
    {"kG + kP", S::kRandom, {{P::kRandom, S::kRandom}}, 1},
    {"kG + kP, P Jacobian", S::kRandom, {{P::kRandomJacobian, S::kRandom}}, 1},
    {"-kG + (n-1)P", S::kNegRandom, {{P::kRandom, S::kOrderMinusOne}}, 1},
    {"nG + (n+1)P", S::kOrder, {{P::kRandom, S::kOrderPlusOne}}, 1},
    {"kG + k-infinity", S::kRandom, {{P::kInfinity, S::kRandom}}, 1},
    {"two points, no generator", S::kNone, {{P::kRandom, S::kRandom}, {P::kGen, S::kComplement}}, 2},
    {"two points and the generator", S::kRandom, {{P::kRandom, S::kNegRandom}, {P::kRandomJacobian, S::kRandom}}, 2},
};

struct Values {
  Bn k, px, py;
};

// The case's random scalar and random point, shared by both groups.
Values draw(const EC_GROUP *g, BN_CTX *ctx) {
  Values v{random_below(EC_GROUP_get0_order(g)), bn(), bn()};
  Bn e = random_below(EC_GROUP_get0_order(g));
  Point r(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_mul(g, r.get(), e.get(), nullptr, nullptr, ctx), 1);
  EXPECT_EQ(EC_POINT_get_affine_coordinates(g, r.get(), v.px.get(), v.py.get(), ctx), 1);
  return v;
}

Bn scalar(const EC_GROUP *g, S s, const Values &v) {
  const BIGNUM *n = EC_GROUP_get0_order(g);
  Bn out(BN_dup(n));
  switch (s) {
    case S::kNone:
    case S::kZero:
      BN_zero(out.get());
      break;
    case S::kOne:
      BN_one(out.get());
      break;
    case S::kOrderMinusOne:
      BN_sub_word(out.get(), 1);
      break;
    case S::kOrder:
      break;
    case S::kOrderPlusOne:
      BN_add_word(out.get(), 1);
      break;
    case S::kRandom:
    case S::kNegRandom:
      BN_copy(out.get(), v.k.get());
      BN_set_negative(out.get(), s == S::kNegRandom);
      break;
    case S::kComplement:
      BN_sub(out.get(), n, v.k.get());
      break;
  }
  return out;
}

Point term_point(const EC_GROUP *g, P p, const Values &v, BN_CTX *ctx) {
  switch (p) {
    case P::kGen:
    case P::kNegGen: {
      Point r(EC_POINT_dup(EC_GROUP_get0_generator(g), g));
      if (p == P::kNegGen) {
        EXPECT_EQ(EC_POINT_invert(g, r.get(), ctx), 1);
      }
      return r;
    }
    case P::kRandom:
      return point(g, v.px.get(), v.py.get(), ctx);
    case P::kRandomJacobian:
      return jacobian(g, v.px.get(), v.py.get(), ctx);
    case P::kInfinity:
      break;
  }
  Point r(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_set_to_infinity(g, r.get()), 1);
  return r;
}

// The case's sum on g, as affine coordinates; the result is checked on the curve.
std::pair<std::string, std::string> sum(const EC_GROUP *g, const Case &c, const Values &v, BN_CTX *ctx) {
  std::vector<Point> pts;
  std::vector<Bn> scs;
  std::vector<const EC_POINT *> pp;
  std::vector<const BIGNUM *> sp;
  for (size_t i = 0; i < c.n; ++i) {
    const Term &t = c.terms[i];
    pts.push_back(term_point(g, t.point, v, ctx));
    scs.push_back(scalar(g, t.scalar, v));
    pp.push_back(pts.back().get());
    sp.push_back(scs.back().get());
  }
  Bn k = scalar(g, c.g, v);
  Point r(EC_POINT_new(g));
  EXPECT_EQ(EC_POINTs_mul(g, r.get(), c.g == S::kNone ? nullptr : k.get(), pp.size(), pp.data(),
                          sp.data(), ctx),
            1);
  EXPECT_EQ(EC_POINT_is_on_curve(g, r.get(), ctx), 1);
  return affine(g, r.get(), ctx);
}

TEST(EcWnafWords, WordSumMatchesTheSlotSum) {
  Ctx ctx(BN_CTX_new());
  for (const char *name : {"prime256v1", "secp256k1", "brainpoolP256r1"}) {
    SCOPED_TRACE(name);
    Group fast(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name)));
    ASSERT_NE(fast, nullptr);
    ASSERT_EQ(EC_GROUP_method_of(fast.get()), EC_GFp_mont_method());
    Group slow = simple_twin_with_generator(fast.get(), ctx.get());
    ASSERT_NE(slow, nullptr);
    for (bool table : {false, true}) {
      SCOPED_TRACE(table ? "generator table" : "no generator table");
      if (table) {
        ASSERT_EQ(EC_GROUP_precompute_mult(fast.get(), ctx.get()), 1);
      }
      for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Values v = draw(fast.get(), ctx.get());
        EXPECT_EQ(sum(fast.get(), c, v, ctx.get()), sum(slow.get(), c, v, ctx.get()));
      }
    }
  }
}

// Sums whose value is known: the edges land on infinity, G or 2G.
TEST(EcWnafWords, EdgeSumsHaveTheirKnownValues) {
  Ctx ctx(BN_CTX_new());
  Group g(EC_GROUP_new_by_curve_name(OBJ_sn2nid("prime256v1")));
  ASSERT_NE(g, nullptr);
  const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
  Point two(EC_POINT_new(g.get()));
  ASSERT_EQ(EC_POINT_dbl(g.get(), two.get(), gen, ctx.get()), 1);
  const std::pair<std::string, std::string> inf{"inf", "inf"}, g1 = affine(g.get(), gen, ctx.get()),
      g2 = affine(g.get(), two.get(), ctx.get());
  const struct {
    Case c;
    std::pair<std::string, std::string> want;
  } kKnown[] = {
      {{"G + G", S::kOne, {{P::kGen, S::kOne}}, 1}, g2},
      {{"G + -G", S::kOne, {{P::kNegGen, S::kOne}}, 1}, inf},
      {{"(n-1)G + G", S::kOrderMinusOne, {{P::kGen, S::kOne}}, 1}, inf},
      {{"kG + (n-k)G", S::kRandom, {{P::kGen, S::kComplement}}, 1}, inf},
      {{"0G + 0P", S::kZero, {{P::kRandom, S::kZero}}, 1}, inf},
      {{"nG + G", S::kOrder, {{P::kGen, S::kOne}}, 1}, g1},
      {{"(n+1)G + k-infinity", S::kOrderPlusOne, {{P::kInfinity, S::kRandom}}, 1}, g1},
  };
  const Values v = draw(g.get(), ctx.get());
  for (const auto &k : kKnown) {
    SCOPED_TRACE(k.c.name);
    EXPECT_EQ(sum(g.get(), k.c, v, ctx.get()), k.want);
  }
}

}  // namespace
