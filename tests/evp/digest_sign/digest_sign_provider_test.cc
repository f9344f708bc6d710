// Digest signing and verifying on a provider's signature: the finals that
// leave the context usable, size queries, re-initialisation on the same
// provider state, failed inits, the one-shot-only method, verification
// results and the digest context's calls that the signature takes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "mock_dsign_provider_support.h"
#include "tests/support/err_records.h"

namespace {

using dsmock::calls;
using dsmock::expected;

class DigestSignProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    dsmock::load();
    calls = dsmock::Calls{};
    ERR_clear_error();
    key_ = dsmock::make_key("MOCK-DS", 5);
    ASSERT_NE(key_, nullptr);
    mctx_ = EVP_MD_CTX_new();
    ASSERT_NE(mctx_, nullptr);
  }
  void TearDown() override {
    EVP_MD_CTX_free(mctx_);
    EVP_PKEY_free(key_);
    ERR_clear_error();
  }
  int sign_init(const char *md = "SHA256", EVP_PKEY *key = nullptr) {
    return EVP_DigestSignInit_ex(mctx_, &pctx_, md, nullptr, nullptr, key != nullptr ? key : key_, nullptr);
  }
  int verify_init(const char *md = "SHA256") {
    return EVP_DigestVerifyInit_ex(mctx_, &pctx_, md, nullptr, nullptr, key_, nullptr);
  }
  int update(const std::string &data) { return EVP_DigestSignUpdate(mctx_, data.data(), data.size()); }
  // The signature a final makes, or "<failed>".
  std::string final_sig() {
    unsigned char buf[dsmock::kMaxSig];
    size_t len = sizeof buf;
    if (EVP_DigestSignFinal(mctx_, buf, &len) != 1) return "<failed>";
    return std::string(reinterpret_cast<char *>(buf), len);
  }
  std::string oneshot_sig(const std::string &tbs) {
    unsigned char buf[dsmock::kMaxSig];
    size_t len = sizeof buf;
    if (EVP_DigestSign(mctx_, buf, &len, reinterpret_cast<const unsigned char *>(tbs.data()), tbs.size()) != 1)
      return "<failed>";
    return std::string(reinterpret_cast<char *>(buf), len);
  }
  int verify(const std::string &sig, const std::string &tbs) {
    return EVP_DigestVerify(mctx_, reinterpret_cast<const unsigned char *>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char *>(tbs.data()), tbs.size());
  }
  EVP_PKEY *key_ = nullptr;
  EVP_MD_CTX *mctx_ = nullptr;
  EVP_PKEY_CTX *pctx_ = nullptr;
};

// Without the finalise flag every final signs what came so far and the
// data goes on; with it the first final is the last.
TEST_F(DigestSignProvider, FinalsWorkOnACopyUnlessTheCallerFinalises) {
  ASSERT_EQ(sign_init(), 1);
  EXPECT_EQ(pctx_, EVP_MD_CTX_get_pkey_ctx(mctx_));
  ASSERT_EQ(update("abc"), 1);
  EXPECT_EQ(final_sig(), expected(5, "SHA256", "abc"));
  EXPECT_EQ(final_sig(), expected(5, "SHA256", "abc"));
  ASSERT_EQ(EVP_DigestUpdate(mctx_, "def", 3), 1);  // the digest context's own update goes to the signature
  EXPECT_EQ(final_sig(), expected(5, "SHA256", "abcdef"));

  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(final_sig(), expected(5, "SHA256", "abcdef"));
  EXPECT_EQ(final_sig(), "<failed>");
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_FINAL_ERROR);
  EXPECT_EQ(update("x"), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_UPDATE_ERROR);
  EXPECT_EQ(oneshot_sig("x"), "<failed>");
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_FINAL_ERROR);

  // A new init makes the context usable again.
  ASSERT_EQ(sign_init(), 1);
  ASSERT_EQ(update("z"), 1);
  EXPECT_EQ(final_sig(), expected(5, "SHA256", "z"));
}

