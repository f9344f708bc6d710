// The chain walk of the default verify step: which signatures it checks,
// what it reports at which depth, the validity period with both ends
// inclusive, and domain parameters handed down a chain.
#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <vector>

#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/x509/store/store_fixture.h"

namespace {

using qtest::CertPtr;

// Runs the chain signature walk and the certificate time check, and compares the exact sequence of
// callback reports with an expected list. The callback is a plain function, so the fixture's SetUp
// points a global at its own vector before any check runs, and TearDown clears it. walk() installs
// a chain in the fixture's context and starts the walk. One context serves a whole test, so flags,
// check time and error code carry over from one walk to the next unless the test resets them.
// Domain parameter inheritance is tested apart, without the fixture.
CertPtr cert(const char *name) { return qtest::load_cert(name, "x509_verify_sig"); }

// 2024-06-01; the leaf's period is 2022-01-01 00:00:00 to 2030-01-01 00:00:00.
constexpr time_t kInside = 1717200000;
constexpr time_t kLeafFrom = 1640995200;
constexpr time_t kLeafUntil = 1893456000;

// One callback report, with the error code and depth as the context held them at that moment.
// Equality lets a test compare whole vectors, so order and number of reports count too.
struct Call {
  int ok;
  int error;
  int depth;
  bool operator==(const Call &o) const { return ok == o.ok && error == o.error && depth == o.depth; }
};

// Set only between SetUp and TearDown; recording_cb dereferences it without a check.
std::vector<Call> *g_calls = nullptr;
// When true, the callback overrules failures and the check goes on. SetUp resets it so that one
// test's choice does not reach the next.
bool g_accept = false;

int recording_cb(int ok, X509_STORE_CTX *ctx) {
  g_calls->push_back({ok, X509_STORE_CTX_error_code(ctx), X509_STORE_CTX_get_error_depth(ctx)});
  // Groups as (ok != 0 || g_accept) ? 1 : 0, so a failure returns 0 and stops the walk unless
  // g_accept is set.
  return ok != 0 || g_accept ? 1 : 0;
}

class ChainSig : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    g_accept = false;
    ASSERT_NE(ctx_, nullptr);
    ASSERT_EQ(X509_STORE_CTX_init(ctx_, nullptr, nullptr, nullptr), 1);
    X509_STORE_CTX_set_verify_callback(ctx_, recording_cb);
    // A fixed time inside the leaf's period keeps the results independent of the day the test
    // runs.
    X509_STORE_CTX_set_time(ctx_, 0, kInside);
  }
  void TearDown() override {
    X509_STORE_CTX_free(ctx_);
    g_calls = nullptr;
    ERR_clear_error();
  }
  // Runs the walk over certs, target first.
  int walk(std::initializer_list<X509 *> certs) {
    KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
    for (X509 *x : certs) {
      // The context takes over the stack and its references, while the CertPtr members keep their
      // own. Without the extra reference each certificate would be released twice.
      X509_add_ref(x);
      sk_X509_push(chain, x);
    }
    X509_STORE_CTX_set0_verified_chain(ctx_, chain);
    return krvn_x509_verify_chain_signatures(ctx_);
  }
  X509_STORE_CTX *ctx_ = X509_STORE_CTX_new();
  std::vector<Call> calls_;
  CertPtr root_ = cert("root.pem");
  CertPtr inter_ = cert("inter.pem");
  CertPtr leaf_ = cert("leaf.pem");
};

TEST_F(ChainSig, GoodChainTellsEachCertificateTopDown) {
  EXPECT_EQ(walk({leaf_.get(), inter_.get(), root_.get()}), 1);
  // A certificate's depth is its index in the list given to walk(), so the root at 2 is reported
  // first and the leaf at 0 last.
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 2}, {1, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(X509_STORE_CTX_get0_current_issuer(ctx_), inter_.get());
  EXPECT_EQ(X509_STORE_CTX_get_current_cert(ctx_), leaf_.get());
}

TEST_F(ChainSig, BadSignatureStopsAtItsDepth) {
  CertPtr bad = cert("leaf_badsig.pem");
  EXPECT_EQ(walk({bad.get(), inter_.get(), root_.get()}), 0);
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 2}, {1, 0, 1}, {0, X509_V_ERR_CERT_SIGNATURE_FAILURE, 0}}));
  EXPECT_EQ(X509_STORE_CTX_get_current_cert(ctx_), bad.get());
}

