// Cipher contexts over a provider of the test's own: its functions record
// what they were given, so the tests see which parameters a context step
// or control became, and which steps reached no provider at all.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/fixed_rand.h"
#include "include/internal/evp_cipher.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/provider.h"
#include "legacy_record.h"
#include "tests/support/err_records.h"

namespace {

// One parameter as the provider saw it: its name and its number (a size,
// an unsigned or an octet string's length).
struct Seen {
  // The names are the provider's own parameter names, such as "ivlen" or "tlsaad", so the tests
  // check the translation from control codes to names.
  std::string name;
  size_t value;
  // Memberwise equality lets a whole log of calls be compared with an expected vector, order
  // included.
  bool operator==(const Seen &) const = default;
};

// The log and the knobs of the fake provider in one place. Counters and lists grow as its
// functions run; the results and default lengths near the end are inputs that a test may change to
// steer it.
struct Record {
  int newctx = 0, freectx = 0, dupctx = 0, einit = 0, dinit = 0;
  // Each size holds what the latest call was told, not a sum. Encrypt and decrypt init write the
  // same two length fields, so einit and dinit tell which one ran.
  size_t init_keylen = 0, init_ivlen = 0, update_outsize = 0, final_outsize = 0;
  std::vector<Seen> set;      // every parameter of every set call
  std::vector<std::string> got;  // every parameter asked for
  int set_calls = 0, get_calls = 0;
  // What t_set_ctx_params and t_update answer. Setting one to 0 makes the provider refuse from
  // then on, until a test or the next SetUp puts it back.
  int set_result = 1, cipher_result = 1;
  size_t ivlen = 16, keylen = 16;
};
// A global, because the dispatch functions are plain function pointers and have no test object to
// reach. SetUp replaces it, so nothing is carried from one test to the next.
Record rec;

// The provider's state for one context. The lengths live here and not in rec, so a length set on
// one context is answered back by that context, and a copy has its own.
struct State {
  size_t ivlen, keylen;
};

// Octet strings are tested first: an 8-byte string would otherwise be taken for a size_t. Whatever
// is neither a string nor as wide as size_t is read as an unsigned int, so integers of other
// widths must not be passed in.
size_t number_of(const KRVN_PARAM &p) {
  if (p.data_type == KRVN_PARAM_OCTET_STRING) return p.data_size;
  if (p.data_size == sizeof(size_t)) return *static_cast<const size_t *>(p.data);
  return *static_cast<const unsigned int *>(p.data);
}

// The state begins with the default lengths in rec, 16 and 16 unless a test changes them.
// t_freectx deletes it, so newctx plus dupctx should balance freectx once all contexts are gone.
void *t_newctx(void *) {
  ++rec.newctx;
  return new State{rec.ivlen, rec.keylen};
}
void t_freectx(void *s) {
  ++rec.freectx;
  delete static_cast<State *>(s);
}
// The copy is a separate allocation, which its own context must free through t_freectx.
void *t_dupctx(void *s) {
  ++rec.dupctx;
  return new State(*static_cast<State *>(s));
}
// Key and IV bytes are ignored; only the lengths are kept, since they show what the envelope
// believed them to be at this moment.
int t_einit(void *, const unsigned char *, size_t keylen, const unsigned char *, size_t ivlen, const KRVN_PARAM *) {
  ++rec.einit;
  rec.init_keylen = keylen;
  rec.init_ivlen = ivlen;
  return 1;
}
int t_dinit(void *, const unsigned char *, size_t keylen, const unsigned char *, size_t ivlen, const KRVN_PARAM *) {
  ++rec.dinit;
  rec.init_keylen = keylen;
  rec.init_ivlen = ivlen;
  return 1;
}
// Identity "cipher": the envelope's part is what it passes, not the bytes.
int t_update(void *, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  // Recorded before anything else, so a test can set it to 0 and tell from the value whether the
  // provider was reached at all.
  rec.update_outsize = outsize;
  // memmove allows in and out to overlap. The length is reported even when cipher_result is 0, so
  // a caller that sees 0 after a refusal did not get it from here.
  if (in != nullptr) std::memmove(out, in, inl);
  *outl = inl;
  return rec.cipher_result;
}
// Nothing is written to the output and the length is 0, so any final step succeeds with no bytes;
// only the room offered is of interest.
int t_final(void *, unsigned char *, size_t *outl, size_t outsize) {
  rec.final_outsize = outsize;
  *outl = 0;
  return 1;
}
// Mode and random-key support are template arguments because a dispatch entry holds a bare
// function pointer: each cipher gets an instantiation of its own with its answers built in.
template <unsigned Mode, int RandKey>
int t_get_params(KRVN_PARAM *p) {
  // The list has no count; an entry with a null key ends it. Names not known here are left as they
  // came, and the call still succeeds.
  for (; p->key != nullptr; ++p) {
    const std::string k = p->key;
    if (k == "blocksize") KRVN_PARAM_set_size_t(p, 16);
    if (k == "ivlen") KRVN_PARAM_set_size_t(p, 16);
    if (k == "keylen") KRVN_PARAM_set_size_t(p, 16);
    if (k == "mode") KRVN_PARAM_set_uint(p, Mode);
    if (k == "has-randkey") KRVN_PARAM_set_int(p, RandKey);
  }
  return 1;
}
// Lengths are answered from the state, so an earlier set call shows up here. Every name asked for
// is logged, even one without an answer such as "tag", for which the call still returns 1.
int t_get_ctx_params(void *s, KRVN_PARAM *p) {
  ++rec.get_calls;
  auto *st = static_cast<State *>(s);
  for (; p->key != nullptr; ++p) {
    const std::string k = p->key;
    rec.got.push_back(k);
    if (k == "ivlen") KRVN_PARAM_set_size_t(p, st->ivlen);
    if (k == "keylen") KRVN_PARAM_set_size_t(p, st->keylen);
    if (k == "keybits") KRVN_PARAM_set_size_t(p, 80);
    if (k == "tlsaadpad") KRVN_PARAM_set_size_t(p, 5);
    // Fills exactly the size requested, so the number of 0x5c bytes found in the caller's buffer
    // shows what length the envelope asked for.
    if (k == "randkey" && p->data_size > 0) std::memset(p->data, 0x5c, p->data_size);
  }
  return 1;
}
// A refused call is still logged in full, but the state keeps its old lengths: with set_result 0,
// a "keylen" of 32 appears in rec.set while the state stays at 16.
int t_set_ctx_params(void *s, const KRVN_PARAM *p) {
  ++rec.set_calls;
  auto *st = static_cast<State *>(s);
  for (; p->key != nullptr; ++p) {
    rec.set.push_back({p->key, number_of(*p)});
    // Goes on to the next parameter and does not leave the loop, so the log has every name of a
    // refused call.
    if (rec.set_result <= 0) continue;
    if (std::strcmp(p->key, "ivlen") == 0) st->ivlen = number_of(*p);
    if (std::strcmp(p->key, "keylen") == 0) st->keylen = number_of(*p);
  }
  return rec.set_result;
}
// These lists describe parameters by name and type only and carry no data. The two ciphers differ
// here in whether "keylen" is listed, and KeyLengthChanges expects a new length to be accepted
// only where it is.
const KRVN_PARAM kFixedKeys[] = {{"padding", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 0, 0},
                                 {nullptr, 0, nullptr, 0, 0}};
const KRVN_PARAM kVariableKeys[] = {{"keylen", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 0, 0},
                                    {nullptr, 0, nullptr, 0, 0}};
const KRVN_PARAM *t_settable_fixed(void *, void *) { return kFixedKeys; }
const KRVN_PARAM *t_settable_variable(void *, void *) { return kVariableKeys; }
// Goes through t_update, so update_outsize and cipher_result serve the one-shot step as well.
int t_oneshot(void *s, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  return t_update(s, out, outl, outsize, in, inl);
}

using Fn = void (*)(void);
// Dispatch tables hold one generic pointer type. The cast is sound only as long as the caller
// turns the pointer back into the function's real type before calling, so each signature must
// match its KRVN_FUNC number.
template <class F>
Fn fn(F *f) {
  return reinterpret_cast<Fn>(f);
}

// The entries both ciphers share. It ends without a comma, so each table adds its own entries and
// the closing zero entry after it.
#define T_COMMON                                                                                   \
  {KRVN_FUNC_CIPHER_NEWCTX, fn(t_newctx)}, {KRVN_FUNC_CIPHER_FREECTX, fn(t_freectx)},              \
      {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(t_einit)}, {KRVN_FUNC_CIPHER_DECRYPT_INIT, fn(t_dinit)},  \
      {KRVN_FUNC_CIPHER_UPDATE, fn(t_update)}, {KRVN_FUNC_CIPHER_FINAL, fn(t_final)},              \
      {KRVN_FUNC_CIPHER_GET_CTX_PARAMS, fn(t_get_ctx_params)},                                     \
      {KRVN_FUNC_CIPHER_SET_CTX_PARAMS, fn(t_set_ctx_params)}

// This table has a copy function but no one-shot function, so EVP_Cipher has to work through
// update and final here.
const KRVN_DISPATCH kCbc[] = {T_COMMON,
                              {KRVN_FUNC_CIPHER_DUPCTX, fn(t_dupctx)},
                              {KRVN_FUNC_CIPHER_GET_PARAMS, fn(t_get_params<EVP_CIPH_CBC_MODE, 0>)},
                              {KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, fn(t_settable_fixed)},
                              {0, nullptr}};
// Variable key length, its own random keys, a one-shot step, no copies.
const KRVN_DISPATCH kVar[] = {T_COMMON,
                              {KRVN_FUNC_CIPHER_CIPHER, fn(t_oneshot)},
                              {KRVN_FUNC_CIPHER_GET_PARAMS, fn(t_get_params<EVP_CIPH_CTR_MODE, 1>)},
                              {KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, fn(t_settable_variable)},
                              {0, nullptr}};

// The property string must agree with the query used in SetUp, "provider=ciptest", which keeps the
// fetch to these ciphers.
const KRVN_ALGORITHM kCiphers[] = {{"TEST-CBC", "provider=ciptest", kCbc, nullptr},
                                   {"TEST-VAR", "provider=ciptest", kVar, nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};

const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Any operation other than ciphers gets a null list, meaning that nothing is offered.
  return operation_id == KRVN_OP_CIPHER ? kCiphers : nullptr;
}
const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(t_query)}, {0, nullptr}};
// The provider context is just the table's address. t_query and t_newctx ignore it, so nothing is
// written through the cast pointer.
int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// 32 bytes, enough for the longest key length an init here uses, 24; the bytes not listed are
// zero.
const unsigned char kKey[32] = {1, 2, 3};
const unsigned char kIv[16] = {4, 5, 6};

