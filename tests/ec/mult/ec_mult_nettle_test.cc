// Products against Nettle on P-192 to P-521 and every prime-field method:
// k·G and k·P for random k on the ladder and the wNAF path, with and
// without the generator table, and the verification sum u1·G + u2·Q.
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "mult_support.h"

namespace {

using namespace ectest;

// Compares EC_POINT_mul with Nettle as an independent reference, passing numbers between the two
// libraries as hexadecimal text. One NettleMul per curve serves every method and round, each call
// overwriting its scratch values. A round draws k and kp, lets Nettle form P = kp·G, and checks
// k·G and k·P on a plain group and k·G on one with a precomputed table. The two-term sum is
// checked by taking two Nettle products and adding them with AffineRef.
const struct ecc_curve *nettle_curve(const std::string &name) {
  static const std::map<std::string, const struct ecc_curve *(*)()> by_name = {
      {"P-192", nettle_get_secp_192r1}, {"P-224", nettle_get_secp_224r1},
      {"P-256", nettle_get_secp_256r1}, {"P-384", nettle_get_secp_384r1},
      {"P-521", nettle_get_secp_521r1}};
  // A name outside the map makes at() throw std::out_of_range, so a curve added to curves() needs
  // an entry here first.
  return by_name.at(name)();
}

// Nettle's points and scalars for the length of one product.
class NettleMul {
 public:
  explicit NettleMul(const struct ecc_curve *curve) : curve_(curve) {
    mpz_inits(x_, y_, k_, nullptr);
    ecc_point_init(&p_, curve);
    ecc_point_init(&r_, curve);
    ecc_scalar_init(&s_, curve);
  }
  ~NettleMul() {
    ecc_scalar_clear(&s_);
    ecc_point_clear(&r_);
    ecc_point_clear(&p_);
    mpz_clears(x_, y_, k_, nullptr);
  }
  // k·(px, py), or k·G when px is null; k in [1, n).
  std::pair<std::string, std::string> mul(const BIGNUM *k, const BIGNUM *px, const BIGNUM *py) {
    mpz_set_str(k_, to_hex(k).c_str(), 16);
    // Nettle accepts only 0 < k < n and returns 0 otherwise, which is why callers draw from
    // nonzero_below.
    EXPECT_EQ(ecc_scalar_set(&s_, k_), 1);
    if (px == nullptr) {
      ecc_point_mul_g(&r_, &s_);
    } else {
      mpz_set_str(x_, to_hex(px).c_str(), 16);
      mpz_set_str(y_, to_hex(py).c_str(), 16);
      // Setting the point also checks the curve equation, so a wrong P fails here and not as a
      // puzzling mismatch later.
      EXPECT_EQ(ecc_point_set(&p_, x_, y_), 1);
      ecc_point_mul(&r_, &s_, &p_);
    }
    // x_ and y_ now take the result, overwriting the input coordinates.
    ecc_point_get(&r_, x_, y_);
    return {text(x_), text(y_)};
  }

 private:
  static std::string text(const mpz_t z) {
    char *s = mpz_get_str(nullptr, 16, z);
    // GMP's digits go through a BIGNUM so that both sides of a comparison are spelled by to_hex.
    std::string out = to_hex(hex(s).get());
    // Given a null buffer, mpz_get_str allocates with GMP's allocator, malloc by default, hence
    // free.
    free(s);
    return out;
  }
  const struct ecc_curve *curve_;
  mpz_t x_, y_, k_;
  struct ecc_point p_, r_;
  struct ecc_scalar s_;
};

Bn nonzero_below(const BIGNUM *n) {
  Bn k = random_below(n);
  if (BN_is_zero(k.get())) BN_one(k.get());
  return k;
}

TEST(EcMultNettle, RandomProductsOnBothPaths) {
  Ctx ctx(BN_CTX_new());
  for (const Curve &c : curves()) {
    NettleMul ref(nettle_curve(c.name));
    for (const Method &m : methods()) {
      Group g = make_group(c, m.get(), ctx.get());
      Group table = make_group(c, m.get(), ctx.get());
      ASSERT_NE(g, nullptr);
      // Only this group gets a table; g stays without one, so both generator routes are compared
      // with the same want_g.
      ASSERT_EQ(EC_GROUP_precompute_mult(table.get(), ctx.get()), 1);
      for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(c.name + " " + m.name + " round " + std::to_string(round));
        Bn k = nonzero_below(c.n.get()), kp = nonzero_below(c.n.get());
        const auto want_g = ref.mul(k.get(), nullptr, nullptr);
        const auto p_xy = ref.mul(kp.get(), nullptr, nullptr);
        Point p = point(g.get(), hex(p_xy.first).get(), hex(p_xy.second).get(), ctx.get());
        const auto want_p = ref.mul(k.get(), hex(p_xy.first).get(), hex(p_xy.second).get());
        for (Path path : {Path::kLadder, Path::kWnaf}) {
          SCOPED_TRACE(path_name(path));
          Point r = mul(g.get(), k.get(), nullptr, path, ctx.get());
          EXPECT_EQ(affine(g.get(), r.get(), ctx.get()), want_g);
          r = mul(table.get(), k.get(), nullptr, path, ctx.get());
          EXPECT_EQ(affine(table.get(), r.get(), ctx.get()), want_g);
          r = mul(g.get(), k.get(), p.get(), path, ctx.get());
          EXPECT_EQ(affine(g.get(), r.get(), ctx.get()), want_p);
        }
        // u1·G + u2·P, the two products added by the affine reference.
        Bn u2 = nonzero_below(c.n.get());
        const auto a = ref.mul(k.get(), nullptr, nullptr);
        const auto b = ref.mul(u2.get(), hex(p_xy.first).get(), hex(p_xy.second).get());
        AffineRef sum(c.p.get(), c.a.get(), ctx.get());
        const auto want = AffineRef::text(sum.add({hex(a.first), hex(a.second)},
                                                  {hex(b.first), hex(b.second)}));
        for (const EC_GROUP *grp : {g.get(), table.get()}) {
          Point r(EC_POINT_new(grp));
          // k serves as u1 here, so a is the same product as want_g.
          ASSERT_EQ(EC_POINT_mul(grp, r.get(), k.get(), p.get(), u2.get(), ctx.get()), 1);
          EXPECT_EQ(affine(grp, r.get(), ctx.get()), want);
        }
      }
    }
  }
}

}  // namespace
