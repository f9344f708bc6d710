// Key-derivation method construction, contexts and the size question over
// a provider of the test's own, whose toy derivation fills the key with
// the sum of the bytes set as "secret" and counts every call it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/evp/kdf_local.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/namemap.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace {

// Calls received by the provider functions below, plus the key length last asked for. The
// functions are plain callbacks, so this shared record is how a test sees whether the library
// reached the provider; it has to be zeroed before each measurement.
struct Counts {
  int newctx, dupctx, freectx, reset, derive, get_params;
  size_t last_keylen;
};
Counts counts;
// While set, t_newctx counts the call but hands back null, which imitates a provider that cannot
// make its state.
bool fail_newctx = false;

// The whole provider-side context: the one byte that t_derive repeats over the key.
struct State {
  unsigned char fill;
};

// The count goes up before the failure is decided, so refused calls are counted too. A new state
// holds 0, so deriving without a secret gives a key of zero bytes.
void *t_newctx(void *) {
  ++counts.newctx;
  return fail_newctx ? nullptr : new State{0};
}
// The state is copied by value, so a later reset or new secret on one context leaves the other as
// it was.
void *t_dupctx(void *s) {
  ++counts.dupctx;
  return new State(*static_cast<State *>(s));
}
// Null is accepted, since deleting a null pointer does nothing; the test with the failed state
// relies on this, because the library passes that null back here.
void t_freectx(void *s) {
  ++counts.freectx;
  delete static_cast<State *>(s);
}
void t_reset(void *s) {
  ++counts.reset;
  static_cast<State *>(s)->fill = 0;
}
// The parameters handed to the derivation are ignored; only a secret set earlier through
// t_set_ctx_params shapes the key.
int t_derive(void *s, unsigned char *key, size_t keylen, const KRVN_PARAM *) {
  ++counts.derive;
  counts.last_keylen = keylen;
  std::memset(key, static_cast<State *>(s)->fill, keylen);
  return 1;
}
// Stands as the second derive entry in a table: had the library taken it instead of the first, the
// derivation would return 0.
int t_refuse_derive(void *, unsigned char *, size_t, const KRVN_PARAM *) { return 0; }
// An array without a "secret" succeeds and leaves the state alone, while one whose "secret" is not
// an octet string fails before the state is touched.
int t_set_ctx_params(void *s, const KRVN_PARAM *params) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "secret");
  if (p == nullptr) return 1;
  const void *v = nullptr;
  size_t n = 0;
  if (KRVN_PARAM_get_octet_string_ptr(p, &v, &n) == 0) return 0;
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<const unsigned char *>(v)[i];
  // Only the low byte of the sum is kept: bytes 1, 2, 3 give 6, and 200 with 100 gives 300, stored
  // as 44.
  static_cast<State *>(s)->fill = static_cast<unsigned char>(sum);
  return 1;
}
// Not being asked for the size counts as success with nothing written, so an array holding just
// the end marker passes.
int answer_size(KRVN_PARAM *params, size_t size) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE);
  return p == nullptr ? 1 : KRVN_PARAM_set_size_t(p, size);
}
// The context answers 32 and the method 20, so the value that comes out tells which of the two was
// used.
int t_ctx_size(void *, KRVN_PARAM *params) { return answer_size(params, 32); }
int t_ctx_refuses(void *, KRVN_PARAM *) { return 0; }
int t_method_size(KRVN_PARAM *params) {
  ++counts.get_params;
  return answer_size(params, 20);
}
// Counted before refusing, so a test can tell "asked and refused" from "not asked".
int t_method_refuses(KRVN_PARAM *) {
  ++counts.get_params;
  return 0;
}
// The list is static because callers keep reading it through the returned pointer after the call.
const KRVN_PARAM *t_list(void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_size_t(KRVN_KDF_PARAM_SIZE, nullptr),
                                    KRVN_PARAM_construct_end()};
  return list;
}
// The state each context-list question was asked with.
std::vector<void *> list_states;
// Serves as both the gettable and the settable context list, so asking for both records two
// entries. A null entry means the question was put to the method, a non-null one that it came
// through a context.
const KRVN_PARAM *t_ctx_list(void *state, void *) {
  list_states.push_back(state);
  return t_list(nullptr);
}

