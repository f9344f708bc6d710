// A context's global query and the "fips" switch on it, as fetches see them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_provider.h"
#include "include/internal/evp_fetch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

using namespace qtest;

// Copies the string so the library's allocation can be freed here. A null result becomes "<null>",
// which keeps it distinct from an empty query.
std::string global_query(KRVN_LIB_CTX *ctx) {
  char *s = evp_get_global_properties_str(ctx, 0);
  std::string out = s != nullptr ? s : "<null>";
  KRVN_free(s);
  return out;
}

// One fetch's outcome, the caller's reference dropped.
bool found(KRVN_LIB_CTX *ctx, const char *name, const char *propq = nullptr) {
  // A failed fetch leaves an error in the queue, so it is cleared here and later checks of the
  // queue see only their own calls. free_method accepts null, so both outcomes take the same path.
  void *m = evp_generic_fetch(ctx, KRVN_OP_DIGEST, name, propq, new_method, up_ref, free_method);
  free_method(m);
  ERR_clear_error();
  return m != nullptr;
}

// The two digests differ in one point: SHA2-256 states fips=yes and MD5 states nothing about fips.
// A missing property does not satisfy fips=yes but does satisfy fips=no, and the tests below tell
// the queries apart by this.
struct GlobalQuery : ::testing::Test {
  ProviderContext pc;
  void SetUp() override {
    pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256", "provider=t0,fips=yes");
    pc.specs[0].offer(KRVN_OP_DIGEST, "MD5", "provider=t0");
    pc.load(0, "t0");
  }
};

// The MD5 fetch before the switch matters: it leaves an answer in the cache, so the later miss
// proves that changing the global query also drops what was remembered.
TEST_F(GlobalQuery, TheFipsSwitch) {
  EXPECT_EQ(EVP_default_properties_is_fips_enabled(pc.ctx), 0);
  EXPECT_TRUE(found(pc.ctx, "MD5"));  // cached before the switch
  ASSERT_EQ(EVP_default_properties_enable_fips(pc.ctx, 1), 1);
  EXPECT_EQ(EVP_default_properties_is_fips_enabled(pc.ctx), 1);
  EXPECT_EQ(global_query(pc.ctx), "fips=yes");
  EXPECT_TRUE(found(pc.ctx, "SHA2-256"));
  EXPECT_FALSE(found(pc.ctx, "MD5"));
  // The caller's own clause wins over the global one.
  EXPECT_TRUE(found(pc.ctx, "MD5", "fips=no"));

  ASSERT_EQ(EVP_default_properties_enable_fips(pc.ctx, 0), 1);
  EXPECT_EQ(EVP_default_properties_is_fips_enabled(pc.ctx), 0);
  // Switching off does not remove the clause but turns it into "-fips", which places no demand on
  // the property: both digests are found again.
  EXPECT_EQ(global_query(pc.ctx), "-fips");
  EXPECT_TRUE(found(pc.ctx, "MD5"));
  EXPECT_TRUE(found(pc.ctx, "SHA2-256"));
}

// Enabling fips merges one clause into the query, so provider=t0 survives it. A plain set replaces
// the whole string, so the fips clause is gone afterwards, and a null query leaves the empty
// string.
TEST_F(GlobalQuery, SettingReplacesAndMergingKeepsOtherClauses) {
  ASSERT_EQ(EVP_set_default_properties(pc.ctx, "provider=t0"), 1);
  ASSERT_EQ(EVP_default_properties_enable_fips(pc.ctx, 1), 1);
  EXPECT_EQ(global_query(pc.ctx), "fips=yes,provider=t0");
  ASSERT_EQ(EVP_set_default_properties(pc.ctx, "provider=other"), 1);
  EXPECT_EQ(global_query(pc.ctx), "provider=other");
  EXPECT_FALSE(found(pc.ctx, "MD5"));
  ASSERT_EQ(evp_set_default_properties_int(pc.ctx, nullptr, 0, 0), 1);
  EXPECT_EQ(global_query(pc.ctx), "");
  EXPECT_TRUE(found(pc.ctx, "MD5"));
}

// The last argument marks a setting as mirrored. The first one is taken because nothing local
// exists yet; after the local "fips=no" the next is refused with 0, but without an error in the
// queue.
TEST_F(GlobalQuery, AMirroredSettingYieldsToALocalOne) {
  ASSERT_EQ(evp_set_default_properties_int(pc.ctx, "provider=t0", 0, 1), 1);
  ASSERT_EQ(EVP_set_default_properties(pc.ctx, "fips=no"), 1);
  EXPECT_EQ(evp_set_default_properties_int(pc.ctx, "fips=yes", 0, 1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(global_query(pc.ctx), "fips=no");
}

TEST_F(GlobalQuery, AQueryThatDoesNotParseChangesNothing) {
  ASSERT_EQ(EVP_set_default_properties(pc.ctx, "fips=yes"), 1);
  ERR_clear_error();
  for (const char *bad : {"=yes", "provider=t0,,", "fips=yes provider"}) {
    EXPECT_EQ(EVP_set_default_properties(pc.ctx, bad), 0) << bad;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_DEFAULT_QUERY_PARSE_ERROR) << bad;
    ERR_clear_error();
  }
  EXPECT_EQ(global_query(pc.ctx), "fips=yes");
}

// Fetches read the global query while it is replaced: each replacement
// frees the old list, which no fetch may still be reading.
TEST_F(GlobalQuery, FetchesRunWhileTheQueryIsReplaced) {
  // Three tasks fetch until done is set, while this thread replaces the query 300 times,
  // alternating between the two strings. done must be set before the joins, or they would wait
  // forever.
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::vector<std::thread> tasks;
  for (int t = 0; t < 3; ++t)
    tasks.emplace_back([&] {
      while (!done.load())
        if (!found(pc.ctx, "SHA2-256")) ++misses;
    });
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(EVP_set_default_properties(pc.ctx, i % 2 == 0 ? "fips=yes" : "provider=t0"), 1);
  done = true;
  for (auto &t : tasks) t.join();
  // Both queries admit the digest: no fetch saw anything else.
  EXPECT_EQ(misses.load(), 0);
}

}  // namespace
