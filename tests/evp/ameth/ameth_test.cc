// The key-method registry: what each key type and PEM name finds, and the
// rules for methods an application adds.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"

namespace {

int id_of(const EVP_PKEY_ASN1_METHOD *m) {
  int id = -1;
  return EVP_PKEY_asn1_get0_info(&id, nullptr, nullptr, nullptr, nullptr, m) == 1 ? id : -1;
}

// The legacy type a key manager's key is given, EVP_PKEY_NONE when it
// cannot be typed.
int typed_by(EVP_KEYMGMT *keymgmt) {
  EVP_PKEY *pk = EVP_PKEY_new();
  const int id = EVP_PKEY_set_type_by_keymgmt(pk, keymgmt) == 1 ? EVP_PKEY_get_id(pk) : EVP_PKEY_NONE;
  EVP_PKEY_free(pk);
  return id;
}

// One test, because the added methods stay for the opener's life.
TEST(KeyMethods, RegistryLookupsAndAdditions) {
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 15);
  // Typed twice among the built-in methods alone: the second answer is the
  // one the key manager kept.
  EVP_KEYMGMT *ec = EVP_KEYMGMT_fetch(nullptr, "EC", nullptr);
  ASSERT_NE(ec, nullptr);
  EXPECT_EQ(typed_by(ec), EVP_PKEY_EC);
  EXPECT_EQ(typed_by(ec), EVP_PKEY_EC);
  EXPECT_EQ(EVP_PKEY_asn1_get0(15), nullptr);

  const struct {
    int type, found;
  } by_type[] = {{6, 6}, {19, 6}, {1172, 408}, {67, 116}, {70, -1}, {113, -1}, {116, 116}, {1088, 1088}, {5, -1}};
  for (const auto &c : by_type) {
    ENGINE *e = reinterpret_cast<ENGINE *>(1);
    EXPECT_EQ(id_of(EVP_PKEY_asn1_find(&e, c.type)), c.found) << c.type;
    EXPECT_EQ(e, nullptr);
  }

  const struct {
    const char *str;
    int len, found;
  } by_name[] = {{"rsa-pss", -1, 912}, {"RSA", 3, 6}, {"RSA-PSS", 3, 6}, {"X9.42", 5, -1}, {"x9.42 dh", -1, 920}};
  for (const auto &c : by_name) EXPECT_EQ(id_of(EVP_PKEY_asn1_find_str(nullptr, c.str, c.len)), c.found) << c.str;

  const char *pem = nullptr, *info = nullptr;
  int flags = 0;
  ASSERT_EQ(EVP_PKEY_asn1_get0_info(nullptr, nullptr, &flags, &info, &pem, EVP_PKEY_asn1_find(nullptr, 6)), 1);
  EXPECT_STREQ(pem, "RSA");
  EXPECT_EQ(flags, ASN1_PKEY_SIGPARAM_NULL);
  EXPECT_EQ(EVP_PKEY_asn1_get0_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // Built-in rows are never freed.
  EVP_PKEY_asn1_free(const_cast<EVP_PKEY_ASN1_METHOD *>(EVP_PKEY_asn1_get0(0)));
  EXPECT_EQ(id_of(EVP_PKEY_asn1_get0(0)), 6);

  ERR_clear_error();
  EVP_PKEY_ASN1_METHOD *named_alias = EVP_PKEY_asn1_new(7000, ASN1_PKEY_ALIAS, "NAMED", nullptr);
  EVP_PKEY_ASN1_METHOD *unnamed = EVP_PKEY_asn1_new(7001, 0, nullptr, "no name");
  EXPECT_EQ(EVP_PKEY_asn1_add0(named_alias), 0);
  EXPECT_EQ(EVP_PKEY_asn1_add0(unnamed), 0);
  const auto refused = qtest::drain_errors();
  EXPECT_EQ(refused.size(), 2u);
  for (const auto &e : refused) EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EVP_PKEY_asn1_free(named_alias);
  EVP_PKEY_asn1_free(unnamed);

  // An added method for a built-in key id wins over the built-in row.
  EVP_PKEY_ASN1_METHOD *mine = EVP_PKEY_asn1_new(6, 0, "MYRSA", "mine");
  ASSERT_EQ(EVP_PKEY_asn1_add0(mine), 1);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 6), mine);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 19), mine);
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "myrsa", -1), mine);
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 16);
  EXPECT_EQ(EVP_PKEY_asn1_get0(15), mine);
  EVP_PKEY_ASN1_METHOD *again = EVP_PKEY_asn1_new(6, 0, "AGAIN", nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_add0(again), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PKEY_APPLICATION_ASN1_METHOD_ALREADY_REGISTERED);
  EVP_PKEY_asn1_free(again);

  // Copying keeps the destination's identity.
  EVP_PKEY_ASN1_METHOD *dst = EVP_PKEY_asn1_new(7002, 0, "DST", nullptr);
  EVP_PKEY_asn1_copy(dst, mine);
  EXPECT_EQ(id_of(dst), 7002);
  EVP_PKEY_asn1_free(dst);

  // Aliases resolve through chains; a cycle answers null instead of
  // looping.
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(408, 8000), 1);
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(8000, 8001), 1);
  EXPECT_EQ(id_of(EVP_PKEY_asn1_find(nullptr, 8001)), 408);
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(8003, 8002), 1);
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(8002, 8003), 1);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 8002), nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_add_alias(408, 8000), 0);
  ERR_clear_error();
  // Added aliases are skipped by name.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "EC", 2), EVP_PKEY_asn1_find(nullptr, 408));

  // A method added under a key manager's name types its keys from then on,
  // whatever the key manager found before.
  EVP_PKEY_ASN1_METHOD *named_ec = EVP_PKEY_asn1_new(7003, 0, "EC", "added");
  ASSERT_EQ(EVP_PKEY_asn1_add0(named_ec), 1);
  EXPECT_EQ(typed_by(ec), 7003);
  EVP_KEYMGMT_free(ec);
}

}  // namespace
