// Scalar multiplication on P-192 to P-521 and every prime-field method: the
// RFC 6979 key pairs, scalars at and around the order on both paths, the
// verification sum, the generator table and the entry points' refusals.
#include "mult_support.h"

namespace {

using namespace ectest;

struct Env {
  Ctx ctx{BN_CTX_new()};
};

TEST(EcMult, KnownKeyPairsOnBothPathsAndEveryMethod) {
  Env e;
  const auto keys = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec/rfc6979_keys.txt");
  for (size_t i = 0; i < keys.size(); ++i) {
    const Curve &c = curve(i);
    ASSERT_EQ(c.name, keys[i]["Name"]);
    Bn x = hex(keys[i]["x"]);
    const std::pair<std::string, std::string> want{to_hex(hex(keys[i]["Ux"]).get()),
                                                   to_hex(hex(keys[i]["Uy"]).get())};
    for (const Method &m : methods()) {
      Group g = make_group(c, m.get(), e.ctx.get());
      ASSERT_NE(g, nullptr);
      for (Path path : {Path::kLadder, Path::kWnaf}) {
        SCOPED_TRACE(c.name + " " + m.name + " " + path_name(path));
        Point u = mul(g.get(), x.get(), nullptr, path, e.ctx.get());
        EXPECT_EQ(affine(g.get(), u.get(), e.ctx.get()), want);
        // The same product with no pool given.
        Point v(EC_POINT_new(g.get()));
        ASSERT_EQ(EC_POINT_mul(g.get(), v.get(), x.get(), nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(EC_POINT_cmp(g.get(), u.get(), v.get(), e.ctx.get()), 0);
      }
    }
  }
}

// Scalars at the edges, and ones the ladder must reduce first; each against
// the group's own double-and-add on the reduced scalar.
TEST(EcMult, EdgeScalarsOnBothPaths) {
  Env e;
  for (size_t ci = 0; ci < 5; ++ci) {
    const Curve &c = curve(ci);
    const BIGNUM *n = c.n.get();
    Bn big = bn(), neg_big = bn();
    BN_lshift(big.get(), n, 3);
    BN_add_word(big.get(), 5);  // beyond order × cofactor
    BN_copy(neg_big.get(), big.get());
    BN_set_negative(neg_big.get(), 1);
    struct Case {
      const char *name;
      Bn k;
    };
    std::vector<Case> cases;
    auto add = [&](const char *name, Bn k) { cases.push_back({name, std::move(k)}); };
    add("0", word(0));
    add("1", word(1));
    add("2", word(2));
    Bn t = Bn(BN_dup(n));
    BN_sub_word(t.get(), 1);
    add("n-1", std::move(t));
    add("n", Bn(BN_dup(n)));  // equal to the order, another object
    t = Bn(BN_dup(n));
    BN_add_word(t.get(), 1);
    add("n+1", std::move(t));
    t = word(1);
    BN_set_negative(t.get(), 1);
    add("-1", std::move(t));
    // As many words as n, every bit set: reduced without a division.
    t = bn();
    BN_set_bit(t.get(), (BN_num_bits(n) + BN_BITS2 - 1) / BN_BITS2 * BN_BITS2);
    BN_sub_word(t.get(), 1);
    add("2^w-1", std::move(t));
    add("8n+5", std::move(big));
    add("-(8n+5)", std::move(neg_big));
    for (const Method &m : methods()) {
      Group g = make_group(c, m.get(), e.ctx.get());
      ASSERT_NE(g, nullptr);
      Bn kp = random_below(n);
      Point p = times(g.get(), kp.get(), EC_GROUP_get0_generator(g.get()), e.ctx.get());
      // The ladder's input in Jacobian form, so that it is made affine first.
      Bn px = bn(), py = bn();
      ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), p.get(), px.get(), py.get(), e.ctx.get()), 1);
      Point pj = jacobian(g.get(), px.get(), py.get(), e.ctx.get());
      const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
      for (const Case &k : cases) {
        const auto want_g = reference(g.get(), k.k.get(), gen, e.ctx.get());
        const auto want_p = reference(g.get(), k.k.get(), p.get(), e.ctx.get());
        for (Path path : {Path::kLadder, Path::kWnaf}) {
          SCOPED_TRACE(c.name + " " + m.name + " k=" + k.name + " " + path_name(path));
          Point r = mul(g.get(), k.k.get(), nullptr, path, e.ctx.get());
          EXPECT_EQ(affine(g.get(), r.get(), e.ctx.get()), want_g);
          r = mul(g.get(), k.k.get(), pj.get(), path, e.ctx.get());
          EXPECT_EQ(affine(g.get(), r.get(), e.ctx.get()), want_p);
        }
      }
      // The group's own order object is public and takes the wNAF path; the
      // product is infinity either way.
      Point r(EC_POINT_new(g.get()));
      ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), EC_GROUP_get0_order(g.get()), nullptr, nullptr, e.ctx.get()), 1);
      EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);
      ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), nullptr, p.get(), EC_GROUP_get0_order(g.get()), e.ctx.get()), 1);
      EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);
    }
  }
}

