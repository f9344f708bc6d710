/*
 * Drives the method store with methods that are bare counters, so that each reference taken or
 * dropped shows up as a number. Tests add implementations under a provider, an algorithm number
 * and a property definition, then fetch them by query or go through the per-query cache. The fetch
 * and cache helpers give their reference back at once, which leaves in the counters only what the
 * store itself holds. TearDown frees the store and expects zero everywhere, so every test also
 * checks that references balance.
 */
#include "include/internal/method_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "include/internal/lib_ctx.h"
#include "include/internal/property.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/properr.h"
#include "tests/support/err_records.h"

namespace {

// Methods are reference counts; providers are just distinct addresses.
struct Method {
  // Nothing is freed at zero, so a release too many shows as a negative count instead of a crash.
  int refs = 0;
};
int up_ref(void *m) {
  ++static_cast<Method *>(m)->refs;
  return 1;
}
void drop(void *m) { --static_cast<Method *>(m)->refs; }

// One byte stands behind each pointer, so these may be compared and passed on but not read as
// providers.
char provider_objects[3];
KRVN_PROVIDER *const kDefault = reinterpret_cast<KRVN_PROVIDER *>(&provider_objects[0]);
KRVN_PROVIDER *const kLegacy = reinterpret_cast<KRVN_PROVIDER *>(&provider_objects[1]);
KRVN_PROVIDER *const kOther = reinterpret_cast<KRVN_PROVIDER *>(&provider_objects[2]);

struct Store : ::testing::Test {
  // Members are initialised in order of declaration; ctx must stay above store, which is built
  // from it.
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_METHOD_STORE *store = krvn_method_store_new(ctx);
  Method a, b, c;
  void SetUp() override {
    ASSERT_NE(store, nullptr);
    ERR_clear_error();
  }
  // The counts are read after the store is freed, because until then it still holds a reference
  // for each stored or cached method.
  void TearDown() override {
    krvn_method_store_free(store);
    KRVN_LIB_CTX_free(ctx);
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(b.refs, 0);
    EXPECT_EQ(c.refs, 0);
  }
  int add(KRVN_PROVIDER *p, int nid, const char *props, Method &m) {
    return krvn_method_store_add(store, p, nid, props, &m, up_ref, drop);
  }
  // The method fetched (its reference dropped again), or null.
  Method *fetch(int nid, const char *query, const KRVN_PROVIDER **prov = nullptr) {
    // A successful fetch hands over a reference of its own. Dropping it here lets tests compare
    // refs with the store's holdings alone.
    void *m = nullptr;
    if (krvn_method_store_fetch(store, nid, query, prov, &m) == 0) return nullptr;
    drop(m);
    return static_cast<Method *>(m);
  }
  Method *cached(KRVN_PROVIDER *p, int nid, const char *query) {
    void *m = nullptr;
    if (krvn_method_store_cache_get(store, p, nid, query, &m) == 0) return nullptr;
    drop(m);
    return static_cast<Method *>(m);
  }
  // A null m asks for the entry to be removed, so the pointer is passed on unchecked.
  int cache(KRVN_PROVIDER *p, int nid, const char *query, Method *m) {
    return krvn_method_store_cache_set(store, p, nid, query, m, up_ref, drop);
  }
};

// A refused add must not keep a reference: after the repeat a.refs is still 1, and b, whose
// definition fails to parse, stays at 0. Algorithm 0, a null provider and a null method are
// refused as well.
TEST_F(Store, TheSameMethodIsStoredOnce) {
  EXPECT_EQ(add(kDefault, 1, "provider=default", a), 1);
  EXPECT_EQ(add(kDefault, 1, "provider=default", a), 0);
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(add(kDefault, 0, "", a), 0);
  EXPECT_EQ(add(nullptr, 1, "", a), 0);
  EXPECT_EQ(krvn_method_store_add(store, kDefault, 1, "", nullptr, up_ref, drop), 0);
  EXPECT_EQ(add(kDefault, 1, "foo=1", b), 0);  // the definition does not parse
  EXPECT_EQ(b.refs, 0);
  ERR_clear_error();
}

// Both implementations fit equally well, so the one added first is returned. A provider passed in
// through prov narrows the search to its own methods; a null one is filled in with the winner's
// provider.
TEST_F(Store, EqualDefinitionsShareOneListAndTheFirstWins) {
  ASSERT_EQ(add(kDefault, 1, "provider=default", a), 1);
  ASSERT_EQ(add(kOther, 1, "provider=default", b), 1);
  EXPECT_NE(krvn_prop_defn_get(ctx, "provider=default"), nullptr);
  EXPECT_EQ(fetch(1, "provider=default"), &a);
  EXPECT_EQ(fetch(1, nullptr), &a);
  const KRVN_PROVIDER *want = kOther;
  EXPECT_EQ(fetch(1, "provider=default", &want), &b);
  EXPECT_EQ(want, kOther);
  const KRVN_PROVIDER *any = nullptr;
  EXPECT_EQ(fetch(1, nullptr, &any), &a);
  EXPECT_EQ(any, kDefault);
  EXPECT_EQ(fetch(2, nullptr), nullptr);
  EXPECT_EQ(fetch(1, "provider=legacy"), nullptr);
}

// An optional clause rules nobody out, so the search can't stop at the first match: for
// "?provider=legacy" a scores 0 and b scores 1. When both score 0, as for "?fips=yes", the first
// added wins. A definition that doesn't mention fips satisfies fips=no but not fips=yes.
TEST_F(Store, OptionalClausesScoreAllImplementations) {
  ASSERT_EQ(add(kDefault, 1, "provider=default", a), 1);
  ASSERT_EQ(add(kLegacy, 1, "provider=legacy", b), 1);
  EXPECT_EQ(fetch(1, "?provider=legacy"), &b);
  EXPECT_EQ(fetch(1, "?fips=yes"), &a);
  EXPECT_EQ(fetch(1, "fips=no"), &a);
  EXPECT_EQ(fetch(1, "fips=yes"), nullptr);
}

// A query that does not parse fails the fetch instead of fetching anything.
TEST_F(Store, AQueryThatDoesNotParseFailsTheFetch) {
  ASSERT_EQ(add(kDefault, 1, "provider=default", a), 1);
  EXPECT_EQ(fetch(1, "provider=default,,"), nullptr);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_PROP);
}