// A null buffer asks for the size with capacity 0 and leaves everything as
// it was; a buffer's length is the capacity.
TEST_F(DigestSignProvider, SizeQueriesLeaveTheContextUsable) {
  ASSERT_EQ(sign_init(), 1);
  ASSERT_EQ(update("ab"), 1);
  size_t len = 1;
  ASSERT_EQ(EVP_DigestSignFinal(mctx_, nullptr, &len), 1);
  EXPECT_EQ(len, dsmock::kMaxSig);
  EXPECT_EQ(calls.last_capacity, 0u);
  len = 1;
  ASSERT_EQ(EVP_DigestSign(mctx_, nullptr, &len, reinterpret_cast<const unsigned char *>("c"), 1), 1);
  EXPECT_EQ(len, dsmock::kMaxSig);
  EXPECT_EQ(EVP_MD_CTX_test_flags(mctx_, EVP_MD_CTX_FLAG_FINALISED), 0);

  unsigned char small[10];
  len = sizeof small;
  EXPECT_EQ(EVP_DigestSignFinal(mctx_, small, &len), 0);  // the signature needs 15 bytes
  EXPECT_EQ(calls.last_capacity, sizeof small);

  // A one-shot with a buffer signs everything and finalises the context.
  EXPECT_EQ(oneshot_sig("cd"), expected(5, "SHA256", "abcd"));
  EXPECT_NE(EVP_MD_CTX_test_flags(mctx_, EVP_MD_CTX_FLAG_FINALISED), 0);
  EXPECT_EQ(update("e"), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_UPDATE_ERROR);
}

