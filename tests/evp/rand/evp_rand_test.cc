// Random-generator methods and instances over the test's own provider,
// whose generator records every call the envelope makes into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_rand.h"
#include "include/internal/namemap.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/support/err_records.h"

namespace {

// One generate call as the provider received it. The additional input is kept as the caller's
// pointer, not a copy, so a test can check that the same buffer reaches each chunk; it must not be
// read once that buffer is gone.
struct Call {
  size_t len;
  int pr;
  const unsigned char *addin;
};

// Shared by all instances of the test provider, so the counts add up over parents, children and
// successive contexts within a test. SetUp zeroes it, and a test that needs fresh counts midway
// does so itself.
struct Record {
  std::vector<Call> generates;
  int newctx, freectx, locks, unlocks, nonces;
  bool inside_lock;  // a provider call came while the lock was held
  void *parent_seen;
  const KRVN_DISPATCH *parent_calls_seen;
} rec;

// The provider side of one generator instance. With these defaults a request above 10 bytes has to
// be split, and locking and generating succeed.
struct State {
  size_t max_request = 10;
  int state = 1;
  unsigned strength = 256;
  bool lock_fails = false, generate_fails = false, newctx_fails = false, held = false;
};
State knobs;  // what the next instance starts with

void *t_newctx(void *, void *parent, const KRVN_DISPATCH *parent_calls) {
  // A refused creation returns before anything is recorded, so newctx counts only instances that
  // exist and need a matching freectx.
  if (knobs.newctx_fails) return nullptr;
  ++rec.newctx;
  rec.parent_seen = parent;
  rec.parent_calls_seen = parent_calls;
  // The instance gets its own copy of the knobs. Changing them later affects only instances made
  // afterwards, which is why tests set a knob before EVP_RAND_CTX_new.
  return new State(knobs);
}
// The count shows when an instance really dies, as opposed to when a test merely drops a reference
// to it.
void t_freectx(void *s) {
  ++rec.freectx;
  delete static_cast<State *>(s);
}
int t_instantiate(void *, unsigned, int, const unsigned char *, size_t, const KRVN_PARAM *) { return 1; }
int t_uninstantiate(void *) { return 1; }
int t_generate(void *vs, unsigned char *out, size_t len, unsigned, int pr, const unsigned char *addin, size_t) {
  auto *s = static_cast<State *>(vs);
  // Overwritten by each call, so after a split request it tells whether the last chunk ran with
  // the lock held.
  rec.inside_lock = s->held;
  // The call is recorded before the failure knob is looked at, so failed calls count too and a
  // test can see how many chunks were tried.
  rec.generates.push_back({len, pr, addin});
  std::memset(out, 0x42, len);
  return s->generate_fails ? 0 : 1;
}
// Fails without recording anything. If the envelope picked this one from a table that lists
// generate twice, both the result and the call count would show it.
int t_bad_generate(void *, unsigned char *, size_t, unsigned, int, const unsigned char *, size_t) { return 0; }
int t_lock(void *vs) {
  auto *s = static_cast<State *>(vs);
  // A refused lock is not counted and leaves held false, so locks and unlocks balance only if the
  // envelope never unlocks after a refusal.
  if (s->lock_fails) return 0;
  ++rec.locks;
  s->held = true;
  return 1;
}
void t_unlock(void *vs) {
  ++rec.unlocks;
  static_cast<State *>(vs)->held = false;
}
// Answers only the parameters present in the caller's array and skips the rest. The envelope
// learns the maximum request, state and strength through here, so the knobs steer what it sees.
int t_get_ctx_params(void *vs, KRVN_PARAM *params) {
  auto *s = static_cast<State *>(vs);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_MAX_REQUEST))
    if (!KRVN_PARAM_set_size_t(p, s->max_request)) return 0;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STATE))
    if (!KRVN_PARAM_set_int(p, s->state)) return 0;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STRENGTH))
    if (!KRVN_PARAM_set_uint(p, s->strength)) return 0;
  return 1;
}
size_t t_nonce_refuses(void *, unsigned char *, unsigned, size_t, size_t) {
  // Counts the attempt, then reports zero bytes, which lets a test prove that the nonce function
  // was asked before generate was used instead.
  ++rec.nonces;
  return 0;
}

