// The providers' MAC holder over the test's own provider.
#include <gtest/gtest.h>

#include "providers/common/prov_mac.h"
#include "test_mac_provider.h"

namespace {

using mactest::counts;

class ProvMac : public mactest::TestProvider {};

KRVN_PARAM text(const char *key, const char *value) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

TEST_F(ProvMac, LoadsTheNamedMacAndItsDigest) {
  EVP_MAC_CTX *ctx = nullptr;
  EXPECT_EQ(krvn_prov_macctx_load_from_params(&ctx, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ctx, nullptr);

  KRVN_PARAM params[] = {text(KRVN_ALG_PARAM_MAC, "TEST-MAC"), text(KRVN_MAC_PARAM_DIGEST, "SHA1"),
                         text(KRVN_MAC_PARAM_PROPERTIES, "provider=mactest"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_macctx_load_from_params(&ctx, params, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_STREQ(EVP_MAC_get0_name(EVP_MAC_CTX_get0_mac(ctx)), "TEST-MAC");
  EXPECT_EQ(counts.digest, "SHA1");

  // The caller's digest name wins over the array's; a later load without
  // a MAC name sets up the context it has.
  KRVN_PARAM digest_only[] = {text(KRVN_MAC_PARAM_DIGEST, "SHA512"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_macctx_load_from_params(&ctx, digest_only, nullptr, nullptr, "SHA256", nullptr), 1);
  EXPECT_EQ(counts.digest, "SHA256");
  ASSERT_EQ(krvn_prov_macctx_load_from_params(&ctx, digest_only, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(counts.digest, "SHA512");

  // A MAC that cannot be fetched leaves no context behind.
  KRVN_PARAM missing[] = {text(KRVN_ALG_PARAM_MAC, "NO-SUCH-MAC"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_macctx_load_from_params(&ctx, missing, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(counts.freectx, counts.newctx);
  ERR_clear_error();
}

TEST_F(ProvMac, RefusesWhatItCannotUse) {
  int number = 3;
  KRVN_PARAM not_text[] = {KRVN_PARAM_construct_int(KRVN_ALG_PARAM_MAC, &number), KRVN_PARAM_construct_end()};
  EVP_MAC_CTX *ctx = nullptr;
  EXPECT_EQ(krvn_prov_macctx_load_from_params(&ctx, not_text, nullptr, nullptr, nullptr, nullptr), 0);

  EVP_MAC *mac = fetch("TEST-MAC");
  ctx = EVP_MAC_CTX_new(mac);
  EVP_MAC_free(mac);
  KRVN_PARAM digest_not_text[] = {KRVN_PARAM_construct_int(KRVN_MAC_PARAM_DIGEST, &number),
                                  KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_set_macctx(ctx, digest_not_text, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(counts.set_params, 0);
  // An engine's name goes on to the MAC, which looks the engine up itself.
  KRVN_PARAM engine[] = {text(KRVN_MAC_PARAM_ENGINE, "any"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_set_macctx(ctx, engine, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(counts.set_params, 1);
  const unsigned char key[] = {9};
  EXPECT_EQ(krvn_prov_set_macctx(ctx, nullptr, nullptr, "SHA224", nullptr, nullptr, key, 1), 1);
  EXPECT_EQ(counts.digest, "SHA224");
  EVP_MAC_CTX_free(ctx);
}

}  // namespace
