// A provider RSA key hands out its legacy RSA key: made once from the key
// manager's data and the same object on every later call, counted like a
// legacy key's and freed with the key object.
#include <gtest/gtest.h>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "rsa_keymgmt_mock.h"

namespace {

class ProviderRsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rsamock::load(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(ProviderRsa, TheDowngradedKeyIsMadeOnceAndKept) {
  const int live = rsamock::live();
  EVP_PKEY *pk = rsamock::make_key(0xC5, 17);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(EVP_PKEY_get_id(pk), EVP_PKEY_RSA);

  const RSA *first = EVP_PKEY_get0_RSA(pk);
  ASSERT_NE(first, nullptr);
  const BIGNUM *n = nullptr, *e = nullptr;
  RSA_get0_key(first, &n, &e, nullptr);
  EXPECT_EQ(BN_get_word(n), 0xC5u);
  EXPECT_EQ(BN_get_word(e), 17u);
  EXPECT_EQ(EVP_PKEY_get0_RSA(pk), first);
  EXPECT_EQ(evp_pkey_get0_RSA_int(pk), first);

  RSA *held = EVP_PKEY_get1_RSA(pk);
  EXPECT_EQ(held, first);
  EXPECT_EQ(held->references, 2);

  // Another type's accessor refuses the key without downgrading anything.
  EXPECT_EQ(EVP_PKEY_get0_EC_KEY(pk), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_EXPECTING_AN_EC_KEY);

  // The key object's free drops its reference on the copy; the caller's
  // keeps it alive.
  EVP_PKEY_free(pk);
  EXPECT_EQ(held->references, 1);
  RSA_free(held);
  EXPECT_EQ(rsamock::live(), live);
}

}  // namespace
