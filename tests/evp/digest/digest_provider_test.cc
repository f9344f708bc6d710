// Digest contexts and method construction over a provider of the test's
// own: its functions count their calls, so the tests see which provider
// function the envelope reached, with which state, and which it did not.
#include <gtest/gtest.h>

#include <cstring>

#include "evp_digest_support.h"
#include "include/internal/evp_md.h"
#include "include/internal/namemap.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "platform/exec/exec_control.h"
#include "tests/support/err_records.h"

namespace {

// The number of calls to each toy function, plus the sizes the envelope passed: the output size of
// the last final and the buffer size offered for "micalg".
struct Counts {
  int newctx, init, update, final, freectx, dupctx, squeeze, set_params;
  size_t last_outsz, micalg_size;
};
// Shared by the toy functions and the tests. SetUp zeroes it, so the numbers a test expects are
// totals from its own start.
Counts counts;

// The toy state: a byte sum, written out as outsz copies of its low byte.
struct State {
  // Wrapping is harmless, as only the low byte is ever written out.
  unsigned sum;
  // Fixed when the state is made and carried along by t_dupctx; t_init leaves it alone, so a
  // refusing state still refuses after a new init.
  bool refuse_xoflen;
};

void *t_newctx(void *) {
  ++counts.newctx;
  return new State{0, false};
}
// Differs from t_newctx only in the flag, which makes t_set_ctx_params turn down "xoflen" later
// on.
void *t_newctx_refusing(void *) {
  ++counts.newctx;
  return new State{0, true};
}
int t_init(void *s, const KRVN_PARAM *) {
  ++counts.init;
  static_cast<State *>(s)->sum = 0;
  return 1;
}
int t_update(void *s, const unsigned char *in, size_t n) {
  ++counts.update;
  for (size_t i = 0; i < n; ++i) static_cast<State *>(s)->sum += in[i];
  return 1;
}
// Fills all of outsz, so a test may look at any one byte of the output: after the bytes 1 and 2
// each of them is 3. With outsz 0 nothing is written and the call still succeeds.
int t_final(void *s, unsigned char *out, size_t *outl, size_t outsz) {
  ++counts.final;
  counts.last_outsz = outsz;
  std::memset(out, static_cast<int>(static_cast<State *>(s)->sum & 0xff), outsz);
  *outl = outsz;
  return 1;
}
// Always fails, so a final that succeeds on kRepeated shows that this one was not chosen.
int t_bad_final(void *, unsigned char *, size_t *, size_t) { return 0; }
// Goes through t_final, so a squeeze raises counts.final as well as counts.squeeze.
int t_squeeze(void *s, unsigned char *out, size_t *outl, size_t outsz) {
  ++counts.squeeze;
  return t_final(s, out, outl, outsz);
}
void t_freectx(void *s) {
  ++counts.freectx;
  delete static_cast<State *>(s);
}
// Copies the whole state, so the sums of the two contexts go their own ways from here.
void *t_dupctx(void *s) {
  ++counts.dupctx;
  return new State(*static_cast<State *>(s));
}
// Reports success without writing any output. The tests only build a method from it and never
// compute a digest with it.
int t_oneshot(void *, const unsigned char *, size_t, unsigned char *, size_t *, size_t) { return 1; }
// Each call is counted, the refused ones too. Only "xoflen" on a refusing state fails; other
// parameters are accepted and ignored.
int t_set_ctx_params(void *s, const KRVN_PARAM *p) {
  ++counts.set_params;
  if (KRVN_PARAM_locate_const(p, "xoflen") != nullptr && static_cast<State *>(s)->refuse_xoflen) return 0;
  return 1;
}
// Notes the size of the buffer offered and leaves the buffer untouched.
int t_get_ctx_params(void *, KRVN_PARAM *p) {
  if (KRVN_PARAM *m = KRVN_PARAM_locate(p, "micalg"); m != nullptr) counts.micalg_size = m->data_size;
  return 1;
}
// The constants a method is built from. Size and Xof differ between the tables, the block size is
// 64 for all of them, and a parameter that was not asked for is skipped.
template <int Size, int Xof>
int t_get_params(KRVN_PARAM *p) {
  if (KRVN_PARAM *q = KRVN_PARAM_locate(p, "size"); q != nullptr) KRVN_PARAM_set_size_t(q, Size);
  if (KRVN_PARAM *q = KRVN_PARAM_locate(p, "blocksize"); q != nullptr) KRVN_PARAM_set_size_t(q, 64);
  if (KRVN_PARAM *q = KRVN_PARAM_locate(p, "xof"); q != nullptr) KRVN_PARAM_set_int(q, Xof);
  return 1;
}

using Fn = void (*)(void);
// Dispatch entries hold one generic function pointer type. A pointer cast this way must be cast
// back to its real type before it is called.
template <class F>
Fn fn(F *f) {
  return reinterpret_cast<Fn>(f);
}

// Has neither the terminator nor GET_PARAMS: each table adds its own, and kNoParams depends on the
// latter being absent.
#define T_CORE                                                                             \
  {KRVN_FUNC_DIGEST_NEWCTX, fn(t_newctx)}, {KRVN_FUNC_DIGEST_INIT, fn(t_init)},            \
      {KRVN_FUNC_DIGEST_UPDATE, fn(t_update)}, {KRVN_FUNC_DIGEST_FINAL, fn(t_final)},      \
      {KRVN_FUNC_DIGEST_FREECTX, fn(t_freectx)}, {KRVN_FUNC_DIGEST_DUPCTX, fn(t_dupctx)},  \
      {KRVN_FUNC_DIGEST_SET_CTX_PARAMS, fn(t_set_ctx_params)},                             \
      {KRVN_FUNC_DIGEST_GET_CTX_PARAMS, fn(t_get_ctx_params)}

const KRVN_DISPATCH kFull[] = {T_CORE, {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)}, {0, nullptr}};
// T_CORE brings a second NEWCTX, and the first entry of a number is the one kept, so the refusing
// one must come before it. With the order turned round, "xoflen" would be accepted and the
// extendable-output test would fail.
const KRVN_DISPATCH kXof[] = {
    {KRVN_FUNC_DIGEST_NEWCTX, fn(t_newctx_refusing)}, T_CORE,
    {KRVN_FUNC_DIGEST_SQUEEZE, fn(t_squeeze)},        {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<16, 1>)},
    {0, nullptr}};
