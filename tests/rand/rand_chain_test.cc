// The generator chain of a library context: what it is made of, which
// generator serves which call, one pair of generators per task under one
// primary, and the calls that reseed or ask about the primary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "frame/task_entries.h"
#include "include/internal/rand.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"

namespace {

// Checks the chain that a library context builds on demand: a seed source, one primary above it,
// and a public and a private generator for each task below. Every test gets a fresh context,
// because the types are fixed once the chain exists. SetUp starts the task before it makes the
// context, and TearDown undoes both in reverse. Tests look at the chain through the get0 calls,
// whose results the caller must not free, and through parameters read from a generator.
class RandChain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    KRVN_LIB_CTX_free(ctx_);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
};

std::string text_param(EVP_RAND_CTX *rand, const char *key) {
  char buf[64] = "<none>";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(key, buf, sizeof buf), KRVN_PARAM_construct_end()};
  if (EVP_RAND_CTX_get_params(rand, params) != 1 || !KRVN_PARAM_modified(params)) return "<none>";
  return buf;
}

// A failed query is reported under the key's name without ending the test. A key the generator
// leaves untouched reads as 0.
uint64_t number_param(EVP_RAND_CTX *rand, const char *key) {
  uint64_t v = 0;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint64(key, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_RAND_CTX_get_params(rand, params), 1) << key;
  return v;
}

unsigned reseeds(EVP_RAND_CTX *rand) {
  return static_cast<unsigned>(number_param(rand, KRVN_DRBG_PARAM_RESEED_COUNTER));
}

TEST_F(RandChain, TheDefaultChainIsCtrDrbgOverAes256WithItsReseedPolicy) {
  // The non-creating query must come first: the draw below is what builds the chain.
  EXPECT_EQ(krvn_rand_get0_seed_noncreating(ctx_), nullptr);
  unsigned char b[32];
  ASSERT_EQ(RAND_bytes_ex(ctx_, b, sizeof b, 0), 1);
  EVP_RAND_CTX *seed = krvn_rand_get0_seed_noncreating(ctx_);
  EVP_RAND_CTX *primary = RAND_get0_primary(ctx_);
  EVP_RAND_CTX *pub = RAND_get0_public(ctx_);
  ASSERT_NE(seed, nullptr);
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(pub, nullptr);
  EXPECT_TRUE(EVP_RAND_is_a(EVP_RAND_CTX_get0_rand(seed), "SEED-SRC"));
  struct {
    EVP_RAND_CTX *rand;
    // The primary reseeds after 256 requests or an hour, the public generator after 65536 requests
    // or seven minutes.
    uint64_t requests, seconds;
  } const kPolicy[] = {{primary, 256, 3600}, {pub, 65536, 420}};
  for (const auto &g : kPolicy) {
    EXPECT_TRUE(EVP_RAND_is_a(EVP_RAND_CTX_get0_rand(g.rand), "CTR-DRBG"));
    EXPECT_EQ(text_param(g.rand, KRVN_DRBG_PARAM_CIPHER), "AES-256-CTR");
    EXPECT_EQ(number_param(g.rand, KRVN_DRBG_PARAM_USE_DF), 1u);
    EXPECT_EQ(number_param(g.rand, KRVN_DRBG_PARAM_RESEED_REQUESTS), g.requests);
    EXPECT_EQ(number_param(g.rand, KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL), g.seconds);
    EXPECT_EQ(EVP_RAND_get_strength(g.rand), 256u);
  }
  // The private generator is made only when asked for, and is another.
  ASSERT_EQ(RAND_priv_bytes_ex(ctx_, b, sizeof b, 0), 1);
  EVP_RAND_CTX *priv = RAND_get0_private(ctx_);
  ASSERT_NE(priv, nullptr);
  EXPECT_NE(priv, pub);
  // The private generator hangs under the same primary; making it does not build a second one.
  EXPECT_EQ(RAND_get0_primary(ctx_), primary);

  // Both setters are refused from now on, since the seed source and the primary already exist.
  EXPECT_EQ(RAND_set_DRBG_type(ctx_, "HASH-DRBG", nullptr, nullptr, "SHA2-256"), 0);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_ALREADY_INSTANTIATED);
  EXPECT_EQ(RAND_set_seed_source_type(ctx_, "SEED-SRC", nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_ALREADY_INSTANTIATED);
}

