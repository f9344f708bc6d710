// A repeated fetch by name alone is answered from the names the store
// remembers: whatever changes the cache, the answer is the one the cache
// gives at that moment, never an earlier one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core_fetch/test_provider.h"
#include "include/internal/evp_fetch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

using namespace qtest;

void *fetch(KRVN_LIB_CTX *ctx, int op, const char *name, const char *propq = nullptr) {
  return evp_generic_fetch(ctx, op, name, propq, new_method, up_ref, free_method);
}

// The provider that offered the method a fetch by name alone finds, or
// null; the caller's reference is dropped.
KRVN_PROVIDER *provider_of(KRVN_LIB_CTX *ctx, const char *name, int op = KRVN_OP_DIGEST) {
  void *m = fetch(ctx, op, name);
  KRVN_PROVIDER *p = m != nullptr ? static_cast<TestMethod *>(m)->prov : nullptr;
  free_method(m);
  ERR_clear_error();
  return p;
}

// Two providers offering the same digest, t0's first in the store.
struct TwoProviders : ::testing::Test {
  ProviderContext pc;
  KRVN_PROVIDER *t0 = nullptr;
  KRVN_PROVIDER *t1 = nullptr;
  void SetUp() override {
    pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
    pc.specs[1].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t1");
    t0 = pc.load(0, "t0");
    t1 = pc.load(1, "t1");
    // Found twice: the second answer is the remembered one.
    ASSERT_EQ(provider_of(pc.ctx, "SHA256"), t0);
    ASSERT_EQ(provider_of(pc.ctx, "SHA256"), t0);
  }
};

TEST_F(TwoProviders, ARepeatedFetchAsksNoProviderAndKeepsItsReferencesRight) {
  const size_t asked = pc.specs[0].queried.size() + pc.specs[1].queried.size();
  void *a = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256");
  void *b = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256", "");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, a) << "no query and the empty query are one key";
  EXPECT_EQ(pc.specs[0].queried.size() + pc.specs[1].queried.size(), asked);
  const int held = static_cast<TestMethod *>(a)->refs.load();
  free_method(b);
  EXPECT_EQ(static_cast<TestMethod *>(a)->refs.load(), held - 1) << "each answer is one reference of the caller";
  free_method(a);
  // Other spellings of the name and another operation are keys of their own.
  EXPECT_EQ(provider_of(pc.ctx, "SHA2-256"), t0);
  EXPECT_EQ(provider_of(pc.ctx, "sha256"), t0);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256", KRVN_OP_MAC), nullptr);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t0);
}

// Each change that can alter the answer, and the answer after it.
TEST_F(TwoProviders, EveryChangeOfTheCacheIsSeenByTheNextFetch) {
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t1"), 1);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t1) << "a new global query";
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t1);
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t0"), 1);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t0) << "the global query changed back";
  EXPECT_EQ(evp_method_store_cache_flush(pc.ctx), 1);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t0) << "after a flush";
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, ""), 1);
  EXPECT_EQ(KRVN_PROVIDER_unload(t0), 1);
  pc.prov[0] = nullptr;
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t1) << "its provider was unloaded";
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t1);
  EXPECT_EQ(KRVN_PROVIDER_unload(t1), 1);
  pc.prov[1] = nullptr;
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), nullptr) << "no provider offers it any more";
}

TEST_F(TwoProviders, AProviderActivatedLaterIsFoundOnceTheCacheSaysSo) {
  pc.specs[2].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t2");
  KRVN_PROVIDER *t2 = pc.load(2, "t2");
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t0) << "the first offer still wins";
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t2"), 1);
  EXPECT_EQ(provider_of(pc.ctx, "SHA256"), t2);
}

TEST(FetchByName, ContextsDoNotShareWhatTheyRemember) {
  // One context after another, each with its own offer of the name: a
  // freed context's answers must not reach the next one, even at its
  // address.
  for (int round = 0; round < 4; ++round) {
    ProviderContext pc;
    const std::string prop = "provider=r" + std::to_string(round);
    pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", prop.c_str());
    KRVN_PROVIDER *p = pc.load(0, ("r" + std::to_string(round)).c_str());
    for (int i = 0; i < 2; ++i) {
      void *m = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256");
      ASSERT_NE(m, nullptr) << round;
      EXPECT_EQ(static_cast<TestMethod *>(m)->prov, p) << round;
      EXPECT_EQ(static_cast<TestMethod *>(m)->propdef, prop) << round;
      free_method(m);
    }
  }
}

TEST(FetchByName, NamesTooLongToRememberAreFetchedAllTheSame) {
  ProviderContext pc;
  const std::string name(60, 'N');
  pc.specs[0].offer(KRVN_OP_KDF, name.c_str(), "provider=t0");
  KRVN_PROVIDER *t0 = pc.load(0, "t0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(provider_of(pc.ctx, name.c_str(), KRVN_OP_KDF), t0) << i;
}

// Tasks fetching by name while another keeps changing the cache: every
// answer is a living method of the offering provider.
TEST(FetchByName, FetchesRaceCacheChangesSafely) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
  pc.specs[0].offer(KRVN_OP_DIGEST, "MD5", "provider=t0");
  KRVN_PROVIDER *t0 = pc.load(0, "t0");
  std::atomic<int> wrong{0};
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t)
    tasks.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        void *m = fetch(pc.ctx, KRVN_OP_DIGEST, (i + t) % 2 == 0 ? "SHA256" : "MD5");
        if (m == nullptr || static_cast<TestMethod *>(m)->prov != t0 || static_cast<TestMethod *>(m)->refs.load() < 2)
          ++wrong;
        free_method(m);
      }
    });
  for (int i = 0; i < 500; ++i) evp_method_store_cache_flush(pc.ctx);
  for (auto &t : tasks) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