TEST_F(Store, TheGlobalQuerySitsUnderTheCallers) {
  ASSERT_EQ(add(kDefault, 1, "provider=default", a), 1);
  ASSERT_EQ(add(kLegacy, 1, "provider=legacy", b), 1);
  KRVN_PROPERTY_LIST **global = krvn_ctx_global_properties(ctx, 0);
  ASSERT_NE(global, nullptr);
  *global = krvn_parse_query(ctx, "provider=legacy", 1);
  // With no query of the caller's the global one decides alone. A caller's clause replaces the
  // global clause of the same name, while fips=no names something else and leaves provider=legacy
  // in force.
  EXPECT_EQ(fetch(1, nullptr), &b);
  EXPECT_EQ(fetch(1, "provider=default"), &a);
  EXPECT_EQ(fetch(1, "fips=no"), &b);
}

TEST_F(Store, RemoveAndDoAll) {
  ASSERT_EQ(add(kDefault, 1, "", a), 1);
  ASSERT_EQ(add(kDefault, 1, "x.y=1", b), 1);
  ASSERT_EQ(add(kLegacy, 7, "", c), 1);
  // The vector reaches the callback through its last argument. The expected order is by algorithm
  // number, then by order of adding.
  std::vector<std::pair<int, void *>> seen;
  krvn_method_store_do_all(
      store, [](int id, void *m, void *arg) { static_cast<decltype(seen) *>(arg)->emplace_back(id, m); }, &seen);
  EXPECT_EQ(seen, (std::vector<std::pair<int, void *>>{{1, &a}, {1, &b}, {7, &c}}));
  EXPECT_EQ(krvn_method_store_remove(store, 1, &a), 1);
  EXPECT_EQ(a.refs, 0);
  // The second removal finds nothing and reports 0; a.refs must not drop again.
  EXPECT_EQ(krvn_method_store_remove(store, 1, &a), 0);
  EXPECT_EQ(fetch(1, nullptr), &b);
}