// The entries that the tables here have in common. Generate is left out on purpose, so that a
// table of RT_BASE alone is one without it. The macro brings no end marker; each table adds its
// own.
#define RT_BASE                                                                                            \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, t_newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, t_freectx),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_INSTANTIATE, t_instantiate), KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNINSTANTIATE, t_uninstantiate), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_CTX_PARAMS, t_get_ctx_params)

// Has locking but no nonce, reseed, seed or set-parameter functions. The tests of missing optional
// functions depend on that, so adding an entry here changes what they check.
const KRVN_DISPATCH kLocked[] = {RT_BASE,
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_generate),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_LOCK, t_lock),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNLOCK, t_unlock),
                                 {0, nullptr}};
// A nonce function that always refuses, so the envelope falls back.
const KRVN_DISPATCH kNonce[] = {RT_BASE,
                                KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_generate),
                                KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NONCE, t_nonce_refuses),
                                {0, nullptr}};
// The colon separates two names for one algorithm, so the first row gives a single method that
// answers to both.
const KRVN_ALGORITHM kRands[] = {{"TEST-DRBG:TEST-DRBG-ALIAS", "provider=randtest", kLocked, "a recording generator"},
                                 {"TEST-NONCE", "provider=randtest", kNonce, nullptr},
                                 {nullptr, nullptr, nullptr, nullptr}};

const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Null for other operations: this provider offers random generators and nothing else.
  return operation_id == KRVN_OP_RAND ? kRands : nullptr;
}
const KRVN_DISPATCH kProvider[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, t_query), {0, nullptr}};
// The functions above ignore their provider context, so a null one is enough.
int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kProvider;
  *provctx = nullptr;
  return 1;
}

int last_reason() { return qtest::take_last_reason(); }

class EvpRand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The provider stays loaded for the whole program. When the suite is set up again, as with
    // repeated runs, this keeps it from being added a second time.
    if (prov_ != nullptr) return;
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "randtest", t_provider_init), 1);
    prov_ = KRVN_PROVIDER_load(nullptr, "randtest");
    ASSERT_NE(prov_, nullptr);
  }
  // Each test starts with zeroed records, default knobs, an empty error queue and its own
  // reference to the TEST-DRBG method, which TearDown releases.
  void SetUp() override {
    rec = {};
    knobs = {};
    ERR_clear_error();
    rand_ = EVP_RAND_fetch(nullptr, "TEST-DRBG", "provider=randtest");
    ASSERT_NE(rand_, nullptr);
  }
  void TearDown() override {
    EVP_RAND_free(rand_);
    ERR_clear_error();
  }
  // Builds a method directly from a function table, without a fetch, under the name number of the
  // fetched TEST-DRBG. The caller owns the result and frees it. The row ends with this call, but
  // the strings in it are literals and the table belongs to the caller.
  static EVP_RAND *from(const KRVN_DISPATCH *fns) {
    const int number = evp_rand_get_number(rand_);
    const KRVN_ALGORITHM row = {"TEST-DRBG", "provider=randtest", fns, "built by hand"};
    return static_cast<EVP_RAND *>(evp_rand_from_algorithm(number, &row, prov_));
  }
  static inline KRVN_PROVIDER *prov_ = nullptr;
  static inline EVP_RAND *rand_ = nullptr;
};

