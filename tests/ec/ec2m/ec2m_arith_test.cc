// The characteristic-two method: group set-up, the published binary curves
// checked mechanically, and point arithmetic against the schoolbook reference.
#include "ec2m_support.h"
#include "include/internal/bignum.h"

namespace {

using namespace ec2test;
using ectest::Ctx;
using ectest::last_reason;

// Drives the characteristic-two method through the public group and point calls and checks the
// results against Gf2mRef, which computes on affine points with plain field operations. The group
// tests cover which field polynomials are accepted, how coefficients are stored and whether the
// curve data is consistent. The point tests draw points from the reference, convert them with
// point() and compare both sides as text. Refusals are checked by return value and then by
// last_reason(), which has to be read before another call queues an error. The helper poly_of
// appends the -1 that BN_GF2m_arr2poly needs to end an exponent list.
Bn poly_of(std::vector<int> exps) {
  exps.push_back(-1);
  Bn f = bn();
  EXPECT_EQ(BN_GF2m_arr2poly(exps.data(), f.get()), 1);
  return f;
}

TEST(Gf2mGroup, PolynomialListingAndRefusals) {
  Ctx ctx(BN_CTX_new());
  Bn one = ectest::word(1);
  struct Case {
    std::vector<int> exps;
    std::vector<int> poly;  // empty: refused with "unsupported field"
  };
  const Case cases[] = {
      {{163, 7, 6, 3, 0}, {163, 7, 6, 3, 0, -1}},
      {{233, 74, 0}, {233, 74, 0, -1}},
      {{163, 7, 6, 0}, {}},        // four terms
      {{163, 9, 7, 6, 3, 0}, {}},  // six terms
      {{163, 7, 6, 3, 1}, {}},     // no constant term
      {{662, 10, 0}, {}},          // degree beyond what the listing takes
  };
  for (const Case &c : cases) {
    Bn f = poly_of(c.exps);
    // The group is created without a curve, so that a refused polynomial shows as a 0 from the
    // set-up call and not as a null group.
    Group g(EC_GROUP_new(EC_GF2m_simple_method()));
    ASSERT_NE(g, nullptr);
    const int ok = EC_GROUP_set_curve_GF2m(g.get(), f.get(), one.get(), one.get(), ctx.get());
    if (c.poly.empty()) {
      EXPECT_EQ(ok, 0) << c.exps[0];
      EXPECT_EQ(last_reason(), EC_R_UNSUPPORTED_FIELD);
      continue;
    }
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(EC_GROUP_get_degree(g.get()), c.exps[0]);
    // The closing -1 is compared too: a group that listed the right exponents without ending the
    // list would fail here.
    for (size_t i = 0; i < c.poly.size(); ++i) EXPECT_EQ(g->poly[i], c.poly[i]) << i;
    // Six entries are five exponents and the -1, so the pentanomial expects 683; the trinomials
    // have four entries and expect 682.
    EXPECT_EQ(EC_GROUP_get_basis_type(g.get()), c.poly.size() == 6 ? 683 : 682);
  }
}

TEST(Gf2mGroup, CoefficientsReducedPaddedAndCopied) {
  Ctx ctx(BN_CTX_new());
  const BinaryCurve &c = binary_curve(1);
  // a given as a + f reads back reduced.
  Bn a_big = bn();
  // Addition is a plain XOR without reduction, so the sum has the degree of f while still being
  // congruent to a.
  BN_GF2m_add(a_big.get(), c.a.get(), c.f.get());
  Group g(EC_GROUP_new_curve_GF2m(c.f.get(), a_big.get(), c.b.get(), ctx.get()));
  ASSERT_NE(g, nullptr);
  // Rounds up to whole 32-bit words: (163 + 31) / 32 = 6.
  const int words = (163 + 31) / 32;
  EXPECT_GE(bn_get_dmax(g->a), words);
  EXPECT_GE(bn_get_dmax(g->b), words);
  // Reads the words between top and the field width straight from the array, which is in bounds
  // only because dmax covers that width.
  for (int i = bn_get_top(g->a); i < words; ++i) EXPECT_EQ(bn_get_words(g->a)[i], 0u);
  Bn f = bn(), a = bn(), b = bn();
  ASSERT_EQ(EC_GROUP_get_curve_GF2m(g.get(), f.get(), a.get(), b.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(f.get(), c.f.get()), 0);
  EXPECT_EQ(BN_cmp(a.get(), c.a.get()), 0);
  EXPECT_EQ(BN_cmp(b.get(), c.b.get()), 0);
  EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), ctx.get()), 1);

  Group full = make_group(c, ctx.get());
  ASSERT_NE(full, nullptr);
  Group d(EC_GROUP_dup(full.get()));
  ASSERT_NE(d, nullptr);
  // Six entries hold the longest accepted listing, five exponents and the -1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d->poly[i], full->poly[i]);
  EXPECT_EQ(EC_GROUP_cmp(full.get(), d.get(), ctx.get()), 0);

  // b = f reduces to zero: singular.
  Group s(EC_GROUP_new_curve_GF2m(c.f.get(), c.a.get(), c.f.get(), ctx.get()));
  ASSERT_NE(s, nullptr);
  // In characteristic two the curve y² + xy = x³ + ax² + b is singular exactly when b = 0. Set-up
  // accepts such a b, so only this check reports it.
  EXPECT_EQ(EC_GROUP_check_discriminant(s.get(), ctx.get()), 0);

  // Held as a raw pointer because EC_GROUP_clear_free releases it here; a Group wrapper would free
  // it a second time.
  EC_GROUP *w = EC_GROUP_dup(g.get());
  EC_GROUP_clear_free(w);
}

