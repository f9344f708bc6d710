// Basic responses of an independent responder verified against stores of
// our credentials: the CA directly, delegated responders with and without
// OCSP signing, noCheck under CRL checks, a forged signer, issuers mixed
// by hash algorithm and by name, no entries, a short key id, a chain
// through a second CA; and the flags one by one.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ocsp/verify/ocsp_verify_fixture.h"

namespace {

using qtest::OcspVerifyTest;
using Store = OcspVerifyTest::Store;

TEST_F(OcspVerifyTest, BasicVerifyOfIndependentResponses) {
  struct Case {
    const char *response;
    Store store;
    unsigned long flags;
    std::vector<std::string> extra;
    int result;
    std::vector<int> reasons;
  };
  const Case cases[] = {
      {"direct_ca", Store::kCa, 0, {}, 1, {}},
      {"delegated", Store::kCa, 0, {}, 1, {}},
      {"delegated_rsa", Store::kCa, 0, {}, 1, {}},
      // Issued by the CA but without OCSP signing: only a root trusted for
      // OCSP signing speaks for it.
      {"delegated_nosign", Store::kCa, 0, {}, 0, {103, 112}},
      {"delegated_nosign", Store::kCaExplicit, 0, {}, 1, {103}},
      {"delegated_nosign", Store::kCaExplicit, OCSP_NOEXPLICIT, {}, 0, {103}},
      {"delegated", Store::kCaCrlCheck, 0, {}, 0, {101}},
      {"delegated_nocheck", Store::kCaCrlCheck, 0, {}, 1, {}},
      {"forged", Store::kCa, 0, {}, 0, {117}},
      // The same hash algorithm for two issuers: explicit trust only.
      {"two_issuers", Store::kCa, 0, {}, 0, {112}},
      {"two_issuers", Store::kCaExplicit, 0, {}, 1, {}},
      {"two_issuers", Store::kCaExplicit, OCSP_NOEXPLICIT, {}, 0, {}},
      {"mixed_hash", Store::kCa, 0, {}, 1, {}},
      {"no_single", Store::kCa, 0, {}, -1, {111}},
      {"key_id_19", Store::kCa, 0, {}, 0, {118}},
      {"chain_ca2", Store::kCa, 0, {}, 1, {}},
      // Without the message's certificates ca2 is missing from the chain.
      {"chain_ca2", Store::kCa, OCSP_NOCHAIN, {}, 0, {101}},
      {"chain_ca2", Store::kCa, OCSP_NOCHAIN, {"ca2"}, 0, {101}},
      {"delegated", Store::kCa, OCSP_NOINTERN, {}, 0, {118}},
      {"delegated", Store::kCa, OCSP_NOINTERN, {"responder"}, 1, {}},
      // A signer from the caller's list with TRUSTOTHER needs no store.
      {"delegated", Store::kEmpty, OCSP_TRUSTOTHER, {"responder"}, 1, {}},
      {"delegated", Store::kEmpty, 0, {"responder"}, 0, {101}},
      {"delegated", Store::kEmpty, OCSP_TRUSTOTHER, {}, 0, {101}},
      {"forged", Store::kCa, OCSP_NOSIGS | OCSP_NOVERIFY, {}, 1, {}},
      {"forged", Store::kEmpty, OCSP_NOSIGS, {}, 0, {101}},
      {"delegated_nosign", Store::kCa, OCSP_NOCHECKS, {}, 1, {}},
      {"delegated", Store::kResponderOnly, 0, {}, 0, {101}},
      {"delegated", Store::kResponderOnly, OCSP_PARTIAL_CHAIN, {}, 0, {112}},
      {"delegated", Store::kResponderOnly, OCSP_PARTIAL_CHAIN | OCSP_NOCHECKS, {}, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.response) + " flags " + std::to_string(c.flags) + " store " +
                 std::to_string(static_cast<int>(c.store)));
    qtest::BasicPtr bs = response(c.response);
    qtest::StoreOwner st = store(c.store);
    qtest::CertList extra = certs(c.extra);
    ERR_clear_error();
    EXPECT_EQ(OCSP_basic_verify(bs.get(), c.extra.empty() ? nullptr : extra.get(), st.get(), c.flags), c.result);
    EXPECT_EQ(qtest::ocsp_reasons(), c.reasons);
  }
}

TEST_F(OcspVerifyTest, ChainFailureCarriesTheVerifyErrorText) {
  qtest::BasicPtr bs = response("delegated");
  qtest::StoreOwner st = store(Store::kEmpty);
  ERR_clear_error();
  EXPECT_EQ(OCSP_basic_verify(bs.get(), nullptr, st.get(), 0), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), OCSP_R_CERTIFICATE_VERIFY_ERROR);
  EXPECT_EQ(errs.back().data.rfind("Verify error: ", 0), 0u) << errs.back().data;
  EXPECT_GT(errs.back().data.size(), std::string("Verify error: ").size());
}

TEST_F(OcspVerifyTest, SignerLookupPrefersTheCallersList) {
  qtest::BasicPtr bs = response("delegated");
  X509 *signer = nullptr;
  ASSERT_EQ(OCSP_resp_get0_signer(bs.get(), &signer, nullptr), 1);
  EXPECT_EQ(signer, sk_X509_value(OCSP_resp_get0_certs(bs.get()), 0));
  qtest::CertList mine = certs({"responder"});
  ASSERT_EQ(OCSP_resp_get0_signer(bs.get(), &signer, mine.get()), 1);
  EXPECT_EQ(signer, sk_X509_value(mine.get(), 0));
  qtest::BasicPtr short_id = response("key_id_19");
  EXPECT_EQ(OCSP_resp_get0_signer(short_id.get(), &signer, mine.get()), 0);
  EXPECT_EQ(signer, nullptr);
}

// Our own responder's signature, one byte of the signed data changed.
TEST_F(OcspVerifyTest, ChangedResponseDataFailsTheSignature) {
  qtest::BasicPtr bs(OCSP_BASICRESP_new());
  qtest::CertIdPtr id(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  ASSERT_NE(OCSP_basic_add1_status(bs.get(), id.get(), V_OCSP_CERTSTATUS_GOOD, -1, nullptr, nullptr, nullptr),
            nullptr);
  ASSERT_EQ(OCSP_basic_sign(bs.get(), responder_.get(), responder_key_.get(), EVP_sha256(), nullptr, 0), 1);
  qtest::StoreOwner st = store(Store::kCa);
  EXPECT_EQ(OCSP_basic_verify(bs.get(), nullptr, st.get(), 0), 1);
  ASSERT_EQ(OCSP_basic_add1_nonce(bs.get(), nullptr, 0), 1);
  ERR_clear_error();
  EXPECT_EQ(OCSP_basic_verify(bs.get(), nullptr, st.get(), 0), 0);
  EXPECT_EQ(qtest::ocsp_reasons(), std::vector<int>{OCSP_R_SIGNATURE_FAILURE});
}

}  // namespace