TEST_F(EvpRand, ConstructionNeedsTheWholeSetAndLocksInPairs) {
  const KRVN_DISPATCH lock_only[] = {RT_BASE,
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_generate),
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_LOCK, t_lock),
                                     {0, nullptr}};
  // RT_BASE written out by hand, less its get-parameters entry.
  const KRVN_DISPATCH no_get_params[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, t_newctx),
                                         KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, t_freectx),
                                         KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_INSTANTIATE, t_instantiate),
                                         KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNINSTANTIATE, t_uninstantiate),
                                         KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_generate),
                                         {0, nullptr}};
  const KRVN_DISPATCH no_generate[] = {RT_BASE, {0, nullptr}};
  // Each table has one fault: a lock without an unlock, no way to read parameters, or no generate.
  // Construction must return null and record the same reason for all three.
  for (const KRVN_DISPATCH *bad : {lock_only, no_get_params, no_generate}) {
    EXPECT_EQ(from(bad), nullptr);
    EXPECT_EQ(last_reason(), EVP_R_INVALID_PROVIDER_FUNCTIONS);
  }

  // Generate listed twice, no locks: valid, the first entry is used and
  // instances run without locking.
  const KRVN_DISPATCH twice[] = {RT_BASE,
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_generate),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, t_bad_generate),
                                 {0, nullptr}};
  EVP_RAND *r = from(twice);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(EVP_RAND_get0_description(r), "built by hand");
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(r, nullptr);
  ASSERT_NE(ctx, nullptr);
  unsigned char out[4];
  // Four bytes fit under the maximum of 10, so exactly one provider call is expected.
  EXPECT_EQ(EVP_RAND_generate(ctx, out, sizeof out, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(rec.generates.size(), 1u);
  EXPECT_EQ(rec.locks, 0);
  EVP_RAND_CTX_free(ctx);
  EVP_RAND_free(r);
}

void collect(const char *name, void *data) { static_cast<std::vector<std::string> *>(data)->push_back(name); }
void count_ours(EVP_RAND *r, void *data) {
  // The prefix keeps out generators of other providers that may be loaded in the same program.
  if (std::strncmp(EVP_RAND_get0_name(r), "TEST-", 5) == 0) ++*static_cast<int *>(data);
}

TEST_F(EvpRand, MethodQuestions) {
  EXPECT_STREQ(EVP_RAND_get0_name(rand_), "TEST-DRBG");
  EXPECT_STREQ(EVP_RAND_get0_description(rand_), "a recording generator");
  EXPECT_EQ(EVP_RAND_get0_provider(rand_), prov_);
  EXPECT_EQ(EVP_RAND_is_a(rand_, "TEST-DRBG-ALIAS"), 1);
  EXPECT_EQ(EVP_RAND_is_a(rand_, "TEST-NONCE"), 0);
  EXPECT_EQ(EVP_RAND_is_a(nullptr, "TEST-DRBG"), 0);
  std::vector<std::string> names;
  EXPECT_EQ(EVP_RAND_names_do_all(rand_, collect, &names), 1);
  // Sorted so that the comparison does not depend on the order in which names are reported.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TEST-DRBG", "TEST-DRBG-ALIAS"}));
  int ours = 0;
  EVP_RAND_do_all_provided(nullptr, count_ours, &ours);
  // TEST-DRBG and its alias are one method and count once; TEST-NONCE is the second.
  EXPECT_EQ(ours, 2);
  // No algorithm-level parameters and no parameter lists.
  EXPECT_EQ(EVP_RAND_get_params(rand_, nullptr), 1);
  EXPECT_EQ(EVP_RAND_gettable_params(rand_), nullptr);
  EXPECT_EQ(EVP_RAND_gettable_ctx_params(rand_), nullptr);
  EXPECT_EQ(EVP_RAND_settable_ctx_params(rand_), nullptr);
  // The extra reference is dropped at once, so the one TearDown releases is still there.
  EXPECT_EQ(EVP_RAND_up_ref(rand_), 1);
  EVP_RAND_free(rand_);
  EXPECT_EQ(EVP_RAND_fetch(nullptr, "TEST-MISSING", "provider=randtest"), nullptr);
  ERR_clear_error();
}

TEST_F(EvpRand, LongRequestsAreSplitUnderOneLockHold) {
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand_, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_RAND_CTX_get0_rand(ctx), rand_);
  const unsigned char addin[3] = {1, 2, 3};
  unsigned char out[21] = {};
  ASSERT_EQ(EVP_RAND_generate(ctx, out, sizeof out, 128, 1, addin, sizeof addin), 1);
  ASSERT_EQ(rec.generates.size(), 3u);
  // 21 bytes at a maximum of 10 become 10 + 10 + 1.
  const size_t lens[] = {10, 10, 1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.generates[i].len, lens[i]);
    // Prediction resistance is asked for with the first chunk only, while the additional input
    // goes along with each one.
    EXPECT_EQ(rec.generates[i].pr, i == 0 ? 1 : 0);
    EXPECT_EQ(rec.generates[i].addin, addin);
  }
  EXPECT_TRUE(rec.inside_lock);
  // One hold covers all three chunks, so no other user of the instance can get in between them.
  EXPECT_EQ(rec.locks, 1);
  EXPECT_EQ(rec.unlocks, 1);
  // The buffer began as zeros, so a chunk written to the wrong place would leave a byte that is
  // not 0x42.
  for (unsigned char c : out) EXPECT_EQ(c, 0x42);

  rec.generates.clear();
  // An empty request succeeds without reaching the provider, even with prediction resistance asked
  // for.
  EXPECT_EQ(EVP_RAND_generate(ctx, out, 0, 0, 1, nullptr, 0), 1);
  EXPECT_TRUE(rec.generates.empty());
  EVP_RAND_CTX_free(ctx);

  // Takes effect through a new context, since the old one copied the knobs when it was made.
  knobs.generate_fails = true;
  ctx = EVP_RAND_CTX_new(rand_, nullptr);
  EXPECT_EQ(EVP_RAND_generate(ctx, out, sizeof out, 0, 0, nullptr, 0), 0);
  // The first failed chunk ends the request: 10 of the 21 bytes were asked for and the remaining
  // two calls are not made.
  EXPECT_EQ(rec.generates.size(), 1u);
  EXPECT_EQ(last_reason(), EVP_R_GENERATE_ERROR);
  // The lock is given back on the failure path as well.
  EXPECT_EQ(rec.locks, rec.unlocks);
  EVP_RAND_CTX_free(ctx);
}