// The provider is loaded once for the suite, while ciphers and context are made anew for each
// test, so a test may free a cipher or leave the context in any state.
class ProviderCipher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "ciptest", t_provider_init), 1);
    prov_ = KRVN_PROVIDER_load(nullptr, "ciptest");
    ASSERT_NE(prov_, nullptr);
  }
  static void TearDownTestSuite() { KRVN_PROVIDER_unload(prov_); }
  void SetUp() override {
    // The log and the legacy counters are cleared before the context is made, so the counts a test
    // checks begin at zero.
    rec = {};
    legacy::calls = {};
    ERR_clear_error();
    cbc_ = EVP_CIPHER_fetch(nullptr, "TEST-CBC", "provider=ciptest");
    var_ = EVP_CIPHER_fetch(nullptr, "TEST-VAR", "provider=ciptest");
    ASSERT_NE(cbc_, nullptr);
    ASSERT_NE(var_, nullptr);
    ctx_ = EVP_CIPHER_CTX_new();
  }
  // A test that drops a cipher itself must set the member to null, as LifeOfTheProviderState does,
  // or it would be freed a second time here.
  void TearDown() override {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cbc_);
    EVP_CIPHER_free(var_);
    ERR_clear_error();
  }
  // The provider calls a step makes, counted from here.
  void forget() {
    // Only the parameter logs and their call counts are cleared. The newctx, freectx and init
    // counts go on, and set_result and cipher_result keep their values.
    rec.set.clear();
    rec.got.clear();
    rec.set_calls = rec.get_calls = 0;
  }

  static KRVN_PROVIDER *prov_;
  EVP_CIPHER *cbc_ = nullptr, *var_ = nullptr;
  EVP_CIPHER_CTX *ctx_ = nullptr;
};
KRVN_PROVIDER *ProviderCipher::prov_ = nullptr;

