// k·G from Nettle, shared by the EC tests that compare with it.
#ifndef QUORIX_TESTS_EC_GROUP_EC_NETTLE_H
#define QUORIX_TESTS_EC_GROUP_EC_NETTLE_H

#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "ec_support.h"

namespace ectest {

inline Bn from_mpz(const mpz_t z) {
  char *s = mpz_get_str(nullptr, 16, z);
  Bn b = hex(s);
  free(s);
  return b;
}

// k·G from Nettle, as affine numbers.
inline Affine nettle_mul_g(const struct ecc_curve *curve, const BIGNUM *k) {
  mpz_t zk, x, y;
  mpz_init_set_str(zk, to_hex(k).c_str(), 16);
  mpz_init(x);
  mpz_init(y);
  struct ecc_scalar s;
  struct ecc_point r;
  ecc_scalar_init(&s, curve);
  ecc_point_init(&r, curve);
  EXPECT_EQ(ecc_scalar_set(&s, zk), 1);
  ecc_point_mul_g(&r, &s);
  ecc_point_get(&r, x, y);
  Affine out{from_mpz(x), from_mpz(y)};
  ecc_point_clear(&r);
  ecc_scalar_clear(&s);
  mpz_clear(zk);
  mpz_clear(x);
  mpz_clear(y);
  return out;
}

}  // namespace ectest

#endif
