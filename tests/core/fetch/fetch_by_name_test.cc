// A repeated fetch by name alone is answered from the names the store
// remembers, and one by a built-in record from the records it remembers
// (by address and number): whatever changes the cache, the answer is the
// one the cache gives at that moment, never an earlier one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_provider.h"
#include "include/internal/evp_fetch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

using namespace qtest;

void *fetch(KRVN_LIB_CTX *ctx, int op, const char *name, const char *propq = nullptr) {
  return evp_generic_fetch(ctx, op, name, propq, new_method, up_ref, free_method);
}

// A record stands for a name through its number: 1 and 2 for these two,
// any other for none.
const char *const kNames[] = {"SHA256", "MD5"};
struct Record {
  int number;
};
const char *record_name(int number) { return number == 1 || number == 2 ? kNames[number - 1] : nullptr; }
constexpr krvn_evp_record_kind kKind = {record_name, new_method, up_ref, free_method};
const Record kRecords[] = {{1}, {2}};

void *fetch_record(KRVN_LIB_CTX *ctx, int op, const Record &r) {
  return evp_generic_fetch_by_record(ctx, op, &r, r.number, &kKind);
}

// The two ways of asking for kNames[which] without a query.
struct Asker {
  const char *how;
  void *(*fetch)(KRVN_LIB_CTX *ctx, int op, int which);
};
const Asker kAskers[] = {
    {"ByName", [](KRVN_LIB_CTX *ctx, int op, int which) { return fetch(ctx, op, kNames[which]); }},
    {"ByRecord", [](KRVN_LIB_CTX *ctx, int op, int which) { return fetch_record(ctx, op, kRecords[which]); }},
};
std::string asker_name(const ::testing::TestParamInfo<const Asker *> &info) { return info.param->how; }

// The provider that offered a fetched method, or null; the caller's
// reference is dropped.
KRVN_PROVIDER *provider_of(void *m) {
  KRVN_PROVIDER *p = m != nullptr ? static_cast<TestMethod *>(m)->prov : nullptr;
  free_method(m);
  ERR_clear_error();
  return p;
}
KRVN_PROVIDER *provider_of(KRVN_LIB_CTX *ctx, const char *name, int op = KRVN_OP_DIGEST) {
  return provider_of(fetch(ctx, op, name));
}

// SHA-256 from two providers, t0's first in the store; MD5 from t1 alone.
struct TwoProviders : ::testing::TestWithParam<const Asker *> {
  ProviderContext pc;
  KRVN_PROVIDER *t0 = nullptr;
  KRVN_PROVIDER *t1 = nullptr;
  KRVN_PROVIDER *asked(int which = 0, int op = KRVN_OP_DIGEST) {
    return provider_of(GetParam()->fetch(pc.ctx, op, which));
  }
  void SetUp() override {
    pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
    pc.specs[1].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t1");
    pc.specs[1].offer(KRVN_OP_DIGEST, "MD5", "provider=t1");
    t0 = pc.load(0, "t0");
    t1 = pc.load(1, "t1");
    // Found twice: the second answer is the remembered one.
    ASSERT_EQ(asked(), t0);
    ASSERT_EQ(asked(), t0);
  }
};

TEST_P(TwoProviders, ARepeatedFetchAsksNoProviderAndKeepsItsReferencesRight) {
  const size_t asked_before = pc.specs[0].queried.size() + pc.specs[1].queried.size();
  void *a = GetParam()->fetch(pc.ctx, KRVN_OP_DIGEST, 0);
  void *b = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256", "");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, a) << "no query, the empty query and the record are one key";
  EXPECT_EQ(pc.specs[0].queried.size() + pc.specs[1].queried.size(), asked_before);
  const int held = static_cast<TestMethod *>(a)->refs.load();
  free_method(b);
  EXPECT_EQ(static_cast<TestMethod *>(a)->refs.load(), held - 1) << "each answer is one reference of the caller";
  free_method(a);
  // Other spellings of the name, another name and another operation are
  // keys of their own.
  EXPECT_EQ(provider_of(pc.ctx, "SHA2-256"), t0);
  EXPECT_EQ(provider_of(pc.ctx, "sha256"), t0);
  EXPECT_EQ(asked(1), t1);
  EXPECT_EQ(asked(0, KRVN_OP_MAC), nullptr);
  EXPECT_EQ(asked(), t0);
}

// Each change that can alter the answer, and the answer after it.
TEST_P(TwoProviders, EveryChangeOfTheCacheIsSeenByTheNextFetch) {
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t1"), 1);
  EXPECT_EQ(asked(), t1) << "a new global query";
  EXPECT_EQ(asked(), t1);
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t0"), 1);
  EXPECT_EQ(asked(), t0) << "the global query changed back";
  EXPECT_EQ(asked(1), nullptr) << "no MD5 from t0";
  EXPECT_EQ(evp_method_store_cache_flush(pc.ctx), 1);
  EXPECT_EQ(asked(), t0) << "after a flush";
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, ""), 1);
  EXPECT_EQ(asked(1), t1) << "the global query emptied";
  EXPECT_EQ(KRVN_PROVIDER_unload(t0), 1);
  pc.prov[0] = nullptr;
  EXPECT_EQ(asked(), t1) << "its provider was unloaded";
  EXPECT_EQ(asked(), t1);
  EXPECT_EQ(KRVN_PROVIDER_unload(t1), 1);
  pc.prov[1] = nullptr;
  EXPECT_EQ(asked(), nullptr) << "no provider offers it any more";
  EXPECT_EQ(asked(1), nullptr);
}