// The three functions a method cannot be built without. There is no comma at the end, so the
// tables put their own after it.
#define KDFTEST_CORE \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, t_newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_FREECTX, t_freectx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DERIVE, t_derive)

// "TEST-KDF" has every function; "TEST-KDF-PLAIN" only the three it must;
// "TEST-KDF-METHOD-SIZE" answers the size only for the method, and
// "TEST-KDF-NO-SIZE" neither for the context nor for the method.
const KRVN_DISPATCH kFull[] = {KDFTEST_CORE,
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DUPCTX, t_dupctx),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_RESET, t_reset),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SET_CTX_PARAMS, t_set_ctx_params),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_CTX_PARAMS, t_ctx_size),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_PARAMS, t_method_size),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GETTABLE_PARAMS, t_list),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS, t_ctx_list),
                               KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS, t_ctx_list),
                               {0, nullptr}};
const KRVN_DISPATCH kPlain[] = {KDFTEST_CORE, {0, nullptr}};
// The context function is present but refuses, so the fall-back to the method is tested after a
// refusal and not merely after a missing function.
const KRVN_DISPATCH kMethodSize[] = {KDFTEST_CORE,
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_CTX_PARAMS, t_ctx_refuses),
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_PARAMS, t_method_size),
                                     {0, nullptr}};
const KRVN_DISPATCH kNoSize[] = {KDFTEST_CORE,
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_CTX_PARAMS, t_ctx_refuses),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_PARAMS, t_method_refuses),
                                 {0, nullptr}};
// The colon separates two names of one algorithm, and the first is the one the method reports. The
// property matches the query in fetch(), which keeps other providers' methods out of these tests.
const KRVN_ALGORITHM kKdfs[] = {{"TEST-KDF:TEST-KDF-ALIAS", "provider=kdftest", kFull, "a counting test KDF"},
                                {"TEST-KDF-PLAIN", "provider=kdftest", kPlain, nullptr},
                                {"TEST-KDF-METHOD-SIZE", "provider=kdftest", kMethodSize, nullptr},
                                {"TEST-KDF-NO-SIZE", "provider=kdftest", kNoSize, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};

// Operations other than key derivation get null, meaning this provider has nothing for them.
const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KDF ? kKdfs : nullptr;
}
const KRVN_DISPATCH kProvider[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, t_query), {0, nullptr}};
// The provider context only needs to be some non-null pointer: none of the functions here read it,
// so the table's own address serves and the cast leads to no write.
int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// Peeks at the newest error and leaves it queued, so the queue must be cleared before the call
// under test or an older reason could be read.
int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

class KdfEnvelope : public ::testing::Test {
 protected:
  // The null check keeps a repeated run of the suite in one process from registering and loading
  // the provider again.
  static void SetUpTestSuite() {
    if (prov_ == nullptr) {
      ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "kdftest", t_provider_init), 1);
      prov_ = KRVN_PROVIDER_load(nullptr, "kdftest");
      ASSERT_NE(prov_, nullptr);
    }
  }
  // The provider's callbacks work on globals that outlive a test, so they are put back here; a
  // leftover fail_newctx would break the next test's contexts.
  void SetUp() override {
    counts = {};
    fail_newctx = false;
    list_states.clear();
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
  // The caller owns the returned reference and must release it with EVP_KDF_free.
  static EVP_KDF *fetch(const char *name) { return EVP_KDF_fetch(nullptr, name, "provider=kdftest"); }
  static inline KRVN_PROVIDER *prov_ = nullptr;
};

