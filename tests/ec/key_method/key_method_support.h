// What the tests of the EC key-method record share: key objects that own
// their EC keys (the record frees them), the certtool keys as key objects,
// and a stream's text.
#ifndef QUORIX_TESTS_EC_KEY_METHOD_KEY_METHOD_SUPPORT_H
#define QUORIX_TESTS_EC_KEY_METHOD_KEY_METHOD_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "tests/ec/group/ec_support.h"
#include "tests/ec/keyio/keyio_support.h"
#include "tests/ec/pkey_method/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace amtest {

constexpr int kNidP256 = 415;

using Pkey = qtest::Pkey;

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The key object that owns ec.
inline Pkey wrap(EC_KEY *ec) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), EVP_PKEY_EC, ec), 1);
  return pk;
}

// A key of the curve at the private scalar (hex); its public point too
// when with_public.
inline EC_KEY *ec_key(int nid, const std::string &priv, bool with_public = true) {
  EC_KEY *ec = EC_KEY_new_by_curve_name(nid);
  EXPECT_NE(ec, nullptr) << nid;
  const ectest::Bn d = ectest::hex(priv);
  EXPECT_EQ(EC_KEY_set_private_scalar(ec, d.get()), 1);
  if (with_public) {
    const EC_GROUP *g = EC_KEY_get0_ec_group(ec);
    ectest::Point q(EC_POINT_new(g));
    EXPECT_EQ(EC_POINT_mul(g, q.get(), d.get(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EC_KEY_set_public_point(ec, q.get()), 1);
  }
  return ec;
}

// The first certtool key (P-256), whole or as its public point alone.
inline EC_KEY *certtool_p256(bool with_scalar) {
  const qtest::KatCase c = keyio::vectors("certtool_pkcs8.txt").front();
  EC_KEY *ec = EC_KEY_new_by_curve_name(kNidP256);
  EXPECT_EQ(EC_KEY_set_public_key_affine_coordinates(ec, ectest::hex(c["X"]).get(), ectest::hex(c["Y"]).get()), 1);
  if (with_scalar) {
    EXPECT_EQ(EC_KEY_set_private_scalar(ec, ectest::hex(c["Priv"]).get()), 1);
  }
  return ec;
}

// The key under a method of its own, so that key contexts of its key
// object take the built-in EC key-operation record.
inline EC_KEY *foreign(EC_KEY *ec) {
  EXPECT_EQ(EC_KEY_set_method(ec, pmtest::foreign_ec_method()), 1);
  return ec;
}

// The key's public point is the affine point (hex coordinates).
inline bool point_is(const EC_KEY *ec, const std::string &x, const std::string &y) {
  const EC_GROUP *g = EC_KEY_get0_ec_group(ec);
  ectest::Point p(EC_POINT_new(g));
  return EC_POINT_set_affine_coordinates(g, p.get(), ectest::hex(x).get(), ectest::hex(y).get(), nullptr) == 1 &&
         EC_POINT_cmp(g, p.get(), EC_KEY_get0_public_point(ec), nullptr) == 0;
}

// A key object holding only the group of the curve.
inline Pkey parameters(int nid) { return wrap(EC_KEY_new_by_curve_name(nid)); }

}  // namespace amtest

#endif