// An init with no key on a context running the same operation starts the
// provider's state again instead of fetching and making a new one; the
// digest context's own init does the same. A key or the other operation
// means a full init.
TEST_F(DigestSignProvider, ReinitialisationKeepsTheProviderState) {
  ASSERT_EQ(sign_init(), 1);
  EXPECT_EQ(calls.newctx, 1);
  void *state = pctx_->algctx;
  ASSERT_EQ(update("old"), 1);

  ASSERT_EQ(EVP_DigestSignInit_ex(mctx_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(calls.newctx, 1);
  EXPECT_EQ(calls.inits, 2);
  EXPECT_EQ(pctx_->algctx, state);
  // No digest given: the one asked for before, by its name.
  const EVP_MD *md = EVP_MD_CTX_get0_md(mctx_);
  ASSERT_NE(md, nullptr);
  EXPECT_TRUE(EVP_MD_is_a(md, "SHA256"));
  EXPECT_EQ(calls.mdname, EVP_MD_get0_name(md));
  ASSERT_EQ(update("new"), 1);
  EXPECT_EQ(final_sig(), expected(5, calls.mdname, "new"));  // the provider kept its key

  ASSERT_EQ(EVP_DigestInit_ex(mctx_, nullptr, nullptr), 1);
  EXPECT_EQ(calls.newctx, 1);
  EXPECT_EQ(calls.inits, 3);
  EXPECT_EQ(pctx_->algctx, state);

  ASSERT_EQ(sign_init("SHA256", key_), 1);
  EXPECT_EQ(calls.newctx, 2);
  ASSERT_EQ(EVP_DigestVerifyInit_ex(mctx_, nullptr, "SHA256", nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(calls.newctx, 3);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_VERIFYCTX);
}

// Every failed init leaves the key context without operation and without
// provider state, whatever ran before.
TEST_F(DigestSignProvider, FailedInitsLeaveNoOperation) {
  struct Case {
    const char *what;
    const char *md;
    int init_result;
    int reason, reinit_reason;  // 0: none raised
  };
  // A re-initialisation without a digest takes the one asked for before.
  const Case cases[] = {
      {"the provider refuses a named digest", "SHA256", 0, 0, 0},
      {"the provider refuses without a digest", nullptr, 0, EVP_R_NO_DEFAULT_DIGEST, 0},
      {"no digest of the name", "NO-SUCH-DIGEST", 1, EVP_R_INITIALIZATION_ERROR, EVP_R_INITIALIZATION_ERROR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (bool reinit : {false, true}) {
      SCOPED_TRACE(reinit ? "re-initialisation" : "first init");
      calls.init_result = 1;
      ASSERT_EQ(sign_init(), 1);
      calls.init_result = c.init_result;
      const int ret = reinit ? EVP_DigestSignInit_ex(mctx_, nullptr, c.md, nullptr, nullptr, nullptr, nullptr)
                             : sign_init(c.md);
      EXPECT_EQ(ret, 0);
      EXPECT_EQ(qtest::take_last_reason(), reinit ? c.reinit_reason : c.reason);
      EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_UNDEFINED);
      EXPECT_EQ(pctx_->algctx, nullptr);
      EXPECT_EQ(pctx_->op.method, nullptr);
    }
  }
}

TEST_F(DigestSignProvider, InitWithoutKey) {
  EVP_PKEY_CTX *keyless = EVP_PKEY_CTX_new_from_name(nullptr, "MOCK-DS", "provider=dsignprov");
  ASSERT_NE(keyless, nullptr);
  keyless->operation = EVP_PKEY_OP_SIGNCTX;  // a stale code from before
  EVP_MD_CTX_set_pkey_ctx(mctx_, keyless);
  EXPECT_EQ(EVP_DigestSignInit(mctx_, nullptr, EVP_sha256(), nullptr, nullptr), 0);
  const auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errors[0].code), EVP_R_NO_KEY_SET);
  EXPECT_EQ(errors[0].func, "do_sigver_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(keyless), EVP_PKEY_OP_UNDEFINED);
  EVP_MD_CTX_set_pkey_ctx(mctx_, nullptr);
  EVP_PKEY_CTX_free(keyless);
}

// Without a digest from the caller the key manager's default is asked;
// "UNDEF" is no digest, and the provider then gets no name.
TEST_F(DigestSignProvider, DefaultDigestOfTheKeyManager) {
  struct Case {
    const char *deflt;
    bool named;
  };
  for (const Case &c : {Case{"", false}, Case{"UNDEF", false}, Case{"SHA256", true}}) {
    SCOPED_TRACE(c.deflt);
    calls.default_digest = c.deflt;
    EVP_MD_CTX_reset(mctx_);
    ASSERT_EQ(sign_init(nullptr), 1);
    EXPECT_EQ(calls.got_mdname, c.named);
    const EVP_MD *md = EVP_MD_CTX_get0_md(mctx_);
    EXPECT_EQ(md != nullptr && EVP_MD_is_a(md, "SHA256"), c.named);
  }
  // A digest object given is the requested digest, and its name goes on.
  EVP_MD_CTX_reset(mctx_);
  ASSERT_EQ(EVP_DigestSignInit(mctx_, &pctx_, EVP_sha256(), nullptr, key_), 1);
  EXPECT_EQ(EVP_MD_CTX_get0_md(mctx_), EVP_sha256());
  EXPECT_EQ(calls.mdname, EVP_MD_get0_name(EVP_sha256()));
}

// A method with the init and the one-shots only: the pieces-wise calls
// have nothing to run, the one-shots work.
TEST_F(DigestSignProvider, OneshotOnlyMethod) {
  EVP_PKEY *key = dsmock::make_key("MOCK-DS-ONESHOT", 9);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(sign_init("SHA256", key), 1);
  EXPECT_EQ(update("a"), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(final_sig(), "<failed>");
  EXPECT_EQ(qtest::take_last_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(oneshot_sig("msg"), expected(9, "SHA256", "msg"));

  ASSERT_EQ(EVP_DigestVerifyInit_ex(mctx_, nullptr, "SHA256", nullptr, nullptr, key, nullptr), 1);
  EXPECT_EQ(verify(expected(9, "SHA256", "msg"), "msg"), 1);
  EXPECT_EQ(verify(expected(9, "SHA256", "msg"), "msg"), 0);  // the one-shot finalised the context
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_FINAL_ERROR);
  ASSERT_EQ(EVP_DigestVerifyInit_ex(mctx_, nullptr, "SHA256", nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(verify(expected(9, "SHA256", "other"), "msg"), 0);
  EVP_PKEY_free(key);
}

// 1 for a good signature, 0 for a bad one, -1 when the data never reached
// a verification.
TEST_F(DigestSignProvider, VerifyResults) {
  EXPECT_EQ(verify("sig", "msg"), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);

  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(verify(expected(5, "SHA256", "msg"), "msg"), 1);
  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(verify(expected(5, "SHA256", "msh"), "msg"), 0);
  ASSERT_EQ(verify_init(), 1);
  calls.update_result = 0;
  EXPECT_EQ(verify(expected(5, "SHA256", "msg"), "msg"), -1);
  calls.update_result = 1;

  // The streaming final checks a copy, so it can check again.
  ASSERT_EQ(verify_init(), 1);
  ASSERT_EQ(EVP_DigestVerifyUpdate(mctx_, "msg", 3), 1);
  const std::string good = expected(5, "SHA256", "msg");
  const auto *sig = reinterpret_cast<const unsigned char *>(good.data());
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, sig, good.size()), 1);
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, sig, good.size()), 1);
  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, sig, good.size()), 1);
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, sig, good.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_FINAL_ERROR);
}

