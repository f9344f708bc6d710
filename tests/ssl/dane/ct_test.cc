// Certificate transparency on connections: the policy setters, the SCTs
// gathered from the peer's extension, and the check after chain
// verification on a connection set up by hand with the certtool chain.
#include <gtest/gtest.h>

#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/ct.h"
#include "include/korvane/ocsp.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::cert::X509Ptr;

class Ct : public qtest::cert::CertTest {
 protected:
  // An evaluation context reads the task's clock.
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    CertTest::SetUp();
  }
  void TearDown() override {
    CertTest::TearDown();
    frame_task_cleanup(nullptr);
  }
  SSL_CONNECTION *sc() { return krvn::ssl::connection_of(ssl_.get()); }

  // The peer as a client sees it after its chain verified: session with
  // the leaf, the verified chain leaf and intermediate.
  void verified_peer() {
    leaf_.reset(qtest::cert::read_cert(qtest::cert::vec("ssl/dane/dane_leaf.pem")));
    inter_.reset(qtest::cert::read_cert(qtest::cert::verify_fixture("rsa_int.pem")));
    ASSERT_TRUE(leaf_ && inter_);
    SSL_set_connect_state(ssl_.get());
    SSL_set_bio(ssl_.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    sc()->session = SSL_SESSION_new();
    ASSERT_NE(sc()->session, nullptr);
    X509_add_ref(leaf_.get());
    sc()->session->peer = leaf_.get();
    sc()->verified_chain = sk_X509_new_null();
    X509_add_ref(leaf_.get());
    sk_X509_push(sc()->verified_chain, leaf_.get());
    X509_add_ref(inter_.get());
    sk_X509_push(sc()->verified_chain, inter_.get());
  }

  // One SCT from a log the store does not know, as the peer's extension.
  void unknown_log_sct_in_extension() {
    SCT *sct = SCT_new();
    ASSERT_NE(sct, nullptr);
    const std::vector<unsigned char> log_id(32, 0x5A), sig(70, 0x30);
    ASSERT_EQ(SCT_set_version(sct, SCT_VERSION_V1), 1);
    ASSERT_EQ(SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_X509), 1);
    ASSERT_EQ(SCT_set1_log_id(sct, log_id.data(), log_id.size()), 1);
    SCT_set_timestamp(sct, 1600000000000ull);
    ASSERT_EQ(SCT_set_signature_nid(sct, 794), 1);  // ecdsa-with-SHA256
    ASSERT_EQ(SCT_set1_signature(sct, sig.data(), sig.size()), 1);
    KORVANE_STACK_OF(SCT) *list = sk_SCT_new_null();
    sk_SCT_push(list, sct);
    unsigned char *der = nullptr;
    int n = i2o_SCT_LIST(list, &der);
    SCT_LIST_free(list);
    ASSERT_GT(n, 0);
    sc()->ext_scts = der;
    sc()->ext_scts_len = static_cast<uint16_t>(n);
  }

  static int calls;
  static int count_calls(const CT_POLICY_EVAL_CTX *, const KORVANE_STACK_OF(SCT) *, void *) { return ++calls, 1; }

  X509Ptr leaf_, inter_;
};
int Ct::calls;

TEST_F(Ct, Setters) {
  EXPECT_EQ(SSL_enable_ct(ssl_.get(), 2), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_CT_VALIDATION_TYPE, ""}));
  EXPECT_EQ(SSL_CTX_enable_ct(ctx_.get(), -1), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_CT_VALIDATION_TYPE, ""}));
  EXPECT_EQ(SSL_ct_is_enabled(ssl_.get()), 0);

  // A connection's callback asks for a stapled OCSP response too.
  EXPECT_EQ(SSL_enable_ct(ssl_.get(), SSL_CT_VALIDATION_STRICT), 1);
  EXPECT_EQ(SSL_ct_is_enabled(ssl_.get()), 1);
  EXPECT_EQ(sc()->ext.status_type, 1);
  EXPECT_EQ(SSL_set_ct_validation_callback(ssl_.get(), nullptr, nullptr), 1);
  EXPECT_EQ(SSL_ct_is_enabled(ssl_.get()), 0);

  // The context's callback and argument reach every new connection.
  int arg = 0;
  EXPECT_EQ(SSL_CTX_set_ct_validation_callback(ctx_.get(), count_calls, &arg), 1);
  EXPECT_EQ(SSL_CTX_ct_is_enabled(ctx_.get()), 1);
  qtest::cert::SslPtr later(SSL_new(ctx_.get()));
  ASSERT_TRUE(later);
  EXPECT_EQ(SSL_ct_is_enabled(later.get()), 1);
  EXPECT_EQ(krvn::ssl::connection_of(later.get())->ct_validation_callback_arg, &arg);

  CTLOG_STORE *store = CTLOG_STORE_new();
  ASSERT_NE(store, nullptr);
  SSL_CTX_set0_ctlog_store(ctx_.get(), store);
  EXPECT_EQ(SSL_CTX_get0_ctlog_store(ctx_.get()), store);
  EXPECT_EQ(SSL_get0_peer_scts(nullptr), nullptr);
}