// A one-shot function is enough by itself: no context functions are needed for the method to be
// accepted.
const KRVN_DISPATCH kOneShot[] = {{KRVN_FUNC_DIGEST_DIGEST, fn(t_oneshot)},
                                  {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)},
                                  {0, nullptr}};
// Lacks FREECTX, so a state could be made but never released; the constructor refuses the set.
const KRVN_DISPATCH kFour[] = {{KRVN_FUNC_DIGEST_NEWCTX, fn(t_newctx)}, {KRVN_FUNC_DIGEST_INIT, fn(t_init)},
                               {KRVN_FUNC_DIGEST_UPDATE, fn(t_update)}, {KRVN_FUNC_DIGEST_FINAL, fn(t_final)},
                               {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)}, {0, nullptr}};
// Constants but nothing that computes a digest, which is refused as well.
const KRVN_DISPATCH kNothing[] = {{KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)}, {0, nullptr}};
// The first final is the one kept; the repeated number is counted once,
// so the set is still the accepted five.
const KRVN_DISPATCH kRepeated[] = {{KRVN_FUNC_DIGEST_FINAL, fn(t_final)},
                                   {KRVN_FUNC_DIGEST_FINAL, fn(t_bad_final)},
                                   {KRVN_FUNC_DIGEST_NEWCTX, fn(t_newctx)},
                                   {KRVN_FUNC_DIGEST_INIT, fn(t_init)},
                                   {KRVN_FUNC_DIGEST_UPDATE, fn(t_update)},
                                   {KRVN_FUNC_DIGEST_FREECTX, fn(t_freectx)},
                                   {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)},
                                   {0, nullptr}};
// The functions are complete, but the size and block size cannot be asked for, so construction
// fails at the constants and not at the function set.
const KRVN_DISPATCH kNoParams[] = {T_CORE, {0, nullptr}};