TEST_F(EvpRand, MaximumRequestOfZeroRefusesEveryLength) {
  knobs.max_request = 0;
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand_, nullptr);
  unsigned char out[1];
  // Length 0 succeeds when the maximum is 10 but fails here, so the maximum is checked before the
  // length matters.
  for (size_t len : {size_t{0}, size_t{1}}) {
    EXPECT_EQ(EVP_RAND_generate(ctx, out, len, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(last_reason(), EVP_R_UNABLE_TO_GET_MAXIMUM_REQUEST_SIZE);
  }
  EXPECT_TRUE(rec.generates.empty());
  EVP_RAND_CTX_free(ctx);
}

TEST_F(EvpRand, NonceFallsBackToGenerateOnlyWhenTheMethodHasOne) {
  unsigned char out[12] = {};
  EVP_RAND_CTX *plain = EVP_RAND_CTX_new(rand_, nullptr);
  // The method has no nonce function, and the envelope must then fail rather than quietly use
  // generate.
  EXPECT_EQ(EVP_RAND_nonce(plain, out, sizeof out), 0);
  EXPECT_TRUE(rec.generates.empty());
  EVP_RAND_CTX_free(plain);

  EVP_RAND *n = EVP_RAND_fetch(nullptr, "TEST-NONCE", "provider=randtest");
  ASSERT_NE(n, nullptr);
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(n, nullptr);
  // The provider's nonce function returns 0 bytes, so the envelope generates the 12 bytes instead,
  // as 10 + 2.
  EXPECT_EQ(EVP_RAND_nonce(ctx, out, sizeof out), 1);
  EXPECT_EQ(rec.nonces, 1);
  ASSERT_EQ(rec.generates.size(), 2u);  // 12 bytes at a maximum of 10
  EXPECT_EQ(rec.generates[0].pr, 0);
  EVP_RAND_CTX_free(ctx);
  EVP_RAND_free(n);
}

TEST_F(EvpRand, StateAndStrengthUnderTheLock) {
  // Differs from the default of 1, so the value read back must have come from this instance.
  knobs.state = 0;
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand_, nullptr);
  EXPECT_EQ(EVP_RAND_get_state(ctx), 0);
  EXPECT_EQ(EVP_RAND_get_strength(ctx), 256u);
  EVP_RAND_CTX_free(ctx);

  knobs.lock_fails = true;
  // The first context has already locked and unlocked; without this reset the check for zero
  // unlocks below would fail.
  rec = {};
  ctx = EVP_RAND_CTX_new(rand_, nullptr);
  unsigned char out[1];
  // With the lock refused, each query returns its own failure value: the error state here, a
  // strength of 0 next.
  EXPECT_EQ(EVP_RAND_get_state(ctx), EVP_RAND_STATE_ERROR);
  EXPECT_EQ(EVP_RAND_get_strength(ctx), 0u);
  EXPECT_EQ(EVP_RAND_generate(ctx, out, 1, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(EVP_RAND_instantiate(ctx, 0, 0, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(rec.generates.empty());
  // A lock that was not obtained must not be released.
  EXPECT_EQ(rec.unlocks, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);  // a refused lock records nothing here
  EVP_RAND_CTX_free(ctx);
}

TEST_F(EvpRand, MissingOptionalFunctions) {
  EVP_RAND_CTX *ctx = EVP_RAND_CTX_new(rand_, nullptr);
  EXPECT_EQ(EVP_RAND_instantiate(ctx, 128, 0, nullptr, 0, nullptr), 1);
  // Reseeding and setting parameters count as done when the provider has no function for them,
  // whereas verifying zeroization, just below, reports failure.
  EXPECT_EQ(EVP_RAND_reseed(ctx, 0, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(EVP_RAND_CTX_set_params(ctx, nullptr), 1);
  EXPECT_EQ(EVP_RAND_verify_zeroization(ctx), 0);
  EXPECT_EQ(EVP_RAND_uninstantiate(ctx), 1);
  EXPECT_EQ(EVP_RAND_CTX_gettable_params(ctx), nullptr);
  EXPECT_EQ(EVP_RAND_CTX_settable_params(ctx), nullptr);
  EXPECT_EQ(evp_rand_can_seed(ctx), 0);
  unsigned char *seed = nullptr;
  // Without a provider function no seed is produced and the length is 0; clearing must then be
  // harmless with a null buffer.
  EXPECT_EQ(evp_rand_get_seed(ctx, &seed, 128, 16, 48, 0, nullptr, 0), 0u);
  evp_rand_clear_seed(ctx, nullptr, 0);
  EXPECT_EQ(rec.locks, rec.unlocks);
  // The method does have lock and unlock, but no function to switch locking on, and that is the
  // one this call needs.
  EXPECT_EQ(EVP_RAND_enable_locking(ctx), 0);
  EXPECT_EQ(last_reason(), EVP_R_LOCKING_NOT_SUPPORTED);
  EVP_RAND_CTX_free(ctx);
}

TEST_F(EvpRand, ParentLivesAsLongAsAnyChild) {
  EXPECT_EQ(EVP_RAND_CTX_new(nullptr, nullptr), nullptr);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_NULL_ALGORITHM);

  EVP_RAND_CTX *parent = EVP_RAND_CTX_new(rand_, nullptr);
  ASSERT_NE(parent, nullptr);
  // An instance without a parent is given neither a parent state nor a parent function table.
  EXPECT_EQ(rec.parent_seen, nullptr);
  EXPECT_EQ(rec.parent_calls_seen, nullptr);
  EVP_RAND_CTX *child = EVP_RAND_CTX_new(rand_, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(rec.parent_seen, nullptr);
  EXPECT_EQ(rec.parent_calls_seen, kLocked);  // the parent method's whole table

  // A child that cannot be made gives its parent reference back.
  knobs.newctx_fails = true;
  EXPECT_EQ(EVP_RAND_CTX_new(rand_, parent), nullptr);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_EVP_LIB));

  // Drops the test's own reference. The child still holds one, so nothing is freed yet.
  EVP_RAND_CTX_free(parent);
  EXPECT_EQ(rec.freectx, 0);
  // Would read a dead object if the failed child above had given back more than the one reference
  // it took.
  EXPECT_EQ(EVP_RAND_get_strength(parent), 256u);  // still alive
  EVP_RAND_CTX_up_ref(child);
  EVP_RAND_CTX_free(child);
  EXPECT_EQ(rec.freectx, 0);
  // The second free matches the up-ref. It ends the child, which releases the parent, hence two
  // freectx calls; a reference leaked by the failed child would leave the count at 1.
  EVP_RAND_CTX_free(child);
  EXPECT_EQ(rec.freectx, 2);
}

}  // namespace
