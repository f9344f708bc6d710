// Sending over a memory stream that holds the responder's answer: the
// request a context builds before it is sent, the answer decoded, and the
// failures of the exchange, on every build. The loopback exchange with a
// real server is in tests/ocsp/http/.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/http.h"
#include "tests/ocsp/ocsp_fixture.h"

namespace {

using qtest::Bytes;

// Plays both ends of an OCSP exchange on one memory BIO. The canned answer is written into the
// stream first, then the call under test sends its request to the same stream and reads the answer
// from the front, so no peer has to run. The tests look at the decoded response, at the header
// text still held in the request context, or at the error queue. That queue outlives a single
// call, so it is cleared before a call whose errors are examined.
std::string text_of(const Bytes &b) { return std::string(b.begin(), b.end()); }

class OcspSendreq : public ::testing::Test {
 protected:
  // The caller owns the stream and frees it. An empty answer is allowed: the write then returns 0,
  // which matches the size.
  BIO *stream_with(const std::string &answer) {
    BIO *b = BIO_new(BIO_s_mem());
    EXPECT_EQ(BIO_write(b, answer.data(), static_cast<int>(answer.size())), static_cast<int>(answer.size()));
    return b;
  }
  // The pointer leads into the BIO's own buffer, so the bytes are copied out and the text stays
  // valid after the context is freed. Nothing is consumed.
  std::string rest_of(BIO *b) {
    char *p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
  }
  Bytes request_der_ = qtest::read_vector("ocsp/ocsptool_request.der");
  Bytes response_der_ = qtest::read_vector("ocsp/python_response.der");
};

TEST_F(OcspSendreq, ARequestGoesOutAsAnHttp10PostAndTheAnswerIsDecoded) {
  const unsigned char *p = request_der_.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(request_der_.size())));
  ASSERT_NE(req, nullptr);
  BIO *io = stream_with("HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\nContent-Length: " +
                        std::to_string(response_der_.size()) + "\r\n\r\n" + text_of(response_der_));
  qtest::ResponsePtr rsp(OCSP_sendreq_bio(io, "/status", req.get()));
  ASSERT_NE(rsp, nullptr);
  // Encoding the result again and comparing it whole shows that no byte of the body was lost on
  // the way.
  EXPECT_EQ(qtest::item_der(rsp.get(), OCSP_RESPONSE_it()), response_der_);
  BIO_free(io);
}

// The body follows the header lines when the request is sent.
TEST_F(OcspSendreq, TheContextHoldsTheHeaderLinesBeforeItIsSent) {
  const unsigned char *p = request_der_.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(request_der_.size())));
  ASSERT_NE(req, nullptr);
  BIO *io = stream_with("");
  struct Case {
    const OCSP_REQUEST *req;
    int buf_size;
    std::string built;
  };
  // A request gives type and length lines; without one just the request line is built. Neither
  // text ends in the blank line that closes the headers.
  const Case cases[] = {
      {req.get(), 0,
       "POST /status HTTP/1.0\r\nContent-Type: application/ocsp-request\r\nContent-Length: " +
           std::to_string(request_der_.size()) + "\r\n"},
      {nullptr, 1024, "POST /status HTTP/1.0\r\n"},
  };
  for (const Case &c : cases) {
    KRVN_HTTP_REQ_CTX *rctx = OCSP_sendreq_new(io, "/status", c.req, c.buf_size);
    ASSERT_NE(rctx, nullptr);
    EXPECT_EQ(rest_of(KRVN_HTTP_REQ_CTX_get0_mem_bio(rctx)), c.built);
    KRVN_HTTP_REQ_CTX_free(rctx);
  }
  BIO_free(io);
  ERR_clear_error();
  EXPECT_EQ(OCSP_sendreq_new(nullptr, "/", nullptr, 0), nullptr);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_HTTP);
  ERR_clear_error();
}

TEST_F(OcspSendreq, AFailedExchangeGivesNoResponse) {
  struct Case {
    const char *what;
    std::string answer;
    int reason;
  };
  const Case cases[] = {
      {"server error", "HTTP/1.0 500 Internal Server Error\r\n\r\n", HTTP_R_RECEIVED_ERROR},
      {"text", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nnot a response", HTTP_R_MISSING_ASN1_ENCODING},
  };
  const unsigned char *p = request_der_.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(request_der_.size())));
  ASSERT_NE(req, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BIO *io = stream_with(c.answer);
    ERR_clear_error();
    EXPECT_EQ(OCSP_sendreq_bio(io, "/", req.get()), nullptr);
    bool seen = false;
    // One failure may queue several errors, so the queue is drained from the oldest on and the
    // expected reason may stand anywhere in it.
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      seen = seen || (ERR_GET_LIB(e) == ERR_LIB_HTTP && ERR_GET_REASON(e) == c.reason);
    EXPECT_TRUE(seen);
    BIO_free(io);
  }
}

}  // namespace