// A colon separates the names of one algorithm, so the first row is a single digest with two
// names. The rows meant to be refused sit in the same table as the good ones, and fetching TEST-MD
// has to work in spite of them.
const KRVN_ALGORITHM kDigests[] = {
    {"TEST-MD:TEST-MD-ALIAS", "provider=digtest", kFull, "a counting test digest"},
    {"TEST-XOF", "provider=digtest", kXof, nullptr},
    {"TEST-ONESHOT", "provider=digtest", kOneShot, nullptr},
    {"TEST-FOUR", "provider=digtest", kFour, nullptr},
    {"TEST-NOTHING", "provider=digtest", kNothing, nullptr},
    {"TEST-REPEATED", "provider=digtest", kRepeated, nullptr},
    {"TEST-NOPARAMS", "provider=digtest", kNoParams, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// Any operation other than digests gets no table.
const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_DIGEST ? kDigests : nullptr;
}
const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(t_query)}, {0, nullptr}};
// The provider context is merely a pointer to the static table: t_query and t_newctx ignore it,
// and kProvider has no teardown entry, so there is nothing to release.
int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// The provider is loaded once for the suite, while each test gets a fresh context, its own
// reference to TEST-MD, zeroed counts and an empty error queue.
class ProviderDigest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "digtest", t_provider_init), 1);
    prov_ = KRVN_PROVIDER_load(nullptr, "digtest");
    ASSERT_NE(prov_, nullptr);
  }
  static void TearDownTestSuite() { KRVN_PROVIDER_unload(prov_); }
  void SetUp() override {
    counts = {};
    ERR_clear_error();
    // The property query keeps the fetch to this provider's rows.
    md_ = EVP_MD_fetch(nullptr, "TEST-MD", "provider=digtest");
    ASSERT_NE(md_, nullptr);
    // The first fetch builds every row; the refused ones leave errors.
    ERR_clear_error();
    ctx_ = EVP_MD_CTX_new();
  }
  void TearDown() override {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
    ERR_clear_error();
  }
  // A method that is found comes with a reference the caller has to free.
  static EVP_MD *fetch(const char *name) { return EVP_MD_fetch(nullptr, name, "provider=digtest"); }

  static KRVN_PROVIDER *prov_;
  EVP_MD *md_ = nullptr;
  EVP_MD_CTX *ctx_ = nullptr;
};
KRVN_PROVIDER *ProviderDigest::prov_ = nullptr;

TEST_F(ProviderDigest, ConstantsNamesAndIdentity) {
  EXPECT_EQ(EVP_MD_get_size(md_), 8);
  EXPECT_EQ(EVP_MD_get_block_size(md_), 64);
  EXPECT_EQ(EVP_MD_get_type(md_), 0);  // no built-in record has its names
  EXPECT_STREQ(EVP_MD_get0_name(md_), "TEST-MD");
  EXPECT_STREQ(EVP_MD_get0_description(md_), "a counting test digest");
  EXPECT_EQ(EVP_MD_get0_provider(md_), prov_);
  EXPECT_EQ(EVP_MD_is_a(md_, "TEST-MD-ALIAS"), 1);
  EXPECT_EQ(EVP_MD_is_a(md_, "SHA256"), 0);
  // Two names are expected, TEST-MD and its alias, both from the one string in kDigests.
  int names = 0;
  EXPECT_EQ(EVP_MD_names_do_all(md_, [](const char *, void *n) { ++*static_cast<int *>(n); }, &names), 1);
  EXPECT_EQ(names, 2);
  // A name only a provider knows reaches no record.
  EXPECT_EQ(EVP_get_digestbyname("TEST-MD"), nullptr);
  // The walk is over methods and not names: the alias must not make TEST-MD turn up twice.
  int seen = 0;
  EVP_MD_do_all_provided(
      nullptr,
      [](EVP_MD *md, void *arg) {
        if (EVP_MD_is_a(md, "TEST-MD")) ++*static_cast<int *>(arg);
      },
      &seen);
  EXPECT_EQ(seen, 1);
}