TEST_F(RandChain, EmptyAndLongRequests) {
  unsigned char b[1];
  EXPECT_EQ(RAND_bytes_ex(ctx_, b, 0, 0), 1) << "an empty request makes the chain and succeeds";
  EXPECT_NE(RAND_get0_primary(ctx_), nullptr);
  // Longer than one provider request: the envelope splits it.
  std::string big(3 * 65536 + 5, '\0');
  ASSERT_EQ(RAND_priv_bytes_ex(ctx_, reinterpret_cast<unsigned char *>(big.data()), big.size(), 0), 1);
  // Looks only at the last 5 bytes, the part left over after three full pieces of 65536. They
  // started as zeros, so any other value shows that the tail was filled too.
  EXPECT_NE(big.find_first_not_of('\0', 3 * 65536), std::string::npos);
  // More strength than the chain has is refused.
  EXPECT_EQ(RAND_bytes_ex(ctx_, b, 1, 512), 0);
  ERR_clear_error();
}

TEST_F(RandChain, AConfiguredHmacDrbgGetsItsDigestAndMacAndNoCipher) {
  ASSERT_EQ(RAND_set_DRBG_type(ctx_, "HMAC-DRBG", nullptr, nullptr, "SHA2-512"), 1);
  EVP_RAND_CTX *pub = RAND_get0_public(ctx_);
  ASSERT_NE(pub, nullptr);
  EXPECT_TRUE(EVP_RAND_is_a(EVP_RAND_CTX_get0_rand(pub), "HMAC-DRBG"));
  EXPECT_EQ(text_param(pub, KRVN_DRBG_PARAM_DIGEST), "SHA2-512");
  // Only the digest was configured; the MAC name is supplied without being asked for.
  EXPECT_EQ(text_param(pub, KRVN_DRBG_PARAM_MAC), "HMAC");
  EXPECT_EQ(text_param(pub, KRVN_DRBG_PARAM_CIPHER), "<none>");
}

TEST_F(RandChain, SeedSourceQueries) {
  // "-fips" is merged in ahead of the configured query and wins.
  ASSERT_EQ(RAND_set_seed_source_type(ctx_, nullptr, "fips=yes"), 1);
  ASSERT_NE(RAND_get0_primary(ctx_), nullptr);
  EXPECT_NE(krvn_rand_get0_seed_noncreating(ctx_), nullptr);

  // A seed source that cannot be had leaves no error behind, and the
  // primary is made without it, on the core's entropy.
  KRVN_LIB_CTX *other = KRVN_LIB_CTX_new();
  ASSERT_NE(other, nullptr);
  // The first query is well formed but matches no provider, the second does not parse. Both must
  // end the same way.
  for (const char *query : {"provider=qx-nowhere", "@@not a query"}) {
    SCOPED_TRACE(query);
    ASSERT_EQ(RAND_set_seed_source_type(other, nullptr, query), 1);
    EVP_RAND_CTX *primary = RAND_get0_primary(other);
    // Checked straight after the primary is made, before any other call could add an error or
    // clear one.
    EXPECT_EQ(ERR_peek_error(), 0u);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(krvn_rand_get0_seed_noncreating(other), nullptr);
    unsigned char b[16];
    EXPECT_EQ(RAND_bytes_ex(other, b, sizeof b, 0), 1);
    // A primary now exists, so the next query needs a new context. The one made in the last turn
    // is freed after the loop.
    KRVN_LIB_CTX_free(other);
    other = KRVN_LIB_CTX_new();
    ASSERT_NE(other, nullptr);
  }
  KRVN_LIB_CTX_free(other);
}

