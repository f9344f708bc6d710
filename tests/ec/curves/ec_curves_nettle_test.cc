// The NIST prime rows against Nettle's curves: the generator, and n - 1
// times it, which is -G only when the table's order and field are Nettle's.
#include "tests/ec/group/ec_nettle.h"
#include "include/internal/ec.h"

namespace {

using namespace ectest;

TEST(EcBuiltinCurvesNettle, NistPrimeRows) {
  Ctx ctx(BN_CTX_new());
  const struct {
    int nid;
    const struct ecc_curve *(*get)();
  } rows[] = {{409, nettle_get_secp_192r1},
              {713, nettle_get_secp_224r1},
              {415, nettle_get_secp_256r1},
              {715, nettle_get_secp_384r1},
              {716, nettle_get_secp_521r1}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.nid);
    Group g(EC_GROUP_new_by_curve_name(r.nid));
    ASSERT_NE(g, nullptr);
    const struct ecc_curve *curve = r.get();
    EXPECT_EQ(static_cast<int>(ecc_bit_size(curve)), EC_GROUP_get_degree(g.get()));
    const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
    EXPECT_EQ(AffineRef::text(nettle_mul_g(curve, BN_value_one())), affine(g.get(), gen, ctx.get()));
    Bn n1(BN_dup(EC_GROUP_get0_order(g.get())));
    BN_sub_word(n1.get(), 1);
    Point neg(EC_POINT_dup(gen, g.get()));
    ASSERT_EQ(EC_POINT_invert(g.get(), neg.get(), ctx.get()), 1);
    EXPECT_EQ(AffineRef::text(nettle_mul_g(curve, n1.get())), affine(g.get(), neg.get(), ctx.get()));
  }
}

}  // namespace
