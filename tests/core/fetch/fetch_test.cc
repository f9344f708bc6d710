// The generic fetch: its cache, its errors, the fetch from one provider and
// the walk over every method of an operation.
#include "include/internal/evp_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_provider.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

using namespace qtest;

// Each non-null result carries one reference that the caller must drop with free_method.
void *fetch(KRVN_LIB_CTX *ctx, int op, const char *name, const char *propq = nullptr) {
  return evp_generic_fetch(ctx, op, name, propq, new_method, up_ref, free_method);
}

// The one error a failed fetch leaves: its reason and data.
std::pair<uint32_t, std::string> fetch_error() {
  // Draining empties the queue, so a test clears older errors before the fetch and calls this once
  // per failure. The early return keeps back() from being called on an empty vector when the
  // expectation has already failed.
  auto errs = drain_errors();
  EXPECT_EQ(errs.size(), 1u);
  if (errs.empty()) return {0, ""};
  EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_EVP);
  return {ERR_GET_REASON(errs.back().code), errs.back().data};
}

// The 0 in the message is the name's number: nothing has entered this name into the map. The fetch
// passes no query, which is printed as <null>.
TEST(Fetch, AnUnknownNameInTheGlobalDefaultIsUnsupported) {
  ERR_clear_error();
  EXPECT_EQ(fetch(nullptr, KRVN_OP_DIGEST, "NO-SUCH-DIGEST"), nullptr);
  EXPECT_EQ(fetch_error(),
            std::make_pair(static_cast<uint32_t>(ERR_GET_REASON(ERR_R_UNSUPPORTED)),
                           std::string("Global default library context, Algorithm (NO-SUCH-DIGEST : 0), "
                                       "Properties (<null>)")));
}

// The description "fail" makes new_method return null. The provider does offer the name, so the
// reason is a failed fetch and not an unsupported algorithm.
TEST(Fetch, AFailingConstructorMakesTheFetchFail) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_MAC, "BROKEN-MAC", "provider=t0", "fail");
  pc.load(0, "t0");
  ERR_clear_error();
  EXPECT_EQ(fetch(pc.ctx, KRVN_OP_MAC, "BROKEN-MAC", "provider=t0"), nullptr);
  // The walk put the name into the map, so it has a number by now.
  auto [reason, data] = fetch_error();
  EXPECT_EQ(reason, static_cast<uint32_t>(ERR_GET_REASON(ERR_R_FETCH_FAILED)));
  // The text is compared only up to " : ", since the number after it depends on what the name map
  // already holds.
  EXPECT_EQ(data.substr(0, data.find(" : ")), "Non-default library context, Algorithm (BROKEN-MAC");
  EXPECT_NE(data.find("Properties (provider=t0)"), std::string::npos) << data;
}

