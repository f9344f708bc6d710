// A key of a known-answer case (N, E, D, P, Q, DP, DQ, QInv in hex) in
// Nettle's records, for the tests that check our RSA against Nettle's.
#ifndef QUORIX_TESTS_SUPPORT_NETTLE_RSA_KEY_H
#define QUORIX_TESTS_SUPPORT_NETTLE_RSA_KEY_H

#include <gmp.h>
#include <gtest/gtest.h>
#include <nettle/rsa.h>

#include "tests/support/kat_file.h"

namespace qtest {

struct NettleRsaKey {
  rsa_public_key pub;
  rsa_private_key priv;
  explicit NettleRsaKey(const KatCase &k) {
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
    mpz_set_str(pub.n, k["N"].c_str(), 16);
    mpz_set_str(pub.e, k["E"].c_str(), 16);
    mpz_set_str(priv.d, k["D"].c_str(), 16);
    mpz_set_str(priv.p, k["P"].c_str(), 16);
    mpz_set_str(priv.q, k["Q"].c_str(), 16);
    mpz_set_str(priv.a, k["DP"].c_str(), 16);
    mpz_set_str(priv.b, k["DQ"].c_str(), 16);
    mpz_set_str(priv.c, k["QInv"].c_str(), 16);
    EXPECT_EQ(rsa_public_key_prepare(&pub), 1);
    EXPECT_EQ(rsa_private_key_prepare(&priv), 1);
  }
  ~NettleRsaKey() {
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
  NettleRsaKey(const NettleRsaKey &) = delete;
  NettleRsaKey &operator=(const NettleRsaKey &) = delete;
  size_t size() const { return pub.size; }
};

}  // namespace qtest

#endif