// A method with one function that is not native code (a 68k one, run by
// the emulation) reaches it through the bridge, on the one-shot too.
QX_WORD emul_freectx(const QX_WORD *args, QxEmulRegs *, void *) {
  // The emulated call passes its arguments as integer words; the first one is the state pointer.
  t_freectx(reinterpret_cast<void *>(args[0]));
  return 0;
}

TEST_F(ProviderDigest, AForeignFunctionIsCalledThroughTheEmulation) {
  APTR code = qx_emul_register(emul_freectx, nullptr);
  ASSERT_NE(code, nullptr);
  const KRVN_DISPATCH fns[] = {{KRVN_FUNC_DIGEST_NEWCTX, fn(t_newctx)},
                               {KRVN_FUNC_DIGEST_INIT, fn(t_init)},
                               {KRVN_FUNC_DIGEST_UPDATE, fn(t_update)},
                               {KRVN_FUNC_DIGEST_FINAL, fn(t_final)},
                               {KRVN_FUNC_DIGEST_FREECTX, reinterpret_cast<Fn>(code)},
                               {KRVN_FUNC_DIGEST_GET_PARAMS, fn(t_get_params<8, 0>)},
                               {0, nullptr}};
  const KRVN_ALGORITHM alg = {"TEST-MD", "provider=digtest", fns, nullptr};
  // Built directly from the row under the name number of TEST-MD, so the method that SetUp fetched
  // is left as it was.
  auto *md = static_cast<EVP_MD *>(evp_md_from_algorithm(md_->name_id, &alg, prov_));
  ASSERT_NE(md, nullptr);
  unsigned char out[8] = {};
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest("ab", 2, out, &len, md, nullptr), 1);
  EXPECT_EQ(len, 8u);
  // 97 + 98 = 195, which fits in a byte, so each of the eight output bytes is 195.
  EXPECT_EQ(out[7], ('a' + 'b') & 0xff);
  // The one-shot call made a state of its own and has already released it through the emulated
  // function.
  EXPECT_EQ(counts.freectx, 1);
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md, nullptr), 1);
  // Releases the second state while the emulated function is still registered. Left to TearDown,
  // the release would come after the function is gone.
  EVP_MD_CTX_reset(ctx_);
  EXPECT_EQ(counts.freectx, 2);
  EVP_MD_free(md);
  qx_emul_unregister(code);
}

TEST_F(ProviderDigest, FinalOnceThenReinitialiseKeepsTheState) {
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md_, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_get0_md(ctx_), md_);
  ASSERT_EQ(EVP_DigestUpdate(ctx_, "\x01\x02", 2), 1);
  unsigned char out[8];
  unsigned int len = 0;
  ASSERT_EQ(EVP_DigestFinal_ex(ctx_, out, &len), 1);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(out[7], 3);
  // A finished context refuses a second final. The reason is read right after each failure because
  // next_reason takes the oldest error off the queue.
  EXPECT_EQ(EVP_DigestFinal_ex(ctx_, out, &len), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_FINAL_ERROR);
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "\x01", 1), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_UPDATE_ERROR);
  // An update of no bytes succeeds even on a finished context, where one byte was just refused.
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "\x01", 0), 1);
  // No digest argument: the digest in use, its state kept.
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, nullptr, nullptr), 1);
  // The new init set the sum back to zero, so the result is 5 and not 3 + 5 = 8.
  ASSERT_EQ(EVP_DigestUpdate(ctx_, "\x05", 1), 1);
  ASSERT_EQ(EVP_DigestFinal_ex(ctx_, out, &len), 1);
  EXPECT_EQ(out[0], 5);
  // One state served both rounds: it was made once, initialised twice and released only by the
  // reset.
  EXPECT_EQ(counts.newctx, 1);
  EXPECT_EQ(counts.init, 2);
  EXPECT_EQ(counts.freectx, 0);
  EVP_MD_CTX_reset(ctx_);
  EXPECT_EQ(counts.freectx, 1);
}

