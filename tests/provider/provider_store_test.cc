/*
 * Tests the provider store of a library context: which providers count as active, how activations
 * add up, what the last deactivation takes away and how a failed load is reported. Each test
 * starts with a new context in which the test provider is registered as a built-in but not loaded.
 * Results are read by walking the active providers, by asking for one by name, and from the
 * counters in tprov::state that the provider's init and teardown raise. That state is global, so
 * it is reset before the context is made, and a test that changes what init does must set it
 * before loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/lib_ctx.h"
#include "include/internal/method_store.h"
#include "include/internal/provider.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/support/err_records.h"
#include "test_provider.h"

namespace {

using Names = std::vector<std::string>;

// Owns the context. A test that frees it early to watch the teardown sets ctx to null, and
// TearDown then passes null on.
struct Store : ::testing::Test {
  KRVN_LIB_CTX *ctx = nullptr;
  void SetUp() override {
    tprov::state = {};
    ctx = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, "test", tprov::init), 1);
    ERR_clear_error();
  }
  void TearDown() override {
    KRVN_LIB_CTX_free(ctx);
    ERR_clear_error();
  }
};

TEST_F(Store, NothingLoadedActivatesTheFallbackOnce) {
  // The walk itself brings in the fallback. "test" is missing because registering a built-in does
  // not activate it, and the second walk shows that the fallback is not added twice.
  EXPECT_EQ(tprov::active(ctx), Names{"default"});
  EXPECT_EQ(tprov::active(ctx), Names{"default"});
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "default"), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "legacy"), 0);
}

TEST_F(Store, AnExplicitLoadKeepsTheFallbackOut) {
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(ctx, "legacy");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(tprov::active(ctx), Names{"legacy"});
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "default"), 0);
  EXPECT_EQ(KRVN_PROVIDER_unload(legacy), 1);
  // Unloading the only provider leaves the list empty: the explicit load has switched the fallback
  // off for good in this context, not just while "legacy" was active.
  EXPECT_EQ(tprov::active(ctx), Names{});
}

TEST_F(Store, RetainingFallbacksLeavesThemToTheFirstWalk) {
  // With retain 1 the fallback is still pending after the load, so the walk finds "default" and
  // "test"; with 0 the load cancels it and only "test" is left. Each case needs a context of its
  // own because that choice stays with the context.
  struct Case {
    int retain;
    Names walked;
  } cases[] = {{1, {"default", "test"}}, {0, {"test"}}};
  for (const Case &c : cases) {
    KRVN_LIB_CTX *lctx = KRVN_LIB_CTX_new();
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(lctx, "test", tprov::init), 1);
    KRVN_PROVIDER *prov = KRVN_PROVIDER_try_load(lctx, "test", c.retain);
    ASSERT_NE(prov, nullptr);
    EXPECT_EQ(tprov::active_sorted(lctx), c.walked) << "retain " << c.retain;
    KRVN_PROVIDER_unload(prov);
    KRVN_LIB_CTX_free(lctx);
  }
}

TEST_F(Store, ANameNeitherBuiltInNorAddedNeedsAModule) {
  EXPECT_EQ(KRVN_PROVIDER_load(ctx, "no-such-provider"), nullptr);
  auto errors = qtest::drain_errors();
  ASSERT_FALSE(errors.empty());
  // Lower layers may queue records of their own first, so only the last one, added by the provider
  // code, is checked.
  const qtest::ErrRecord &last = errors.back();
  EXPECT_EQ(last.code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_DSO_LIB));
  EXPECT_EQ(last.data, "name=no-such-provider");
  EXPECT_EQ(last.file, "crypto/provider_core");
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "no-such-provider"), 0);
}

// Counts the references held on the stand-alone int that plays the method. Nothing is really
// freed, so the address can still be compared after the count has dropped.
int method_refs = 0;
int method_up_ref(void *) { return ++method_refs, 1; }
void method_free(void *) { --method_refs; }

TEST_F(Store, TheLastDeactivationRemovesMethodsAndOperationBits) {
  KRVN_PROVIDER *first = KRVN_PROVIDER_load(ctx, "test");
  KRVN_PROVIDER *second = KRVN_PROVIDER_load(ctx, "test");
  ASSERT_NE(first, nullptr);
  // The second load returns the same object with one more activation and does not run init again,
  // so two unloads are needed to deactivate it.
  ASSERT_EQ(second, first);
  EXPECT_EQ(tprov::state.inits, 1);

  auto *store = static_cast<KRVN_METHOD_STORE *>(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX));
  int method = 0;
  ASSERT_EQ(krvn_method_store_add(store, first, 0x101, "provider=test", &method, method_up_ref, method_free), 1);
  ASSERT_EQ(krvn_provider_set_operation_bit(first, 1), 1);
  // A successful fetch takes a reference of its own, which is given back at once; otherwise
  // method_refs could not return to 0 when the store drops the method.
  auto still_there = [&] {
    void *found = nullptr;
    if (krvn_method_store_fetch(store, 0x101, "", nullptr, &found) == 0) return false;
    method_free(found);
    return found == &method;
  };
  auto bit = [&] {
    int set = -1;
    EXPECT_EQ(krvn_provider_test_operation_bit(first, 1, &set), 1);
    return set;
  };

  // One of two activations is gone, so neither the method nor the operation bit may be touched
  // yet.
  EXPECT_EQ(KRVN_PROVIDER_unload(second), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "test"), 1);
  EXPECT_TRUE(still_there());
  EXPECT_EQ(bit(), 1);

  // The store still holds the provider, so it may be looked at.
  EXPECT_EQ(KRVN_PROVIDER_unload(first), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "test"), 0);
  EXPECT_FALSE(still_there());
  EXPECT_EQ(method_refs, 0);
  EXPECT_EQ(bit(), 0);
  // Deactivation is not the end: teardown waits for the last reference.
  EXPECT_EQ(tprov::state.teardowns, 0);
  // Freeing the context drops the store's reference, the last one, and only then does the
  // provider's teardown run. ctx is cleared so that TearDown does not free it again.
  KRVN_LIB_CTX_free(ctx);
  ctx = nullptr;
  EXPECT_EQ(tprov::state.teardowns, 1);
}

TEST_F(Store, OperationBits) {
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx, "test");
  ASSERT_NE(prov, nullptr);
  int set = -1;
  // Asking for a bit far beyond what was ever set is no error: it succeeds and reads as 0.
  EXPECT_EQ(krvn_provider_test_operation_bit(prov, 1000, &set), 1);
  EXPECT_EQ(set, 0);
  ASSERT_EQ(krvn_provider_set_operation_bit(prov, 17), 1);
  // 16 and 18 are the neighbours of 17, which would show a bit set in the wrong place; 1000 shows
  // that setting 17 leaves distant bits at 0.
  for (size_t bitnum : {16u, 17u, 18u, 1000u}) {
    EXPECT_EQ(krvn_provider_test_operation_bit(prov, bitnum, &set), 1);
    EXPECT_EQ(set, bitnum == 17 ? 1 : 0) << bitnum;
  }
  EXPECT_EQ(krvn_provider_test_operation_bit(prov, 17, nullptr), 0);
  uint32_t code = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  KRVN_PROVIDER_unload(prov);
}

TEST_F(Store, ReasonTextsAreTheProvidersOwn) {
  const KRVN_ITEM reasons[] = {{101, const_cast<char *>("widget jammed")}, {0, nullptr}};
  // This has to happen before the load, because init picks the table that offers reason texts only
  // when the pointer is set.
  tprov::state.reasons = reasons;
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx, "test");
  ASSERT_NE(prov, nullptr);
  using vset_fn = void(const KRVN_CORE_HANDLE *, uint32_t, const char *, va_list);
  auto *vset = tprov::core_fn<vset_fn>(KRVN_FUNC_CORE_VSET_ERROR);
  // The lambda is variadic only because va_start needs it. No arguments follow and the format is
  // null, so the record carries just the reason.
  auto raise = [&](uint32_t reason, ...) {
    va_list args;
    va_start(args, reason);
    ERR_new();
    vset(tprov::state.handle, reason, nullptr, args);
    va_end(args);
  };
  raise(101);
  uint32_t code = ERR_get_error();
  // The bare 101 is filed under the library number given to this provider, and both texts are
  // found through that number: the reason from its table, the library text from its name.
  EXPECT_EQ(ERR_GET_LIB(code), krvn_provider_error_lib(prov));
  EXPECT_STREQ(ERR_reason_error_string(code), "widget jammed");
  EXPECT_STREQ(ERR_lib_error_string(code), "test");
  KRVN_PROVIDER_unload(prov);
}

TEST_F(Store, ReasonTextsNamingALibraryFailInitialisation) {
  // A provider's own reasons must be bare numbers. The first entry is in order, but the second has
  // a library packed into it, and that one entry makes the whole load fail.
  const KRVN_ITEM reasons[] = {{101, const_cast<char *>("fine")},
                               {ERR_PACK(ERR_LIB_BN, 0, 100), const_cast<char *>("not ours")},
                               {0, nullptr}};
  tprov::state.reasons = reasons;
  EXPECT_EQ(KRVN_PROVIDER_load(ctx, "test"), nullptr);
  // This refusal leaves the queue empty, unlike a failing init function, which is reported.
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The provider's context made by its init function is not left behind.
  EXPECT_EQ(tprov::state.inits, 1);
  EXPECT_EQ(tprov::state.teardowns, 1);
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "test"), 0);
}

TEST_F(Store, AFailingInitFunctionIsReported) {
  // init now returns 0 before it counts or stores anything, so the one record expected here comes
  // from the core.
  tprov::state.fail_init = true;
  EXPECT_EQ(KRVN_PROVIDER_load(ctx, "test"), nullptr);
  auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_INIT_FAIL));
  EXPECT_EQ(errors[0].data, "name=test");
  EXPECT_EQ(errors[0].func, "provider_init");
}

TEST_F(Store, AddingABuiltinNeedsANameAndAnInitFunction) {
  EXPECT_EQ(KRVN_PROVIDER_add_builtin(ctx, nullptr, tprov::init), 0);
  EXPECT_EQ(KRVN_PROVIDER_add_builtin(ctx, "x", nullptr), 0);
  auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 2u);
  for (const auto &e : errors) {
    EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_NULL_PARAMETER));
    EXPECT_EQ(e.file, "crypto/provider");
  }
  // Many additions outgrow the first block of descriptions.
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, ("extra" + std::to_string(i)).c_str(), tprov::init), 1);
  // The last of the 25 is looked up to show that entries survive the growth. The names were
  // temporary strings that are gone by now, so the load also depends on the context having kept
  // its own copies.
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx, "extra24");
  ASSERT_NE(prov, nullptr);
  EXPECT_STREQ(KRVN_PROVIDER_get0_name(prov), "extra24");
  KRVN_PROVIDER_unload(prov);
}

TEST_F(Store, ASecondObjectOfAStoredNameGivesWayToTheStoredOne) {
  // These two objects are made directly and are not in the store yet, so both can exist under one
  // name and each is initialised by its own activation.
  KRVN_PROVIDER *first = krvn_provider_new(ctx, "test", nullptr, nullptr, 1);
  KRVN_PROVIDER *second = krvn_provider_new(ctx, "test", nullptr, nullptr, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(krvn_provider_activate(first, 1, 0), 1);
  ASSERT_EQ(krvn_provider_activate(second, 1, 0), 1);
  KRVN_PROVIDER *actual = nullptr;
  ASSERT_EQ(krvn_provider_add_to_store(first, &actual, 0), 1);
  EXPECT_EQ(actual, first);
  KRVN_PROVIDER *actual2 = nullptr;
  // Adding hands the caller's reference over, and actual2 is what to use from here on: second has
  // been released and must not be touched again.
  ASSERT_EQ(krvn_provider_add_to_store(second, &actual2, 0), 1);
  EXPECT_EQ(actual2, first);
  // The loser was initialised, so its teardown ran as it went.
  EXPECT_EQ(tprov::state.teardowns, 1);
  // These give back the references returned by the two additions. The store keeps its own, so the
  // provider is still active in the walk.
  krvn_provider_free(actual);
  krvn_provider_free(actual2);
  EXPECT_EQ(tprov::active(ctx), Names{"test"});
}

TEST_F(Store, ParametersGivenAtLoadReplaceTheDescriptions) {
  char value[] = "blue";
  // The length 4 leaves out the terminator, yet the text comes back as a proper string. The second
  // entry is a pointer type and not a string, so it is passed over and the count is 1.
  KRVN_PARAM params[] = {{"colour", KRVN_PARAM_UTF8_STRING, value, 4, KRVN_PARAM_NOT_MODIFIED},
                         {"ignored", KRVN_PARAM_UTF8_PTR, value, 0, KRVN_PARAM_NOT_MODIFIED},
                         {nullptr, 0, nullptr, 0, 0}};
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load_ex(ctx, "test", params);
  ASSERT_NE(prov, nullptr);
  ASSERT_EQ(krvn_provider_parameter_count(prov), 1);
  const char *name = nullptr, *text = nullptr;
  ASSERT_EQ(krvn_provider_parameter(prov, 0, &name, &text), 1);
  EXPECT_STREQ(name, "colour");
  EXPECT_STREQ(text, "blue");
  KRVN_PROVIDER_unload(prov);
}

TEST_F(Store, TheDefaultSearchPath) {
  EXPECT_EQ(KRVN_PROVIDER_get0_default_search_path(ctx), nullptr);
  ASSERT_EQ(KRVN_PROVIDER_set_default_search_path(ctx, "Work:modules"), 1);
  EXPECT_STREQ(KRVN_PROVIDER_get0_default_search_path(ctx), "Work:modules");
  // Null is a valid path here: it clears the one set before and the getter returns null again.
  ASSERT_EQ(KRVN_PROVIDER_set_default_search_path(ctx, nullptr), 1);
  EXPECT_EQ(KRVN_PROVIDER_get0_default_search_path(ctx), nullptr);
}

}  // namespace