// Every curve of the file: G on the curve, n·G = O by the reference and by
// the method's own additions, n·h within Hasse's bound of 2^m, and the
// cofactor the group derives equal to the published one.
TEST(Gf2mGroup, PublishedCurvesCheckMechanically) {
  Ctx ctx(BN_CTX_new());
  for (const BinaryCurve &c : binary_curves()) {
    SCOPED_TRACE(c.name);
    Group g = make_group(c, ctx.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(EC_GROUP_get_degree(g.get()), c.poly[0]);
    EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(EC_GROUP_get0_cofactor(g.get()), c.h.get()), 0);
    const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
    EXPECT_EQ(EC_POINT_is_on_curve(g.get(), gen, ctx.get()), 1);

    Gf2mRef ref(c, ctx.get());
    const Pt G{Bn(BN_dup(c.gx.get())), Bn(BN_dup(c.gy.get()))};
    EXPECT_TRUE(ref.mul(c.n.get(), G).inf());
    Bn n1 = bn();
    BN_sub(n1.get(), c.n.get(), BN_value_one());
    // (n − 1)·G = −G compares full coordinates, which the infinity result above cannot do.
    EXPECT_EQ(Gf2mRef::text(ref.mul(n1.get(), G)), Gf2mRef::text(ref.neg(G)));
    Point nG = ectest::times(g.get(), c.n.get(), gen, ctx.get());
    EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), nG.get()), 1);

    // (h·n − 2^m − 1)² ≤ 4·2^m
    Bn t = bn(), q = bn(), bound = bn();
    BN_mul(t.get(), c.n.get(), c.h.get(), ctx.get());
    // q starts at zero, so setting bit m makes it 2^m; the added 1 completes the centre of Hasse's
    // interval.
    BN_set_bit(q.get(), c.poly[0]);
    BN_add_word(q.get(), 1);
    BN_sub(t.get(), t.get(), q.get());
    BN_sqr(t.get(), t.get(), ctx.get());
    // Hasse's bound |h·n − 2^m − 1| ≤ 2·√(2^m) is squared, which drops the sign and the root and
    // leaves integers. For m = 163 the limit 4·2^163 is the single bit 165.
    BN_set_bit(bound.get(), c.poly[0] + 2);
    EXPECT_LE(BN_cmp(t.get(), bound.get()), 0);
  }
}

TEST(Gf2mPoint, ArithmeticMatchesReference) {
  // A failing ASSERT returns from the lambda only, so the remaining curves still run.
  on_curves(-1, [](const BinaryCurve &, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    for (int i = 0; i < 8; ++i) {
      // random_point never yields x = 0, so neither point has order two. The doubling below is
      // therefore finite, and P differs from −P.
      const Pt P = ref.random_point(), Q = ref.random_point();
      Point p = point(gp, P, ctx), q = point(gp, Q, ctx), r(EC_POINT_new(gp));
      ASSERT_EQ(EC_POINT_add(gp, r.get(), p.get(), q.get(), ctx), 1);
      EXPECT_EQ(text(gp, r.get(), ctx), Gf2mRef::text(ref.add(P, Q)));
      ASSERT_EQ(EC_POINT_dbl(gp, r.get(), p.get(), ctx), 1);
      EXPECT_EQ(text(gp, r.get(), ctx), Gf2mRef::text(ref.add(P, P)));
      // In place, r aliasing an operand.
      ASSERT_EQ(EC_POINT_add(gp, q.get(), p.get(), q.get(), ctx), 1);
      EXPECT_EQ(text(gp, q.get(), ctx), Gf2mRef::text(ref.add(P, Q)));

      // Inversion works in place, so it gets a copy; p is still needed for the sum and the
      // comparison.
      Point m(EC_POINT_dup(p.get(), gp));
      ASSERT_EQ(EC_POINT_invert(gp, m.get(), ctx), 1);
      EXPECT_EQ(text(gp, m.get(), ctx), Gf2mRef::text(ref.neg(P)));
      // −(x, y) is (x, x + y), so both operands share x and the chord slope would divide by x1 +
      // x2 = 0. The addition has to recognise the case and return infinity.
      ASSERT_EQ(EC_POINT_add(gp, r.get(), p.get(), m.get(), ctx), 1);
      EXPECT_EQ(EC_POINT_is_at_infinity(gp, r.get()), 1);
      // The comparison gives 1 for different points and 0 for equal ones, so p and m must be told
      // apart by y alone.
      EXPECT_EQ(EC_POINT_cmp(gp, p.get(), m.get(), ctx), 1);
    }
  });
}

