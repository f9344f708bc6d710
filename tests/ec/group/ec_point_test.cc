// Point arithmetic on every prime-field method against the affine schoolbook
// reference, with operands in random Jacobian form so that every branch of
// the formulas runs; plus the special points and the compatibility rule.
#include "ec_support.h"

namespace {

using namespace ectest;

// A curve through a random point with a random a, so that doubling takes
// its general branch (neither a = -3 nor an affine input).
struct RandomCurve {
  Bn p, a, b;
  Affine pt;
};

// Picks a, x and y at random and solves the curve equation for b, so pt is on the curve by
// construction: b = y² - (x³ + ax). With p = 23, a = 1 and pt = (3, 10), y² is 8, x(x² + a) is 30
// = 7, and b = 8 - 7 = 1.
RandomCurve random_curve(const BIGNUM *p, BN_CTX *ctx) {
  RandomCurve c{Bn(BN_dup(p)), random_below(p), bn(), {random_below(p), random_below(p)}};
  Bn t = bn();
  // b holds y² until the last step subtracts the x terms from it.
  BN_mod_sqr(c.b.get(), c.pt.y.get(), p, ctx);
  BN_mod_sqr(t.get(), c.pt.x.get(), p, ctx);
  BN_mod_add(t.get(), t.get(), c.a.get(), p, ctx);
  // x(x² + a) is x³ + ax, so a single multiplication covers both terms.
  BN_mod_mul(t.get(), t.get(), c.pt.x.get(), p, ctx);
  BN_mod_sub(c.b.get(), c.b.get(), t.get(), p, ctx);
  return c;
}

// Checks sums and doublings of a walk of points against the reference.
void walk(const EC_GROUP *g, const BIGNUM *a, const Affine &start, BN_CTX *ctx) {
  // The reference keeps bare pointers to the field and to a, so the group and the caller's a must
  // outlive the loop.
  AffineRef ref(EC_GROUP_get0_field(g), a, ctx);
  Affine P{Bn(BN_dup(start.x.get())), Bn(BN_dup(start.y.get()))};
  // Starting from S and 2S, each round turns (P, Q) into (P + Q, 2P): (1, 2), (3, 2), (5, 6), (11,
  // 10), (21, 22), (43, 42) times S. The two stay exactly S apart, so P and Q are never equal and
  // the sum below does take the chord formula.
  Affine Q = ref.add(P, P);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The two low bits of i choose the forms: round 0 has both points affine, 1 only P in Jacobian
    // form, 2 only Q, 3 both. Rounds 4 and 5 repeat the first two on later points.
    const bool jac_p = (i & 1) != 0, jac_q = (i & 2) != 0;
    Point ep = jac_p ? jacobian(g, P.x.get(), P.y.get(), ctx) : point(g, P.x.get(), P.y.get(), ctx);
    Point eq = jac_q ? jacobian(g, Q.x.get(), Q.y.get(), ctx) : point(g, Q.x.get(), Q.y.get(), ctx);
    EXPECT_EQ(EC_POINT_is_on_curve(g, ep.get(), ctx), 1);
    Point r(EC_POINT_new(g));
    Affine sum = ref.add(P, Q), dbl = ref.add(P, P);
    ASSERT_EQ(EC_POINT_add(g, r.get(), ep.get(), eq.get(), ctx), 1);
    // A point has many Jacobian forms, so results are compared after conversion to affine, where
    // the coordinates are unique.
    EXPECT_EQ(affine(g, r.get(), ctx), AffineRef::text(sum));
    EXPECT_EQ(EC_POINT_is_on_curve(g, r.get(), ctx), 1);
    // The result may be an operand.
    Point alias(EC_POINT_dup(ep.get(), g));
    ASSERT_EQ(EC_POINT_add(g, alias.get(), alias.get(), eq.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_cmp(g, alias.get(), r.get(), ctx), 0);
    ASSERT_EQ(EC_POINT_dbl(g, r.get(), ep.get(), ctx), 1);
    EXPECT_EQ(affine(g, r.get(), ctx), AffineRef::text(dbl));
    // The same point in two objects doubles too.
    Point same = jacobian(g, P.x.get(), P.y.get(), ctx);
    ASSERT_EQ(EC_POINT_add(g, alias.get(), ep.get(), same.get(), ctx), 1);
    // r holds the doubling by now, no longer the sum.
    EXPECT_EQ(EC_POINT_cmp(g, alias.get(), r.get(), ctx), 0);
    // The two objects carry independently drawn Z values, so cmp has to compare the points they
    // stand for and not their stored coordinates.
    EXPECT_EQ(EC_POINT_cmp(g, ep.get(), same.get(), ctx), 0);
    EXPECT_EQ(EC_POINT_cmp(g, ep.get(), eq.get(), ctx), 1);
    // P + (-P) is infinity.
    ASSERT_EQ(EC_POINT_invert(g, same.get(), ctx), 1);
    ASSERT_EQ(EC_POINT_add(g, r.get(), ep.get(), same.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(g, r.get()), 1);
    // r held a finite point before, so the flag must be cleared along with Z; left at 1, it would
    // mark infinity as an affine point.
    EXPECT_EQ(r->Z_is_one, 0);
    // Moving empties sum and dbl, so this comes after every check that reads them.
    P = std::move(sum);
    Q = std::move(dbl);
  }
}

TEST(EcPoint, AgreesWithAffineReference) {
  Ctx ctx(BN_CTX_new());
  for (const Curve &c : curves()) {
    for (const Method &m : methods()) {
      SCOPED_TRACE(c.name + " " + m.name);
      Group g = make_group(c, m.get(), ctx.get());
      ASSERT_NE(g, nullptr);
      walk(g.get(), c.a.get(), Affine{Bn(BN_dup(c.gx.get())), Bn(BN_dup(c.gy.get()))}, ctx.get());
      // The skip stands after the walk on the file's curve, so this method still gets that one.
      if (m.get == EC_GFp_nist_method) continue;  // its primes carry a = -3 curves only here
      RandomCurve rc = random_curve(c.p.get(), ctx.get());
      // No generator or order is set here: the walk uses only the field, the coefficients and the
      // points.
      Group h(EC_GROUP_new(m.get()));
      ASSERT_EQ(EC_GROUP_set_curve(h.get(), rc.p.get(), rc.a.get(), rc.b.get(), ctx.get()), 1);
      walk(h.get(), rc.a.get(), rc.pt, ctx.get());
    }
  }
}

TEST(EcPoint, SpecialPoints) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g = make_group(c, m.get(), ctx.get());
    const EC_GROUP *G = g.get();
    Point inf(EC_POINT_new(G)), inf2(EC_POINT_new(G)), r(EC_POINT_new(G));
    // A generator with a random Z makes the additions of infinity below carry over a general Z
    // too, not just Z = 1.
    Point gen = jacobian(G, c.gx.get(), c.gy.get(), ctx.get());
    ASSERT_EQ(EC_POINT_set_to_infinity(G, inf.get()), 1);
    ASSERT_EQ(EC_POINT_set_to_infinity(G, inf2.get()), 1);
    EXPECT_EQ(EC_POINT_is_on_curve(G, inf.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(G, inf.get(), inf2.get(), ctx.get()), 0);
    // Tested both ways round, since either operand can be the one at infinity.
    EXPECT_EQ(EC_POINT_cmp(G, inf.get(), gen.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(G, gen.get(), inf.get(), ctx.get()), 1);
    ASSERT_EQ(EC_POINT_add(G, r.get(), inf.get(), gen.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(G, r.get(), gen.get(), ctx.get()), 0);
    ASSERT_EQ(EC_POINT_add(G, r.get(), gen.get(), inf.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(G, r.get(), gen.get(), ctx.get()), 0);
    ASSERT_EQ(EC_POINT_dbl(G, r.get(), inf.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(G, r.get()), 1);
    Bn x = bn(), y = bn();
    // Infinity has no x and y to return, so this fails with a reason of its own, whereas
    // make_affine below accepts infinity and reports success.
    EXPECT_EQ(EC_POINT_get_affine_coordinates(G, inf.get(), x.get(), y.get(), ctx.get()), 0);
    EXPECT_EQ(last_reason(), EC_R_POINT_AT_INFINITY);
    EXPECT_EQ(EC_POINT_make_affine(G, inf.get(), ctx.get()), 1);

    // Off the curve: refused after the coordinates were written.
    Bn bad(BN_dup(c.gy.get()));
    // For a given x only y and p - y are on the curve, so y + 1 misses it.
    BN_add_word(bad.get(), 1);
    EXPECT_EQ(EC_POINT_set_affine_coordinates(G, r.get(), c.gx.get(), bad.get(), ctx.get()), 0);
    EXPECT_EQ(last_reason(), EC_R_POINT_IS_NOT_ON_CURVE);
    // r keeps the refused coordinates, which is why it is now a point off the curve.
    EXPECT_EQ(EC_POINT_is_on_curve(G, r.get(), ctx.get()), 0);
    EXPECT_EQ(EC_POINT_set_affine_coordinates(G, r.get(), c.gx.get(), nullptr, ctx.get()), 0);
    EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));

    // Conversion to affine, one point and a batch with infinity inside.
    Point one = jacobian(G, c.gx.get(), c.gy.get(), ctx.get());
    ASSERT_EQ(EC_POINT_make_affine(G, one.get(), ctx.get()), 1);
    EXPECT_EQ(one->Z_is_one, 1);
    EXPECT_EQ(affine(G, one.get(), ctx.get()), std::make_pair(to_hex(c.gx.get()), to_hex(c.gy.get())));
    std::vector<Point> batch;
    std::vector<std::pair<std::string, std::string>> want;
    Point walker = jacobian(G, c.gx.get(), c.gy.get(), ctx.get());
    // Fills the batch with G, 2G, infinity, 4G and 8G; the walker is not doubled in the round that
    // inserts infinity.
    for (int i = 0; i < 5; ++i) {
      if (i == 2) {
        batch.emplace_back(EC_POINT_new(G));
        EC_POINT_set_to_infinity(G, batch.back().get());
      } else {
        batch.emplace_back(EC_POINT_dup(walker.get(), G));
        EC_POINT_dbl(G, walker.get(), walker.get(), ctx.get());
      }
      // Taken before the batch conversion, as that rewrites the points in place.
      want.push_back(affine(G, batch.back().get(), ctx.get()));
    }
    std::vector<EC_POINT *> raw;
    for (auto &p : batch) raw.push_back(p.get());
    // An empty batch is a success, not an error.
    EXPECT_EQ(EC_POINTs_make_affine(G, 0, raw.data(), ctx.get()), 1);
    ASSERT_EQ(EC_POINTs_make_affine(G, raw.size(), raw.data(), ctx.get()), 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      EXPECT_EQ(affine(G, raw[i], ctx.get()), want[i]) << i;
      // Infinity has Z = 0, which has no inverse, so the batch must pass over it and still convert
      // its neighbours.
      EXPECT_EQ(raw[i]->Z_is_one, i == 2 ? 0 : 1) << i;
    }
  }
}

TEST(EcPoint, OrderTwoPoint) {
  // y² = x³ - x has (0, 0) of order two: doubling gives infinity and
  // negation leaves it as it is.
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g(EC_GROUP_new(m.get()));
    Bn a(BN_dup(c.p.get())), b = word(0), zero = word(0);
    // a becomes p - 1, which is -1 modulo p.
    BN_sub_word(a.get(), 1);
    ASSERT_EQ(EC_GROUP_set_curve(g.get(), c.p.get(), a.get(), b.get(), ctx.get()), 1);
    Point t = point(g.get(), zero.get(), zero.get(), ctx.get()), r(EC_POINT_new(g.get()));
    ASSERT_EQ(EC_POINT_invert(g.get(), t.get(), ctx.get()), 1);
    EXPECT_EQ(affine(g.get(), t.get(), ctx.get()), std::make_pair(std::string("0"), std::string("0")));
    // The tangent's slope divides by 2y, which is zero here, so the result has to be infinity.
    ASSERT_EQ(EC_POINT_dbl(g.get(), r.get(), t.get(), ctx.get()), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);
  }
}

TEST(EcPoint, CompatibilityRule) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  Group named = make_group(c, EC_GFp_mont_method(), ctx.get());
  // The three Montgomery groups share the same curve and differ only in this name: 415, none, and
  // 416.
  EC_GROUP_set_curve_nid(named.get(), 415);
  Group explicit_g = make_group(c, EC_GFp_mont_method(), ctx.get());
  Group other = make_group(c, EC_GFp_mont_method(), ctx.get());
  EC_GROUP_set_curve_nid(other.get(), 416);
  Group simple = make_group(c, EC_GFp_simple_method(), ctx.get());

  Point p = point(named.get(), c.gx.get(), c.gy.get(), ctx.get());
  // A point takes over the name of the group it was made for.
  EXPECT_EQ(p->curve_name, 415);
  Point r(EC_POINT_new(explicit_g.get()));
  // Names clash only when both sides have one, so a group without a name takes the point.
  EXPECT_EQ(EC_POINT_dbl(explicit_g.get(), r.get(), p.get(), ctx.get()), 1);
  EXPECT_EQ(EC_POINT_dbl(other.get(), r.get(), p.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  EXPECT_EQ(EC_POINT_is_on_curve(other.get(), p.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  // Setting infinity looks at the method but not at the name, so it succeeds; p is at infinity
  // from here on.
  EXPECT_EQ(EC_POINT_set_to_infinity(other.get(), p.get()), 1);
  // Another method's point is refused everywhere, and cmp reports it as -1.
  Point q = point(simple.get(), c.gx.get(), c.gy.get(), ctx.get());
  EXPECT_EQ(EC_POINT_cmp(named.get(), p.get(), q.get(), ctx.get()), -1);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  // Copying is given no group, so the two points' own methods are what can disagree.
  EXPECT_EQ(EC_POINT_copy(r.get(), q.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  EXPECT_EQ(EC_POINT_set_to_infinity(named.get(), q.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  // The missing coordinates do not change the outcome: the method mismatch is what gets reported.
  EXPECT_EQ(EC_POINT_set_Jprojective_coordinates_GFp(named.get(), q.get(), nullptr, nullptr,
                                                     nullptr, ctx.get()),
            0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
}

}  // namespace