// u1·G + u2·Q and three-term sums against the terms taken one at a time.
TEST(EcMult, SumsOfTermsMatchTheirParts) {
  Env e;
  for (size_t ci = 0; ci < 5; ++ci) {
    const Curve &c = curve(ci);
    Group g = make_group(c, EC_GFp_mont_method(), e.ctx.get());
    ASSERT_NE(g, nullptr);
    const BIGNUM *n = c.n.get();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(c.name + " round " + std::to_string(round));
      Bn u1 = random_below(n), u2 = random_below(n), u3 = random_below(n), kq = random_below(n);
      if (round == 1) BN_rshift(u1.get(), u1.get(), BN_num_bits(n) - 12);  // a short term
      Point q = mul(g.get(), kq.get(), nullptr, Path::kLadder, e.ctx.get());
      Point q2(EC_POINT_new(g.get()));
      ASSERT_EQ(EC_POINT_dbl(g.get(), q2.get(), q.get(), e.ctx.get()), 1);
      Point want(EC_POINT_new(g.get())), part(EC_POINT_new(g.get()));
      Point a = mul(g.get(), u1.get(), nullptr, Path::kLadder, e.ctx.get());
      Point b = mul(g.get(), u2.get(), q.get(), Path::kLadder, e.ctx.get());
      ASSERT_EQ(EC_POINT_add(g.get(), want.get(), a.get(), b.get(), e.ctx.get()), 1);
      Point r(EC_POINT_new(g.get()));
      ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), u1.get(), q.get(), u2.get(), e.ctx.get()), 1);
      EXPECT_EQ(affine(g.get(), r.get(), e.ctx.get()), affine(g.get(), want.get(), e.ctx.get()));

      Point d = mul(g.get(), u3.get(), q2.get(), Path::kLadder, e.ctx.get());
      ASSERT_EQ(EC_POINT_add(g.get(), want.get(), want.get(), d.get(), e.ctx.get()), 1);
      const EC_POINT *pts[] = {q.get(), q2.get()};
      const BIGNUM *scs[] = {u2.get(), u3.get()};
      ASSERT_EQ(EC_POINTs_mul(g.get(), r.get(), u1.get(), 2, pts, scs, e.ctx.get()), 1);
      EXPECT_EQ(affine(g.get(), r.get(), e.ctx.get()), affine(g.get(), want.get(), e.ctx.get()));
    }
  }
}

