/*
 * Loads the built-in providers by name into a library context made for each test and asks them
 * about themselves through the public provider calls. The fixture owns the context, while each
 * test unloads the providers it loaded before the context is freed. The checks cover the
 * descriptive name and status, the presence of a teardown function, the reported TLS groups, and
 * the operations that the null and legacy providers answer for.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace {

// The built-in providers as an application meets them: loaded by name into
// a context of its own, through the core's real dispatch table.
class BuiltinInStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    KRVN_LIB_CTX_free(ctx_);
    ERR_clear_error();
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
};

// Called once for each reported entry, with arg pointing at the caller's counter. It returns 1 so
// that the enumeration goes on to the next entry.
int count(const KRVN_PARAM[], void *arg) {
  ++*static_cast<int *>(arg);
  return 1;
}

TEST_F(BuiltinInStore, EachLoadsAndDescribesItself) {
  const struct {
    const char *name, *descriptive;
    bool has_teardown;
  } cases[] = {
      {"default", "Korvane Default Provider", true},
      {"base", "Korvane Base Provider", true},
      {"legacy", "Korvane Legacy Provider", true},
      {"null", "Korvane Null Provider", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx_, c.name);
    ASSERT_NE(prov, nullptr);
    char *name = nullptr;
    int status = 0;
    // The provider stores a pointer to its own string in name, so there is nothing to free, and
    // the comparison has to come before the unload.
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_ptr("name", &name, 0),
                           KRVN_PARAM_construct_int("status", &status), KRVN_PARAM_construct_end()};
    ASSERT_EQ(KRVN_PROVIDER_get_params(prov, params), 1);
    EXPECT_STREQ(name, c.descriptive);
    EXPECT_EQ(status, 1);
    bool teardown = false;
    // The dispatch table ends at the entry whose function_id is 0.
    for (const KRVN_DISPATCH *d = KRVN_PROVIDER_get0_dispatch(prov); d->function_id != 0; ++d)
      teardown |= d->function_id == KRVN_FUNC_PROVIDER_TEARDOWN;
    EXPECT_EQ(teardown, c.has_teardown);
    EXPECT_EQ(KRVN_PROVIDER_unload(prov), 1);
  }
}

TEST_F(BuiltinInStore, OnlyTheDefaultProviderReportsTlsGroups) {
  KRVN_PROVIDER *dflt = KRVN_PROVIDER_load(ctx_, "default");
  KRVN_PROVIDER *base = KRVN_PROVIDER_load(ctx_, "base");
  ASSERT_NE(dflt, nullptr);
  ASSERT_NE(base, nullptr);
  int groups = 0;
  EXPECT_EQ(KRVN_PROVIDER_get_capabilities(dflt, "TLS-GROUP", count, &groups), 1);
  // The exact number of entries, so adding or removing a group means changing it here.
  EXPECT_EQ(groups, 53);
  // A provider without the function has nothing to report, and says so.
  groups = 0;
  EXPECT_EQ(KRVN_PROVIDER_get_capabilities(base, "TLS-GROUP", count, &groups), 1);
  EXPECT_EQ(groups, 0);
  KRVN_PROVIDER_unload(base);
  KRVN_PROVIDER_unload(dflt);
}

TEST_F(BuiltinInStore, TheNullProviderOffersNothing) {
  KRVN_PROVIDER *null = KRVN_PROVIDER_load(ctx_, "null");
  ASSERT_NE(null, nullptr);
  // Runs from 0 to one past the highest operation number, so numbers that name no operation are
  // asked for too.
  for (int op = 0; op <= KRVN_OP__HIGHEST + 1; ++op) {
    int no_cache = 1;
    EXPECT_EQ(KRVN_PROVIDER_query_operation(null, op, &no_cache), nullptr) << op;
  }
  KRVN_PROVIDER_unload(null);
}

TEST_F(BuiltinInStore, LegacyOffersItsThreeKindsFromItsOwnContext) {
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(ctx_, "legacy");
  ASSERT_NE(legacy, nullptr);
  for (int op = 0; op <= KRVN_OP__HIGHEST + 1; ++op) {
    // Starts at 1 so that the 0 expected below proves the query wrote it, for refused operations
    // as well as for the three offered ones.
    int no_cache = 1;
    bool offered = op == KRVN_OP_DIGEST || op == KRVN_OP_CIPHER || op == KRVN_OP_KDF;
    EXPECT_EQ(KRVN_PROVIDER_query_operation(legacy, op, &no_cache) != nullptr, offered) << op;
    EXPECT_EQ(no_cache, 0) << op;
  }
  KRVN_PROVIDER_unload(legacy);
}

}  // namespace
