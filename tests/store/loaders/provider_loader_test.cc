// Provider loaders of a provider of the tests' own: the completeness rule
// at fetch, and a loader without set_ctx_params that is given settings.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "include/korvane/store.h"
#include "tests/support/err_records.h"

namespace {

// Builds a small provider in memory and runs fetch, open and attach against its two loaders. The
// library context asks init for the provider's dispatch table, query then hands out the store
// rows, and the mock functions stand behind those rows. The address of the token serves as both
// loader context and provider context, and its value is never read. The mocks load no objects;
// what they report back is the number of closes, which shows whether a failed open cleaned up
// after itself.
int g_ctx_token;
// The count is shared by the whole file, so SetUp sets it back to 0 before each test.
int g_closed;

void *mock_open(void *, const char *) { return &g_ctx_token; }
void *mock_attach(void *, KRVN_CORE_BIO *) { return &g_ctx_token; }
// Reports success without calling the object callback, so nothing is ever delivered.
int mock_load(void *, KRVN_CALLBACK *, void *, KRVN_PASSPHRASE_CALLBACK *, void *) { return 1; }
int mock_eof(void *) { return 1; }
int mock_close(void *) {
  ++g_closed;
  return 1;
}

// Open, load, eof and close, but no set_ctx_params.
const KRVN_DISPATCH kPlainLoader[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_OPEN, mock_open), KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_ATTACH, mock_attach),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_LOAD, mock_load), KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_EOF, mock_eof),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_CLOSE, mock_close), KRVN_DISPATCH_END,
};
// Close is missing, so a context opened by this loader could never be released. Attach is left out
// as well.
const KRVN_DISPATCH kNoClose[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_OPEN, mock_open), KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_LOAD, mock_load),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_EOF, mock_eof), KRVN_DISPATCH_END,
};
// The first column is the name a fetch or a URI scheme is matched against; the row of nulls ends
// the table.
const KRVN_ALGORITHM kStores[] = {
    {"plain", "provider=storemock", kPlainLoader, nullptr},
    {"noclose", "provider=storemock", kNoClose, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Any operation other than the store gets null, meaning that nothing is offered for it. Setting
// no_cache to 0 lets the answer be cached.
const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_STORE ? kStores : nullptr;
}

const KRVN_DISPATCH kProvider[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query),
    KRVN_DISPATCH_END,
};

int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kProvider;
  *provctx = &g_ctx_token;
  return 1;
}

class ProviderLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    g_closed = 0;
    ctx_ = KRVN_LIB_CTX_new();
    // The provider has to be known to the context under this name before it can be loaded by it.
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx_, "storemock", init), 1);
    prov_ = KRVN_PROVIDER_load(ctx_, "storemock");
    ASSERT_NE(prov_, nullptr);
  }
  void TearDown() override {
    KRVN_PROVIDER_unload(prov_);
    KRVN_LIB_CTX_free(ctx_);
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
  KRVN_PROVIDER *prov_ = nullptr;
};

TEST_F(ProviderLoaders, IncompleteRowIsRefused) {
  EXPECT_EQ(KRVN_STORE_LOADER_fetch(ctx_, "noclose", nullptr), nullptr);
  const auto errs = qtest::drain_errors();
  // The errors come oldest first: the cause, then the failed fetch that resulted from it.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), KRVN_STORE_R_LOADER_INCOMPLETE);
  EXPECT_EQ(ERR_GET_LIB(errs[1].code), ERR_LIB_KRVN_STORE);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), ERR_GET_REASON(ERR_R_FETCH_FAILED));
  // npos means that the text does not begin with the hint.
  EXPECT_EQ(errs[1].data.rfind("No store loader", 0), std::string::npos) << "the hint is for missing providers only";
}

// Settings a loader cannot take fail the open (its context is closed)
// rather than being dropped; without settings it opens.
TEST_F(ProviderLoaders, SettingsNeedSetCtxParams) {
  KRVN_STORE_CTX *plain = KRVN_STORE_open_ex("plain://a", ctx_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(KRVN_STORE_close(plain), 1);
  EXPECT_EQ(g_closed, 1);
  // A property query alone counts as a setting. The loader is opened first and closed again when
  // it cannot take the query, which brings the count from 1 to 2.
  EXPECT_EQ(KRVN_STORE_open_ex("plain://a", ctx_, "provider=storemock", nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(g_closed, 2);
  BIO *mem = BIO_new(BIO_s_mem());
  int one = 1;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("expect", &one), KRVN_PARAM_construct_end()};
  // Attaching with parameters fails in the same way and raises the count to 3. The BIO survives
  // and is attached again below.
  EXPECT_EQ(KRVN_STORE_attach(mem, "plain", ctx_, nullptr, nullptr, nullptr, params, nullptr, nullptr), nullptr);
  EXPECT_EQ(g_closed, 3);
  KRVN_STORE_CTX *attached = KRVN_STORE_attach(mem, "plain", ctx_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(attached, nullptr);
  // Without set_ctx_params the expected type stays the store's own.
  EXPECT_EQ(KRVN_STORE_expect(attached, KRVN_STORE_INFO_CERT), 1);
  // This control succeeds too, although the loader has no means of taking the value.
  EXPECT_EQ(KRVN_STORE_ctrl(attached, KRVN_STORE_C_USE_SECMEM, &one), 1);
  KRVN_STORE_close(attached);
  BIO_free(mem);
  ERR_clear_error();
}

}  // namespace