TEST(EcMult, GeneratorTableShapeSharingAndProducts) {
  Env e;
  const Curve &c = curve(2);  // P-256
  Group g = make_group(c, EC_GFp_nist_method(), e.ctx.get());
  Group plain = make_group(c, EC_GFp_nist_method(), e.ctx.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_have_precompute_mult(g.get()), 0);
  ASSERT_EQ(EC_GROUP_precompute_mult(g.get(), e.ctx.get()), 1);
  EXPECT_EQ(EC_GROUP_have_precompute_mult(g.get()), 1);
  const auto *pre = static_cast<const EC_PRE_COMP *>(g->pre_comp);
  ASSERT_NE(pre, nullptr);
  EXPECT_EQ(pre->w, 4u);
  EXPECT_EQ(pre->blocksize, 8u);
  EXPECT_EQ(pre->numblocks, 32u);
  EXPECT_EQ(pre->num, 256u);
  EXPECT_EQ(pre->points[256], nullptr);
  // Block i, entry j is (2j + 1)·2^(8i)·G.
  for (size_t idx : {size_t{0}, size_t{7}, size_t{8 * 13 + 5}, size_t{255}}) {
    Bn k = word(static_cast<BN_ULONG>(2 * (idx % 8) + 1));
    BN_lshift(k.get(), k.get(), static_cast<int>(8 * (idx / 8)));
    EXPECT_EQ(affine(g.get(), pre->points[idx], e.ctx.get()),
              reference(g.get(), k.get(), EC_GROUP_get0_generator(g.get()), e.ctx.get()))
        << idx;
  }

  // A copy shares the table; freeing either leaves the other whole.
  Group copy(EC_GROUP_dup(g.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pre_comp, g->pre_comp);
  EXPECT_EQ(pre->references, 2);
  const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
  Bn q = random_below(c.n.get());
  Point qp = mul(plain.get(), q.get(), nullptr, Path::kLadder, e.ctx.get());
  for (int round = 0; round < 6; ++round) {
    Bn k = random_below(c.n.get());
    if (round < 3) BN_rshift(k.get(), k.get(), 60 * (round + 1));  // fewer blocks than the table
    SCOPED_TRACE(round);
    for (const EC_GROUP *grp : {g.get(), copy.get()}) {
      Point r = mul(grp, k.get(), nullptr, Path::kWnaf, e.ctx.get());
      Point want = mul(plain.get(), k.get(), nullptr, Path::kWnaf, e.ctx.get());
      EXPECT_EQ(affine(grp, r.get(), e.ctx.get()), reference(plain.get(), k.get(), gen, e.ctx.get()));
      EXPECT_EQ(affine(grp, r.get(), e.ctx.get()), affine(plain.get(), want.get(), e.ctx.get()));
      // The table's term beside a long variable one.
      Point s(EC_POINT_new(grp)), s_want(EC_POINT_new(plain.get()));
      ASSERT_EQ(EC_POINT_mul(grp, s.get(), k.get(), qp.get(), q.get(), e.ctx.get()), 1);
      ASSERT_EQ(EC_POINT_mul(plain.get(), s_want.get(), k.get(), qp.get(), q.get(), e.ctx.get()), 1);
      EXPECT_EQ(affine(grp, s.get(), e.ctx.get()), affine(plain.get(), s_want.get(), e.ctx.get()));
    }
  }
  copy.reset();
  EXPECT_EQ(pre->references, 1);

  // After the generator changes the table describes another point and is
  // passed over.
  Point g2(EC_POINT_new(g.get()));
  ASSERT_EQ(EC_POINT_dbl(g.get(), g2.get(), gen, e.ctx.get()), 1);
  ASSERT_EQ(EC_GROUP_set_generator(g.get(), g2.get(), c.n.get(), nullptr), 1);
  Bn k = random_below(c.n.get());
  Point r = mul(g.get(), k.get(), nullptr, Path::kWnaf, e.ctx.get());
  EXPECT_EQ(affine(g.get(), r.get(), e.ctx.get()), reference(g.get(), k.get(), g2.get(), e.ctx.get()));
}

TEST(EcMult, EntryPointsAndRefusals) {
  Env e;
  Group g = make_group(curve(2), EC_GFp_mont_method(), e.ctx.get());
  ASSERT_NE(g, nullptr);
  Point r = mul(g.get(), word(7).get(), nullptr, Path::kLadder, e.ctx.get());
  ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), nullptr, nullptr, nullptr, e.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);
  // A lone point without its scalar contributes nothing.
  ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), nullptr, EC_GROUP_get0_generator(g.get()), nullptr,
                         e.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);
  ASSERT_EQ(EC_POINTs_mul(g.get(), r.get(), nullptr, 0, nullptr, nullptr, e.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);

  // Points of another method are refused; points of the same method but
  // another curve carry no name here, so only the method is compared.
  Group simple = make_group(curve(2), EC_GFp_simple_method(), e.ctx.get());
  Point foreign(EC_POINT_new(simple.get()));
  Bn one = word(1);
  EXPECT_EQ(EC_POINT_mul(g.get(), foreign.get(), one.get(), nullptr, nullptr, e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  EXPECT_EQ(EC_POINT_mul(g.get(), r.get(), nullptr, EC_GROUP_get0_generator(simple.get()), one.get(),
                         e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);
  const EC_POINT *pts[] = {EC_GROUP_get0_generator(simple.get())};
  const BIGNUM *scs[] = {one.get()};
  EXPECT_EQ(EC_POINTs_mul(g.get(), r.get(), nullptr, 1, pts, scs, e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INCOMPATIBLE_OBJECTS);

  // The result may be the point it multiplies, on either path.
  for (Path path : {Path::kLadder, Path::kWnaf}) {
    Bn k = random_below(curve(2).n.get());
    Point p = mul(g.get(), word(11).get(), nullptr, Path::kLadder, e.ctx.get());
    Point want = mul(g.get(), k.get(), p.get(), path, e.ctx.get());
    Bn zero = word(0);
    ASSERT_EQ(EC_POINT_mul(g.get(), p.get(), path == Path::kWnaf ? zero.get() : nullptr, p.get(),
                           k.get(), e.ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(g.get(), p.get(), want.get(), e.ctx.get()), 0) << path_name(path);
  }

  // A ladder on a point at infinity gives infinity without reading the scalar.
  Point inf(EC_POINT_new(g.get()));
  EC_POINT_set_to_infinity(g.get(), inf.get());
  ASSERT_EQ(krvn_ec_scalar_mul_ladder(g.get(), r.get(), nullptr, inf.get(), e.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), r.get()), 1);

  // With no cofactor the ladder refuses; the public calls take the wNAF path.
  Bn k = random_below(curve(2).n.get());
  Point want = mul(g.get(), k.get(), nullptr, Path::kLadder, e.ctx.get());
  BN_zero(g->cofactor);
  EXPECT_EQ(krvn_ec_scalar_mul_ladder(g.get(), r.get(), k.get(), nullptr, e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNKNOWN_COFACTOR);
  ASSERT_EQ(EC_POINT_mul(g.get(), r.get(), k.get(), nullptr, nullptr, e.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_cmp(g.get(), r.get(), want.get(), e.ctx.get()), 0);
  BN_zero(g->order);
  EXPECT_EQ(krvn_ec_scalar_mul_ladder(g.get(), r.get(), k.get(), nullptr, e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNKNOWN_ORDER);
  EXPECT_EQ(EC_GROUP_precompute_mult(g.get(), e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNKNOWN_ORDER);
  EXPECT_EQ(EC_GROUP_have_precompute_mult(g.get()), 0);

  // No generator: nothing to multiply.
  Group bare(EC_GROUP_new(EC_GFp_mont_method()));
  ASSERT_EQ(EC_GROUP_set_curve(bare.get(), curve(2).p.get(), curve(2).a.get(), curve(2).b.get(),
                               e.ctx.get()), 1);
  Point br(EC_POINT_new(bare.get()));
  EXPECT_EQ(EC_POINT_mul(bare.get(), br.get(), one.get(), nullptr, nullptr, e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNDEFINED_GENERATOR);
  EXPECT_EQ(EC_GROUP_precompute_mult(bare.get(), e.ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNDEFINED_GENERATOR);
}

}  // namespace