TEST_P(TwoProviders, AProviderActivatedLaterIsFoundOnceTheCacheSaysSo) {
  pc.specs[2].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t2");
  KRVN_PROVIDER *t2 = pc.load(2, "t2");
  EXPECT_EQ(asked(), t0) << "the first offer still wins";
  EXPECT_EQ(EVP_set_default_properties(pc.ctx, "provider=t2"), 1);
  EXPECT_EQ(asked(), t2);
}

INSTANTIATE_TEST_SUITE_P(Ask, TwoProviders, ::testing::Values(&kAskers[0], &kAskers[1]), asker_name);

struct Fetches : ::testing::TestWithParam<const Asker *> {};

TEST_P(Fetches, ContextsDoNotShareWhatTheyRemember) {
  // One context after another, each with its own offer of the name: a
  // freed context's answers must not reach the next one, even at its
  // address.
  for (int round = 0; round < 4; ++round) {
    ProviderContext pc;
    const std::string prop = "provider=r" + std::to_string(round);
    pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", prop.c_str());
    KRVN_PROVIDER *p = pc.load(0, ("r" + std::to_string(round)).c_str());
    for (int i = 0; i < 2; ++i) {
      void *m = GetParam()->fetch(pc.ctx, KRVN_OP_DIGEST, 0);
      ASSERT_NE(m, nullptr) << round;
      EXPECT_EQ(static_cast<TestMethod *>(m)->prov, p) << round;
      EXPECT_EQ(static_cast<TestMethod *>(m)->propdef, prop) << round;
      free_method(m);
    }
  }
}

// Tasks fetching while another keeps changing the cache: every answer is a
// living method of the provider offering the name asked for.
TEST_P(Fetches, RaceCacheChangesSafely) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
  pc.specs[1].offer(KRVN_OP_DIGEST, "MD5", "provider=t1");
  KRVN_PROVIDER *const offering[] = {pc.load(0, "t0"), pc.load(1, "t1")};
  const Asker *ask = GetParam();
  std::atomic<int> wrong{0};
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t)
    tasks.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const int which = (i + t) % 2;
        void *m = ask->fetch(pc.ctx, KRVN_OP_DIGEST, which);
        if (m == nullptr || static_cast<TestMethod *>(m)->prov != offering[which] ||
            static_cast<TestMethod *>(m)->refs.load() < 2)
          ++wrong;
        free_method(m);
      }
    });
  for (int i = 0; i < 500; ++i) evp_method_store_cache_flush(pc.ctx);
  for (auto &t : tasks) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ask, Fetches, ::testing::Values(&kAskers[0], &kAskers[1]), asker_name);

TEST(FetchByName, NamesTooLongToRememberAreFetchedAllTheSame) {
  ProviderContext pc;
  const std::string name(60, 'N');
  pc.specs[0].offer(KRVN_OP_KDF, name.c_str(), "provider=t0");
  KRVN_PROVIDER *t0 = pc.load(0, "t0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(provider_of(pc.ctx, name.c_str(), KRVN_OP_KDF), t0) << i;
}

// The address alone is no key: a record at the same place that stands for
// another name is answered for that name, and one that stands for none
// has nothing built for it.
TEST(FetchByRecord, ARecordIsKnownByItsAddressAndItsNumber) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
  pc.specs[1].offer(KRVN_OP_DIGEST, "MD5", "provider=t1");
  KRVN_PROVIDER *t0 = pc.load(0, "t0");
  KRVN_PROVIDER *t1 = pc.load(1, "t1");
  Record r = {1};
  const Record twin = {1};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(provider_of(fetch_record(pc.ctx, KRVN_OP_DIGEST, r)), t0) << i;
    EXPECT_EQ(provider_of(fetch_record(pc.ctx, KRVN_OP_DIGEST, twin)), t0) << i;
  }
  r.number = 2;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(provider_of(fetch_record(pc.ctx, KRVN_OP_DIGEST, r)), t1) << i;
  r.number = 3;
  const int built = g_constructed;
  EXPECT_EQ(provider_of(fetch_record(pc.ctx, KRVN_OP_DIGEST, r)), nullptr);
  EXPECT_EQ(g_constructed, built) << "nothing is built for a record without a name";
  EXPECT_EQ(provider_of(fetch_record(pc.ctx, KRVN_OP_DIGEST, twin)), t0);
}

}  // namespace
