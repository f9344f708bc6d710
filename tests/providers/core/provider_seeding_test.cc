#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "providers/builtin_inits.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/seeding.h"
#include "tests/support/core_table.h"
#include "tests/support/fresh_opener.h"

namespace {

// Which seeding function the provider side called last, and with what.
struct Calls {
  int which = 0;
  const KRVN_CORE_HANDLE *handle = nullptr;
};
Calls g_calls;

// Each number makes a separate function with its own address, which is what lets a table conflict
// with another. The number is also returned as the length, so the caller's result names the
// function too.
template <int Which>
size_t get_entropy(const KRVN_CORE_HANDLE *handle, unsigned char **, int, size_t, size_t) {
  g_calls = {Which, handle};
  return Which;
}
template <int Which>
size_t get_nonce(const KRVN_CORE_HANDLE *handle, unsigned char **, size_t, size_t, const void *, size_t) {
  g_calls = {Which, handle};
  return Which;
}
template <int Which>
void cleanup(const KRVN_CORE_HANDLE *handle, unsigned char *, size_t) {
  g_calls = {Which, handle};
}

// The entry with id 0 ends the table.
std::vector<KRVN_DISPATCH> table(std::vector<KRVN_DISPATCH> entries) {
  entries.push_back({0, nullptr});
  return entries;
}

class ProviderSeeding : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = {};
    krvn_prov_ctx_set0_handle(pctx_, reinterpret_cast<const KRVN_CORE_HANDLE *>(&g_calls));
  }
  void TearDown() override { krvn_prov_ctx_free(pctx_); }
  // Each test starts with nothing kept.
  qtest::FreshOpener opener_;
  // Declared after opener_, so it is made once the opener is in place, and TearDown frees it
  // before the opener goes.
  PROV_CTX *pctx_ = krvn_prov_ctx_new();
};

TEST_F(ProviderSeeding, WithoutTheCoresFunctionsNothingIsDelivered) {
  unsigned char *out = nullptr;
  EXPECT_EQ(krvn_prov_get_entropy(pctx_, &out, 128, 16, 64), 0u);
  EXPECT_EQ(krvn_prov_get_nonce(pctx_, &out, 16, 64, "salt", 4), 0u);
  krvn_prov_cleanup_entropy(pctx_, nullptr, 0);
  krvn_prov_cleanup_nonce(pctx_, nullptr, 0);
  EXPECT_EQ(g_calls.which, 0);
}

TEST_F(ProviderSeeding, TheUsersSourceComesFirst) {
  auto plain = table({qtest::entry(KRVN_FUNC_GET_ENTROPY, get_entropy<1>),
                      qtest::entry(KRVN_FUNC_CLEANUP_ENTROPY, cleanup<2>),
                      qtest::entry(KRVN_FUNC_GET_NONCE, get_nonce<3>),
                      qtest::entry(KRVN_FUNC_CLEANUP_NONCE, cleanup<4>)});
  ASSERT_EQ(krvn_prov_seeding_from_dispatch(plain.data()), 1);
  unsigned char *out = nullptr;
  EXPECT_EQ(krvn_prov_get_entropy(pctx_, &out, 128, 16, 64), 1u);
  // The core's function gets the handle stored in the context, not the context itself.
  EXPECT_EQ(g_calls.handle, krvn_prov_ctx_get0_handle(pctx_));
  krvn_prov_cleanup_entropy(pctx_, nullptr, 0);
  EXPECT_EQ(g_calls.which, 2);
  EXPECT_EQ(krvn_prov_get_nonce(pctx_, &out, 16, 64, "salt", 4), 3u);
  krvn_prov_cleanup_nonce(pctx_, nullptr, 0);
  EXPECT_EQ(g_calls.which, 4);

  auto user = table({qtest::entry(KRVN_FUNC_GET_USER_ENTROPY, get_entropy<5>),
                     qtest::entry(KRVN_FUNC_CLEANUP_USER_ENTROPY, cleanup<6>),
                     qtest::entry(KRVN_FUNC_GET_USER_NONCE, get_nonce<7>),
                     qtest::entry(KRVN_FUNC_CLEANUP_USER_NONCE, cleanup<8>)});
  // The plain functions are still kept; the user's have ids of their own, so they do not conflict
  // and are simply preferred from here on.
  ASSERT_EQ(krvn_prov_seeding_from_dispatch(user.data()), 1);
  EXPECT_EQ(krvn_prov_get_entropy(pctx_, &out, 128, 16, 64), 5u);
  krvn_prov_cleanup_entropy(pctx_, nullptr, 0);
  EXPECT_EQ(g_calls.which, 6);
  EXPECT_EQ(krvn_prov_get_nonce(pctx_, &out, 16, 64, "salt", 4), 7u);
  krvn_prov_cleanup_nonce(pctx_, nullptr, 0);
  EXPECT_EQ(g_calls.which, 8);
}

// An entry conflicts only if its id is already held by a different function: get_entropy<1> again
// is accepted, and the table may bring a new nonce function along, while get_entropy<9> is
// refused.
TEST_F(ProviderSeeding, ASecondTableMayRepeatButNotReplace) {
  auto first = table({qtest::entry(KRVN_FUNC_GET_ENTROPY, get_entropy<1>)});
  auto same = table({qtest::entry(KRVN_FUNC_GET_ENTROPY, get_entropy<1>),
                     qtest::entry(KRVN_FUNC_GET_NONCE, get_nonce<3>)});
  auto other = table({qtest::entry(KRVN_FUNC_GET_ENTROPY, get_entropy<9>)});
  EXPECT_EQ(krvn_prov_seeding_from_dispatch(first.data()), 1);
  EXPECT_EQ(krvn_prov_seeding_from_dispatch(same.data()), 1);
  EXPECT_EQ(krvn_prov_seeding_from_dispatch(other.data()), 0);
  unsigned char *out = nullptr;
  // The refused table changed nothing: the answer is 1, not 9.
  EXPECT_EQ(krvn_prov_get_entropy(pctx_, &out, 128, 16, 64), 1u);

  // The default provider takes the same functions, and refuses a conflict.
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  // With a library context supplied, the conflict is what makes the init below fail.
  qtest::CoreTable::libctx() = ctx;
  auto conflicting = qtest::CoreTable::with({qtest::entry(KRVN_FUNC_GET_ENTROPY, get_entropy<9>)});
  const KRVN_DISPATCH *out_table = nullptr;
  void *provctx = nullptr;
  EXPECT_EQ(krvn_default_provider_init(nullptr, conflicting.data(), &out_table, &provctx), 0);
  // Cleared before the free, so the core table cannot hand out a dead context.
  qtest::CoreTable::libctx() = nullptr;
  KRVN_LIB_CTX_free(ctx);
}

}  // namespace