// Entries are told apart by provider, algorithm and query text together. Setting needs a provider
// and an algorithm that has implementations, while a lookup with a null provider accepts any
// provider's entry.
TEST_F(Store, CacheGetWithoutProviderFindsAnyProvider) {
  ASSERT_EQ(add(kDefault, 1, "", a), 1);
  EXPECT_EQ(cache(kDefault, 1, "q", &a), 1);
  EXPECT_EQ(cache(kDefault, 2, "q", &a), 0);  // no such algorithm
  EXPECT_EQ(cache(nullptr, 1, "q", &a), 0);
  EXPECT_EQ(cached(kDefault, 1, "q"), &a);
  EXPECT_EQ(cached(nullptr, 1, "q"), &a);
  EXPECT_EQ(cached(kLegacy, 1, "q"), nullptr);
  EXPECT_EQ(cached(kDefault, 1, "r"), nullptr);
  // Another provider's answer to the same text stands beside it.
  EXPECT_EQ(cache(kLegacy, 1, "q", &b), 1);
  EXPECT_EQ(cached(kLegacy, 1, "q"), &b);
  EXPECT_EQ(cached(kDefault, 1, "q"), &a);
  EXPECT_EQ(cache(kDefault, 1, "q", &c), 1);  // replaces
  EXPECT_EQ(cached(kDefault, 1, "q"), &c);
  // Replacing the entry released the cache's reference; the one left belongs to the stored
  // implementation.
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(cache(kDefault, 1, "q", nullptr), 1);  // removes
  EXPECT_EQ(cached(kDefault, 1, "q"), nullptr);
  EXPECT_EQ(krvn_method_store_cache_flush_all(store), 1);
  EXPECT_EQ(cached(kLegacy, 1, "q"), nullptr);
  EXPECT_EQ(b.refs + c.refs, 0);
}

// a is held twice, as implementation and as cache entry, and removing the provider must release
// both. Algorithm 2 has nothing from kDefault, so its entry survives until something is added
// there.
TEST_F(Store, ChangesClearOnlyTheirAlgorithmsCaches) {
  ASSERT_EQ(add(kDefault, 1, "", a), 1);
  ASSERT_EQ(add(kLegacy, 1, "", b), 1);
  ASSERT_EQ(add(kLegacy, 2, "", c), 1);
  ASSERT_EQ(cache(kDefault, 1, "q", &a), 1);
  ASSERT_EQ(cache(kLegacy, 2, "q", &c), 1);
  ASSERT_EQ(krvn_method_store_remove_all_provided(store, kDefault), 1);
  EXPECT_EQ(cached(nullptr, 1, "q"), nullptr);
  EXPECT_EQ(cached(nullptr, 2, "q"), &c);
  EXPECT_EQ(a.refs, 0);
  EXPECT_EQ(fetch(1, nullptr), &b);
  // Adding to an algorithm clears its cache too.
  ASSERT_EQ(add(kDefault, 2, "", a), 1);
  EXPECT_EQ(cached(nullptr, 2, "q"), nullptr);
}

// The 500th entry raises the flush flag; the next set drops the entries
// for which the xorshift sequence from the opener's seed gives odd values.
TEST_F(Store, AFullCacheLosesAboutHalfOnTheNextSet) {
  // Even i go to algorithm 1 with a, odd i to algorithm 2 with b, so the 500 entries are counted
  // across both caches.
  ASSERT_EQ(add(kDefault, 1, "", a), 1);
  ASSERT_EQ(add(kDefault, 2, "", b), 1);
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(cache(kDefault, 1 + i % 2, ("q" + std::to_string(i)).c_str(), i % 2 ? &b : &a), 1);
  // Reaching the limit drops nothing by itself; all 500 must still be there before the next set.
  for (int i = 0; i < 500; ++i) ASSERT_NE(cached(kDefault, 1 + i % 2, ("q" + std::to_string(i)).c_str()), nullptr);
  ASSERT_EQ(cache(kDefault, 1, "last", &a), 1);
  int kept = 0;
  for (int i = 0; i < 500; ++i) kept += cached(kDefault, 1 + i % 2, ("q" + std::to_string(i)).c_str()) != nullptr;
  EXPECT_GT(kept, 150);
  EXPECT_LT(kept, 350);
  // Which entries go depends on the walk's order, how many only on the seed,
  // which is 1 in a fresh opener and moves with every partial flush.
  uint32_t n = 1;
  // One draw is made per entry, and an even draw keeps it. Replaying 500 draws from the same seed
  // gives the exact number of survivors.
  int even = 0;
  for (int i = 0; i < 500; ++i) {
    n ^= n << 13;
    n ^= n >> 17;
    n ^= n << 5;
    even += (n & 1) == 0;
  }
  EXPECT_EQ(kept, even);
  // Two references for the implementations, one for each survivor and one for "last".
  EXPECT_EQ(a.refs + b.refs, 2 + kept + 1);
  EXPECT_NE(cached(kDefault, 1, "last"), nullptr);
}

}  // namespace
