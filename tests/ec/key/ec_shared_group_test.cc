// Keys decoded on a named curve hold their opener's prepared group: what
// one key changes in its group must never show in another key's, nor in a
// group made afresh by name.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

constexpr int kP256 = 415;

// A new key's SubjectPublicKeyInfo (public) or ECPrivateKey (private) DER.
std::vector<unsigned char> der_of_new_key(bool priv) {
  Key k(EC_KEY_new_by_curve_name(kP256));
  std::vector<unsigned char> der;
  if (k == nullptr || EC_KEY_generate_key(k.get()) != 1) return der;
  const int n = priv ? i2d_ECPrivateKey(k.get(), nullptr) : i2d_EC_PUBKEY(k.get(), nullptr);
  if (n <= 0) return der;
  der.resize(static_cast<size_t>(n));
  unsigned char *p = der.data();
  if ((priv ? i2d_ECPrivateKey(k.get(), &p) : i2d_EC_PUBKEY(k.get(), &p)) != n) der.clear();
  return der;
}

Key decoded(const std::vector<unsigned char> &der, bool priv) {
  const unsigned char *p = der.data();
  const long len = static_cast<long>(der.size());
  return Key(priv ? d2i_ECPrivateKey(nullptr, &p, len) : d2i_EC_PUBKEY(nullptr, &p, len));
}

std::vector<unsigned char> encoded(const EC_KEY *k) {
  std::vector<unsigned char> der(static_cast<size_t>(i2d_EC_PUBKEY(k, nullptr)));
  unsigned char *p = der.data();
  i2d_EC_PUBKEY(k, &p);
  return der;
}

void expect_untouched(const EC_GROUP *g) {
  EXPECT_EQ(EC_GROUP_get_point_conversion_form(g), POINT_CONVERSION_UNCOMPRESSED);
  EXPECT_EQ(EC_GROUP_get_asn1_flag(g), 1);
  EXPECT_EQ(EC_GROUP_have_precompute_mult(g), 0);
}

// Each way a key changes its group, in turn on a fresh pair of public and
// of private keys.
TEST(EcSharedGroup, WhatOneKeyChangesStaysItsOwn) {
  using Change = bool (*)(EC_KEY *);
  const Change changes[] = {
      [](EC_KEY *k) {
        EC_KEY_set_point_conversion_form(k, POINT_CONVERSION_COMPRESSED);
        return EC_GROUP_get_point_conversion_form(EC_KEY_get0_ec_group(k)) == POINT_CONVERSION_COMPRESSED;
      },
      [](EC_KEY *k) {
        EC_KEY_set_asn1_flag(k, 0);
        return EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(k)) == 0;
      },
      [](EC_KEY *k) {
        return EC_KEY_precompute_mult(k, nullptr) == 1 && EC_GROUP_have_precompute_mult(EC_KEY_get0_ec_group(k)) == 1;
      },
  };
  for (bool priv : {false, true}) {
    const std::vector<unsigned char> der = der_of_new_key(priv);
    ASSERT_FALSE(der.empty());
    for (size_t i = 0; i < std::size(changes); ++i) {
      SCOPED_TRACE(testing::Message() << (priv ? "private " : "public ") << i);
      Key a = decoded(der, priv), b = decoded(der, priv);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(changes[i](a.get()));
      expect_untouched(EC_KEY_get0_ec_group(b.get()));
      if (!priv) {
        EXPECT_EQ(encoded(b.get()), der);
      }
      EC_GROUP *fresh = EC_GROUP_new_by_curve_name(kP256);
      ASSERT_NE(fresh, nullptr);
      expect_untouched(fresh);
      EC_GROUP_free(fresh);
      // The changed key still works on its own copy after the other is gone.
      b.reset();
      EXPECT_EQ(EC_KEY_check_key(a.get()), 1);
    }
  }
}

// The key manager's group settings reach the key's group the same way.
TEST(EcSharedGroup, AKeyManagerSettingChangesOnlyItsKey) {
  const std::vector<unsigned char> der = der_of_new_key(false);
  ASSERT_FALSE(der.empty());
  X509_PUBKEY *records[2] = {};
  for (X509_PUBKEY *&r : records) {
    const unsigned char *p = der.data();
    r = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(r, nullptr);
  }
  EVP_PKEY *a = X509_PUBKEY_get0(records[0]), *b = X509_PUBKEY_get0(records[1]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(EVP_PKEY_set_utf8_string_param(a, "point-format", "compressed"), 1);
  char form[32];
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_get_utf8_string_param(b, "point-format", form, sizeof(form), &len), 1);
  EXPECT_STREQ(form, "uncompressed");
  ASSERT_EQ(EVP_PKEY_get_utf8_string_param(a, "point-format", form, sizeof(form), &len), 1);
  EXPECT_STREQ(form, "compressed");
  // A group made afresh is a copy of the one the keys were given.
  EC_GROUP *fresh = EC_GROUP_new_by_curve_name(kP256);
  ASSERT_NE(fresh, nullptr);
  expect_untouched(fresh);
  EC_GROUP_free(fresh);
  for (X509_PUBKEY *r : records) X509_PUBKEY_free(r);
}

}  // namespace