// One context runs through all rows, so their order matters: the key length row of 16 must come
// before the one that sets 24. For CCM the nonce takes 15 - L bytes, so L of 3 sends 12, while 1
// and 9 lie outside the allowed 2 to 8 and send nothing.
TEST_F(ProviderCipher, ControlsBecomeParameters) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  // Reading the lengths makes them known to the context; the row that sets a key length of 16
  // again relies on this to need no provider call.
  ASSERT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 16);
  ASSERT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
  unsigned char buf[16] = {};
  EVP_CTRL_TLS1_1_MULTIBLOCK_PARAM mb{};
  struct Case {
    const char *name;
    int code, arg;
    void *ptr;
    // Compared exactly, since refusals differ: a negative MAC key length gives -1, the other
    // refusals 0.
    int result;
    std::vector<Seen> set;  // what the provider was sent; empty: no set call
    int reason;             // the error raised, 0 for none
  } cases[] = {
      {"CCM L of 3 is a 12-byte nonce", EVP_CTRL_CCM_SET_L, 3, nullptr, 1, {{"ivlen", 12}}, 0},
      {"CCM L of 1", EVP_CTRL_CCM_SET_L, 1, nullptr, 0, {}, 0},
      {"CCM L of 9", EVP_CTRL_CCM_SET_L, 9, nullptr, 0, {}, 0},
      {"MAC key of negative length", EVP_CTRL_AEAD_SET_MAC_KEY, -1, buf, -1, {}, 0},
      {"MAC key", EVP_CTRL_AEAD_SET_MAC_KEY, 4, buf, 1, {{"mackey", 4}}, 0},
      {"key length as cached", EVP_CTRL_SET_KEY_LENGTH, 16, nullptr, 1, {}, 0},
      {"key length negative", EVP_CTRL_SET_KEY_LENGTH, -2, nullptr, 0, {}, 0},
      {"key length new", EVP_CTRL_SET_KEY_LENGTH, 24, nullptr, 1, {{"keylen", 24}}, 0},
      {"IV length negative", EVP_CTRL_AEAD_SET_IVLEN, -1, nullptr, 0, {}, 0},
      {"tag", EVP_CTRL_AEAD_SET_TAG, 16, buf, 1, {{"tag", 16}}, 0},
      {"fixed IV", EVP_CTRL_AEAD_SET_IV_FIXED, 4, buf, 1, {{"tlsivfixed", 4}}, 0},
      {"explicit IV negative", EVP_CTRL_GCM_SET_IV_INV, -1, buf, 0, {}, 0},
      {"RC2 bits", EVP_CTRL_SET_RC2_KEY_BITS, 40, nullptr, 1, {{"keybits", 40}}, 0},
      {"RC5 rounds negative", EVP_CTRL_SET_RC5_ROUNDS, -1, nullptr, 0, {}, 0},
      {"RC5 rounds", EVP_CTRL_SET_RC5_ROUNDS, 12, nullptr, 1, {{"rounds", 12}}, 0},
      {"speed", EVP_CTRL_SET_SPEED, 1, nullptr, 1, {{"speed", 1}}, 0},
      {"multi-record AAD too short", EVP_CTRL_TLS1_1_MULTIBLOCK_AAD, 15, &mb, 0, {}, 0},
      {"initialise", EVP_CTRL_INIT, 0, nullptr, 1, {}, 0},
      {"PRF identifier", EVP_CTRL_PBE_PRF_NID, 0, buf, 0, {}, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED},
      {"copy", EVP_CTRL_COPY, 0, buf, 0, {}, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED},
      {"IV length query", EVP_CTRL_GET_IVLEN, 0, buf, 0, {}, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED},
      {"meaningless code", 30, 0, nullptr, 0, {}, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED},
      {"beyond the table", 43, 0, nullptr, 0, {}, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    forget();
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, c.code, c.arg, c.ptr), c.result);
    EXPECT_EQ(rec.set, c.set);
    // Checked apart from the list, because a set call with no parameters would leave rec.set empty
    // and go unnoticed.
    EXPECT_EQ(rec.set_calls, c.set.empty() ? 0 : 1);
    // Refused arguments are expected to raise no error; only controls without a translation report
    // one.
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
}