TEST_F(ChainSig, IssuerWithoutCertSignUsage) {
  CertPtr nosign = cert("inter_nosign.pem");
  EXPECT_EQ(walk({leaf_.get(), nosign.get(), root_.get()}), 0);
  ASSERT_FALSE(calls_.empty());
  // The missing usage belongs to the issuer, so the report carries depth 1 and the intermediate,
  // not the leaf whose signature was about to be checked.
  EXPECT_EQ(calls_.back(), (Call{0, X509_V_ERR_KEYUSAGE_NO_CERTSIGN, 1}));
  EXPECT_EQ(X509_STORE_CTX_get_current_cert(ctx_), nosign.get());
}

TEST_F(ChainSig, SelfSignedRootCheckedOnlyOnRequest) {
  CertPtr bad_root = cert("root_badsig.pem");
  // This walk must come before the flag is set, because the flag stays in the context. With it,
  // the same root fails at depth 2 and nothing below is reported.
  EXPECT_EQ(walk({leaf_.get(), inter_.get(), bad_root.get()}), 1);
  calls_.clear();
  X509_STORE_CTX_set_flags(ctx_, X509_V_FLAG_CHECK_SS_SIGNATURE);
  EXPECT_EQ(walk({leaf_.get(), inter_.get(), bad_root.get()}), 0);
  EXPECT_EQ(calls_, (std::vector<Call>{{0, X509_V_ERR_CERT_SIGNATURE_FAILURE, 2}}));
}

TEST_F(ChainSig, AcceptedErrorsStayRecorded) {
  g_accept = true;
  CertPtr bad = cert("leaf_badsig.pem");
  X509_STORE_CTX_set_time(ctx_, 0, kLeafUntil + 1);
  EXPECT_EQ(walk({bad.get(), inter_.get(), root_.get()}), 1);
  // The leaf fails twice at depth 0, first for its signature and then for its time. The closing
  // report has ok 1 but still shows the expiry code, since accepting an error does not clear it.
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 2},
                                       {1, 0, 1},
                                       {0, X509_V_ERR_CERT_SIGNATURE_FAILURE, 0},
                                       {0, X509_V_ERR_CERT_HAS_EXPIRED, 0},
                                       {1, X509_V_ERR_CERT_HAS_EXPIRED, 0}}));
}

TEST_F(ChainSig, TopWithoutItsIssuer) {
  // The intermediate's own signature cannot be checked; it is not visited.
  EXPECT_EQ(walk({leaf_.get(), inter_.get()}), 1);
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 0}}));
  calls_.clear();
  EXPECT_EQ(walk({leaf_.get()}), 0);
  EXPECT_EQ(calls_, (std::vector<Call>{{0, X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, 0}}));
  // As a partial-chain anchor the leaf alone has only its times checked.
  calls_.clear();
  // The failed walk above left its code in the context, and later ok reports would repeat it.
  X509_STORE_CTX_set_error_code(ctx_, X509_V_OK);
  X509_STORE_CTX_set_flags(ctx_, X509_V_FLAG_PARTIAL_CHAIN);
  EXPECT_EQ(walk({leaf_.get(), inter_.get()}), 1);
  // The top certificate is now visited as well: reports come at depths 1 and 0, where the same
  // chain gave only depth 0 without the flag.
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 1}, {1, 0, 0}}));
}

TEST_F(ChainSig, RawKeyAsksTheCallbackOnce) {
  X509_STORE_CTX_set0_rpk(ctx_, reinterpret_cast<EVP_PKEY *>(leaf_.get()));  // only its presence is read
  // No chain is installed here. The single report at depth 0 takes its ok value from the error
  // code already in the context: X509_V_OK gives 1, X509_V_ERR_RPK_UNTRUSTED gives 0.
  EXPECT_EQ(krvn_x509_verify_chain_signatures(ctx_), 1);
  X509_STORE_CTX_set_error_code(ctx_, X509_V_ERR_RPK_UNTRUSTED);
  EXPECT_EQ(krvn_x509_verify_chain_signatures(ctx_), 0);
  EXPECT_EQ(calls_, (std::vector<Call>{{1, 0, 0}, {0, X509_V_ERR_RPK_UNTRUSTED, 0}}));
  // Detaches the cast pointer, which is really a certificate, before TearDown frees the context.
  X509_STORE_CTX_set0_rpk(ctx_, nullptr);
}

struct TimeCase {
  time_t at;
  int code;  // 0: valid
};

