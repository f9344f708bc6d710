// Sums and doublings of multiples of G against Nettle's scalar
// multiplication, on P-192 to P-521 and every prime-field method; Nettle's
// generator confirms the curve data file.
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "ec_nettle.h"

namespace {

using namespace ectest;

// Checks the group's point arithmetic against an independent implementation by comparing affine
// coordinates as text. Nettle supplies k1·G, k2·G, their sum and the double of the first, while
// the group adds and doubles points built from the first two. Generators are compared first, since
// a different G would spoil the later results. A name that matches none of the four tests here
// selects the 521-bit curve.
const struct ecc_curve *nettle_curve(const std::string &name) {
  if (name == "P-192") return nettle_get_secp_192r1();
  if (name == "P-224") return nettle_get_secp_224r1();
  if (name == "P-256") return nettle_get_secp_256r1();
  if (name == "P-384") return nettle_get_secp_384r1();
  return nettle_get_secp_521r1();
}

TEST(EcNettle, SumsAndDoublingsOfMultiples) {
  Ctx ctx(BN_CTX_new());
  for (const Curve &c : curves()) {
    const struct ecc_curve *curve = nettle_curve(c.name);
    ASSERT_EQ(static_cast<int>(ecc_bit_size(curve)), BN_num_bits(c.p.get())) << c.name;
    const Affine gen = nettle_mul_g(curve, BN_value_one());
    EXPECT_EQ(AffineRef::text(gen), std::make_pair(to_hex(c.gx.get()), to_hex(c.gy.get())))
        << c.name;
    for (const Method &m : methods()) {
      SCOPED_TRACE(c.name + " " + m.name);
      Group g = make_group(c, m.get(), ctx.get());
      ASSERT_NE(g, nullptr);
      for (int i = 0; i < 6; ++i) {
        // Scalars below n/2 keep every sum and double below n.
        Bn half = bn();
        BN_rshift1(half.get(), c.n.get());
        Bn k1 = random_below(half.get()), k2 = random_below(half.get()), ks = bn(), kd = bn();
        // Adding 1 keeps the scalars nonzero, which Nettle requires along with k < n. If n were
        // 11, half would be 5, k would run from 1 to 5, and k1 + k2 or 2·k1 would reach at most
        // 10.
        BN_add_word(k1.get(), 1);
        BN_add_word(k2.get(), 1);
        BN_add(ks.get(), k1.get(), k2.get());
        BN_lshift1(kd.get(), k1.get());
        Affine a1 = nettle_mul_g(curve, k1.get()), a2 = nettle_mul_g(curve, k2.get());
        Point p1 = jacobian(g.get(), a1.x.get(), a1.y.get(), ctx.get());
        // Odd rounds build the second operand with jacobian and even ones with point, so addition
        // meets both.
        Point p2 = (i & 1) ? jacobian(g.get(), a2.x.get(), a2.y.get(), ctx.get())
                           : point(g.get(), a2.x.get(), a2.y.get(), ctx.get());
        Point r(EC_POINT_new(g.get()));
        ASSERT_EQ(EC_POINT_add(g.get(), r.get(), p1.get(), p2.get(), ctx.get()), 1);
        EXPECT_EQ(affine(g.get(), r.get(), ctx.get()), AffineRef::text(nettle_mul_g(curve, ks.get())));
        ASSERT_EQ(EC_POINT_dbl(g.get(), r.get(), p1.get(), ctx.get()), 1);
        EXPECT_EQ(affine(g.get(), r.get(), ctx.get()), AffineRef::text(nettle_mul_g(curve, kd.get())));
      }
      // A whole multiple through the group's own additions and doublings.
      Bn k = random_below(c.n.get());
      Point kg = times(g.get(), k.get(), EC_GROUP_get0_generator(g.get()), ctx.get());
      EXPECT_EQ(affine(g.get(), kg.get(), ctx.get()), AffineRef::text(nettle_mul_g(curve, k.get())));
    }
  }
}

}  // namespace