TEST_F(RandChain, EachTaskHasItsOwnGeneratorsUnderOnePrimary) {
  // Made before the thread starts and kept alive throughout, so the other task's generator cannot
  // happen to get the same address.
  EVP_RAND_CTX *pub = RAND_get0_public(ctx_);
  EVP_RAND_CTX *primary = RAND_get0_primary(ctx_);
  ASSERT_NE(pub, nullptr);
  EVP_RAND_CTX *theirs = nullptr, *their_primary = nullptr;
  int drawn = 0;
  // The thread only records what it saw and the checks run after the join, which also makes the
  // captured variables readable without a lock. If the task fails to start, drawn stays 0 and the
  // test fails.
  std::thread([&] {
    if (frame_task_init(nullptr, nullptr) != 0) return;
    unsigned char b[8];
    drawn = RAND_bytes_ex(ctx_, b, sizeof b, 0);
    theirs = RAND_get0_public(ctx_);
    their_primary = RAND_get0_primary(ctx_);
    // The task's stop handler frees its generators.
    frame_task_cleanup(nullptr);
  }).join();
  EXPECT_EQ(drawn, 1);
  // The generator was freed by the cleanup in the thread, so the pointer may be compared but not
  // used.
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, pub);
  EXPECT_EQ(their_primary, primary);
}

TEST_F(RandChain, ReplacingATasksGenerator) {
  EVP_RAND_CTX *pub = RAND_get0_public(ctx_);
  ASSERT_NE(pub, nullptr);
  // Afterwards pub is dangling. It is not compared with the fresh generator, because the allocator
  // may hand out the same address again.
  ASSERT_EQ(RAND_set0_public(ctx_, nullptr), 1) << "the old generator is freed";
  EVP_RAND_CTX *fresh = RAND_get0_public(ctx_);
  ASSERT_NE(fresh, nullptr);
  EVP_RAND *test_rand = EVP_RAND_fetch(ctx_, "TEST-RAND", nullptr);
  ASSERT_NE(test_rand, nullptr);
  EVP_RAND_CTX *mine = EVP_RAND_CTX_new(test_rand, nullptr);
  // The new context keeps its own reference to the algorithm, so this one can be dropped at once.
  EVP_RAND_free(test_rand);
  ASSERT_NE(mine, nullptr);
  // Ownership of the generator passes to the library, so the test does not free it.
  ASSERT_EQ(RAND_set0_private(ctx_, mine), 1);
  EXPECT_EQ(RAND_get0_private(ctx_), mine);
}

TEST_F(RandChain, AnInstalledRecordBypassesTheChain) {
  {
    // Installed for this block only; leaving the block uninstalls the record, and the draw after
    // it builds the chain.
    qtest::FixedRand fixed;
    unsigned char b[8];
    ASSERT_EQ(RAND_bytes_ex(ctx_, b, sizeof b, 0), 1);
    ASSERT_EQ(RAND_priv_bytes_ex(ctx_, b, sizeof b, 0), 1);
    EXPECT_EQ(qtest::fixed_rand::draws(), 2u);
    EXPECT_EQ(krvn_rand_get0_seed_noncreating(ctx_), nullptr) << "nothing of the chain was made";
  }
  unsigned char b[8];
  ASSERT_EQ(RAND_bytes_ex(ctx_, b, sizeof b, 0), 1);
  EXPECT_NE(krvn_rand_get0_seed_noncreating(ctx_), nullptr) << "the default is back";
}

// The classic calls work on the default context's primary and public
// generator through the built-in record.
TEST_F(RandChain, SeedingStatusAndPseudoBytesOfTheDefaultContext) {
  EXPECT_EQ(RAND_get_rand_method(), RAND_Korvane());
  EXPECT_EQ(RAND_status(), 1);
  EVP_RAND_CTX *primary = RAND_get0_primary(nullptr);
  ASSERT_NE(primary, nullptr);
  // The default context is shared by the whole process and may have been used before, so counts
  // are compared with this starting value.
  const unsigned before = reseeds(primary);
  RAND_add("qx input", 8, 8.0);
  EXPECT_EQ(reseeds(primary), before + 1) << "the bytes went in as additional input";
  // A length of zero or below is dropped before it reaches the primary.
  RAND_seed("qx", 0);
  RAND_add("qx", -1, 0);
  EXPECT_EQ(reseeds(primary), before + 1) << "nothing to add changes nothing";
  RAND_seed("qx seed", 7);
  EXPECT_EQ(reseeds(primary), before + 2);
  // Polling brings in fresh entropy, which counts as one more reseed.
  EXPECT_EQ(RAND_poll(), 1);
  EXPECT_EQ(reseeds(primary), before + 3);
  unsigned char a[16] = {}, z[16] = {};
  EXPECT_EQ(RAND_pseudo_bytes(a, sizeof a), 1);
  EXPECT_NE(std::memcmp(a, z, sizeof a), 0);
}

}  // namespace