TEST_F(ChainSig, ValidityPeriodIncludesBothEnds) {
  const TimeCase cases[] = {
      {kLeafFrom - 1, X509_V_ERR_CERT_NOT_YET_VALID},
      {kLeafFrom, 0},
      {kLeafUntil, 0},
      {kLeafUntil + 1, X509_V_ERR_CERT_HAS_EXPIRED},
  };
  for (const TimeCase &c : cases) {
    calls_.clear();
    X509_STORE_CTX_set_time(ctx_, 0, c.at);
    X509_STORE_CTX_set_error_code(ctx_, X509_V_OK);
    // Depth 3 is simply handed through to the report; no chain is involved. A valid time returns 1
    // without calling the callback.
    EXPECT_EQ(krvn_x509_check_cert_time(ctx_, leaf_.get(), 3), c.code == 0 ? 1 : 0) << c.at;
    if (c.code == 0) {
      EXPECT_TRUE(calls_.empty()) << c.at;
    } else {
      EXPECT_EQ(calls_, (std::vector<Call>{{0, c.code, 3}})) << c.at;
    }
    // Ranking candidates reports nothing.
    calls_.clear();
    EXPECT_EQ(krvn_x509_check_cert_time(ctx_, leaf_.get(), -1), c.code == 0 ? 1 : 0) << c.at;
    EXPECT_TRUE(calls_.empty());
  }
  // The request not to check times holds only without a check time.
  X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_verify_param(ctx_);
  // The loop left the check time at kLeafUntil + 1, so the leaf counts as expired. The result
  // turns to 1 only once USE_CHECK_TIME is cleared as well.
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME);
  EXPECT_EQ(krvn_x509_check_cert_time(ctx_, leaf_.get(), -1), 0);
  X509_VERIFY_PARAM_clear_flags(param, X509_V_FLAG_USE_CHECK_TIME);
  EXPECT_EQ(krvn_x509_check_cert_time(ctx_, leaf_.get(), -1), 1);
}

TEST_F(ChainSig, MalformedTimesAreFieldErrors) {
  // Works on a copy so that the malformed dates do not end up in leaf_.
  CertPtr odd(X509_dup(leaf_.get()));
  ASN1_TIME *offset = ASN1_STRING_type_new(V_ASN1_UTCTIME);
  ASSERT_EQ(ASN1_STRING_set(offset, "2201010000+0100", 15), 1);
  ASSERT_EQ(X509_set1_notBefore(odd.get(), offset), 1);
  ASSERT_EQ(ASN1_STRING_set(offset, "300101000000.5Z", 15), 1);
  ASSERT_EQ(X509_set1_notAfter(odd.get(), offset), 1);
  ASN1_TIME_free(offset);
  // Accepting the notBefore error is what lets the check go on to notAfter, so both reports can be
  // seen in one call.
  g_accept = true;
  EXPECT_EQ(krvn_x509_check_cert_time(ctx_, odd.get(), 0), 1);
  EXPECT_EQ(calls_, (std::vector<Call>{{0, X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, 0},
                                       {0, X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, 0}}));
}

TEST(PubkeyParameters, DsaLeafTakesItsIssuers) {
  CertPtr ca = cert("dsa_ca.pem");
  CertPtr leaf = cert("dsa_leaf_noparams.pem");
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(leaf, nullptr);
  EVP_PKEY *leaf_key = X509_PUBKEY_get0(X509_get0_public_key_info(leaf.get()));
  const EVP_PKEY *ca_key = X509_PUBKEY_get0(X509_get0_public_key_info(ca.get()));
  ASSERT_NE(leaf_key, nullptr);
  ASSERT_EQ(EVP_PKEY_missing_parameters(leaf_key), 1);

  KORVANE_STACK_OF(X509) *alone = sk_X509_new_null();
  // Pushed without an added reference: sk_X509_free below releases only the stack, and the CertPtr
  // variables still own the certificates.
  sk_X509_push(alone, leaf.get());
  EXPECT_EQ(X509_get_pubkey_parameters(nullptr, alone), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_UNABLE_TO_FIND_PARAMETERS_IN_CHAIN, ""}));

  sk_X509_push(alone, ca.get());
  EXPECT_EQ(X509_get_pubkey_parameters(nullptr, alone), 1);
  sk_X509_free(alone);
  // leaf_key points into the leaf certificate, so parameters filled in through the chain show up
  // here without fetching the key again.
  EXPECT_EQ(EVP_PKEY_missing_parameters(leaf_key), 0);
  EXPECT_EQ(EVP_PKEY_eq(leaf_key, ca_key), 1) << "same key once the domain is back";
  // A key that has its parameters needs nothing.
  EXPECT_EQ(X509_get_pubkey_parameters(leaf_key, nullptr), 1);
}

}  // namespace