// Without a callback, a peer, a good verification or an issuer nothing is
// checked; nor after a DANE-TA or DANE-EE match.
TEST_F(Ct, CheckSkipped) {
  verified_peer();
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  ASSERT_EQ(SSL_set_ct_validation_callback(ssl_.get(), count_calls, nullptr), 1);
  calls = 0;

  sc()->verify_result = X509_V_ERR_CERT_UNTRUSTED;
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  sc()->verify_result = X509_V_OK;

  X509 *issuer = sk_X509_pop(sc()->verified_chain);
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  sk_X509_push(sc()->verified_chain, issuer);

  ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
  ASSERT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 1);
  const std::vector<unsigned char> d(32, 1);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), kDaneUsageDaneEe, 1, 1, d.data(), 32), 1);
  sc()->dane.mtlsa = sk_danetls_record_value(sc()->dane.trecs, 0);
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  EXPECT_EQ(calls, 0);
  // A PKIX match is no reason to skip.
  sc()->dane.mtlsa->usage = kDaneUsagePkixEe;
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  EXPECT_EQ(calls, 1);
  sc()->dane.mtlsa = nullptr;
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Ct, PermissivePolicyTakesTheExtensionsScts) {
  verified_peer();
  unknown_log_sct_in_extension();
  ASSERT_EQ(SSL_enable_ct(ssl_.get(), SSL_CT_VALIDATION_PERMISSIVE), 1);
  EXPECT_EQ(ssl_validate_ct(sc()), 1);
  EXPECT_EQ(sc()->verify_result, X509_V_OK);
  const KORVANE_STACK_OF(SCT) *scts = SSL_get0_peer_scts(ssl_.get());
  ASSERT_EQ(sk_SCT_num(scts), 1);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 0)), SCT_SOURCE_TLS_EXTENSION);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(scts, 0)), SCT_VALIDATION_STATUS_UNKNOWN_LOG);
  EXPECT_EQ(SSL_get0_peer_scts(ssl_.get()), scts) << "gathered once";
}

// The same SCT list in the peer's extension, in the single response of a
// stapled OCSP response and in the peer's certificate: gathered in that
// order, each marked with where it came from.
TEST_F(Ct, SctsFromEverySource) {
  verified_peer();
  unknown_log_sct_in_extension();
  const unsigned char *p = sc()->ext_scts;
  KORVANE_STACK_OF(SCT) *list = o2i_SCT_LIST(nullptr, &p, sc()->ext_scts_len);
  ASSERT_NE(list, nullptr);

  X509 *peer = X509_dup(leaf_.get());
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(X509_add1_ext_i2d(peer, 951, list, 0, 0), 1);
  X509_free(sc()->session->peer);
  sc()->session->peer = peer;

  qtest::cert::KeyPtr key(qtest::cert::read_key(qtest::cert::vec("ssl/dane/dane_leaf.key")));
  ASSERT_TRUE(key);
  OCSP_BASICRESP *basic = OCSP_BASICRESP_new();
  OCSP_CERTID *id = OCSP_cert_to_id(nullptr, leaf_.get(), inter_.get());
  ASN1_TIME *now = X509_set_time_now_plus(nullptr, 0);
  OCSP_SINGLERESP *single = OCSP_basic_add1_status(basic, id, V_OCSP_CERTSTATUS_GOOD, 0, nullptr, now, nullptr);
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(OCSP_SINGLERESP_add1_ext_i2d(single, 954, list, 0, 0), 1);
  ASSERT_EQ(OCSP_basic_sign(basic, leaf_.get(), key.get(), EVP_get_digestbyname("SHA256"), nullptr, 0), 1);
  OCSP_RESPONSE *rsp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic);
  ASSERT_NE(rsp, nullptr);
  unsigned char *der = nullptr;
  int n = i2d_OCSP_RESPONSE(rsp, &der);
  ASSERT_GT(n, 0);
  sc()->ext.ocsp.resp = der;
  sc()->ext.ocsp.resp_len = static_cast<size_t>(n);
  OCSP_RESPONSE_free(rsp);
  OCSP_BASICRESP_free(basic);
  OCSP_CERTID_free(id);
  ASN1_TIME_free(now);
  SCT_LIST_free(list);

  const KORVANE_STACK_OF(SCT) *scts = SSL_get0_peer_scts(ssl_.get());
  ASSERT_EQ(sk_SCT_num(scts), 3);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 0)), SCT_SOURCE_TLS_EXTENSION);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 1)), SCT_SOURCE_OCSP_STAPLED_RESPONSE);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 2)), SCT_SOURCE_X509V3_EXTENSION);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A certificate with timestamps embedded by an independent log