// Follows the cached lengths through a change. Setting the current value is dropped, a new value
// goes to the provider and makes the next read ask again, and later reads use the cache.
TEST_F(ProviderCipher, LengthControlsRefreshTheCache) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
  forget();
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_IVLEN, 16, nullptr), 1);
  EXPECT_EQ(rec.set_calls, 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
  // One entry after two controls: the first asked for the 16 already known.
  EXPECT_EQ(rec.set, (std::vector<Seen>{{"ivlen", 12}}));
  // Asked once again, then cached.
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 12);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 12);
  EXPECT_EQ(rec.got, std::vector<std::string>{"ivlen"});
  // An L of 4 means a nonce of 15 - 4 = 11 bytes, and it has to renew the cached IV length just as
  // the direct control does.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_CCM_SET_L, 4, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 11);

  // A refused change leaves the length unknown, to be asked again.
  rec.set_result = 0;
  // The state still holds 16 after the refusal, so the read below must return 16 and not the 32
  // that was tried.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_SET_KEY_LENGTH, 32, nullptr), 0);
  rec.got.clear();
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 16);
  EXPECT_EQ(rec.got, std::vector<std::string>{"keylen"});
}

// Answers come back in different ways: key bits through the pointer with a result of 1, the TLS
// pad as the result itself.
TEST_F(ProviderCipher, GetControlsWriteTheirAnswer) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  int bits = 0;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits), 1);
  EXPECT_EQ(bits, 80);
  unsigned char aad[13] = {};
  forget();
  // Two provider calls in one control: the 13 bytes are set as "tlsaad", then "tlsaadpad" is read
  // and its 5 becomes the return value.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_TLS1_AAD, 13, aad), 5);
  EXPECT_EQ(rec.set, (std::vector<Seen>{{"tlsaad", 13}}));
  EXPECT_EQ(rec.got, std::vector<std::string>{"tlsaadpad"});
  unsigned char tag[16] = {};
  forget();
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
  EXPECT_EQ(rec.got, std::vector<std::string>{"tag"});
}

