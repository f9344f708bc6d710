// The walk over the providers' algorithm tables and the method construction
// on top of it, with the tests' own providers and method type.
#include "include/internal/provider_walk.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "test_provider.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

using namespace qtest;

// The result is a new string that the caller frees. A leading colon gives an empty string, not
// null; null is the answer for the row without names that ends a table.
TEST(FirstName, IsTheTextBeforeTheFirstColon) {
  const struct {
    const char *names, *first;
  } cases[] = {
      {"AES-256-CBC:AES256:2.16.840.1.101.3.4.1.42", "AES-256-CBC"},
      {"SHA1", "SHA1"},
      {":EMPTY-FIRST", ""},
  };
  for (const auto &c : cases) {
    const KRVN_ALGORITHM row = {c.names, "", nullptr, nullptr};
    char *first = krvn_algorithm_get1_first_name(&row);
    ASSERT_NE(first, nullptr) << c.names;
    EXPECT_STREQ(first, c.first);
    KRVN_free(first);
  }
  const KRVN_ALGORITHM end = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(krvn_algorithm_get1_first_name(&end), nullptr);
}

// What a walk saw: per table the provider's name, the operation and the rows.
struct Seen {
  // One "provider:name" entry per call of row, made from the first row of the table it is given;
  // post_result is what post reports for each table.
  std::vector<std::string> tables;
  int reserved = 0, unreserved = 0;
  int post_result = 1;
};

// Returning 1 lets the walk go on. The counts of reserve and unreserve must come out equal, or a
// reservation was left open.
int reserve(int, void *d) {
  ++static_cast<Seen *>(d)->reserved;
  return 1;
}
int unreserve(void *d) {
  ++static_cast<Seen *>(d)->unreserved;
  return 1;
}
// The walk passes a whole table, and a points to its first row; only that row's names are
// recorded.
void row(KRVN_PROVIDER *p, const KRVN_ALGORITHM *a, int, void *d) {
  static_cast<Seen *>(d)->tables.push_back(std::string(krvn_provider_name(p)) + ":" + a->algorithm_names);
}
// The return value says that the callback itself worked; the verdict on the table goes out through
// result, so a test can fail a table without failing the call.
int post(KRVN_PROVIDER *, int, int, void *d, int *result) {
  *result = static_cast<Seen *>(d)->post_result;
  return 1;
}

// The provider is asked for 1 up to KRVN_OP__HIGHEST, one query each. Reservations also happen
// once per operation, including the many without a table, so their count is the highest number and
// not 2.
TEST(Walk, OperationZeroAsksForEveryNumberInOrder) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_MAC, "HMAC", "provider=t0");
  pc.specs[0].offer(KRVN_OP_STORE, "file", "provider=t0");
  KRVN_PROVIDER *p = pc.load(0, "t0");
  Seen seen;
  krvn_algorithm_do_all(pc.ctx, 0, p, nullptr, reserve, row, unreserve, post, &seen);
  std::vector<int> all(KRVN_OP__HIGHEST);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(pc.specs[0].queried, all);
  EXPECT_EQ(seen.tables, (std::vector<std::string>{"t0:HMAC", "t0:file"}));
  EXPECT_EQ(seen.reserved, KRVN_OP__HIGHEST);
  EXPECT_EQ(seen.unreserved, KRVN_OP__HIGHEST);
}

TEST(Walk, AProviderOfAnotherContextGivesNothing) {
  // Each ProviderContext points the shared g_specs at its own specs when constructed, and a
  // provider picks its spec up from there when it is loaded. The context constructed last, other,
  // is therefore the one that may load here.
  ProviderContext pc, other;
  other.specs[0].offer(KRVN_OP_DIGEST, "SHA1", "provider=t0");
  KRVN_PROVIDER *foreign = other.load(0, "t0");
  ERR_clear_error();
  Seen seen;
  krvn_algorithm_do_all(pc.ctx, 0, foreign, nullptr, reserve, row, unreserve, post, &seen);
  EXPECT_TRUE(other.specs[0].queried.empty());
  EXPECT_TRUE(seen.tables.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Walk, AProviderThatFailsEndsTheWalkOverProviders) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "A", "");
  pc.specs[1].offer(KRVN_OP_DIGEST, "B", "");
  pc.load(0, "t0");
  pc.load(1, "t1");
  Seen seen;
  krvn_algorithm_do_all(pc.ctx, KRVN_OP_DIGEST, nullptr, nullptr, reserve, row, unreserve, post, &seen);
  // Both tables are seen because post_result starts at 1; this is the baseline for the failing
  // walk below.
  EXPECT_EQ(seen.tables.size(), 2u);
  // A table closing with result 0 fails its provider: the next is not visited.
  seen = Seen{};
  seen.post_result = 0;
  krvn_algorithm_do_all(pc.ctx, KRVN_OP_DIGEST, nullptr, nullptr, reserve, row, unreserve, post, &seen);
  EXPECT_EQ(seen.tables.size(), 1u);
}