// Methods are built straight from hand-written rows here, without a fetch, so malformed tables can
// be tried without the provider offering them.
TEST_F(KdfEnvelope, ConstructionKeepsTheFirstOfEachNumber) {
  // Derive appears twice: t_derive returns 1 and t_refuse_derive returns 0, so a derivation that
  // succeeds and is counted proves the first entry was kept.
  const KRVN_DISPATCH twice[] = {KDFTEST_CORE, KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DERIVE, t_refuse_derive), {0, nullptr}};
  const KRVN_DISPATCH no_free[] = {
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, t_newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DERIVE, t_derive), {0, nullptr}};
  const KRVN_DISPATCH no_derive[] = {
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, t_newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_FREECTX, t_freectx), {0, nullptr}};
  // The MAC numbers' init (4) is the reset here: a table written for the
  // other operation's numbering is not taken for a derivation.
  const KRVN_DISPATCH mac_numbers[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, t_newctx),
                                       KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_FREECTX, t_freectx),
                                       KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_RESET, t_reset),
                                       {0, nullptr}};
  EVP_KDF *fetched = fetch("TEST-KDF");  // registers the names
  ASSERT_NE(fetched, nullptr);
  EVP_KDF_free(fetched);
  // The constructor takes the name's number, not its text, and the lookup finds one only once the
  // name is registered; hence the fetch above, whose method is no longer needed.
  const int number = krvn_namemap_name2num(krvn_namemap_stored(nullptr), "TEST-KDF");
  ASSERT_GT(number, 0);

  const KRVN_ALGORITHM row = {"TEST-KDF", "provider=kdftest", twice, "twice"};
  auto *kdf = static_cast<EVP_KDF *>(evp_kdf_from_algorithm(number, &row, prov_));
  ASSERT_NE(kdf, nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  ASSERT_NE(ctx, nullptr);
  unsigned char key[4];
  EXPECT_EQ(EVP_KDF_derive(ctx, key, sizeof key, nullptr),
            1);  // the first derive entry
  EXPECT_EQ(counts.derive, 1);
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);

  // Every table lacks one required function: the first has no free, the other two no derive. The
  // queue is cleared on each turn so that the reason read belongs to the table just tried.
  for (const KRVN_DISPATCH *fns : {no_free, no_derive, mac_numbers}) {
    const KRVN_ALGORITHM bad = {"TEST-KDF", "provider=kdftest", fns, nullptr};
    ERR_clear_error();
    EXPECT_EQ(evp_kdf_from_algorithm(number, &bad, prov_), nullptr);
    EXPECT_EQ(last_reason(), EVP_R_INVALID_PROVIDER_FUNCTIONS);
  }
}

// Both collectors get their vector through the untyped argument and copy the name into a string,
// so the list does not depend on the method staying alive.
void collect_name(const char *name, void *out) { static_cast<std::vector<std::string> *>(out)->push_back(name); }
void collect_kdf(EVP_KDF *kdf, void *out) {
  static_cast<std::vector<std::string> *>(out)->push_back(EVP_KDF_get0_name(kdf));
}