// The caller lists "ivlen" before "keylen", yet the provider must hear "keylen" first. Lengths
// have to arrive before the init, which is then told 24 and 12 and not the defaults of 16.
TEST_F(ProviderCipher, InitialisationSendsPaddingAndLengthsFirst) {
  // No cipher is set yet, so the choice can only be remembered in the context and sent when the
  // init creates the provider state.
  EVP_CIPHER_CTX_set_padding(ctx_, 0);
  size_t keylen = 24, ivlen = 12;
  unsigned int other = 1;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint("use-bits", &other),
                         KRVN_PARAM_construct_size_t("ivlen", &ivlen),
                         KRVN_PARAM_construct_size_t("keylen", &keylen), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_DecryptInit_ex2(ctx_, var_, kKey, kIv, params), 1);
  // Padding, then the two lengths in their order, before the provider init.
  EXPECT_EQ(rec.set, (std::vector<Seen>{{"padding", 0}, {"keylen", 24}, {"ivlen", 12}}));
  EXPECT_EQ(rec.dinit, 1);
  EXPECT_EQ(rec.init_keylen, 24u);
  EXPECT_EQ(rec.init_ivlen, 12u);
  EXPECT_NE(EVP_CIPHER_CTX_test_flags(ctx_, EVP_CIPH_NO_PADDING), 0);
  // Without key and IV the init hears lengths of 0.
  ASSERT_EQ(EVP_CipherInit_ex2(ctx_, nullptr, nullptr, nullptr, 1, nullptr), 1);
  // The context was decrypting; an init with a null cipher and direction 1 reaches the encrypt
  // init on the same state.
  EXPECT_EQ(rec.einit, 1);
  EXPECT_EQ(rec.init_keylen, 0u);
  EXPECT_EQ(rec.init_ivlen, 0u);
  EXPECT_EQ(rec.newctx, 1);  // the state is kept when no cipher is given

  // From here each set call fails. With padding off, the padding call is the first to be refused;
  // with padding on again, the init gets as far as the lengths, and that refusal is reported.
  rec.set_result = 0;
  EXPECT_EQ(EVP_DecryptInit_ex2(ctx_, cbc_, kKey, kIv, params), 0);
  EXPECT_EQ(qtest::take_last_reason(), 0);  // the refused padding ends it quietly
  EVP_CIPHER_CTX_set_padding(ctx_, 1);
  EXPECT_EQ(EVP_DecryptInit_ex2(ctx_, cbc_, kKey, kIv, params), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_LENGTH);
}