// Nothing is loaded, so the walk turns to the default provider. Walking twice shows that it is
// found again and is not listed twice.
TEST(Walk, WithNothingLoadedTheFallbackIsWalked) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  std::vector<std::string> providers;
  // Operation 0 runs through all operations, so the name is noted only for digests, giving one
  // entry per provider and walk. The result 0 keeps the table from row, which would take the
  // vector behind d for a Seen.
  auto pre = [](KRVN_PROVIDER *p, int op, int, void *d, int *result) {
    if (op == KRVN_OP_DIGEST) static_cast<std::vector<std::string> *>(d)->push_back(krvn_provider_name(p));
    *result = 0;
    return 1;
  };
  auto nothing = [](void *) { return 1; };
  krvn_algorithm_do_all(ctx, 0, nullptr, pre, [](int, void *) { return 1; }, row, nothing, nullptr, &providers);
  krvn_algorithm_do_all(ctx, 0, nullptr, pre, [](int, void *) { return 1; }, row, nothing, nullptr, &providers);
  EXPECT_EQ(providers, (std::vector<std::string>{"default", "default"}));
  KRVN_LIB_CTX_free(ctx);
}

// The method type's fetch, counting the rows built.
void *fetch(KRVN_LIB_CTX *ctx, int op, const char *name, const char *propq = nullptr) {
  return evp_generic_fetch(ctx, op, name, propq, new_method, up_ref, free_method);
}

// A fetch builds every row offered for the operation, not just the one asked for: two from t0 and
// one from t1 make 3. Later fetches, even for a name nobody offers, must leave that count alone.
TEST(Construct, EachProviderAndOperationIsBuiltOnce) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_CIPHER, "AES-128-CBC:AES128", "provider=t0");
  pc.specs[0].offer(KRVN_OP_CIPHER, "AES-256-CBC:AES256", "provider=t0");
  pc.specs[1].offer(KRVN_OP_CIPHER, "CAMELLIA-128-CBC", "provider=t1");
  pc.load(0, "t0");
  pc.load(1, "t1");
  // The counter is shared by all tests of the program, so it is reset before the first fetch of
  // this one.
  g_constructed = 0;
  void *a = fetch(pc.ctx, KRVN_OP_CIPHER, "AES128");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(g_constructed, 3);
  // Another algorithm of the same operation: nothing is built again.
  void *b = fetch(pc.ctx, KRVN_OP_CIPHER, "AES-256-CBC");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g_constructed, 3);
  EXPECT_EQ(static_cast<TestMethod *>(b)->names, "AES-256-CBC:AES256");
  // A name nobody offers walks the providers, who build nothing new.
  EXPECT_EQ(fetch(pc.ctx, KRVN_OP_CIPHER, "NONE"), nullptr);
  EXPECT_EQ(g_constructed, 3);
  free_method(a);
  free_method(b);
}

// With no_store set, methods go into a store that lasts for one fetch only. One row fetched twice
// is therefore built twice.
TEST(Construct, ATableNotToBeKeptIsBuiltForEveryFetch) {
  ProviderContext pc;
  pc.specs[0].no_store = true;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA1", "provider=t0");
  pc.load(0, "t0");
  g_constructed = 0;
  void *first = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA1");
  ASSERT_NE(first, nullptr);
  void *second = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(g_constructed, 2);
  // The first method is still held while the second is built, so the addresses cannot coincide
  // through reuse of freed memory.
  EXPECT_NE(first, second);
  // The caller's is the only reference left: the temporary stores are gone.
  EXPECT_EQ(static_cast<TestMethod *>(first)->refs.load(), 1);
  free_method(first);
  free_method(second);
}

}  // namespace
