/*
 * Starts the built-in default, base and null providers the way a core does, with a dispatch table
 * going in and a function table and provider context coming out, then calls them through the table
 * they returned. The BuiltinProviders fixture owns the library context that the core table
 * reports, and it tears down each started provider before freeing that context. The remaining
 * tests call the helpers behind the providers directly: null provider contexts, the filtering of
 * algorithm rows by capability, and memory duplication.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "providers/builtin_inits.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/provider_util.h"
#include "tests/support/core_table.h"

namespace {

using TeardownFn = void(void *);
using GettableFn = const KRVN_PARAM *(void *);
using GetParamsFn = int(void *, KRVN_PARAM *);
using QueryFn = const KRVN_ALGORITHM *(void *, int, int *);

// A static's address gives the same non-null pointer at each call, so tests can compare it with
// what a provider stored. Nothing here reads through it as a handle.
const KRVN_CORE_HANDLE *fake_handle() {
  static int h;
  return reinterpret_cast<const KRVN_CORE_HANDLE *>(&h);
}

struct Started {
  const KRVN_DISPATCH *out = nullptr;
  void *provctx = nullptr;
};

// Tests start providers through start(), which records them for TearDown. Calling an init function
// directly leaves its cleanup to the test, which is fine only where init is expected to fail.
class BuiltinProviders : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
    // Must be set before any start(), since the default and base providers take the library
    // context from the core during init.
    qtest::CoreTable::libctx() = ctx_;
  }
  void TearDown() override {
    // Providers go first, while the library context they were started with still exists. The null
    // provider has no teardown function, hence the test of the pointer.
    for (Started &s : started_) {
      if (auto *teardown = qtest::provider_fn<TeardownFn>(s.out, KRVN_FUNC_PROVIDER_TEARDOWN)) teardown(s.provctx);
    }
    qtest::CoreTable::libctx() = nullptr;
    KRVN_LIB_CTX_free(ctx_);
  }
  Started start(KRVN_provider_init_fn *init) {
    Started s;
    // This table is gone when start() returns, while the provider is used long after, so the
    // provider cannot rely on the array itself later on.
    std::vector<KRVN_DISPATCH> in = qtest::CoreTable::with();
    EXPECT_EQ(init(fake_handle(), in.data(), &s.out, &s.provctx), 1);
    // Without an output table there is no teardown function to look up, so such a start is not
    // recorded.
    if (s.out != nullptr) started_.push_back(s);
    return s;
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
  std::vector<Started> started_;
};

struct ProviderCase {
  const char *label;
  KRVN_provider_init_fn *init;
  const char *name;
  // Compared as a sequence, so the order in the provider's table counts as well as its content.
  // The base provider lacks get_capabilities, and the null provider lacks teardown too.
  std::vector<int> functions;
  std::vector<int> operations;  // the ones answered with a table
};

const ProviderCase kCases[] = {
    {"default", krvn_default_provider_init, "Korvane Default Provider",
     {KRVN_FUNC_PROVIDER_TEARDOWN, KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, KRVN_FUNC_PROVIDER_GET_PARAMS,
      KRVN_FUNC_PROVIDER_QUERY_OPERATION, KRVN_FUNC_PROVIDER_GET_CAPABILITIES},
     {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 20, 21, 22}},
    {"base", krvn_base_provider_init, "Korvane Base Provider",
     {KRVN_FUNC_PROVIDER_TEARDOWN, KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, KRVN_FUNC_PROVIDER_GET_PARAMS,
      KRVN_FUNC_PROVIDER_QUERY_OPERATION},
     {5, 20, 21, 22}},
    {"null", krvn_null_provider_init, "Korvane Null Provider",
     {KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, KRVN_FUNC_PROVIDER_GET_PARAMS, KRVN_FUNC_PROVIDER_QUERY_OPERATION},
     {}},
};

TEST_F(BuiltinProviders, OfferTheirFunctionsParametersAndTables) {
  for (const ProviderCase &c : kCases) {
    SCOPED_TRACE(c.label);
    Started s = start(c.init);
    ASSERT_NE(s.out, nullptr);
    EXPECT_EQ(qtest::function_ids(s.out), c.functions);

    const KRVN_PARAM *gettable = qtest::provider_fn<GettableFn>(s.out, KRVN_FUNC_PROVIDER_GETTABLE_PARAMS)(s.provctx);
    std::vector<std::string> keys;
    for (const KRVN_PARAM *p = gettable; p->key != nullptr; ++p) {
      keys.push_back(p->key);
      EXPECT_EQ(p->data_type, keys.back() == "status" ? KRVN_PARAM_INTEGER : KRVN_PARAM_UTF8_PTR);
      // The gettable list only describes the parameters: it has keys and types, but no storage.
      EXPECT_EQ(p->data, nullptr);
      EXPECT_EQ(p->return_size, KRVN_PARAM_NOT_MODIFIED);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "buildinfo", "status"}));

    // These receive pointers to the provider's own texts, so the test frees none of them.
    char *name = nullptr, *version = nullptr, *buildinfo = nullptr;
    int status = 0;
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_ptr("name", &name, 0),
                           KRVN_PARAM_construct_utf8_ptr("version", &version, 0),
                           KRVN_PARAM_construct_utf8_ptr("buildinfo", &buildinfo, 0),
                           KRVN_PARAM_construct_int("status", &status), KRVN_PARAM_construct_end()};
    ASSERT_EQ(qtest::provider_fn<GetParamsFn>(s.out, KRVN_FUNC_PROVIDER_GET_PARAMS)(s.provctx, params), 1);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(version, "3.4.1");
    EXPECT_STREQ(buildinfo, "3.4.1");
    EXPECT_EQ(status, 1);

    auto *query = qtest::provider_fn<QueryFn>(s.out, KRVN_FUNC_PROVIDER_QUERY_OPERATION);
    // The range goes past the listed ids on purpose: 0, 6 or 30 must give a null table for all
    // three providers.
    for (int op = 0; op <= 30; ++op) {
      // Starts at 7 to show that the query writes 0 itself, even for an operation it has no table
      // for.
      int no_cache = 7;
      const KRVN_ALGORITHM *table = query(s.provctx, op, &no_cache);
      bool offered = std::find(c.operations.begin(), c.operations.end(), op) != c.operations.end();
      EXPECT_EQ(table != nullptr, offered) << "operation " << op;
      EXPECT_EQ(no_cache, 0) << "operation " << op;
    }
  }
}

TEST_F(BuiltinProviders, StatusAloneIsSet) {
  Started s = start(krvn_base_provider_init);
  int status = 0;
  // A caller may ask for a subset: the three text parameters are absent, and that must not count
  // as a failure.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("status", &status), KRVN_PARAM_construct_end()};
  EXPECT_EQ(qtest::provider_fn<GetParamsFn>(s.out, KRVN_FUNC_PROVIDER_GET_PARAMS)(s.provctx, params), 1);
  EXPECT_EQ(status, 1);
}

TEST_F(BuiltinProviders, AFailedSettingFailsTheParameters) {
  Started s = start(krvn_default_provider_init);
  // The key is known but its storage is an integer, so storing the text fails, and the whole call
  // must answer 0 rather than skip the entry.
  int wrong = 0;  // "name" is a text
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("name", &wrong), KRVN_PARAM_construct_end()};
  EXPECT_EQ(qtest::provider_fn<GetParamsFn>(s.out, KRVN_FUNC_PROVIDER_GET_PARAMS)(s.provctx, params), 0);
}

TEST_F(BuiltinProviders, ContextHoldsTheCoresLibraryContextHandleAndStreamMethod) {
  // The null provider stays out of this loop because its context is not a PROV_CTX, and the cast
  // below would be invalid for it.
  for (KRVN_provider_init_fn *init : {krvn_default_provider_init, krvn_base_provider_init}) {
    Started s = start(init);
    auto *pctx = static_cast<PROV_CTX *>(s.provctx);
    EXPECT_EQ(krvn_prov_ctx_get0_libctx(pctx), ctx_);
    EXPECT_EQ(krvn_prov_ctx_get0_handle(pctx), fake_handle());
    const BIO_METHOD *m = krvn_prov_ctx_get0_core_bio_method(pctx);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 0x419);
    EXPECT_STREQ(m->name, "BIO to Core filter");
  }
  // The null provider's context is its core handle.
  EXPECT_EQ(start(krvn_null_provider_init).provctx, fake_handle());
}

TEST_F(BuiltinProviders, WithoutTheCoresLibraryContextInitFails) {
  // The false leaves the library context function out of the core's table.
  std::vector<KRVN_DISPATCH> in = qtest::CoreTable::with({}, false);
  for (KRVN_provider_init_fn *init : {krvn_default_provider_init, krvn_base_provider_init}) {
    const KRVN_DISPATCH *out = nullptr;
    void *provctx = nullptr;
    EXPECT_EQ(init(fake_handle(), in.data(), &out, &provctx), 0);
    // A failed init hands out no context, so there is nothing to tear down.
    EXPECT_EQ(provctx, nullptr);
  }
}

TEST(ProviderContext, NullRecordIsSafe) {
  EXPECT_EQ(krvn_prov_ctx_get0_libctx(nullptr), nullptr);
  EXPECT_EQ(krvn_prov_ctx_get0_handle(nullptr), nullptr);
  EXPECT_EQ(krvn_prov_ctx_get0_core_bio_method(nullptr), nullptr);
  EXPECT_EQ(krvn_prov_ctx_set0_libctx(nullptr, nullptr), nullptr);
  krvn_prov_ctx_free(nullptr);
  EXPECT_EQ(krvn_prov_is_running(), 1);
}

// Rows a provider may or may not offer on this machine.
int offered() { return 1; }
// An answer of 0 drops the row; a row with no capability function, such as "A", is offered
// unconditionally.
int not_offered() { return 0; }

TEST(ExportedAlgorithms, OfferedRowsAreCopiedInOrderOnce) {
  const KRVN_ALGORITHM_CAPABLE in[] = {
      {{"A", "provider=test", nullptr, nullptr}, nullptr},
      {{"B", "provider=test", nullptr, nullptr}, not_offered},
      {{"C", "provider=test", nullptr, nullptr}, offered},
      {{"D", "provider=test", nullptr, nullptr}, not_offered},
      {{nullptr, nullptr, nullptr, nullptr}, nullptr},
  };
  // Zeroed because only a table that is still empty gets filled. Five slots would hold all four
  // rows and the end marker; here B and D drop out, so A and C move up and out[2] ends the table.
  KRVN_ALGORITHM out[5] = {};
  krvn_prov_cache_exported_algorithms(in, out);
  EXPECT_STREQ(out[0].algorithm_names, "A");
  EXPECT_STREQ(out[1].algorithm_names, "C");
  EXPECT_EQ(out[2].algorithm_names, nullptr);

  // A table filled once stays as it is.
  const KRVN_ALGORITHM_CAPABLE other[] = {{{"E", "", nullptr, nullptr}, nullptr},
                                          {{nullptr, nullptr, nullptr, nullptr}, nullptr}};
  krvn_prov_cache_exported_algorithms(other, out);
  EXPECT_STREQ(out[0].algorithm_names, "A");
  EXPECT_STREQ(out[1].algorithm_names, "C");
}

TEST(ProviderMemdup, CopiesOrGivesNothingForNothing) {
  // Junk values, so that the null and 0 expected below can only come from the call.
  unsigned char *copy = reinterpret_cast<unsigned char *>(1);
  size_t len = 9;
  // The null source decides, not the length: 5 is ignored and the call still succeeds.
  ASSERT_EQ(krvn_prov_memdup(nullptr, 5, &copy, &len), 1);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(len, 0u);
  const char src[] = "abc";
  ASSERT_EQ(krvn_prov_memdup(src, 3, &copy, &len), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(std::memcmp(copy, "abc", 3), 0);
  KRVN_free(copy);
  // An empty block copies as an empty block, not as nothing.
  ASSERT_EQ(krvn_prov_memdup(src, 0, &copy, &len), 1);
  // Still an allocation, so it has to be freed even though its length is 0.
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(len, 0u);
  KRVN_free(copy);
}

}  // namespace
