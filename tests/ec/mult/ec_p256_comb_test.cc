// k·G on P-256 from the generator's table: the table (and the odd multiples
// beside it) against the toolkit's own point arithmetic, the groups it takes, and products against the
// ladder over the scalars whose digits or reduction sit at an edge.
#include <cstdint>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "include/korvane/objects.h"
#include "mult_support.h"

namespace table {
// Checks the fixed P-256 tables and the generator products built on them. The included tables need
// this struct declared first, and from_words turns their word arrays into big numbers. The first
// test rebuilds each entry by point addition and doubling, the second checks which groups
// krvn_ec_GFp_p256_base_serves accepts, and the third compares EC_POINT_mul with a direct call to
// the ladder, which acts as the reference.
struct Affine {
  uint32_t x[8], y[8];
};
#include "crypto/ec/ecp_p256_table.inc"
}  // namespace table

namespace {

using namespace ectest;

Group p256() { return Group(EC_GROUP_new_by_curve_name(OBJ_sn2nid("prime256v1"))); }

// Words are stored least significant first, so the loop starts at w[7] and shifts what it has by
// 32 bits before adding the next. With w[1] = 1, w[0] = 5 and the rest zero the result is 2^32 +
// 5.
Bn from_words(const uint32_t (&w)[8]) {
  Bn r = bn();
  for (int i = 7; i >= 0; --i) {
    BN_lshift(r.get(), r.get(), 32);
    BN_add_word(r.get(), w[i]);
  }
  return r;
}

TEST(EcP256Comb, TableIsTheGeneratorsMultiples) {
  Ctx ctx(BN_CTX_new());
  Group g = p256();
  ASSERT_NE(g, nullptr);
  // A copy, because base is doubled in place from row to row while the group's generator must stay
  // as it is.
  Point base(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
  Point entry(EC_POINT_new(g.get()));
  Bn x = bn(), y = bn(), xm = bn(), ym = bn();
  // At the top of row i, base is 2^(8i)·G, and entry j must be (j + 1)·base. Row 1, entry 2 is
  // therefore 3·256·G = 768·G.
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(EC_POINT_copy(entry.get(), base.get()), 1);
    for (int j = 0; j < 8; ++j) {
      SCOPED_TRACE(testing::Message() << "row " << i << " entry " << j);
      ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), entry.get(), x.get(), y.get(), ctx.get()), 1);
      // The table keeps affine coordinates in Montgomery form, so the plain ones are encoded
      // before they are compared.
      ASSERT_EQ(krvn_ec_GFp_mont_field_encode(g.get(), xm.get(), x.get(), ctx.get()), 1);
      ASSERT_EQ(krvn_ec_GFp_mont_field_encode(g.get(), ym.get(), y.get(), ctx.get()), 1);
      EXPECT_EQ(BN_cmp(xm.get(), from_words(table::kP256Base[i][j].x).get()), 0);
      EXPECT_EQ(BN_cmp(ym.get(), from_words(table::kP256Base[i][j].y).get()), 0);
      // For j = 0 both operands are the same point, so this addition has to act as a doubling.
      ASSERT_EQ(EC_POINT_add(g.get(), entry.get(), entry.get(), base.get(), ctx.get()), 1);
    }
    // Eight doublings multiply base by 256, the step from one row to the next.
    for (int d = 0; d < 8; ++d) ASSERT_EQ(EC_POINT_dbl(g.get(), base.get(), base.get(), ctx.get()), 1);
  }
  // The odd multiples G, 3G, 5G, ... that verification's sums read.
  Point twice(EC_POINT_new(g.get()));
  // Consecutive odd multiples differ by 2G, so entry starts at G and grows by twice: G, 3G, 5G.
  ASSERT_EQ(EC_POINT_dbl(g.get(), twice.get(), EC_GROUP_get0_generator(g.get()), ctx.get()), 1);
  ASSERT_EQ(EC_POINT_copy(entry.get(), EC_GROUP_get0_generator(g.get())), 1);
  for (const table::Affine &odd : table::kP256Odd) {
    // The label comes from the element's index: index 3 gives 2·3 + 1 = 7.
    SCOPED_TRACE(testing::Message() << "odd multiple " << 2 * (&odd - table::kP256Odd) + 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), entry.get(), x.get(), y.get(), ctx.get()), 1);
    ASSERT_EQ(krvn_ec_GFp_mont_field_encode(g.get(), xm.get(), x.get(), ctx.get()), 1);
    ASSERT_EQ(krvn_ec_GFp_mont_field_encode(g.get(), ym.get(), y.get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(xm.get(), from_words(odd.x).get()), 0);
    EXPECT_EQ(BN_cmp(ym.get(), from_words(odd.y).get()), 0);
    ASSERT_EQ(EC_POINT_add(g.get(), entry.get(), entry.get(), twice.get(), ctx.get()), 1);
  }
  Bn p = bn(), a = bn(), b = bn(), bm = bn();
  ASSERT_EQ(EC_GROUP_get_curve(g.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
  // Only b is encoded: the table holds it in Montgomery form, but the prime and the order as plain
  // integers.
  ASSERT_EQ(krvn_ec_GFp_mont_field_encode(g.get(), bm.get(), b.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(p.get(), from_words(table::kP256Prime).get()), 0);
  EXPECT_EQ(BN_cmp(bm.get(), from_words(table::kP256B).get()), 0);
  EXPECT_EQ(BN_cmp(EC_GROUP_get0_order(g.get()), from_words(table::kP256Order).get()), 0);
}

TEST(EcP256Comb, ServesOnlyTheGroupItWasMadeFor) {
  Ctx ctx(BN_CTX_new());
  Group g = p256();
  EXPECT_EQ(krvn_ec_GFp_p256_base_serves(g.get()), 1);
  // Another generator of the same curve: its multiples are not the table's.
  Group moved(EC_GROUP_dup(g.get()));
  Point twice(EC_POINT_new(moved.get()));
  ASSERT_EQ(EC_POINT_dbl(moved.get(), twice.get(), EC_GROUP_get0_generator(moved.get()), ctx.get()), 1);
  ASSERT_EQ(EC_POINT_make_affine(moved.get(), twice.get(), ctx.get()), 1);
  // Order and cofactor stay those of P-256 and the new generator is affine, so what sets this
  // group apart is the point itself.
  ASSERT_EQ(EC_GROUP_set_generator(moved.get(), twice.get(), EC_GROUP_get0_order(g.get()), BN_value_one()), 1);
  EXPECT_EQ(krvn_ec_GFp_p256_base_serves(moved.get()), 0);
  // With 2G as generator, 5 times it must equal 10·G in the original group. Reading the fixed
  // table by mistake would give 5·G.
  Bn k = word(5), two = word(2), ten = bn();
  ASSERT_EQ(BN_mul(ten.get(), k.get(), two.get(), ctx.get()), 1);
  Point r5(EC_POINT_new(moved.get())), r10(EC_POINT_new(g.get()));
  ASSERT_EQ(EC_POINT_mul(moved.get(), r5.get(), k.get(), nullptr, nullptr, ctx.get()), 1);
  ASSERT_EQ(EC_POINT_mul(g.get(), r10.get(), ten.get(), nullptr, nullptr, ctx.get()), 1);
  EXPECT_EQ(affine(g.get(), r5.get(), ctx.get()), affine(g.get(), r10.get(), ctx.get()));
  // The same curve under the simple method, and other curves of eight words.
  Group simple = make_group(curve(2), EC_GFp_simple_method(), ctx.get());
  EXPECT_EQ(krvn_ec_GFp_p256_base_serves(simple.get()), 0);
  for (const char *name : {"secp256k1", "brainpoolP256r1", "secp384r1"}) {
    Group other(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name)));
    EXPECT_EQ(krvn_ec_GFp_p256_base_serves(other.get()), 0) << name;
  }
}