TEST_F(ProviderDigest, CopiesOwnADuplicateState) {
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md_, nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx_, "\x01", 1), 1);
  EVP_MD_CTX *copy = EVP_MD_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(counts.dupctx, 1);
  // Only the copy gets the second byte, so it ends at 1 + 1 = 2 while the original stays at 1.
  ASSERT_EQ(EVP_DigestUpdate(copy, "\x01", 1), 1);
  unsigned char a[8], b[8];
  // The length pointer may be null when the caller does not need the length.
  ASSERT_EQ(EVP_DigestFinal_ex(ctx_, a, nullptr), 1);
  ASSERT_EQ(EVP_DigestFinal_ex(copy, b, nullptr), 1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 2);
  // The fetched object is shared; freeing both contexts and the caller's
  // reference leaves no block behind (the sanitizers see to that).
  EVP_MD_CTX_free(copy);
  // Only the copy's state is gone; the original's is released with ctx_ in TearDown.
  EXPECT_EQ(counts.freectx, 1);
}

TEST_F(ProviderDigest, ControlsBecomeParameters) {
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md_, nullptr), 1);
  char buf[16];
  // A length of 0 reaches the provider as a buffer size of 9999, while the 16 given further down
  // arrives unchanged.
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, EVP_MD_CTRL_MICALG, 0, buf), 1);
  EXPECT_EQ(counts.micalg_size, 9999u);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, EVP_MD_CTRL_MICALG, 16, buf), 1);
  EXPECT_EQ(counts.micalg_size, 16u);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, EVP_MD_CTRL_XOF_LEN, 5, nullptr), 1);
  EXPECT_EQ(counts.set_params, 1);
  // A control number with no parameter to match fails quietly, with no error queued.
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, 1234, 0, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A refused "xoflen" fails the extendable-output final: finishing anyway
// would give some other length and report success.
TEST_F(ProviderDigest, ExtendableOutputFinalNeedsItsLengthTaken) {
  EVP_MD *xof = fetch("TEST-XOF");
  ASSERT_NE(xof, nullptr);
  EXPECT_EQ(EVP_MD_is_xof(xof), 1);
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, xof, nullptr), 1);
  unsigned char out[32];
  EXPECT_EQ(EVP_DigestFinalXOF(ctx_, out, 32), 0);
  // The refusal stops the call before the provider's final, yet the context is marked finalised
  // all the same.
  EXPECT_EQ(counts.final, 0);
  EXPECT_NE(EVP_MD_CTX_test_flags(ctx_, EVP_MD_CTX_FLAG_FINALISED), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_SETTING_XOF_FAILED);
  // Squeezing ignores the finalised state and may be repeated.
  EXPECT_EQ(EVP_DigestSqueeze(ctx_, out, 4), 1);
  EXPECT_EQ(EVP_DigestSqueeze(ctx_, out, 4), 1);
  EXPECT_EQ(counts.squeeze, 2);
  // A provider that takes the length gets it both ways.
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md_, nullptr), 1);
  // A length of zero is valid and is passed on to the provider's final as zero.
  EXPECT_EQ(EVP_DigestFinalXOF(ctx_, out, 0), 1);
  EXPECT_EQ(counts.last_outsz, 0u);
  // kFull has no squeeze function, so the call is refused by the envelope.
  EXPECT_EQ(EVP_DigestSqueeze(ctx_, out, 4), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_METHOD_NOT_SUPPORTED);
  EVP_MD_CTX_reset(ctx_);
  EVP_MD_free(xof);
}

