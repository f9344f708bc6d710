// OCSP_sendreq_bio against a responder written in Python on a loopback
// port: it accepts only an HTTP/1.0 POST of an application/ocsp-request
// that decodes, and answers with a response it signed with python3-ecdsa
// (P-256 or Ed25519),
// which we decode and verify. Its failures (500, a truncated body, text,
// DER of another type) give no response and the reasons of the client.
#include <gtest/gtest.h>

#include <string>

#include "tests/ocsp/ocsp_fixture.h"
#include "tests/support/python_peer.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::Bytes;

class OcspHttp : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    ASSERT_TRUE(peer_.start(QUORIX_SYSTEM_PYTHON3, QUORIX_OCSP_PEER)) << "the peer names its port and process";
    address_ = peer_.address();
  }
  void TearDown() override {
    peer_.stop();
    qtest::SocketTaskTest::TearDown();
  }
  // A request for the leaf and the other certificate.
  qtest::RequestPtr request() {
    qtest::RequestPtr req(OCSP_REQUEST_new());
    for (const X509 *subject : {leaf_.get(), other_.get()})
      EXPECT_NE(OCSP_request_add0_id(req.get(), OCSP_cert_to_id(nullptr, subject, ca_.get())), nullptr);
    return req;
  }
  qtest::ResponsePtr send(const char *path, OCSP_REQUEST *req) {
    BIO *conn = BIO_new_connect(address_.c_str());
    EXPECT_NE(conn, nullptr);
    qtest::ResponsePtr rsp(OCSP_sendreq_bio(conn, path, req));
    BIO_free_all(conn);
    return rsp;
  }

  qtest::PythonPeer peer_;
  std::string address_;
  qtest::CertPtr ca_ = qtest::load_ocsp_cert("ca");
  qtest::CertPtr leaf_ = qtest::load_ocsp_cert("leaf");
  qtest::CertPtr other_ = qtest::load_ocsp_cert("other");

  void answer_verifies(const char *path, X509 *responder);
};

TEST_F(OcspHttp, ThePeersSignedAnswerDecodesAndVerifies) {
  for (const char *path : {"/ok", "/ok-ed25519"}) {
    SCOPED_TRACE(path);
    answer_verifies(path, qtest::load_ocsp_cert(path == std::string("/ok") ? "responder" : "responder_ed").get());
  }
}

// The peer's answer at path, signed by the delegated responder.
void OcspHttp::answer_verifies(const char *path, X509 *responder) {
  qtest::RequestPtr req = request();
  qtest::ResponsePtr rsp = send(path, req.get());
  ASSERT_NE(rsp, nullptr) << ERR_reason_error_string(ERR_peek_last_error());
  EXPECT_EQ(ASN1_ENUMERATED_get(rsp->responseStatus), OCSP_RESPONSE_STATUS_SUCCESSFUL);
  ASSERT_NE(rsp->responseBytes, nullptr);
  const Bytes inner = qtest::octets(rsp->responseBytes->response);
  const unsigned char *p = inner.data();
  qtest::BasicPtr basic(d2i_OCSP_BASICRESP(nullptr, &p, static_cast<long>(inner.size())));
  ASSERT_NE(basic, nullptr);
  OCSP_RESPDATA *rd = &basic->tbsResponseData;
  EXPECT_EQ(OCSP_RESPID_match(&rd->responderId, responder), 1);
  // The peer answered exactly what it decoded from our request.
  ASSERT_EQ(sk_OCSP_SINGLERESP_num(rd->responses), 2);
  for (int i = 0; i < 2; i++) {
    const OCSP_SINGLERESP *single = sk_OCSP_SINGLERESP_value(rd->responses, i);
    EXPECT_EQ(OCSP_id_cmp(single->certId, OCSP_onereq_get0_id(OCSP_request_onereq_get0(req.get(), i))), 0);
    EXPECT_EQ(single->certStatus->type, V_OCSP_CERTSTATUS_GOOD);
  }
  EXPECT_EQ(ASN1_item_verify(OCSP_RESPDATA_it(), &basic->signatureAlgorithm, basic->signature, rd,
                             X509_get0_public_key(responder)),
            1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(OcspHttp, FailedAnswersGiveNoResponse) {
  struct Case {
    const char *path;
    int lib;
    int reason;
  };
  const Case cases[] = {
      {"/error", ERR_LIB_HTTP, HTTP_R_RECEIVED_ERROR},
      {"/truncated", ERR_LIB_HTTP, HTTP_R_ERROR_RECEIVING},
      {"/text", ERR_LIB_HTTP, HTTP_R_MISSING_ASN1_ENCODING},
      {"/other", ERR_LIB_ASN1, 0},
  };
  qtest::RequestPtr req = request();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ERR_clear_error();
    EXPECT_EQ(send(c.path, req.get()), nullptr);
    bool seen = false;
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      seen = seen || (ERR_GET_LIB(e) == c.lib && (c.reason == 0 || ERR_GET_REASON(e) == c.reason));
    EXPECT_TRUE(seen);
  }
}

}  // namespace