TEST_F(ProviderCipher, StepsGiveTheProviderRoomForOneMoreBlock) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  unsigned char out[64];
  const unsigned char in[20] = {9};
  int len = -1;
  ASSERT_EQ(EVP_EncryptUpdate(ctx_, out, &len, in, 20), 1);
  EXPECT_EQ(len, 20);
  // The room offered is the input plus one block: 20 + 16 = 36. Final has no input and offers 16.
  // The caller's buffer must be at least that large.
  EXPECT_EQ(rec.update_outsize, 36u);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx_, out, &len), 1);
  EXPECT_EQ(rec.final_outsize, 16u);
  // The direction was fixed by the encrypt init, so a decrypt step on this context is an error and
  // must not reach the provider.
  EXPECT_EQ(EVP_DecryptUpdate(ctx_, out, &len, in, 20), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_OPERATION);
  // A refusing provider is answered as it is, without a report.
  rec.cipher_result = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, out, &len, in, 20), 0);
  // t_update reported 20 even while refusing; the caller must still see 0.
  EXPECT_EQ(len, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A negative length never reaches the provider.
  rec.update_outsize = 0;
  // cipher_result is still 0, so the return value alone would not tell the cases apart; the
  // untouched outsize shows that no call was made.
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, out, &len, in, -1), 0);
  EXPECT_EQ(rec.update_outsize, 0u);
}

// The result of EVP_Cipher depends on the cipher's functions. With a one-shot function it is the
// byte count, or -1 on failure; without one it is the 1 or 0 of update or final.
TEST_F(ProviderCipher, RawStep) {
  unsigned char out[32];
  const unsigned char in[8] = {1};
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_Cipher(ctx_, out, in, 8), 8);  // the one-shot answers a length
  // 8 bytes of input plus one block of 16.
  EXPECT_EQ(rec.update_outsize, 24u);
  rec.cipher_result = 0;
  EXPECT_EQ(EVP_Cipher(ctx_, out, in, 8), -1);
  rec.cipher_result = 1;
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_Cipher(ctx_, out, in, 8), 1);  // update's own answer
  // Null input selects the final step, as the recorded final_outsize shows.
  EXPECT_EQ(EVP_Cipher(ctx_, out, nullptr, 0), 1);
  EXPECT_EQ(rec.final_outsize, 16u);
}

// A cipher of fixed key length accepts its present length as a change to nothing and refuses any
// other; the variable one passes the new length on.
TEST_F(ProviderCipher, KeyLengthChanges) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 16), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 24), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  forget();
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 24), 1);
  EXPECT_EQ(rec.set, (std::vector<Seen>{{"keylen", 24}}));
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 24);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, -1), 0);
}

// Lengths set through parameters go straight into the cache, unlike those set through controls, so
// the reads that follow need no provider call.
TEST_F(ProviderCipher, ContextParametersFillTheCache) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  size_t keylen = 32, ivlen = 8;
  KRVN_PARAM ok[] = {KRVN_PARAM_construct_size_t("keylen", &keylen), KRVN_PARAM_construct_size_t("ivlen", &ivlen),
                     KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx_, ok), 1);
  forget();
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 32);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 8);
  EXPECT_EQ(rec.get_calls, 0);
  // A length that is no int leaves the cache unknown and fails.
  size_t huge = size_t{1} << 31;
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_size_t("keylen", &huge), KRVN_PARAM_construct_end()};
  // 2^31 is one more than the largest 32-bit int. set_result is still 1, so the failure comes from
  // the envelope and not from the provider.
  EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx_, bad), 0);
  // -1 marks a length as unknown, so the next read has to ask the provider.
  EXPECT_EQ(ctx_->key_len, -1);
  EXPECT_NE(EVP_CIPHER_CTX_settable_params(ctx_), nullptr);
  // Neither dispatch table has an entry for gettable context parameters, so there is no list to
  // return.
  EXPECT_EQ(EVP_CIPHER_CTX_gettable_params(ctx_), nullptr);
  KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_get_params(ctx_, none), 1);
  EVP_CIPHER_CTX_reset(ctx_);
  // The reset took the cipher away, and without one there is nobody to receive parameters or to
  // describe them.
  EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx_, ok), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_settable_params(ctx_), nullptr);
}

// Four flag calls, two provider calls: only a real change of the bit is sent, as 1 when it is set
// and 0 when it is cleared.
TEST_F(ProviderCipher, TheBitLengthFlagIsMirroredOncePerChange) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  forget();
  EVP_CIPHER_CTX_set_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS);
  EVP_CIPHER_CTX_set_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS);
  EVP_CIPHER_CTX_clear_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS);
  EVP_CIPHER_CTX_clear_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS);
  EXPECT_EQ(rec.set, (std::vector<Seen>{{"use-bits", 1}, {"use-bits", 0}}));
}