// The constructor itself, on rows of the test provider's table (a fetch
// builds each row only once per provider, so its errors are seen here).
TEST_F(ProviderDigest, FunctionSetsTheConstructorAcceptsAndRefuses) {
  struct Case {
    const KRVN_DISPATCH *fns;
    int reason;  // 0: accepted
  };
  const Case cases[] = {{kOneShot, 0},
                        {kRepeated, 0},
                        {kXof, 0},
                        {kFour, EVP_R_INVALID_PROVIDER_FUNCTIONS},
                        {kNothing, EVP_R_INVALID_PROVIDER_FUNCTIONS},
                        {kNoParams, EVP_R_CACHE_CONSTANTS_FAILED}};
  // The constructor takes the number of a name already in the name map. SetUp's fetch has put
  // TEST-MD there.
  const int number = krvn_namemap_name2num(krvn_namemap_stored(nullptr), "TEST-MD");
  for (const Case &c : cases) {
    const KRVN_ALGORITHM row = {"TEST-MD", "provider=digtest", c.fns, nullptr};
    ERR_clear_error();
    auto *md = static_cast<EVP_MD *>(evp_md_from_algorithm(number, &row, prov_));
    EXPECT_EQ(md != nullptr, c.reason == 0) << c.reason;
    // The newest error is the one compared, since the constructor may queue others before it.
    if (c.reason != 0) {
      EXPECT_EQ(evptest::last_reason(), c.reason);
    }
    EVP_MD_free(md);
  }
  // A repeated number keeps its first function.
  EVP_MD *repeated = fetch("TEST-REPEATED");
  ASSERT_NE(repeated, nullptr);
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, repeated, nullptr), 1);
  unsigned char out[8];
  // Succeeds only if t_final was kept, because t_bad_final returns 0. The message is empty, which
  // is allowed.
  EXPECT_EQ(EVP_DigestFinal_ex(ctx_, out, nullptr), 1);
  EXPECT_EQ(counts.final, 1);
  EVP_MD_CTX_reset(ctx_);
  EVP_MD_free(repeated);
  EXPECT_EQ(fetch("TEST-FOUR"), nullptr);
}

TEST_F(ProviderDigest, NamesOfTwoRecordsAreRefused) {
  // One algorithm known by the names of two different built-in records.
  KRVN_NAMEMAP *map = krvn_namemap_stored(nullptr);
  // Puts both names under one number, so the name map sees a single algorithm.
  const int number = krvn_namemap_add_names(map, 0, "TEST-TWO-A:TEST-TWO-B", ':');
  ASSERT_GT(number, 0);
  ASSERT_EQ(EVP_add_digest(EVP_md5()), 1);
  // The legacy name table now leads from one name to MD5 and from the other to SHA1, so the method
  // cannot be given one type and construction fails.
  ASSERT_EQ(OBJ_NAME_add("TEST-TWO-A", OBJ_NAME_TYPE_MD_METH, reinterpret_cast<const char *>(EVP_md5())), 1);
  ASSERT_EQ(OBJ_NAME_add("TEST-TWO-B", OBJ_NAME_TYPE_MD_METH, reinterpret_cast<const char *>(EVP_sha1())), 1);
  const KRVN_ALGORITHM alg = {"TEST-TWO-A:TEST-TWO-B", "provider=digtest", kFull, nullptr};
  ERR_clear_error();
  EXPECT_EQ(evp_md_from_algorithm(number, &alg, prov_), nullptr);
  EXPECT_EQ(evptest::next_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  // The name table outlives the test, so the two entries are taken out again.
  OBJ_NAME_remove("TEST-TWO-A", OBJ_NAME_TYPE_MD_METH);
  OBJ_NAME_remove("TEST-TWO-B", OBJ_NAME_TYPE_MD_METH);
}

TEST_F(ProviderDigest, LegacyPathIsForcedByNoInitAndByApplicationRecords) {
  // Must be set before the init, which is where the path is chosen.
  EVP_MD_CTX_set_flags(ctx_, EVP_MD_CTX_FLAG_NO_INIT);
  ASSERT_EQ(EVP_DigestInit_ex2(ctx_, md_, nullptr), 1);
  // Neither provider function ran, although md_ was fetched from a provider.
  EXPECT_EQ(counts.newctx + counts.init, 0);
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "a", 1), 0);  // no update function of its own
  EXPECT_EQ(counts.update, 0);
  EXPECT_EQ(EVP_MD_meth_dup(md_), nullptr);  // a fetched object is not the application's
  EVP_MD_meth_free(md_);                     // and is not freed through this call
  // The method is still usable after the ignored free, and TearDown releases the reference the
  // fixture holds.
  EXPECT_EQ(EVP_MD_get_size(md_), 8);
}

}  // namespace
