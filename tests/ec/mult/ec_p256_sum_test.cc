// u1·G + u2·Q on P-256 from the generator table's first row and Q's own
// multiples, against the general windowed-NAF sum of the same curve under
// the simple method: scalars at zero, at and above the order, sums that
// meet the point at infinity or the double of the sum on the way, Q
// affine and Jacobian, and a group with another generator, which the
// table must not serve.
#include <string>
#include <vector>

#include "include/korvane/objects.h"
#include "mult_support.h"

namespace {

using namespace ectest;

struct Twins {
  Ctx ctx{BN_CTX_new()};
  Group fast{EC_GROUP_new_by_curve_name(OBJ_sn2nid("prime256v1"))};
  Group slow = simple_twin_with_generator(fast.get(), ctx.get());
  const BIGNUM *n() const { return EC_GROUP_get0_order(fast.get()); }
};

// c·G as affine plain residues.
std::pair<Bn, Bn> multiple(const Twins &t, const BIGNUM *c) {
  Point r(EC_POINT_new(t.fast.get()));
  Bn x = bn(), y = bn();
  EXPECT_EQ(EC_POINT_mul(t.fast.get(), r.get(), c, nullptr, nullptr, t.ctx.get()), 1);
  EXPECT_EQ(EC_POINT_get_affine_coordinates(t.fast.get(), r.get(), x.get(), y.get(), t.ctx.get()), 1);
  return {std::move(x), std::move(y)};
}

// u1·G + u2·Q on both groups, Q given by affine coordinates (in Jacobian
// form with a random Z when asked): the table's sum is left affine, the
// general one is not, which tells which of them ran.
void expect_same_sum(const Twins &t, const BIGNUM *u1, const BIGNUM *u2, const BIGNUM *qx, const BIGNUM *qy,
                     bool jacobian_q, bool table = true) {
  SCOPED_TRACE(testing::Message() << "u1 " << to_hex(u1) << " u2 " << to_hex(u2) << (jacobian_q ? " Q Jacobian" : ""));
  BN_CTX *ctx = t.ctx.get();
  Point q = jacobian_q ? jacobian(t.fast.get(), qx, qy, ctx) : point(t.fast.get(), qx, qy, ctx);
  Point q_slow = point(t.slow.get(), qx, qy, ctx);
  Point fast(EC_POINT_new(t.fast.get())), slow(EC_POINT_new(t.slow.get()));
  ASSERT_EQ(EC_POINT_mul(t.fast.get(), fast.get(), u1, q.get(), u2, ctx), 1);
  ASSERT_EQ(EC_POINT_mul(t.slow.get(), slow.get(), u1, q_slow.get(), u2, ctx), 1);
  EXPECT_EQ(affine(t.fast.get(), fast.get(), ctx), affine(t.slow.get(), slow.get(), ctx));
  if (!EC_POINT_is_at_infinity(t.fast.get(), fast.get())) {
    EXPECT_EQ(fast->Z_is_one, table ? 1 : 0);
    EXPECT_EQ(EC_POINT_is_on_curve(t.fast.get(), fast.get(), ctx), 1);
  }
}

Bn sum_of(const BIGNUM *a, BN_ULONG w) {
  Bn r(BN_dup(a));
  BN_add_word(r.get(), w);
  return r;
}
Bn less(const BIGNUM *a, BN_ULONG w) {
  Bn r(BN_dup(a));
  BN_sub_word(r.get(), w);
  return r;
}

TEST(EcP256Sum, EdgeScalarsMatchTheGeneralSum) {
  Twins t;
  ASSERT_NE(t.fast, nullptr);
  ASSERT_NE(t.slow, nullptr);
  ASSERT_EQ(krvn_ec_GFp_p256_base_serves(t.fast.get()), 1);
  const BIGNUM *n = t.n();
  Bn c = random_below(n);
  auto [qx, qy] = multiple(t, c.get());
  std::vector<Bn> edges;
  // The top digits of both windows (seven bits for G, five for Q).
  for (BN_ULONG w : {0u, 1u, 2u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 63u, 64u, 65u}) edges.push_back(word(w));
  edges.push_back(less(n, 1));
  edges.push_back(Bn(BN_dup(n)));
  edges.push_back(sum_of(n, 1));
  edges.push_back(random_below(n));
  for (const char *h : {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                        "8000000000000000000000000000000000000000000000000000000000000000",
                        "8888888888888888888888888888888888888888888888888888888888888888",
                        "7777777777777777777777777777777777777777777777777777777777777777",
                        "5555555555555555555555555555555555555555555555555555555555555555"})
    edges.push_back(hex(h));
  for (const Bn &u1 : edges)
    for (const Bn &u2 : edges) expect_same_sum(t, u1.get(), u2.get(), qx.get(), qy.get(), false);
  // u1 wider than the order, up to the ten words the reduction takes, and
  // beyond; u2 wider than eight words. The general sum takes what the
  // table's does not.
  const struct {
    const char *hex;
    bool as_u1, as_u2;
  } kWide[] = {
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true, false},
      {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", false, false},
      {"1FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true, false},
  };
  for (const auto &w : kWide) {
    Bn wide = hex(w.hex), u = random_below(n);
    expect_same_sum(t, wide.get(), u.get(), qx.get(), qy.get(), true, w.as_u1);
    expect_same_sum(t, u.get(), wide.get(), qx.get(), qy.get(), true, w.as_u2);
  }
  // A negative scalar is left to the general sum.
  Bn negative = random_below(n), u = random_below(n);
  BN_set_negative(negative.get(), 1);
  expect_same_sum(t, negative.get(), u.get(), qx.get(), qy.get(), false, false);
  expect_same_sum(t, u.get(), negative.get(), qx.get(), qy.get(), false, false);
}

// Q = c·G with u1 = −c·u2 mod n lands on infinity at the end; with u1 =
// c·u2 it is twice u1·G. Q = ±G with equal small digits meets the double
// or infinity at the first addition, and Q = −G with equal top digits
// passes through infinity before the low digits add more.
TEST(EcP256Sum, SumsThroughInfinityAndTheDouble) {
  Twins t;
  ASSERT_NE(t.slow, nullptr);
  BN_CTX *ctx = t.ctx.get();
  const BIGNUM *n = t.n();
  for (int i = 0; i < 8; ++i) {
    Bn c = random_below(n), u2 = random_below(n), u1 = bn(), neg = bn();
    auto [qx, qy] = multiple(t, c.get());
    ASSERT_EQ(BN_mod_mul(u1.get(), c.get(), u2.get(), n, ctx), 1);
    expect_same_sum(t, u1.get(), u2.get(), qx.get(), qy.get(), i % 2 != 0);
    ASSERT_EQ(BN_mod_sub(neg.get(), n, u1.get(), n, ctx), 1);
    expect_same_sum(t, neg.get(), u2.get(), qx.get(), qy.get(), i % 2 != 0);
    Point r(EC_POINT_new(t.fast.get()));
    Point q = point(t.fast.get(), qx.get(), qy.get(), ctx);
    ASSERT_EQ(EC_POINT_mul(t.fast.get(), r.get(), neg.get(), q.get(), u2.get(), ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(t.fast.get(), r.get()), 1);
  }
  Bn one = word(1), minus_one = less(n, 1);
  auto [gx, gy] = multiple(t, one.get());
  auto [mx, my] = multiple(t, minus_one.get());
  for (BN_ULONG w : {1u, 3u, 5u, 7u, 9u, 0x21u}) {
    Bn u = word(w);
    expect_same_sum(t, u.get(), u.get(), gx.get(), gy.get(), false);
    expect_same_sum(t, u.get(), u.get(), mx.get(), my.get(), false);
  }
  for (const char *h : {"100000000000000000000000000000000000000000000000000000000000005",
                        "100000000000000000000000000000000000000000000000000000000000003"}) {
    Bn top = hex(h);
    Bn other = hex("100000000000000000000000000000000000000000000000000000000000003");
    expect_same_sum(t, top.get(), other.get(), mx.get(), my.get(), false);
    expect_same_sum(t, top.get(), other.get(), mx.get(), my.get(), true);
  }
}

TEST(EcP256Sum, RandomSumsMatchTheGeneralSum) {
  Twins t;
  ASSERT_NE(t.slow, nullptr);
  for (int i = 0; i < 32; ++i) {
    Bn c = random_below(t.n()), u1 = random_below(t.n()), u2 = random_below(t.n());
    auto [qx, qy] = multiple(t, c.get());
    expect_same_sum(t, u1.get(), u2.get(), qx.get(), qy.get(), i % 2 != 0);
  }
}

// Another generator of the same curve keeps the general sum, whose point
// is not left affine, and still gives the right value.
TEST(EcP256Sum, AnotherGeneratorTakesTheGeneralSum) {
  Twins t;
  BN_CTX *ctx = t.ctx.get();
  Group moved(EC_GROUP_dup(t.fast.get()));
  Point twice(EC_POINT_new(moved.get()));
  ASSERT_EQ(EC_POINT_dbl(moved.get(), twice.get(), EC_GROUP_get0_generator(moved.get()), ctx), 1);
  ASSERT_EQ(EC_POINT_make_affine(moved.get(), twice.get(), ctx), 1);
  ASSERT_EQ(EC_GROUP_set_generator(moved.get(), twice.get(), t.n(), BN_value_one()), 1);
  Bn u1 = random_below(t.n()), u2 = random_below(t.n()), u1x2 = bn();
  ASSERT_EQ(BN_mod_add(u1x2.get(), u1.get(), u1.get(), t.n(), ctx), 1);
  const EC_POINT *g = EC_GROUP_get0_generator(t.fast.get());
  Point r(EC_POINT_new(moved.get())), want(EC_POINT_new(t.fast.get()));
  ASSERT_EQ(EC_POINT_mul(moved.get(), r.get(), u1.get(), g, u2.get(), ctx), 1);
  ASSERT_EQ(EC_POINT_mul(t.fast.get(), want.get(), u1x2.get(), g, u2.get(), ctx), 1);
  EXPECT_EQ(affine(moved.get(), r.get(), ctx), affine(t.fast.get(), want.get(), ctx));
  EXPECT_EQ(r->Z_is_one, 0);
}

}  // namespace