TEST(Fetch, ErrorsBadArgumentsAndTheOperationRange) {
  ERR_clear_error();
  // Operation 0 is outside the valid range for a fetch, although the walk over algorithms accepts
  // it as a request for every operation.
  EXPECT_EQ(fetch(nullptr, 0, "SHA1"), nullptr);
  EXPECT_EQ(fetch_error().first, static_cast<uint32_t>(ERR_GET_REASON(ERR_R_INTERNAL_ERROR)));
  // No name and nothing found: nothing is reported.
  ProviderContext pc;
  pc.load(0, "t0");
  EXPECT_EQ(fetch(pc.ctx, KRVN_OP_DIGEST, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Follows the reference count through the cache. The first fetch leaves 3, and the repeated one
// adds only the caller's, giving 4. The query with extra spaces adds a cache entry and a caller's
// reference, giving 6. Dropping the caller's three leaves 3, and the flush releases both cache
// entries, so only the store's reference remains.
TEST(Fetch, ARepeatedFetchIsAnsweredFromTheCache) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA2-256:SHA256", "provider=t0");
  pc.load(0, "t0");
  void *m = fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256", "provider=t0");
  ASSERT_NE(m, nullptr);
  // Taken after the first fetch, so an unchanged size later means the provider was not queried
  // again.
  const size_t asked = pc.specs[0].queried.size();
  // Store, cache entry and caller.
  EXPECT_EQ(static_cast<TestMethod *>(m)->refs.load(), 3);
  EXPECT_EQ(fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256", "provider=t0"), m);
  EXPECT_EQ(pc.specs[0].queried.size(), asked);
  EXPECT_EQ(static_cast<TestMethod *>(m)->refs.load(), 4);
  // The same query in other words is a key of its own, for the same method.
  EXPECT_EQ(fetch(pc.ctx, KRVN_OP_DIGEST, "SHA256", " provider = t0 "), m);
  EXPECT_EQ(static_cast<TestMethod *>(m)->refs.load(), 6);
  for (int i = 0; i < 3; ++i) free_method(m);
  EXPECT_EQ(evp_method_store_cache_flush(pc.ctx), 1);
  EXPECT_EQ(static_cast<TestMethod *>(m)->refs.load(), 1);
}

TEST(Fetch, FromOneProviderOnlyItsImplementationsCount) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_KDF, "HKDF", "provider=t0");
  pc.specs[1].offer(KRVN_OP_KDF, "HKDF", "provider=t1");
  pc.specs[1].offer(KRVN_OP_KDF, "SSKDF", "provider=t1");
  KRVN_PROVIDER *t0 = pc.load(0, "t0");
  KRVN_PROVIDER *t1 = pc.load(1, "t1");
  // Going back to t0 after t1 shows that an answer remembered for one provider is not given for
  // the other, though name, operation and query are the same.
  for (KRVN_PROVIDER *p : {t0, t1, t0}) {
    void *m = evp_generic_fetch_from_prov(p, KRVN_OP_KDF, "HKDF", nullptr, new_method, up_ref, free_method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<TestMethod *>(m)->prov, p);
    free_method(m);
  }
  ERR_clear_error();
  // SSKDF exists in this context, but only in t1, so asking t0 for it must fail.
  EXPECT_EQ(evp_generic_fetch_from_prov(t0, KRVN_OP_KDF, "SSKDF", nullptr, new_method, up_ref, free_method),
            nullptr);
  EXPECT_EQ(fetch_error().first, static_cast<uint32_t>(ERR_GET_REASON(ERR_R_UNSUPPORTED)));
}

// The RSA key management row must stay out, as it belongs to another operation. t1 forbids keeping
// its table, so its method must be reached without the permanent store. The second round runs when
// t0's methods are already built and must visit the same three, with no duplicates.
TEST(Fetch, DoAllVisitsEveryMethodOfTheOperationOnce) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_SIGNATURE, "RSA", "provider=t0");
  pc.specs[0].offer(KRVN_OP_SIGNATURE, "ED25519", "provider=t0");
  pc.specs[0].offer(KRVN_OP_KEYMGMT, "RSA", "provider=t0");
  pc.specs[1].no_store = true;
  pc.specs[1].offer(KRVN_OP_SIGNATURE, "ML-DSA-44", "provider=t1");
  pc.load(0, "t0");
  pc.load(1, "t1");
  std::vector<std::string> seen;
  for (int round = 0; round < 2; ++round) {
    seen.clear();
    evp_generic_do_all(
        pc.ctx, KRVN_OP_SIGNATURE,
        [](void *m, void *arg) {
          // The callback is a plain function pointer and cannot capture, so the vector travels
          // through arg. The names are copied, so nothing here depends on the method living on
          // after the call.
          static_cast<std::vector<std::string> *>(arg)->push_back(static_cast<TestMethod *>(m)->names);
        },
        &seen, new_method, up_ref, free_method);
    // Sorting makes the comparison independent of the order in which methods are visited, while a
    // method seen twice would still show.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"ED25519", "ML-DSA-44", "RSA"})) << round;
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Fetch, NamesOfAMethod) {
  ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DIGEST, "SHA1:SHA-1:1.3.14.3.2.26", "provider=t0");
  KRVN_PROVIDER *p = pc.load(0, "t0");
  // Fetches by the second name of the row and in lower case, so the number read below must be
  // shared by all spellings of the algorithm.
  void *m = fetch(pc.ctx, KRVN_OP_DIGEST, "sha-1");
  ASSERT_NE(m, nullptr);
  const int id = static_cast<TestMethod *>(m)->name_id;
  std::vector<std::string> names;
  EXPECT_EQ(evp_names_do_all(
                p, id, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); },
                &names),
            1);
  // The name map may already know some of the names (the classic digest
  // names enter it first), so their order is not the provider's.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.3.14.3.2.26", "SHA-1", "SHA1"}));
  // With a null name the comparison goes by the number alone, and any name of the row, such as the
  // object identifier, matches it.
  EXPECT_EQ(evp_is_a(p, id, nullptr, "1.3.14.3.2.26"), 1);
  EXPECT_EQ(evp_is_a(p, id, nullptr, "MD5"), 0);
  free_method(m);
}

}  // namespace
