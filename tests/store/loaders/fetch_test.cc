// Fetching provider loaders: the "file" loader of the default and base
// providers, the query cache, and the failure text when none is offered.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/store.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "include/korvane/store.h"
#include "tests/support/default_context.h"
#include "tests/support/err_records.h"

namespace {

// Fetches store loaders from providers in library contexts made for the purpose and checks their
// properties, provider, names and errors. A successful fetch gives the caller a reference to free,
// even when the loader came from the cache. Failed fetches are judged by the text of the one error
// they leave, which names the scheme, its number and the property query.
TEST(StoreFetch, FileLoaderOfDefaultProvider) {
  qtest::DefaultContext dc;
  KRVN_STORE_LOADER *l = KRVN_STORE_LOADER_fetch(dc.ctx, "file", nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(KRVN_STORE_LOADER_get0_properties(l), "provider=default,fips=yes");
  EXPECT_EQ(KRVN_STORE_LOADER_get0_provider(l), dc.prov);
  EXPECT_EQ(KRVN_STORE_LOADER_is_a(l, "file"), 1);
  // Fetched loaders match their name without regard to case, unlike look-ups in the registry of
  // application loaders.
  EXPECT_EQ(KRVN_STORE_LOADER_is_a(l, "FILE"), 1);
  EXPECT_EQ(KRVN_STORE_LOADER_is_a(l, "xyz"), 0);
  // Number 0 is kept for names the name map does not know.
  EXPECT_NE(krvn_store_loader_get_number(l), 0);
  // The second fetch with the same query is the cached loader.
  KRVN_STORE_LOADER *again = KRVN_STORE_LOADER_fetch(dc.ctx, "file", nullptr);
  EXPECT_EQ(again, l);
  // This gives back only the second reference; l stays valid and is still used below.
  KRVN_STORE_LOADER_free(again);
  int count = 0;
  // The lambda captures nothing so that it can serve as a plain function pointer; the counter
  // travels through arg.
  KRVN_STORE_LOADER_do_all_provided(dc.ctx, [](KRVN_STORE_LOADER *, void *arg) { ++*static_cast<int *>(arg); },
                                    &count);
  EXPECT_EQ(count, 1);
  KRVN_STORE_LOADER_free(l);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(StoreFetch, FileLoaderOfBaseProvider) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *base = KRVN_PROVIDER_load(ctx, "base");
  ASSERT_NE(base, nullptr);
  KRVN_STORE_LOADER *l = KRVN_STORE_LOADER_fetch(ctx, "file", "provider=base");
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(KRVN_STORE_LOADER_get0_properties(l), "provider=base,fips=yes");
  // The loader is released before its provider, and the provider before the context.
  KRVN_STORE_LOADER_free(l);
  KRVN_PROVIDER_unload(base);
  KRVN_LIB_CTX_free(ctx);
}

TEST(StoreFetch, NoLoaderText) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  // The null provider is loaded but offers no store loader, so the fetch has nothing to find.
  KRVN_PROVIDER *null_prov = KRVN_PROVIDER_load(ctx, "null");
  ASSERT_NE(null_prov, nullptr);
  EXPECT_EQ(KRVN_STORE_LOADER_fetch(ctx, "file", nullptr), nullptr);
  const qtest::OneError e = qtest::one_error();
  EXPECT_EQ(e.lib, ERR_LIB_KRVN_STORE);
  EXPECT_EQ(e.reason, ERR_R_UNSUPPORTED);
  const std::string hint =
      "No store loader found. For standard store loaders you need at least one of the default or base providers "
      "available. Did you forget to load them? Info: ";
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(e.data.rfind(hint, 0), 0u) << e.data;
  // The number given to "file" is not fixed, so the text is matched in two pieces around it. A
  // null property query is printed as <null>.
  EXPECT_NE(e.data.find(", Scheme (file : "), std::string::npos) << e.data;
  EXPECT_NE(e.data.find("), Properties (<null>)"), std::string::npos) << e.data;
  // A scheme the name map has never seen has number 0.
  EXPECT_EQ(KRVN_STORE_LOADER_fetch(ctx, "no-such-scheme", "x=1"), nullptr);
  const qtest::OneError unknown = qtest::one_error();
  EXPECT_NE(unknown.data.find(", Scheme (no-such-scheme : 0), Properties (x=1)"), std::string::npos)
      << unknown.data;
  KRVN_PROVIDER_unload(null_prov);
  KRVN_LIB_CTX_free(ctx);
}

TEST(StoreFetch, NullLoaderGetters) {
  // A null loader gives an empty answer and an error rather than a crash.
  EXPECT_EQ(KRVN_STORE_LOADER_get0_provider(nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, ""}));
  EXPECT_EQ(krvn_store_loader_get_number(nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, ""}));
}

}  // namespace