// While a provider's digest-sign or digest-verify runs, the digest
// context's parameters are the signature's digest parameters.
TEST_F(DigestSignProvider, DigestParametersGoToTheSignature) {
  for (bool ver : {false, true}) {
    SCOPED_TRACE(ver ? "verify" : "sign");
    calls.md_params_set.clear();
    ASSERT_EQ(ver ? verify_init() : sign_init(), 1);
    int one = 1;
    KRVN_PARAM set[] = {KRVN_PARAM_construct_int("md-set", &one), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_MD_CTX_set_params(mctx_, set), 1);
    EXPECT_EQ(calls.md_params_set, std::vector<std::string>{"md-set"});
    int got = 0;
    KRVN_PARAM get[] = {KRVN_PARAM_construct_int("md-got", &got), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_MD_CTX_get_params(mctx_, get), 1);
    EXPECT_EQ(got, dsmock::kMdGot);
    EXPECT_EQ(EVP_MD_CTX_settable_params(mctx_), dsmock::kMdSettable);
    EXPECT_EQ(EVP_MD_CTX_gettable_params(mctx_), dsmock::kMdGettable);
  }
  // A method without digest parameters leaves them to the digest. (A
  // context keeps the key context it has, so a new key needs a new one.)
  EVP_PKEY *key = dsmock::make_key("MOCK-DS-ONESHOT", 9);
  EVP_MD_CTX_reset(mctx_);
  ASSERT_EQ(sign_init("SHA256", key), 1);
  EVP_MD_CTX *plain = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex2(plain, EVP_MD_CTX_get0_md(mctx_), nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_settable_params(mctx_), EVP_MD_CTX_settable_params(plain));
  EXPECT_EQ(EVP_MD_CTX_gettable_params(mctx_), EVP_MD_CTX_gettable_params(plain));
  EVP_MD_CTX_free(plain);
  EVP_PKEY_free(key);
}

// A signature operation other than digest-sign and digest-verify that a
// provider runs on the key context takes no digest init or data.
TEST_F(DigestSignProvider, OtherSignatureOperationsRefuseDigestCalls) {
  ASSERT_EQ(sign_init(), 1);
  pctx_->operation = EVP_PKEY_OP_SIGN;
  EXPECT_EQ(EVP_DigestInit_ex(mctx_, EVP_sha256(), nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_UPDATE_ERROR);
  EXPECT_EQ(EVP_DigestUpdate(mctx_, "a", 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_UPDATE_ERROR);
  EXPECT_EQ(calls.inits, 1);
}

}  // namespace
