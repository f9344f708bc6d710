/*
 * Checks the function table that the core hands to providers, first as a bare array and then as a
 * loaded provider sees it. The fixture registers the test provider's init function as a built-in;
 * loading it makes init store the table and the core handle in tprov::state. The tests then look
 * functions up by number in that stored table and call them with the stored handle, so a test has
 * to load before its first lookup. Upcalls report through the same error queue that the tests
 * read, which is why the fixture clears it around each load and test.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <utility>
#include <vector>

#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/dsoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/support/err_records.h"
#include "test_provider.h"

namespace {

TEST(CoreDispatch, OffersItsServicesInOrder) {
  const std::vector<int> expected = {
      1,   2,  4,   3,  5,   6,  7,   8,   9,   10, 40, 41, 42, 43, 49, 48, 50, 44,
      45,  46, 47,  100, 95, 101, 98, 102, 96, 103, 99, 104, 97, 20, 21, 22, 23, 24,
      25,  26, 27,  28, 29,  30, 31,  105, 106, 107, 108, 109, 110, 111, 11, 12, 0};
  std::vector<int> numbers;
  const KRVN_DISPATCH *d = krvn_core_dispatch();
  // The number is recorded before it is tested, so the closing 0 is part of the list: 52 functions
  // and the end entry make 53.
  for (;; ++d) {
    numbers.push_back(d->function_id);
    if (d->function_id == 0) break;
    EXPECT_NE(d->function, nullptr) << d->function_id;
  }
  EXPECT_EQ(numbers.size(), 53u);
  EXPECT_EQ(numbers, expected);
}

// Holds one context and at most one activation of the test provider. load() is separate from SetUp
// so that a test can pass parameters of its own.
struct Upcalls : ::testing::Test {
  KRVN_LIB_CTX *ctx = nullptr;
  KRVN_PROVIDER *prov = nullptr;
  void SetUp() override {
    tprov::state = {};
    ctx = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx, "test", tprov::init), 1);
  }
  void TearDown() override {
    // The provider goes before the context that holds it. A test that unloads it itself must set
    // prov to null, or the same activation would be given back twice here.
    if (prov != nullptr) KRVN_PROVIDER_unload(prov);
    KRVN_LIB_CTX_free(ctx);
    ERR_clear_error();
  }
  void load(KRVN_PARAM *params = nullptr) {
    prov = KRVN_PROVIDER_load_ex(ctx, "test", params);
    ASSERT_NE(prov, nullptr);
    // Whatever loading left in the queue is dropped, so the first error a test takes out
    // afterwards comes from its own calls.
    ERR_clear_error();
  }
  // The core's answer to number 2 for the three core parameters.
  struct Answer {
    // The text "unset" tells a member the core never touched from one it set to null, which is the
    // expected answer for the module of a built-in.
    const char *version = "unset", *name = "unset", *module = "unset";
  };
  Answer core_params() {
    Answer a;
    // The records carry the addresses of the members of a, so the upcall replaces the pointers
    // themselves and needs no buffer for the text.
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_ptr("korvane-version", const_cast<char **>(&a.version), 0),
                           KRVN_PARAM_construct_utf8_ptr("provider-name", const_cast<char **>(&a.name), 0),
                           KRVN_PARAM_construct_utf8_ptr("module-filename", const_cast<char **>(&a.module), 0),
                           KRVN_PARAM_construct_end()};
    using get_params_fn = int(const KRVN_CORE_HANDLE *, KRVN_PARAM *);
    EXPECT_EQ(tprov::core_fn<get_params_fn>(KRVN_FUNC_CORE_GET_PARAMS)(tprov::state.handle, params), 1);
    return a;
  }
};

TEST_F(Upcalls, CoreParameters) {
  load();
  using gettable_fn = const KRVN_PARAM *(const KRVN_CORE_HANDLE *);
  const KRVN_PARAM *gettable = tprov::core_fn<gettable_fn>(KRVN_FUNC_CORE_GETTABLE_PARAMS)(tprov::state.handle);
  std::vector<std::string> names;
  for (; gettable->key != nullptr; ++gettable) {
    names.push_back(gettable->key);
    EXPECT_EQ(gettable->data_type, static_cast<uint32_t>(KRVN_PARAM_UTF8_PTR));
    // The list only describes what can be asked for, so no entry carries a size from an earlier
    // request.
    EXPECT_EQ(gettable->return_size, KRVN_PARAM_NOT_MODIFIED);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"korvane-version", "provider-name", "module-filename"}));

  Answer a = core_params();
  EXPECT_STREQ(a.version, "3.4.1");
  EXPECT_STREQ(a.name, "test");
  // A built-in provider has no module: the shared-object layer says so.
  EXPECT_EQ(a.module, nullptr);
  // The missing module is reported in the queue although the upcall itself returned 1, so the
  // return value alone does not tell a caller that a value is null.
  uint32_t code = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(code), ERR_LIB_DSO);
  EXPECT_EQ(ERR_GET_REASON(code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST_F(Upcalls, ConfiguredParametersOverrideTheCores) {
  char renamed[] = "renamed";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("provider-name", renamed, 0), KRVN_PARAM_construct_end()};
  load(params);
  // A parameter given at load wins over the core's own answer of the same key, but only in the
  // upcall: the provider object keeps the name it was loaded under.
  EXPECT_STREQ(core_params().name, "renamed");
  EXPECT_STREQ(KRVN_PROVIDER_get0_name(prov), "test");
}

// Turns a variable argument list into the va_list that the upcall takes. ERR_new comes first so
// that the reason goes into a record of its own and not into the one before it.
void vset(uint32_t reason, const char *fmt, ...) {
  using vset_fn = void(const KRVN_CORE_HANDLE *, uint32_t, const char *, va_list);
  va_list args;
  va_start(args, fmt);
  ERR_new();
  tprov::core_fn<vset_fn>(KRVN_FUNC_CORE_VSET_ERROR)(tprov::state.handle, reason, fmt, args);
  va_end(args);
}

TEST_F(Upcalls, ErrorsNamingALibraryKeepIt) {
  load();
  // The upcall sorts reasons by what they already carry. With the top bit set, 255 comes back as a
  // system error; a packed EVP reason keeps its library and its number 123; a bare 77 names no
  // library and is filed under the number of the provider.
  struct Case {
    uint32_t reason;
    int lib, number;
  } cases[] = {
      {0x80000000u | 255, ERR_LIB_SYS, 255},
      {ERR_PACK(ERR_LIB_EVP, 0, 123), ERR_LIB_EVP, 123},
      {77, krvn_provider_error_lib(prov), 77},
  };
  for (const Case &c : cases) {
    vset(c.reason, "%s %d", "code", 7);
    const char *data = nullptr;
    int flags = 0;
    uint32_t code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
    EXPECT_EQ(ERR_GET_LIB(code), c.lib) << c.reason;
    EXPECT_EQ(ERR_GET_REASON(code), c.number) << c.reason;
    EXPECT_STREQ(data, "code 7");
  }
}

TEST_F(Upcalls, ErrorMarksAndLocations) {
  load();
  using handle_fn = int(const KRVN_CORE_HANDLE *);
  using debug_fn = void(const KRVN_CORE_HANDLE *, const char *, int, const char *);
  auto *new_error = tprov::core_fn<void(const KRVN_CORE_HANDLE *)>(KRVN_FUNC_CORE_NEW_ERROR);
  auto *set_debug = tprov::core_fn<debug_fn>(KRVN_FUNC_CORE_SET_ERROR_DEBUG);
  auto *set_mark = tprov::core_fn<handle_fn>(KRVN_FUNC_CORE_SET_ERROR_MARK);
  auto *pop_to_mark = tprov::core_fn<handle_fn>(KRVN_FUNC_CORE_POP_ERROR_TO_MARK);
  auto *clear_mark = tprov::core_fn<handle_fn>(KRVN_FUNC_CORE_CLEAR_LAST_ERROR_MARK);
  // One record is built in three steps: the upcall opens it, the next sets the provider's own
  // location, and ERR_set_error gives it reason 5 without touching that location.
  new_error(tprov::state.handle);
  set_debug(tprov::state.handle, "prov/file", 12, "prov_fn");
  ERR_set_error(ERR_LIB_PROV, 5, nullptr);
  // The mark sits on error 5, so popping to it removes error 6 alone.
  ASSERT_EQ(set_mark(tprov::state.handle), 1);
  vset(6, nullptr);
  ASSERT_EQ(pop_to_mark(tprov::state.handle), 1);
  // Clearing a mark, unlike popping to it, must leave the errors in place; that is why error 5 is
  // still there to be drained.
  ASSERT_EQ(set_mark(tprov::state.handle), 1);
  ASSERT_EQ(clear_mark(tprov::state.handle), 1);
  auto kept = qtest::drain_errors();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(kept[0].code), 5);
  EXPECT_EQ(kept[0].file, "prov/file");
  EXPECT_EQ(kept[0].line, 12);
  EXPECT_EQ(kept[0].func, "prov_fn");
}

TEST_F(Upcalls, ObjectsAndSignatureTriples) {
  load();
  using create_fn = int(const KRVN_CORE_HANDLE *, const char *, const char *, const char *);
  using sigid_fn = int(const KRVN_CORE_HANDLE *, const char *, const char *, const char *);
  auto *create = tprov::core_fn<create_fn>(KRVN_FUNC_CORE_OBJ_CREATE);
  auto *add_sigid = tprov::core_fn<sigid_fn>(KRVN_FUNC_CORE_OBJ_ADD_SIGID);
  ASSERT_EQ(create(tprov::state.handle, "1.3.6.1.4.1.55555.7.1", "qxTestSig", "quorix test signature"), 1);
  // Known already: still a success.
  EXPECT_EQ(create(tprov::state.handle, "1.3.6.1.4.1.55555.7.1", "qxTestSig", "quorix test signature"), 1);
  const int sig = OBJ_txt2nid("qxTestSig");
  ASSERT_NE(sig, NID_undef);

  ERR_set_mark();
  // This has to come before the registration that succeeds: once the signature is known, the call
  // returns 1 without regard to the other names, as the last check shows.
  EXPECT_EQ(add_sigid(tprov::state.handle, "qxTestSig", "no-such-digest", "rsaEncryption"), 0);
  ERR_pop_to_mark();
  // An empty digest name is no digest.
  ASSERT_EQ(add_sigid(tprov::state.handle, "qxTestSig", "", "rsaEncryption"), 1);
  int digest = -1, pkey = -1;
  ASSERT_EQ(OBJ_find_sigid_algs(sig, &digest, &pkey), 1);
  EXPECT_EQ(digest, NID_undef);
  EXPECT_EQ(pkey, OBJ_txt2nid("rsaEncryption"));
  // Registered already: success, whatever the other names are.
  ERR_set_mark();
  EXPECT_EQ(add_sigid(tprov::state.handle, "qxTestSig", "", "no-such-key"), 1);
  ERR_pop_to_mark();
}

TEST_F(Upcalls, SeedingReachesTheRandomFrontEnd) {
  load();
  using entropy_fn = size_t(const KRVN_CORE_HANDLE *, unsigned char **, int, size_t, size_t);
  using nonce_fn = size_t(const KRVN_CORE_HANDLE *, unsigned char **, size_t, size_t, const void *, size_t);
  using cleanup_fn = void(const KRVN_CORE_HANDLE *, unsigned char *, size_t);
  // Each getter is paired with the cleanup of its own kind, which takes back the buffer together
  // with the length the getter returned. The request allows 32 to 64 bytes.
  for (auto [get, cleanup] : {std::pair{KRVN_FUNC_GET_ENTROPY, KRVN_FUNC_CLEANUP_ENTROPY},
                              std::pair{KRVN_FUNC_GET_USER_ENTROPY, KRVN_FUNC_CLEANUP_USER_ENTROPY}}) {
    SCOPED_TRACE(get);
    unsigned char *out = nullptr;
    const size_t n = tprov::core_fn<entropy_fn>(get)(tprov::state.handle, &out, 256, 32, 64);
    ASSERT_NE(out, nullptr);
    EXPECT_GE(n, 32u);
    EXPECT_LE(n, 64u);
    tprov::core_fn<cleanup_fn>(cleanup)(tprov::state.handle, out, n);
  }
  for (auto [get, cleanup] : {std::pair{KRVN_FUNC_GET_NONCE, KRVN_FUNC_CLEANUP_NONCE},
                              std::pair{KRVN_FUNC_GET_USER_NONCE, KRVN_FUNC_CLEANUP_USER_NONCE}}) {
    SCOPED_TRACE(get);
    unsigned char *out = nullptr;
    // A nonce takes a salt and its length instead of an entropy amount; here the salt is the four
    // letters without the terminator.
    const size_t n = tprov::core_fn<nonce_fn>(get)(tprov::state.handle, &out, 16, 64, "salt", 4);
    ASSERT_NE(out, nullptr);
    EXPECT_GE(n, 16u);
    tprov::core_fn<cleanup_fn>(cleanup)(tprov::state.handle, out, n);
  }
  // Eight upcalls have run by now, four getters and four cleanups, and none may leave an error
  // behind.
  EXPECT_EQ(ERR_peek_error(), 0u);
  using allocated_fn = int(const void *);
  auto *secure_allocated = tprov::core_fn<allocated_fn>(KRVN_FUNC_CRYPTO_SECURE_ALLOCATED);
  // An address on the stack cannot lie in the secure heap, so the answer is 0 whether or not that
  // heap was set up.
  unsigned char on_stack = 0;
  EXPECT_EQ(secure_allocated(&on_stack), 0);
}

TEST_F(Upcalls, ProvidersReachEachOther) {
  load();
  using name_fn = const char *(const KRVN_CORE_HANDLE *);
  using up_ref_fn = int(const KRVN_CORE_HANDLE *, int);
  using libctx_fn = KRVN_LIB_CTX *(const KRVN_CORE_HANDLE *);
  EXPECT_STREQ(tprov::core_fn<name_fn>(KRVN_FUNC_PROVIDER_NAME)(tprov::state.handle), "test");
  EXPECT_EQ(tprov::core_fn<libctx_fn>(KRVN_FUNC_CORE_GET_LIBCTX)(tprov::state.handle), ctx);
  auto *up_ref = tprov::core_fn<up_ref_fn>(KRVN_FUNC_PROVIDER_UP_REF);
  auto *release = tprov::core_fn<up_ref_fn>(KRVN_FUNC_PROVIDER_FREE);
  EXPECT_EQ(up_ref(nullptr, 0), 0);
  // An activation from another provider keeps this one active past its
  // own unload.
  ASSERT_EQ(up_ref(tprov::state.handle, 1), 1);
  EXPECT_EQ(KRVN_PROVIDER_unload(prov), 1);
  prov = nullptr;
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "test"), 1);
  EXPECT_EQ(release(tprov::state.handle, 1), 1);
  // The question is asked by name, so it does not touch the handle whose reference was just
  // released.
  EXPECT_EQ(KRVN_PROVIDER_available(ctx, "test"), 0);
}

}  // namespace
