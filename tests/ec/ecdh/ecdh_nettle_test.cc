// The secret equals Nettle's x-coordinate of d·Q on P-192 to P-521, for
// random own scalars and random peer points.
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "ecdh_support.h"

namespace {

using namespace ecdhtest;

// Pads to 2·len digits because mpz_get_str drops leading zeros, so a 24-byte x that prints as 46
// digits gets "00" in front. The value must fit in len bytes.
std::string mpz_hex(const mpz_t z, size_t len) {
  char *s = mpz_get_str(nullptr, 16, z);
  std::string out(s);
  // Given a null buffer, GMP allocates the string itself, by default with malloc, so the caller
  // frees it.
  free(s);
  return std::string(2 * len - out.size(), '0') + out;
}

TEST(EcdhNettle, SecretIsNettlesProductX) {
  const struct {
    const char *sn;
    const struct ecc_curve *(*curve)();
    // Field length in bytes, rounded up: 521 bits take 66 bytes.
    size_t len;
  } cases[] = {{"prime192v1", nettle_get_secp_192r1, 24},
               {"secp224r1", nettle_get_secp_224r1, 28},
               {"prime256v1", nettle_get_secp_256r1, 32},
               {"secp384r1", nettle_get_secp_384r1, 48},
               {"secp521r1", nettle_get_secp_521r1, 66}};
  mpz_t x, y, d;
  mpz_inits(x, y, d, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sn);
    struct ecc_point q, r;
    struct ecc_scalar s;
    ecc_point_init(&q, c.curve());
    ecc_point_init(&r, c.curve());
    ecc_scalar_init(&s, c.curve());
    for (int i = 0; i < 8; ++i) {
      Key own = generated(OBJ_sn2nid(c.sn)), peer = generated(OBJ_sn2nid(c.sn));
      Bn px = ectest::bn(), py = ectest::bn();
      ASSERT_EQ(EC_POINT_get_affine_coordinates(EC_KEY_get0_ec_group(peer.get()),
                                                EC_KEY_get0_public_point(peer.get()), px.get(),
                                                py.get(), nullptr),
                1);
      mpz_set_str(x, ectest::to_hex(px.get()).c_str(), 16);
      mpz_set_str(y, ectest::to_hex(py.get()).c_str(), 16);
      mpz_set_str(d, ectest::to_hex(EC_KEY_get0_private_scalar(own.get())).c_str(), 16);
      // Nettle accepts the pair only when it satisfies the curve equation, so this also checks
      // that both libraries mean the same curve.
      ASSERT_EQ(ecc_point_set(&q, x, y), 1);
      ASSERT_EQ(ecc_scalar_set(&s, d), 1);
      ecc_point_mul(&r, &s, &q);
      // x is reused for the result, which is fine because q already holds its own copy of the
      // peer's coordinates. The null skips y, which ECDH does not use.
      ecc_point_get(&r, x, nullptr);
      EXPECT_EQ(secret(own.get(), EC_KEY_get0_public_point(peer.get())), mpz_hex(x, c.len));
    }
    ecc_scalar_clear(&s);
    ecc_point_clear(&r);
    ecc_point_clear(&q);
  }
  mpz_clears(x, y, d, nullptr);
}

}  // namespace
