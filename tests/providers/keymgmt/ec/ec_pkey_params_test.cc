// An EC key's group name, point form and field type, asked of a provider
// key (through its parameters) and of a legacy key (from its EC key), on a
// prime and a binary curve; other keys and none answer 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kSect163k1 = 721;

struct Want {
  const char *group;
  int form, field;
};

void expect_key(EVP_PKEY *pk, const Want &want, const char *what) {
  ASSERT_NE(pk, nullptr) << what;
  char name[32] = "unset";
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_group_name(pk, name, sizeof name, &len), 1) << what;
  EXPECT_STREQ(name, want.group) << what;
  EXPECT_EQ(len, std::strlen(want.group)) << what;
  EXPECT_EQ(EVP_PKEY_get_ec_point_conv_form(pk), want.form) << what;
  EXPECT_EQ(EVP_PKEY_get_field_type(pk), want.field) << what;
  // A buffer one byte short of the name and its terminator refuses.
  EXPECT_EQ(EVP_PKEY_get_group_name(pk, name, std::strlen(want.group), nullptr), 0) << what;
  EVP_PKEY_free(pk);
}

EVP_PKEY *legacy(int nid, point_conversion_form_t form) {
  EC_KEY *ec = EC_KEY_new_by_curve_name(nid);
  EVP_PKEY *pk = EVP_PKEY_new();
  if (ec == nullptr || pk == nullptr || EC_KEY_generate_key(ec) != 1 || EVP_PKEY_set1_EC_KEY(pk, ec) != 1) {
    EVP_PKEY_free(pk);
    pk = nullptr;
  } else {
    EC_KEY_set_point_conversion_form(ec, form);
  }
  EC_KEY_free(ec);
  return pk;
}

TEST(PkeyEcParams, ProviderAndLegacyKeysOnPrimeAndBinaryCurves) {
  EVP_PKEY *p256 = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  ASSERT_NE(p256, nullptr);
  expect_key(EVP_PKEY_dup(p256), {"prime256v1", 4, 406}, "a new P-256 key");
  ASSERT_EQ(EVP_PKEY_set_utf8_string_param(p256, "point-format", "compressed"), 1);
  expect_key(p256, {"prime256v1", 2, 406}, "P-256 set to compressed points");
  expect_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "sect163k1"), {"sect163k1", 4, 407}, "a binary-curve key");
  expect_key(legacy(kSect163k1, POINT_CONVERSION_HYBRID), {"sect163k1", 6, 407}, "a legacy binary-curve key");
}

TEST(PkeyEcParams, KeysWithoutAGroupAnswerNothing) {
  EXPECT_EQ(EVP_PKEY_get_ec_point_conv_form(nullptr), 0);
  EXPECT_EQ(EVP_PKEY_get_field_type(nullptr), 0);
  EVP_PKEY *empty = EVP_PKEY_new();
  EXPECT_EQ(EVP_PKEY_get_ec_point_conv_form(empty), 0);
  EXPECT_EQ(EVP_PKEY_get_field_type(empty), 0);
  EVP_PKEY_free(empty);
  EVP_PKEY *x25519 = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  ASSERT_NE(x25519, nullptr);
  char name[32];
  EXPECT_EQ(EVP_PKEY_get_group_name(x25519, name, sizeof name, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_get_ec_point_conv_form(x25519), 0);
  EXPECT_EQ(EVP_PKEY_get_field_type(x25519), 0);
  EVP_PKEY_free(x25519);
  ERR_clear_error();
}

}  // namespace