TEST_F(KdfEnvelope, MethodQuestions) {
  EVP_KDF *kdf = fetch("TEST-KDF-ALIAS");
  ASSERT_NE(kdf, nullptr);
  // Fetched by its alias, the method still reports the first name of its row.
  EXPECT_STREQ(EVP_KDF_get0_name(kdf), "TEST-KDF");
  EXPECT_STREQ(EVP_KDF_get0_description(kdf), "a counting test KDF");
  EXPECT_EQ(EVP_KDF_get0_provider(kdf), prov_);
  EXPECT_EQ(EVP_KDF_is_a(kdf, "TEST-KDF-ALIAS"), 1);
  EXPECT_EQ(EVP_KDF_is_a(kdf, "TEST-KDF-PLAIN"), 0);
  EXPECT_EQ(EVP_KDF_is_a(nullptr, "TEST-KDF"), 0);
  std::vector<std::string> names;
  EXPECT_EQ(EVP_KDF_names_do_all(kdf, collect_name, &names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"TEST-KDF", "TEST-KDF-ALIAS"}));

  // A second fetch shares the method; each reference is dropped once.
  EVP_KDF *again = fetch("TEST-KDF");
  EXPECT_EQ(again, kdf);
  // Three references are now held: the first fetch, the second fetch and this one. The two frees
  // below drop the last two, so kdf stays usable until the end of the test.
  EXPECT_EQ(EVP_KDF_up_ref(again), 1);
  EVP_KDF_free(again);
  EVP_KDF_free(again);
  EVP_KDF_free(nullptr);

  // Even an array that asks for nothing reaches the provider, which is why the count is 1
  // afterwards.
  KRVN_PARAM size_query[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_get_params(kdf, size_query), 1);
  EXPECT_EQ(counts.get_params, 1);
  EXPECT_NE(EVP_KDF_gettable_params(kdf), nullptr);
  EXPECT_NE(EVP_KDF_gettable_ctx_params(kdf), nullptr);
  EXPECT_NE(EVP_KDF_settable_ctx_params(kdf), nullptr);
  EXPECT_EQ(list_states, (std::vector<void *>{nullptr, nullptr}));  // asked of the method, without a state

  EVP_KDF *plain = fetch("TEST-KDF-PLAIN");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(EVP_KDF_get_params(plain, size_query),
            1);  // no function: nothing to refuse
  EXPECT_EQ(EVP_KDF_gettable_params(plain), nullptr);
  EXPECT_EQ(EVP_KDF_gettable_ctx_params(plain), nullptr);
  EXPECT_EQ(EVP_KDF_settable_ctx_params(plain), nullptr);

  std::vector<std::string> all;
  // The walk may pass KDFs of other loaded providers too, so the test looks for its own names and
  // does not compare the whole list.
  EVP_KDF_do_all_provided(nullptr, collect_kdf, &all);
  for (const char *name : {"TEST-KDF", "TEST-KDF-PLAIN", "TEST-KDF-METHOD-SIZE", "TEST-KDF-NO-SIZE"})
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
  EVP_KDF_free(plain);
  EVP_KDF_free(kdf);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(KdfEnvelope, ContextsDeriveCopyAndReset) {
  EVP_KDF *kdf = fetch("TEST-KDF");
  ASSERT_NE(kdf, nullptr);
  // A null method gives a null context and records no error.
  EXPECT_EQ(EVP_KDF_CTX_new(nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_KDF_CTX_get0_kdf(ctx), kdf);
  const unsigned char secret[] = {1, 2, 3};
  // The cast only satisfies the constructor's signature; t_set_ctx_params reads the bytes and does
  // not write them.
  const KRVN_PARAM set[] = {KRVN_PARAM_construct_octet_string("secret", const_cast<unsigned char *>(secret), 3),
                            KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_KDF_CTX_set_params(ctx, set), 1);

  // The copy carries the provider's state and derives alike.
  EVP_KDF_CTX *copy = EVP_KDF_CTX_dup(ctx);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(counts.dupctx, 1);
  unsigned char a[5], b[5];
  ASSERT_EQ(EVP_KDF_derive(ctx, a, sizeof a, nullptr), 1);
  ASSERT_EQ(EVP_KDF_derive(copy, b, sizeof b, nullptr), 1);
  EXPECT_EQ(counts.last_keylen, 5u);
  // Five bytes of value 6, the sum 1 + 2 + 3. The copy was made after the secret was set and was
  // given none itself, so its equal key shows that the state was duplicated.
  EXPECT_EQ(std::vector<unsigned char>(a, a + 5), std::vector<unsigned char>(5, 6));
  EXPECT_EQ(std::vector<unsigned char>(b, b + 5), std::vector<unsigned char>(5, 6));

  // A reset is the provider's: the original forgets its secret, the copy
  // keeps its own, and the context stays usable.
  EVP_KDF_CTX_reset(ctx);
  EXPECT_EQ(counts.reset, 1);
  ASSERT_EQ(EVP_KDF_derive(ctx, a, sizeof a, nullptr), 1);
  EXPECT_EQ(a[0], 0);
  ASSERT_EQ(EVP_KDF_derive(copy, b, sizeof b, nullptr), 1);
  EXPECT_EQ(b[0], 6);

  EXPECT_NE(EVP_KDF_CTX_gettable_params(ctx), nullptr);
  EXPECT_NE(EVP_KDF_CTX_settable_params(ctx), nullptr);
  // One entry for each of the two questions just above; SetUp emptied the list.
  ASSERT_EQ(list_states.size(), 2u);
  EXPECT_NE(list_states[0], nullptr);  // asked with the context's state

  // Null contexts.
  EXPECT_EQ(EVP_KDF_derive(nullptr, a, sizeof a, nullptr), 0);
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(nullptr), 0u);
  EVP_KDF_CTX_reset(nullptr);
  EXPECT_EQ(EVP_KDF_CTX_dup(nullptr), nullptr);
  EVP_KDF_CTX_free(nullptr);

  EVP_KDF_CTX_free(copy);
  EVP_KDF_CTX_free(ctx);
  // Two contexts lived and two states were freed; the null free above did not reach the provider.
  EXPECT_EQ(counts.freectx, 2);
  EVP_KDF_free(kdf);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(KdfEnvelope, MethodWithoutOptionalFunctions) {
  EVP_KDF *plain = fetch("TEST-KDF-PLAIN");
  ASSERT_NE(plain, nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(plain);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_KDF_CTX_dup(ctx),
            nullptr);  // no duplicate function: null, nothing recorded
  EXPECT_EQ(counts.dupctx, 0);
  const KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  // A missing set or get function is treated as nothing to do and succeeds, as long as the array
  // is empty as here.
  EXPECT_EQ(EVP_KDF_CTX_set_params(ctx, none), 1);
  KRVN_PARAM get[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(ctx, get), 1);
  EVP_KDF_CTX_reset(ctx);  // no reset function: nothing happens
  EXPECT_EQ(counts.reset, 0);
  EXPECT_EQ(EVP_KDF_CTX_gettable_params(ctx), nullptr);
  EXPECT_EQ(EVP_KDF_CTX_settable_params(ctx), nullptr);
  // With neither a context nor a method function to ask, the size is 0, and the check below shows
  // that this is no error.
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(ctx), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(plain);
}

TEST_F(KdfEnvelope, SizeFromTheContextThenTheMethod) {
  const struct {
    const char *name;
    size_t size;
    // Expected calls of the method's function: 0 when the context has answered, 1 when it refused
    // and the method was asked next.
    int method_asked;
  } cases[] = {{"TEST-KDF", 32, 0}, {"TEST-KDF-METHOD-SIZE", 20, 1}, {"TEST-KDF-NO-SIZE", 0, 1}};
  for (const auto &c : cases) {
    // Cleared for every case, since the counts would otherwise add up over the loop and the second
    // expected 1 could not hold.
    counts = {};
    EVP_KDF *kdf = fetch(c.name);
    ASSERT_NE(kdf, nullptr) << c.name;
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(ctx), c.size) << c.name;
    EXPECT_EQ(counts.get_params, c.method_asked) << c.name;
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
  }
}

TEST_F(KdfEnvelope, AFailedProviderStateLeavesNothingBehind) {
  EVP_KDF *kdf = fetch("TEST-KDF");
  ASSERT_NE(kdf, nullptr);
  fail_newctx = true;
  // The provider's null state must surface as a null context with an error recorded, unlike the
  // null method, which is silent.
  EXPECT_EQ(EVP_KDF_CTX_new(kdf), nullptr);
  EXPECT_EQ(last_reason(), ERR_R_EVP_LIB);
  EXPECT_EQ(counts.freectx,
            1);  // the provider is handed back what it gave, here null
  // Switched off before the next context is made, or that one would fail as well.
  fail_newctx = false;
  // The method's count is untouched: one fetch, one free, and the method
  // still works afterwards.
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  ASSERT_NE(ctx, nullptr);
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
}

}  // namespace