TEST(Gf2mPoint, InfinityAndOrderTwo) {
  on_curves(0, [](const BinaryCurve &, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt P = ref.random_point();
    Point p = point(gp, P, ctx), o(EC_POINT_new(gp)), r(EC_POINT_new(gp));
    ASSERT_EQ(EC_POINT_set_to_infinity(gp, o.get()), 1);
    EXPECT_EQ(EC_POINT_is_on_curve(gp, o.get(), ctx), 1);

    // Infinity is tried as the second and then as the first operand, since each position needs its
    // own shortcut past the slope formula.
    ASSERT_EQ(EC_POINT_add(gp, r.get(), p.get(), o.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_cmp(gp, r.get(), p.get(), ctx), 0);
    ASSERT_EQ(EC_POINT_add(gp, r.get(), o.get(), p.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_cmp(gp, r.get(), p.get(), ctx), 0);
    ASSERT_EQ(EC_POINT_dbl(gp, r.get(), o.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, r.get()), 1);
    ASSERT_EQ(EC_POINT_invert(gp, o.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, o.get()), 1);
    // One infinity comes from a negation and the other from a doubling; they must compare equal
    // whatever coordinates they still hold.
    EXPECT_EQ(EC_POINT_cmp(gp, o.get(), r.get(), ctx), 0);
    EXPECT_EQ(EC_POINT_cmp(gp, o.get(), p.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_cmp(gp, p.get(), o.get(), ctx), 1);
    Bn x = bn();
    EXPECT_EQ(EC_POINT_get_affine_coordinates_GF2m(gp, o.get(), x.get(), nullptr, ctx), 0);
    EXPECT_EQ(last_reason(), EC_R_POINT_AT_INFINITY);

    // (0, √b) is its own negation and doubles to infinity.
    const Pt T = ref.order_two();
    Point t = point(gp, T, ctx), tn(EC_POINT_dup(t.get(), gp));
    ASSERT_EQ(EC_POINT_invert(gp, tn.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_cmp(gp, t.get(), tn.get(), ctx), 0);
    // The tangent slope x + y/x has no value at x = 0, so doubling must test for this before it
    // divides.
    ASSERT_EQ(EC_POINT_dbl(gp, r.get(), t.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, r.get()), 1);
    // Here x = 0 is an ordinary operand: P has a nonzero x, so the chord formula applies.
    ASSERT_EQ(EC_POINT_add(gp, r.get(), t.get(), p.get(), ctx), 1);
    EXPECT_EQ(text(gp, r.get(), ctx), Gf2mRef::text(ref.add(T, P)));
  });
}

TEST(Gf2mPoint, CoordinatesCheckedAndReduced) {
  on_curves(1, [](const BinaryCurve &c, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt P = ref.random_point();
    Point p(EC_POINT_new(gp));

    Bn y1 = bn();
    // Replacing y by y + 1 changes y² + xy by 1 + x, so the pair leaves the curve unless x = 1,
    // which a random x practically never is.
    BN_GF2m_add(y1.get(), P.y.get(), BN_value_one());
    EXPECT_EQ(EC_POINT_set_affine_coordinates_GF2m(gp, p.get(), P.x.get(), y1.get(), ctx), 0);
    EXPECT_EQ(last_reason(), EC_R_POINT_IS_NOT_ON_CURVE);
    EXPECT_EQ(EC_POINT_set_affine_coordinates(gp, p.get(), P.x.get(), nullptr, ctx), 0);
    EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));

    // x + f names the same point: it must compare equal and double like x.
    Bn xf = bn();
    BN_GF2m_add(xf.get(), P.x.get(), c.f.get());
    ASSERT_EQ(EC_POINT_set_affine_coordinates(gp, p.get(), xf.get(), P.y.get(), ctx), 1);
    Point q = point(gp, P, ctx), r(EC_POINT_new(gp));
    EXPECT_EQ(EC_POINT_cmp(gp, p.get(), q.get(), ctx), 0);
    // The operands are one point given with two forms of x. Addition must see them as equal and
    // double; taken as different, they would give the slope a denominator of f, which is zero in
    // the field.
    ASSERT_EQ(EC_POINT_add(gp, r.get(), p.get(), q.get(), ctx), 1);
    EXPECT_EQ(text(gp, r.get(), ctx), Gf2mRef::text(ref.add(P, P)));

    Bn x = bn(), y = bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates_GF2m(gp, q.get(), x.get(), y.get(), ctx), 1);
    // The reference's x was drawn with at most m bits, so it is already reduced and an exact
    // comparison is right.
    EXPECT_EQ(BN_cmp(x.get(), P.x.get()), 0);
    EXPECT_EQ(BN_cmp(y.get(), P.y.get()), 0);
  });
}

}  // namespace