// Scalars at the edges of the digits (every nibble 8 or 7, so the carries
// run the whole length), of the choice between k and n - k, and of the
// reduction (n, multiples of n, widths of nine and ten words), then some
// at random, each against the ladder.
TEST(EcP256Comb, ProductsMatchTheLadder) {
  Ctx ctx(BN_CTX_new());
  Group g = p256();
  const BIGNUM *n = EC_GROUP_get0_order(g.get());
  std::vector<Bn> ks;
  // A row holds 1 to 8 times its base, so 7, 8 and 9 lie around the largest multiple a single
  // entry can supply, and 15, 16 and 17 around the next nibble.
  for (BN_ULONG w : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 0x88u}) ks.push_back(word(w));
  // The two values starting with 7FFFFFFF8 are (n - 1)/2 and (n + 1)/2. They add up to n, so they
  // sit on either side of the point where k and n - k change places in size.
  for (const char *h : {"8888888888888888888888888888888888888888888888888888888888888888",
                        "7777777777777777777777777777777777777777777777777777777777777777",
                        "8000000000000000000000000000000000000000000000000000000000000000",
                        "7FFFFFFF800000007FFFFFFFFFFFFFFFDE737D56D38BCF4279DCE5617E3192A8",
                        "7FFFFFFF800000007FFFFFFFFFFFFFFFDE737D56D38BCF4279DCE5617E3192A9",
                        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                        "1FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})
    ks.push_back(hex(h));
  // Covers n - 3 to n + 3. For w = 0 both copies equal n and the product is infinity; n + 3 must
  // give 3·G.
  for (BN_ULONG w : {0u, 1u, 2u, 3u}) {
    Bn v(BN_dup(n));
    BN_sub_word(v.get(), w);
    ks.push_back(std::move(v));
    Bn u(BN_dup(n));
    BN_add_word(u.get(), w);
    ks.push_back(std::move(u));
  }
  // 60·n takes 262 bits, more than the order's 256, and is a multiple of n, so its product is
  // infinity.
  Bn sixty_n = word(60);
  ASSERT_EQ(BN_mul(sixty_n.get(), sixty_n.get(), n, ctx.get()), 1);
  ks.push_back(std::move(sixty_n));
  for (int i = 0; i < 40; ++i) ks.push_back(random_below(n));
  for (const Bn &k : ks) {
    SCOPED_TRACE(to_hex(k.get()));
    Point ladder(EC_POINT_new(g.get())), comb(EC_POINT_new(g.get()));
    ASSERT_EQ(krvn_ec_scalar_mul_ladder(g.get(), ladder.get(), k.get(), nullptr, ctx.get()), 1);
    ASSERT_EQ(EC_POINT_mul(g.get(), comb.get(), k.get(), nullptr, nullptr, ctx.get()), 1);
    EXPECT_EQ(affine(g.get(), comb.get(), ctx.get()), affine(g.get(), ladder.get(), ctx.get()));
    // Infinity has no affine coordinates, so the flag is compared in its own right.
    EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), comb.get()), EC_POINT_is_at_infinity(g.get(), ladder.get()));
    if (!EC_POINT_is_at_infinity(g.get(), comb.get())) {
      // The product must come back already affine, with Z equal to one; a correct point in another
      // form fails here.
      EXPECT_EQ(comb->Z_is_one, 1);
      EXPECT_EQ(EC_POINT_is_on_curve(g.get(), comb.get(), ctx.get()), 1);
    }
    // A register padded with zero words, as the signing nonce's is.
    for (int width : {9, 10}) {
      // Padding can only lengthen a scalar, so one that already has more words than this width is
      // skipped.
      if (bn_get_top(k.get()) > width) continue;
      Bn wide(BN_dup(k.get()));
      ASSERT_EQ(krvn_bn_widen_fixed_top(wide.get(), width), 1);
      // Confirms that the zero words are still counted in top; without them the product below
      // would only repeat the earlier one.
      ASSERT_EQ(bn_get_top(wide.get()), width);
      Point again(EC_POINT_new(g.get()));
      ASSERT_EQ(EC_POINT_mul(g.get(), again.get(), wide.get(), nullptr, nullptr, ctx.get()), 1);
      // EC_POINT_cmp returns 0 for equal points, two infinities included, so the padded zero and
      // the multiples of n need no separate case.
      EXPECT_EQ(EC_POINT_cmp(g.get(), again.get(), comb.get(), ctx.get()), 0) << width;
    }
  }
}

}  // namespace