TEST_F(ProviderCipher, CopiesDuplicateTheProviderState) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  EVP_CIPHER_CTX *copy = EVP_CIPHER_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(rec.dupctx, 1);
  // The copy needs a state of its own, since each context frees the one it holds; a shared pointer
  // would be deleted twice. The fetched cipher, in contrast, is the same object in both.
  EXPECT_NE(copy->algctx, ctx_->algctx);
  EXPECT_EQ(copy->fetched_cipher, cbc_);
  EVP_CIPHER_CTX_free(copy);
  EXPECT_EQ(rec.freectx, 1);

  // kVar has no duplicate function, so the copy has to fail as a whole and not share the state.
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_dup(ctx_), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NOT_ABLE_TO_COPY_CTX);
}

TEST_F(ProviderCipher, LifeOfTheProviderState) {
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  // Handing the context its own cipher back after dropping our reference:
  // the context's reference carries it through the reset.
  EVP_CIPHER_free(cbc_);
  cbc_ = nullptr;
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, ctx_->cipher, kKey, kIv, nullptr), 1);
  // Even an init with the same cipher object builds a new state and frees the old one, hence two
  // created and one freed; the reset then frees the second.
  EXPECT_EQ(rec.newctx, 2);
  EXPECT_EQ(rec.freectx, 1);
  EXPECT_EQ(EVP_CIPHER_CTX_reset(ctx_), 1);
  EXPECT_EQ(rec.freectx, 2);
  EXPECT_EQ(ctx_->fetched_cipher, nullptr);
  EXPECT_EQ(ctx_->iv_len, -1);
}

// Moving between kinds of cipher: the provider state goes with the fetched
// cipher, and a legacy record's cleanup runs once.
TEST_F(ProviderCipher, SwitchingBetweenProviderAndLegacy) {
  // The record is a local, while TearDown frees ctx_ after the test body has ended. The context
  // must therefore have moved on to another cipher, or been reset, before this test returns.
  EVP_CIPHER legacy_cbc = legacy::cbc128();
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx_, &legacy_cbc, nullptr, kKey, kIv), 1);
  // The provider state has to be freed as the legacy cipher comes in, since afterwards algctx is
  // null and nothing else could reach it.
  EXPECT_EQ(rec.freectx, 1);
  EXPECT_EQ(ctx_->algctx, nullptr);
  EXPECT_EQ(ctx_->fetched_cipher, nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);  // not the provider's 12
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  EXPECT_EQ(legacy::calls.cleanup, 1);
  EXPECT_EQ(ctx_->cipher_data, nullptr);
  // The switch to var_ already ran the legacy cleanup and cleared cipher_data, so the reset must
  // not run it again: the count stays at 1.
  EVP_CIPHER_CTX_reset(ctx_);
  EXPECT_EQ(legacy::calls.cleanup, 1);
}

// Both ways of making a random key: from the generator for a cipher that reports no keys of its
// own, and from the provider for one that does.
TEST_F(ProviderCipher, RandomKeys) {
  unsigned char key[32] = {};
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, kKey, kIv, nullptr), 1);
  qtest::FixedRand fixed;
  qtest::fixed_rand::set_constant(0x3c);
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx_, key), 1);
  qtest::fixed_rand::set_constant(-1);
  // 17 bytes are compared: 16 of key and the one after, which must still be 0 to show that no more
  // than the key length was written.
  EXPECT_EQ(std::vector<unsigned char>(key, key + 17),
            (std::vector<unsigned char>{0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c, 0x3c,
                                        0x3c, 0x3c, 0x3c, 0x3c, 0}));
  // A cipher with keys of its own is asked for a buffer of the key length.
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx_, var_, kKey, kIv, nullptr), 1);
  // The "has-randkey" answer of 1 has become a cipher flag. With it, the 0x5c bytes below come
  // from t_get_ctx_params and fill indexes 0 to 15, leaving index 16 at 0.
  EXPECT_NE(EVP_CIPHER_get_flags(var_) & EVP_CIPH_RAND_KEY, 0u);
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx_, key), 1);
  EXPECT_EQ(key[0], 0x5c);
  EXPECT_EQ(key[15], 0x5c);
  EXPECT_EQ(key[16], 0);
}

}  // namespace