// (tests/vectors/ct/embedded) under its CA, the log list loaded into the
// context: the strict policy accepts it once the session's time has
// reached the timestamps and ends the handshake while it has not.
TEST_F(Ct, StrictPolicyOverEmbeddedTimestamps) {
  const auto v = qtest::read_kat(QUORIX_VECTORS_DIR "/ct/embedded/embedded.txt").at(0);
  const auto final_der = qtest::unhex(v["Final"]);
  const unsigned char *p = final_der.data();
  X509Ptr final_cert(d2i_X509(nullptr, &p, static_cast<long>(final_der.size())));
  BIO *ca_file = BIO_new_file(qtest::cert::vec("ct/embedded/ca_cert.der").c_str(), "rb");
  X509Ptr ca(d2i_X509_bio(ca_file, nullptr));
  BIO_free(ca_file);
  ASSERT_TRUE(final_cert && ca);
  ASSERT_EQ(SSL_CTX_set_ctlog_list_file(ctx_.get(), qtest::cert::vec("ct/embedded/log_list.cnf").c_str()), 1);
  const uint64_t stamp_seconds = std::stoull(v["Timestamp"]) / 1000;

  for (const bool reached : {true, false}) {
    SCOPED_TRACE(reached ? "at the timestamps" : "before them");
    qtest::cert::SslPtr s(SSL_new(ctx_.get()));
    ASSERT_TRUE(s);
    SSL_CONNECTION *c = krvn::ssl::connection_of(s.get());
    SSL_set_connect_state(s.get());
    // Somewhere for the fatal alert to go.
    SSL_set_bio(s.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    ASSERT_EQ(SSL_enable_ct(s.get(), SSL_CT_VALIDATION_STRICT), 1);
    c->session = SSL_SESSION_new();
    ASSERT_NE(c->session, nullptr);
    X509_add_ref(final_cert.get());
    c->session->peer = final_cert.get();
    c->session->time = (reached ? stamp_seconds + 1 : stamp_seconds - 1) * 1000000000ull;
    c->verified_chain = sk_X509_new_null();
    X509_add_ref(final_cert.get());
    sk_X509_push(c->verified_chain, final_cert.get());
    X509_add_ref(ca.get());
    sk_X509_push(c->verified_chain, ca.get());

    EXPECT_EQ(ssl_validate_ct(c), reached ? 1 : 0);
    const KORVANE_STACK_OF(SCT) *scts = SSL_get0_peer_scts(s.get());
    ASSERT_GE(sk_SCT_num(scts), 1);
    EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 0)), SCT_SOURCE_X509V3_EXTENSION);
    EXPECT_EQ(c->verify_result, reached ? X509_V_OK : X509_V_ERR_NO_VALID_SCTS);
    if (!reached) {
      EXPECT_EQ(c->s3.send_alert[1], SSL_AD_HANDSHAKE_FAILURE);
      EXPECT_EQ(qtest::take_last_reason(), SSL_R_CALLBACK_FAILED);
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(Ct, StrictPolicyWithoutValidSctsEndsTheHandshake) {
  verified_peer();
  unknown_log_sct_in_extension();
  ASSERT_EQ(SSL_enable_ct(ssl_.get(), SSL_CT_VALIDATION_STRICT), 1);
  EXPECT_EQ(ssl_validate_ct(sc()), 0);
  EXPECT_EQ(sc()->s3.send_alert[0], SSL3_AL_FATAL);
  EXPECT_EQ(sc()->s3.send_alert[1], SSL_AD_HANDSHAKE_FAILURE);
  EXPECT_EQ(sc()->verify_result, X509_V_ERR_NO_VALID_SCTS);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), SSL_R_NO_VALID_SCTS);
  EXPECT_EQ(errs[0].func, "ct_strict");
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), SSL_R_CALLBACK_FAILED);
}

}  // namespace
