/*
 * Tests child library contexts, which mirror the providers active in a parent context and follow
 * its global query. The fixture uses the child that the "legacy" provider has made for itself. The
 * later tests build a child by hand from a provider handle and a dispatch table, and alter that
 * table to see what happens when the parent's functions are absent or refuse. The test provider's
 * state is shared by all tests, so each one resets it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/evp_fetch.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "providers/common/provider_ctx.h"
#include "test_provider.h"

namespace {

using Names = std::vector<std::string>;

// A context with "legacy" loaded, and the child context "legacy" runs its
// algorithms in.
struct Child : ::testing::Test {
  KRVN_LIB_CTX *parent = nullptr;
  KRVN_PROVIDER *legacy = nullptr;
  // Borrowed from the provider's own context, so TearDown doesn't free it; it must not be used
  // once legacy is unloaded.
  KRVN_LIB_CTX *child = nullptr;
  void SetUp() override {
    tprov::state = {};
    parent = KRVN_LIB_CTX_new();
    ASSERT_NE(parent, nullptr);
    legacy = KRVN_PROVIDER_load(parent, "legacy");
    ASSERT_NE(legacy, nullptr);
    child = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(KRVN_PROVIDER_get0_provider_ctx(legacy)));
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child, parent);
  }
  void TearDown() override {
    KRVN_PROVIDER_unload(legacy);
    KRVN_LIB_CTX_free(parent);
    ERR_clear_error();
  }
};

TEST_F(Child, MirrorsWhatIsActiveInTheParent) {
  EXPECT_EQ(krvn_lib_ctx_is_child(child), 1);
  EXPECT_EQ(krvn_lib_ctx_is_child(parent), 0);
  // The provider that made the context is mirrored into it as well.
  EXPECT_EQ(tprov::active(child), Names{"legacy"});
  EXPECT_EQ(KRVN_PROVIDER_available(child, "default"), 0);

  KRVN_PROVIDER *dflt = KRVN_PROVIDER_load(parent, "default");
  ASSERT_NE(dflt, nullptr);
  EXPECT_EQ(tprov::active_sorted(child), (Names{"default", "legacy"}));
  // The lookup returns a reference of its own, which is released below before the parent unloads
  // the provider.
  KRVN_PROVIDER *mirrored = krvn_provider_find(child, "default", 1);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(krvn_provider_is_child(mirrored), 1);
  EXPECT_EQ(krvn_provider_get_parent(mirrored), reinterpret_cast<const KRVN_CORE_HANDLE *>(dflt));
  // A mirrored provider runs the parent's provider on its context.
  EXPECT_EQ(KRVN_PROVIDER_get0_provider_ctx(mirrored), KRVN_PROVIDER_get0_provider_ctx(dflt));
  EXPECT_EQ(KRVN_PROVIDER_get0_dispatch(mirrored), KRVN_PROVIDER_get0_dispatch(dflt));
  krvn_provider_free(mirrored);

  // Unloading in the parent is enough; the child's copy goes inactive without any call on the
  // child.
  EXPECT_EQ(KRVN_PROVIDER_unload(dflt), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(child, "default"), 0);
  EXPECT_EQ(tprov::active(child), Names{"legacy"});
}

// Two activations keep the parent's provider alive, one from each load. Unloading the parent's
// leaves the child's, so it is still available; it goes inactive in both contexts only after the
// second unload.
TEST_F(Child, AProviderLoadedIntoTheChildActivatesItsParent) {
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(parent, "test", tprov::init), 1);
  KRVN_PROVIDER *test = KRVN_PROVIDER_load(parent, "test");
  ASSERT_NE(test, nullptr);
  // Loading the mirrored name in the child counts as an activation of the
  // parent's provider too.
  KRVN_PROVIDER *in_child = KRVN_PROVIDER_load(child, "test");
  ASSERT_NE(in_child, nullptr);
  EXPECT_EQ(krvn_provider_is_child(in_child), 1);
  EXPECT_EQ(KRVN_PROVIDER_unload(test), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(parent, "test"), 1);
  EXPECT_EQ(KRVN_PROVIDER_unload(in_child), 1);
  EXPECT_EQ(KRVN_PROVIDER_available(parent, "test"), 0);
  EXPECT_EQ(KRVN_PROVIDER_available(child, "test"), 0);
  // The child runs the instance the parent has already initialised, so init isn't called a second
  // time.
  EXPECT_EQ(tprov::state.inits, 1);
}

// The query is set after the child was made, so it can only arrive by being passed on from the
// parent. The returned string belongs to the caller.
TEST_F(Child, FollowsTheParentsGlobalQuery) {
  ASSERT_EQ(EVP_set_default_properties(parent, "provider=default"), 1);
  char *props = evp_get_global_properties_str(child, 0);
  ASSERT_NE(props, nullptr);
  EXPECT_STREQ(props, "provider=default");
  KRVN_free(props);
}

TEST(ChildContext, NeedsTheParentsProviderFunctions) {
  tprov::state = {};
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, "test", tprov::init), 1);
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx, "test");
  ASSERT_NE(prov, nullptr);
  // Both arguments were recorded by the test provider's init when it was loaded above, so the load
  // has to come first.
  KRVN_LIB_CTX *child = KRVN_LIB_CTX_new_child(tprov::state.handle, tprov::state.core);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(tprov::active(child), Names{"test"});
  KRVN_LIB_CTX_free(child);

  // Without the parent's up-reference function no child can be made.
  std::vector<KRVN_DISPATCH> partial;
  // The entry is copied before the test for id 0, so the closing entry is copied too and the
  // shorter table still ends properly.
  for (const KRVN_DISPATCH *d = tprov::state.core;; ++d) {
    if (d->function_id != KRVN_FUNC_PROVIDER_UP_REF) partial.push_back(*d);
    if (d->function_id == 0) break;
  }
  EXPECT_EQ(KRVN_LIB_CTX_new_child(tprov::state.handle, partial.data()), nullptr);
  KRVN_PROVIDER_unload(prov);
  KRVN_LIB_CTX_free(ctx);
}

// A parent core whose plain up-reference of a provider fails, counting the
// releases it is asked for.
using parent_ref_fn = int(const KRVN_CORE_HANDLE *, int);
// Dispatch functions carry no argument for test data, so the real functions and the counter have
// to be globals.
parent_ref_fn *real_up_ref = nullptr;
parent_ref_fn *real_free = nullptr;
int plain_releases = 0;
// Activating references go through to the real function, so the child can still be set up and
// mirror providers; only plain ones are refused.
int refusing_up_ref(const KRVN_CORE_HANDLE *prov, int activate) {
  return activate ? real_up_ref(prov, activate) : 0;
}
// Counts only releases that don't deactivate, the counterpart of the references refused above, and
// still carries each one out.
int counting_free(const KRVN_CORE_HANDLE *prov, int deactivate) {
  if (!deactivate) ++plain_releases;
  return real_free(prov, deactivate);
}

// A plain reference that was never obtained must not be given back, since that would take one away
// from the parent's own count.
TEST(ChildContext, AFailedParentReferenceReleasesNothingOfTheParents) {
  tprov::state = {};
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, "test", tprov::init), 1);
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, "other", tprov::init), 1);
  KRVN_PROVIDER *maker = KRVN_PROVIDER_load(ctx, "test");
  KRVN_PROVIDER *other = KRVN_PROVIDER_load(ctx, "other");
  ASSERT_NE(maker, nullptr);
  ASSERT_NE(other, nullptr);
  std::vector<KRVN_DISPATCH> table;
  // Copies the core's table, closing entry included, and swaps two functions. The real ones are
  // saved first because the replacements call them.
  for (const KRVN_DISPATCH *d = krvn_core_dispatch();; ++d) {
    KRVN_DISPATCH e = *d;
    if (e.function_id == KRVN_FUNC_PROVIDER_UP_REF) {
      real_up_ref = reinterpret_cast<parent_ref_fn *>(e.function);
      e.function = reinterpret_cast<void (*)(void)>(&refusing_up_ref);
    } else if (e.function_id == KRVN_FUNC_PROVIDER_FREE) {
      real_free = reinterpret_cast<parent_ref_fn *>(e.function);
      e.function = reinterpret_cast<void (*)(void)>(&counting_free);
    }
    table.push_back(e);
    if (e.function_id == 0) break;
  }
  KRVN_LIB_CTX *child = KRVN_LIB_CTX_new_child(reinterpret_cast<const KRVN_CORE_HANDLE *>(maker), table.data());
  ASSERT_NE(child, nullptr);
  // Building the child may have released references already; only those from the lookup below are
  // to be counted.
  plain_releases = 0;
  EXPECT_EQ(krvn_provider_find(child, "other", 1), nullptr);
  EXPECT_EQ(plain_releases, 0);
  // The failed lookup leaves the mirrored providers active.
  EXPECT_EQ(tprov::active_sorted(child), (Names{"other", "test"}));
  KRVN_LIB_CTX_free(child);
  KRVN_PROVIDER_unload(other);
  KRVN_PROVIDER_unload(maker);
  KRVN_LIB_CTX_free(ctx);
  ERR_clear_error();
}

}  // namespace
