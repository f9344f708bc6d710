// The client's choice of its certificate after a CertificateRequest: the
// certificate callback asking to wait, the client-certificate callback
// asking to wait or handing back a certificate without its key.
#include <gtest/gtest.h>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"

namespace {

using namespace qtest::clnt_kex;

int cert_cb_calls = 0;
int cert_cb_answer = -1;
int cert_cb(SSL *, void *) {
  cert_cb_calls++;
  return cert_cb_answer;
}

int client_cert_answer = 1;
bool give_cert = true;
int client_cert_cb(SSL *, X509 **x509, EVP_PKEY **pkey) {
  *x509 = give_cert ? read_cert("rsa_cert.pem") : nullptr;
  *pkey = nullptr;
  return client_cert_answer;
}

// A client asked for a certificate, with the CertificateRequest in the
// transcript buffer.
struct Asked : Client {
  Asked() : Client(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256") {
    (*this)->s3.tmp.cert_req = 1;
    (*this)->s3.handshake_buffer = BIO_new(BIO_s_mem());
    BIO_write((*this)->s3.handshake_buffer, "\x0d\x00\x00\x00", 4);
  }
};

TEST(ClientCertificate, CertificateCallbackMayAskToWait) {
  Asked c;
  SSL_set_cert_cb(c.ssl(), cert_cb, nullptr);
  cert_cb_calls = 0;
  cert_cb_answer = -1;
  EXPECT_EQ(tls_prepare_client_certificate(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_MORE_A);
  EXPECT_EQ(c->rwstate, SSL_X509_LOOKUP);
  // called again: the callback runs again, and with no certificate anywhere
  // an empty Certificate will go out
  cert_cb_answer = 1;
  EXPECT_EQ(tls_prepare_client_certificate(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(cert_cb_calls, 2);
  EXPECT_EQ(c->rwstate, SSL_NOTHING);
  EXPECT_EQ(c->s3.tmp.cert_req, 2);

  Asked failing;
  SSL_set_cert_cb(failing.ssl(), cert_cb, nullptr);
  cert_cb_answer = 0;
  EXPECT_EQ(tls_prepare_client_certificate(failing.get(), KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
  EXPECT_EQ(failing.alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_CALLBACK_FAILED);
}

TEST(ClientCertificate, ClientCertCallbackResults) {
  struct Row {
    const char *name;
    int answer;
    bool cert;
    int result;
    int reason;  // left on the queue, without an alert
  } const rows[] = {
      {"wait", -1, false, KRVN_WORK_MORE_B, 0},
      {"certificate without its key", 1, true, KRVN_WORK_DONE_CONTINUE, SSL_R_BAD_DATA_RETURNED_BY_CALLBACK},
      {"nothing", 0, false, KRVN_WORK_DONE_CONTINUE, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Asked c;
    SSL_CTX_set_client_cert_cb(c.ctx(), client_cert_cb);
    client_cert_answer = r.answer;
    give_cert = r.cert;
    EXPECT_EQ(tls_prepare_client_certificate(c.get(), KRVN_WORK_MORE_A), r.result);
    EXPECT_EQ(c.alert(), -1);
    EXPECT_EQ(last_reason(), r.reason);
    if (r.result == KRVN_WORK_MORE_B) {
      EXPECT_EQ(c->rwstate, SSL_X509_LOOKUP);
      continue;
    }
    // an empty Certificate and no CertificateVerify; the transcript is
    // hashed, its buffer gone
    EXPECT_EQ(c->s3.tmp.cert_req, 2);
    EXPECT_EQ(c->s3.handshake_buffer, nullptr);
    EXPECT_EQ(c->cert->key->x509, nullptr);
  }
}

TEST(ClientCertificate, UnknownWorkStateIsAnInternalError) {
  Asked c;
  EXPECT_EQ(tls_prepare_client_certificate(c.get(), KRVN_WORK_MORE_C), KRVN_WORK_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
}

}  // namespace

namespace {

// With none available the Certificate is empty (after the TLS 1.3 request
// context); under middlebox compatibility the first TLS 1.3 handshake
// switches the client's handshake write key here, which without a
// handshake secret cannot be done.
TEST(ClientCertificate, EmptyCertificateMessage) {
  struct Row {
    const char *name;
    bool tls13;
    Bytes context;
    bool middlebox;
    Bytes body;  // empty: the message fails
  } const rows[] = {
      {"TLS 1.2", false, {}, false, {0, 0, 0}},
      {"TLS 1.3, no context", true, {}, false, {0, 0, 0, 0}},
      {"TLS 1.3, post-handshake context", true, {7, 7}, false, {2, 7, 7, 0, 0, 0}},
      {"TLS 1.3, middlebox key switch", true, {}, true, {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(r.tls13 ? tlsv1_3_client_method() : tlsv1_2_client_method(), r.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION,
             r.tls13 ? "TLS_AES_128_GCM_SHA256" : "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
    c->s3.tmp.cert_req = 2;
    if (!r.context.empty()) {
      c->pha_context = static_cast<unsigned char *>(KRVN_memdup(r.context.data(), r.context.size()));
      c->pha_context_len = r.context.size();
    }
    if (r.middlebox)
      SSL_set_options(c.ssl(), SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
    else
      SSL_clear_options(c.ssl(), SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
    int result = 0;
    const Bytes body = construct(tls_construct_client_certificate, c, &result);
    if (r.body.empty()) {
      EXPECT_EQ(result, KRVN_CONSTRUCT_ERROR);
      EXPECT_TRUE(queued(SSL_R_CANNOT_CHANGE_CIPHER));
      continue;
    }
    EXPECT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
    EXPECT_EQ(body, r.body);
  }
}

}  // namespace
