// Method records that a caller builds: their life and their fields.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/rsa.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"

namespace {

// Builds method records through the setters, copies them and checks that a copy lives on its own
// after the source is renamed and freed. A key is then created while the copy is the default
// method, so the init hook and the public encryption slot are seen to run from it. A second test
// compares a copy of the built-in record with its source.
int counting_init(RSA *rsa) {
  RSA_set_ex_data(rsa, 0, reinterpret_cast<void *>(1));
  return 1;
}

// -7 is neither a length nor the usual -1, so getting it back proves that this slot ran.
int refusing_pub_enc(int, const unsigned char *, unsigned char *, RSA *, int) { return -7; }

TEST(RsaMeth, NewDupAndNameAreSeparateCopies) {
  char name[] = "x";
  RSA_METHOD *meth = RSA_meth_new(name, RSA_METHOD_FLAG_NO_CHECK);
  ASSERT_NE(meth, nullptr);
  // Changing the caller's buffer after creation shows that the record keeps its own name.
  name[0] = 'y';
  EXPECT_STREQ(RSA_meth_get0_name(meth), "x");
  EXPECT_EQ(RSA_meth_get_flags(meth), RSA_METHOD_FLAG_NO_CHECK);
  EXPECT_EQ(RSA_meth_get_pub_enc(meth), nullptr);
  EXPECT_EQ(RSA_meth_get0_app_data(meth), nullptr);

  int marker = 0;
  EXPECT_EQ(RSA_meth_set_pub_enc(meth, refusing_pub_enc), 1);
  EXPECT_EQ(RSA_meth_set_init(meth, counting_init), 1);
  EXPECT_EQ(RSA_meth_set0_app_data(meth, &marker), 1);
  RSA_METHOD *copy = RSA_meth_dup(meth);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(RSA_meth_get0_name(copy), RSA_meth_get0_name(meth));
  EXPECT_STREQ(RSA_meth_get0_name(copy), "x");
  EXPECT_EQ(RSA_meth_get_pub_enc(copy), refusing_pub_enc);
  EXPECT_EQ(RSA_meth_get_init(copy), counting_init);
  EXPECT_EQ(RSA_meth_get0_app_data(copy), &marker);
  // The source is renamed and then freed, so the copy's name can only survive if it has its own
  // storage.
  EXPECT_EQ(RSA_meth_set1_name(meth, "renamed"), 1);
  RSA_meth_free(meth);
  EXPECT_STREQ(RSA_meth_get0_name(copy), "x");

  // A key made with the record runs its slots.
  const RSA_METHOD *old = RSA_get_default_method();
  // The default method is shared by the whole process. It is put back right after RSA_new and
  // before the assertion, so a failure there cannot leave later keys with this record.
  RSA_set_default_method(copy);
  RSA *key = RSA_new();
  RSA_set_default_method(old);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(RSA_get_ex_data(key, 0), reinterpret_cast<void *>(1));
  unsigned char buf[4] = {0};
  EXPECT_EQ(RSA_encrypt_with_public_key(1, buf, buf, key, RSA_NO_PADDING), -7);
  // The key still uses the copy, so it goes first.
  RSA_free(key);
  RSA_meth_free(copy);
  RSA_meth_free(nullptr);
}

TEST(RsaMeth, DupOfTheBuiltInMethodKeepsEverySlot) {
  const RSA_METHOD *builtin = RSA_PKCS1_Korvane();
  RSA_METHOD *copy = RSA_meth_dup(builtin);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(RSA_meth_get0_name(copy), RSA_meth_get0_name(builtin));
  EXPECT_EQ(RSA_meth_get_priv_dec(copy), RSA_meth_get_priv_dec(builtin));
  EXPECT_EQ(RSA_meth_get_mod_exp(copy), RSA_meth_get_mod_exp(builtin));
  EXPECT_EQ(RSA_meth_get_bn_mod_exp(copy), RSA_meth_get_bn_mod_exp(builtin));
  EXPECT_EQ(RSA_meth_get_finish(copy), RSA_meth_get_finish(builtin));
  EXPECT_EQ(RSA_meth_get_multi_prime_keygen(copy), RSA_meth_get_multi_prime_keygen(builtin));
  RSA_meth_free(copy);
}

}  // namespace
