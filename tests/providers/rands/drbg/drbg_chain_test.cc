// The generators as the envelope finds them in the default provider:
// fetched by name, chained under the seed source and used as a locked,
// shared parent.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

struct Fetched {
  explicit Fetched(const char *name) : rand(EVP_RAND_fetch(nullptr, name, "provider=default")) {}
  ~Fetched() { EVP_RAND_free(rand); }
  EVP_RAND *rand;
};

TEST(DrbgChain, DefaultProviderOffersTheFiveGenerators) {
  for (const char *name : {"CTR-DRBG", "HASH-DRBG", "HMAC-DRBG", "SEED-SRC", "TEST-RAND"}) {
    SCOPED_TRACE(name);
    Fetched f(name);
    ASSERT_NE(f.rand, nullptr);
    EXPECT_STREQ(EVP_RAND_get0_name(f.rand), name);
  }
}

TEST(DrbgChain, CtrDrbgUnderTheSeedSourceServesAChildAndLongRequests) {
  Fetched seed_src("SEED-SRC"), ctr("CTR-DRBG");
  ASSERT_NE(seed_src.rand, nullptr);
  ASSERT_NE(ctr.rand, nullptr);
  EVP_RAND_CTX *seed = EVP_RAND_CTX_new(seed_src.rand, nullptr);
  ASSERT_NE(seed, nullptr);
  ASSERT_EQ(EVP_RAND_instantiate(seed, 0, 0, nullptr, 0, nullptr), 1);

  char cipher[] = "AES-256-CTR";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_CIPHER, cipher, 0),
                               KRVN_PARAM_construct_end()};
  EVP_RAND_CTX *primary = EVP_RAND_CTX_new(ctr.rand, seed);
  ASSERT_NE(primary, nullptr);
  ASSERT_EQ(EVP_RAND_enable_locking(primary), 1);
  ASSERT_EQ(EVP_RAND_instantiate(primary, 256, 0, nullptr, 0, params), 1);
  EXPECT_EQ(EVP_RAND_get_strength(primary), 256u);
  EXPECT_EQ(EVP_RAND_get_state(primary), EVP_RAND_STATE_READY);

  EVP_RAND_CTX *child = EVP_RAND_CTX_new(ctr.rand, primary);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(EVP_RAND_instantiate(child, 256, 0, nullptr, 0, params), 1);
  // Longer than one provider request: the envelope splits it.
  std::vector<unsigned char> a(2 * 65536 + 1), b(a.size());
  ASSERT_EQ(EVP_RAND_generate(child, a.data(), a.size(), 256, 1, nullptr, 0), 1);
  ASSERT_EQ(EVP_RAND_generate(child, b.data(), b.size(), 256, 0, nullptr, 0), 1);
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::vector<unsigned char>(a.size(), 0));

  EXPECT_EQ(EVP_RAND_uninstantiate(child), 1);
  EXPECT_EQ(EVP_RAND_verify_zeroization(child), 1);
  EVP_RAND_CTX_free(child);
  EVP_RAND_CTX_free(primary);
  EVP_RAND_CTX_free(seed);
}

// A generator without a parent seeds from the core and salts its nonce
// from the context's count, so two roots of one context differ.
TEST(DrbgChain, RootsSeedThroughTheCoreAndDiffer) {
  Fetched hash("HASH-DRBG");
  ASSERT_NE(hash.rand, nullptr);
  char digest[] = "SHA2-256";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_DIGEST, digest, 0),
                               KRVN_PARAM_construct_end()};
  std::vector<unsigned char> out[2] = {std::vector<unsigned char>(64), std::vector<unsigned char>(64)};
  for (auto &o : out) {
    EVP_RAND_CTX *root = EVP_RAND_CTX_new(hash.rand, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(EVP_RAND_instantiate(root, 256, 0, nullptr, 0, params), 1);
    ASSERT_EQ(EVP_RAND_generate(root, o.data(), o.size(), 256, 0, nullptr, 0), 1);
    EVP_RAND_CTX_free(root);
  }
  EXPECT_NE(out[0], out[1]);
}

}  // namespace
