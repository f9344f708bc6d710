// The exchange's secret equals Nettle's x-coordinate of d·Q on P-224 to
// P-521, for random own keys and random peers.
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "exch_support.h"

namespace {

using namespace exchtest;

// Frees the number on every way out of a test, including the early return of a failed ASSERT.
struct MpzOwner {
  mpz_t v;
  MpzOwner() { mpz_init(v); }
  ~MpzOwner() { mpz_clear(v); }
};

// Reads big-endian bytes: most significant word first, in words of one byte. Leading zeros do not
// change the value.
void from_bytes(mpz_t z, const unsigned char *p, size_t n) { mpz_import(z, n, 1, 1, 1, 0, p); }

// mpz_export writes no leading zeros, so its n bytes are copied to the end of a zeroed buffer. A
// value of 31 bytes with len 32 gets one zero in front, and a value of 0 exports nothing and gives
// all zeros. The value must fit into len bytes.
Bytes to_bytes(const mpz_t z, size_t len) {
  Bytes out(len);
  size_t n = 0;
  Bytes tmp((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  mpz_export(tmp.data(), &n, 1, 1, 1, 0, z);
  std::copy(tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(n), out.end() - static_cast<std::ptrdiff_t>(n));
  return out;
}

TEST(EcdhExchangeNettle, SecretIsNettlesProductX) {
  const struct {
    const char *group;
    const struct ecc_curve *(*curve)();
    size_t len;
  } cases[] = {{"P-224", nettle_get_secp_224r1, 28},
               {"P-256", nettle_get_secp_256r1, 32},
               {"P-384", nettle_get_secp_384r1, 48},
               {"P-521", nettle_get_secp_521r1, 66}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    struct ecc_point q, r;
    struct ecc_scalar s;
    ecc_point_init(&q, c.curve());
    ecc_point_init(&r, c.curve());
    ecc_scalar_init(&s, c.curve());
    MpzOwner x, y, d;
    for (int i = 0; i < 6; ++i) {
      Pkey own = generated("EC", c.group), peer = generated("EC", c.group);
      ASSERT_TRUE(own && peer);
      // Sized for P-521: a format byte and two coordinates of 66 bytes, 133 in all.
      unsigned char pub[1 + 2 * 66];
      size_t publen = 0;
      ASSERT_EQ(EVP_PKEY_get_octet_string_param(peer.get(), "pub", pub, sizeof(pub), &publen), 1);
      ASSERT_EQ(publen, 1 + 2 * c.len);
      from_bytes(x.v, pub + 1, c.len);
      from_bytes(y.v, pub + 1 + c.len, c.len);
      BIGNUM *priv = nullptr;
      ASSERT_EQ(EVP_PKEY_get_bn_param(own.get(), "priv", &priv), 1);
      Bytes dbytes(static_cast<size_t>(BN_num_bytes(priv)));
      BN_bn2bin(priv, dbytes.data());
      BN_clear_free(priv);
      from_bytes(d.v, dbytes.data(), dbytes.size());
      // Nettle returns 1 here for a point on the curve, and below for a scalar in range, so these
      // checks also cover the generated keys.
      ASSERT_EQ(ecc_point_set(&q, x.v, y.v), 1);
      ASSERT_EQ(ecc_scalar_set(&s, d.v), 1);
      ecc_point_mul(&r, &s, &q);
      ecc_point_get(&r, x.v, nullptr);
      EXPECT_EQ(derive(own.get(), peer.get()), to_bytes(x.v, c.len));
    }
    ecc_scalar_clear(&s);
    ecc_point_clear(&r);
    ecc_point_clear(&q);
  }
}

}  // namespace
