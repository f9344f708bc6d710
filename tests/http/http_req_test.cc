// The request context over memory streams: the request as sent, byte for
// byte, and the response header checks, each answer a row of a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/http.h"
#include "tests/support/err_records.h"
#include "http_server.h"
#include "tests/support/socket_task.h"

namespace {

// A context writing into one memory stream and reading a canned response
// from another.
struct Exchange {
  explicit Exchange(const std::string &response = "", int buf_size = 0, int eof_return = 0) {
    w = BIO_new(BIO_s_mem());
    r = BIO_new(BIO_s_mem());
    BIO_write(r, response.data(), static_cast<int>(response.size()));
    // With the default of 0 an emptied stream reads as end of file. A memory stream would
    // otherwise ask for a retry, and the rows about truncated responses count on seeing a closed
    // connection.
    BIO_set_mem_eof_return(r, eof_return);
    rctx = KRVN_HTTP_REQ_CTX_new(w, r, buf_size);
  }
  // The context goes first, while the streams it was given still exist; those belong to the
  // Exchange and are freed separately.
  ~Exchange() {
    KRVN_HTTP_REQ_CTX_free(rctx);
    BIO_free(w);
    BIO_free(r);
  }
  // The pointer leads into the stream's own buffer, which has no closing NUL, so the length is
  // passed along. Nothing is consumed by looking.
  std::string sent() const {
    char *p = nullptr;
    const long n = BIO_get_mem_data(w, &p);
    return std::string(p, static_cast<size_t>(n));
  }
  BIO *w, *r;
  KRVN_HTTP_REQ_CTX *rctx;
};

// Empties the error queue, so each call reports what was raised since the last one. The text of
// the first record goes to first_data, which stays as the caller set it when there is no error.
std::vector<int> reasons(std::string *first_data = nullptr) {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) {
    if (out.empty() && first_data != nullptr) *first_data = e.data;
    out.push_back(ERR_GET_REASON(e.code));
  }
  return out;
}

// Builds a SEQUENCE with a two-byte length, high byte first: 256 gives 30 82 01 00 and then 256
// bytes of content, 260 in all. The length bytes are appended one by one because a zero byte would
// end a string literal. Lengths above 65535 do not fit.
std::string der_seq(size_t content_len) {
  std::string body = "\x30\x82";
  body += static_cast<char>(content_len >> 8);
  body += static_cast<char>(content_len & 0xFF);
  return body + std::string(content_len, 'x');
}

using Requests = qtest::SocketTaskTest;

TEST_F(Requests, RequestLinesAndHeadersAreWrittenAsTheyStand) {
  struct Case {
    int post;
    // A null path becomes "/", and a path without a leading slash gets one. A server turns the
    // line into the proxy form, with the port left out when it is null.
    const char *server, *port, *path;
    const char *line;
  } cases[] = {
      {0, nullptr, nullptr, nullptr, "GET / HTTP/1.0\r\n"},
      {0, nullptr, nullptr, "p/q", "GET /p/q HTTP/1.0\r\n"},
      {1, nullptr, nullptr, "/ocsp", "POST /ocsp HTTP/1.0\r\n"},
      {0, "h", "8080", "/p", "GET http://h:8080/p HTTP/1.0\r\n"},
      {0, "h", nullptr, "p", "GET http://h/p HTTP/1.0\r\n"},
      {0, nullptr, nullptr, "http://x/y", "GET http://x/y HTTP/1.0\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Exchange x("HTTP/1.0 200 OK\r\n\r\n");
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, c.post, c.server, c.port, c.path), 1);
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_add1_header(x.rctx, "Accept", "*/*"), 1);
    // A header with a null value is written as its name alone, without a colon.
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_add1_header(x.rctx, "X-Flag", nullptr), 1);
    ASSERT_NE(KRVN_HTTP_REQ_CTX_exchange(x.rctx), nullptr);
    // The last empty line comes from the exchange; the calls above write only the request line and
    // the headers.
    EXPECT_EQ(x.sent(), std::string(c.line) + "Accept: */*\r\nX-Flag\r\n\r\n");
  }
  Exchange x;
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_add1_header(x.rctx, "A", "b"), 0) << "no request line yet";
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, "h", nullptr, "http://x/"), 0)
      << "an absolute path cannot follow a proxy-form server";
  // The records stand in the order of the two refused calls: first the header, then the path.
  EXPECT_EQ(reasons(), (std::vector<int>{ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, ERR_R_PASSED_INVALID_ARGUMENT}));
}

// A line break in any part of the request line or in a header (a path from
// a server's redirection, say) would let the rest become headers or a second
// request: it is refused and nothing of it is sent.
TEST_F(Requests, LineBreaksCannotSplitTheRequest) {
  const char *const smuggled = "/a HTTP/1.0\r\nX-Evil: 1";
  struct {
    const char *server, *port, *path;
  } const lines[] = {{nullptr, nullptr, smuggled}, {"h\n", nullptr, "/"}, {"h", "80\r", "/"}};
  // Each part is spoilt on its own: the path with CR LF, the server with a bare LF and the port
  // with a bare CR. A fresh context for each row keeps the refusals apart.
  for (const auto &l : lines) {
    Exchange x;
    EXPECT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, l.server, l.port, l.path), 0);
    EXPECT_EQ(reasons(), std::vector<int>{ERR_R_PASSED_INVALID_ARGUMENT});
  }
  Exchange x("HTTP/1.0 200 OK\r\n\r\n");
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
  // The value and the name are checked separately. Both refusals leave the context usable, so the
  // exchange below sends the request line and the empty line with nothing between them.
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_add1_header(x.rctx, "X-A", "v\r\nX-Evil: 1"), 0);
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_add1_header(x.rctx, "X-B\nX-Evil", "v"), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{ERR_R_PASSED_INVALID_ARGUMENT, ERR_R_PASSED_INVALID_ARGUMENT}));
  ASSERT_NE(KRVN_HTTP_REQ_CTX_exchange(x.rctx), nullptr);
  EXPECT_EQ(x.sent(), "GET / HTTP/1.0\r\n\r\n");
}

TEST_F(Requests, AnAsn1BodyIsSentWithItsTypeAndLength) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char *>("abc"), 3), 1);
  // The item passed with this pointer tells the encoder what it really points to.
  const auto *value = reinterpret_cast<const ASN1_VALUE *>(os);
  Exchange x("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n\x04\x02hi");
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 1, nullptr, nullptr, "/"), 1);
  // The last argument asks for keep-alive and accounts for the Connection header. It stands ahead
  // of the type and length in the expected text, as this call comes before the one that sets the
  // body.
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_expected(x.rctx, nullptr, 0, 0, 1), 1);
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set1_req(x.rctx, "application/test", ASN1_OCTET_STRING_it(), value), 1);
  BIO *resp = KRVN_HTTP_REQ_CTX_exchange(x.rctx);
  ASSERT_EQ(resp, x.r) << "without ASN.1 expected the body stays in the connection";
  // The octet string encodes as 04 03 and three letters, 5 bytes, which is the Content-Length. The
  // literal is split before "abc" because those letters are hex digits and would be read as part
  // of the escape.
  EXPECT_EQ(x.sent(), std::string("POST / HTTP/1.0\r\nConnection: keep-alive\r\nContent-Type: application/test\r\n"
                                  "Content-Length: 5\r\n\r\n\x04\x03"
                                  "abc"));
  EXPECT_EQ(qtest::read_all(resp), "\x04\x02hi");
  EXPECT_EQ(KRVN_HTTP_is_alive(x.rctx), 0) << "an HTTP/1.0 answer without Connection ends keep-alive";
  // The length is the one the response header announced, 4, and matches the body read above.
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_get_resp_len(x.rctx), 4u);

  // A body is for POST only; a type needs a body.
  Exchange g;
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(g.rctx, 0, nullptr, nullptr, "/"), 1);
  // The first call fails because the request line is a GET, the second because there is no value
  // to encode for the given type.
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_set1_req(g.rctx, "a/b", ASN1_OCTET_STRING_it(), value), 0);
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_set1_req(g.rctx, "a/b", ASN1_OCTET_STRING_it(), nullptr), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, ERR_R_PASSED_NULL_PARAMETER}));
  ASN1_OCTET_STRING_free(os);
}

TEST_F(Requests, TheResponseHeaderIsCheckedAsItArrives) {
  struct Case {
    const char *name;
    std::string response;
    // Null asks for no check. Without a parameter only the part before the semicolon has to match,
    // so "application/x" accepts "Application/X; q=1"; with a parameter the whole value has to
    // match. Case is ignored in both.
    const char *expected_ct;
    // With asn1 set the body has to be a SEQUENCE whose own length is used: der_seq(256) makes 260
    // bytes and contradicts a Content-Length of 259. At most four length bytes are accepted, so
    // 0x85 fails. A keep_alive of 1 is a wish that an HTTP/1.0 answer may drop; 2 makes the same
    // answer an error.
    int asn1, keep_alive;
    // The announced length alone decides in the two rows with a maximum of 100: 100 passes and 101
    // fails, though neither response carries a body.
    unsigned long max_len;
    std::vector<int> reasons;  // empty: the exchange succeeds
    // The text of the first record, the cause; the general receiving error comes after it. In the
    // parse errors unprintable bytes show as spaces, so "200\x01\r\n" ends in three of them, and a
    // leading "HTTP/1." is left out.
    const char *data;
    // This is 1 only where keep-alive was asked for and the answer grants it, by being HTTP/1.1
    // without "close" or by naming keep-alive itself.
    int alive_after;
  } cases[] = {
      {"1.1 keeps a preferred keep-alive", "HTTP/1.1 200 OK\r\n\r\n", nullptr, 0, 1, 0, {}, "", 1},
      {"1.0 drops it", "HTTP/1.0 200 OK\r\n\r\n", nullptr, 0, 1, 0, {}, "", 0},
      {"1.0 refuses a required one", "HTTP/1.0 200 OK\r\n\r\n", nullptr, 0, 2, 0,
       {HTTP_R_SERVER_CANCELED_CONNECTION, HTTP_R_ERROR_RECEIVING}, "", 0},
      {"Connection keep-alive", "HTTP/1.0 200 OK\r\nconnection: Keep-Alive\r\n\r\n", nullptr, 0, 2, 0, {}, "", 1},
      {"Connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", nullptr, 0, 1, 0, {}, "", 0},
      {"type with a parameter", "HTTP/1.0 200 OK\r\nContent-Type: Application/X; q=1\r\n\r\n", "application/x", 0, 0,
       0, {}, "", 0},
      {"parameters need the exact value", "HTTP/1.0 200 OK\r\nContent-Type: a/b; c=e\r\n\r\n", "a/b; c=d", 0, 0, 0,
       {HTTP_R_UNEXPECTED_CONTENT_TYPE, HTTP_R_ERROR_RECEIVING}, "expected=a/b; c=d, actual=a/b; c=e", 0},
      {"exact value ignoring case", "HTTP/1.0 200 OK\r\nContent-Type: A/B; C=D\r\n\r\n", "a/b; c=d", 0, 0, 0, {}, "",
       0},
      {"a longer type", "HTTP/1.0 200 OK\r\nContent-Type: a/bc; x\r\n\r\n", "a/b", 0, 0, 0,
       {HTTP_R_UNEXPECTED_CONTENT_TYPE, HTTP_R_ERROR_RECEIVING}, "expected=a/b, actual=a/bc; x", 0},
      {"missing type", "HTTP/1.0 200 OK\r\n\r\n", "a/b", 0, 0, 0,
       {HTTP_R_MISSING_CONTENT_TYPE, HTTP_R_ERROR_RECEIVING}, "expected=a/b", 0},
      {"DER length", "HTTP/1.0 200 OK\r\n\r\n" + der_seq(256), nullptr, 1, 0, 0, {}, "", 0},
      {"DER length against Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 259\r\n\r\n" + der_seq(256), nullptr,
       1, 0, 0, {HTTP_R_INCONSISTENT_CONTENT_LENGTH, HTTP_R_ERROR_RECEIVING}, "ASN.1 length=260, Content-Length=259",
       0},
      {"short form DER", "HTTP/1.0 200 OK\r\n\r\n0\x03" "abc", nullptr, 1, 0, 0, {}, "", 0},
      {"long form of a short body", "HTTP/1.0 200 OK\r\n\r\n0\x81\x01z", nullptr, 1, 0, 0, {}, "", 0},
      {"truncated DER", "HTTP/1.0 200 OK\r\n\r\n0\x05" "abc", nullptr, 1, 0, 0,
       {HTTP_R_FAILED_READING_DATA, HTTP_R_ERROR_RECEIVING}, "", 0},
      {"not a SEQUENCE", "HTTP/1.0 200 OK\r\n\r\n1\x03" "abc", nullptr, 1, 0, 0,
       {HTTP_R_MISSING_ASN1_ENCODING, HTTP_R_ERROR_RECEIVING}, "", 0},
      {"five length bytes", "HTTP/1.0 200 OK\r\n\r\n0\x85\x01\x02\x03\x04\x05", nullptr, 1, 0, 0,
       {HTTP_R_ERROR_PARSING_ASN1_LENGTH, HTTP_R_ERROR_RECEIVING}, "", 0},
      {"over the maximum", "HTTP/1.0 200 OK\r\nContent-Length: 101\r\n\r\n", nullptr, 0, 0, 100,
       {HTTP_R_MAX_RESP_LEN_EXCEEDED, HTTP_R_ERROR_RECEIVING}, "length=101, max=100", 0},
      {"at the maximum", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", nullptr, 0, 0, 100, {}, "", 0},
      {"bad Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 12x\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_ERROR_PARSING_CONTENT_LENGTH, HTTP_R_ERROR_RECEIVING}, "input=12x", 0},
      {"404 without a reason", "HTTP/1.0 404\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_RECEIVED_ERROR, HTTP_R_ERROR_RECEIVING}, "code=404", 0},
      {"404 with a reason", "HTTP/1.0 404  Not Found \r\nX: y\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_RECEIVED_ERROR, HTTP_R_ERROR_RECEIVING}, "code=404, reason=Not Found", 0},
      {"204", "HTTP/1.0 204 No Content\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_STATUS_CODE_UNSUPPORTED, HTTP_R_ERROR_RECEIVING}, "code=204, reason=No Content", 0},
      {"redirect without Location", "HTTP/1.0 302 Found\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_MISSING_REDIRECT_LOCATION, HTTP_R_ERROR_RECEIVING}, "", 0},
      {"not HTTP", "FTP/1.0 200\x01\r\n\r\n", nullptr, 0, 0, 0, {HTTP_R_HEADER_PARSE_ERROR, HTTP_R_ERROR_RECEIVING},
       "content=FTP/1.0 200   ", 0},
      {"no status code", "HTTP/1.0\r\n\r\n", nullptr, 0, 0, 0, {HTTP_R_HEADER_PARSE_ERROR, HTTP_R_ERROR_RECEIVING},
       "content=0  ", 0},
      {"status code not a number", "HTTP/1.0 2x0 OK\r\n\r\n", nullptr, 0, 0, 0,
       {HTTP_R_HEADER_PARSE_ERROR, HTTP_R_ERROR_RECEIVING}, "content=0 2x0 OK  ", 0},
      {"connection closed in the header", "HTTP/1.0 200 OK\r\nX: y\r\n", nullptr, 0, 0, 0,
       {HTTP_R_FAILED_READING_DATA, HTTP_R_ERROR_RECEIVING}, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Exchange x(c.response);
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
    // What is expected and the maximum have to be set before the exchange, which checks the header
    // while reading it.
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_expected(x.rctx, c.expected_ct, c.asn1, 0, c.keep_alive), 1);
    KRVN_HTTP_REQ_CTX_set_max_response_length(x.rctx, c.max_len);
    BIO *resp = KRVN_HTTP_REQ_CTX_exchange(x.rctx);
    std::string data;
    // This call also fills data, so it has to stand before the comparison of data. On success data
    // stays empty, as the row has it.
    EXPECT_EQ(reasons(&data), c.reasons);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(resp != nullptr, c.reasons.empty());
    EXPECT_EQ(KRVN_HTTP_is_alive(x.rctx), c.alive_after);
    if (resp != nullptr && c.asn1 != 0) {
      // An ASN.1 body is gathered in a memory stream that the context owns, so the test does not
      // free it.
      EXPECT_EQ(resp, KRVN_HTTP_REQ_CTX_get0_mem_bio(x.rctx));
      // The body is what follows the first empty line. The length reported has to cover the tag
      // and length bytes too: "0\x03abc" counts as 5, not 3.
      const std::string body = c.response.substr(c.response.find("\r\n\r\n") + 4);
      EXPECT_EQ(KRVN_HTTP_REQ_CTX_get_resp_len(x.rctx), body.size());
      EXPECT_EQ(qtest::read_all(resp), body);
    }
  }
}

TEST_F(Requests, AnAsn1ResponseIsDecodedWhenComplete) {
  struct Case {
    std::string body;
    int want;
  } cases[] = {{std::string("\x30\x03\x02\x01\x05", 5), 1}, {std::string("\x30\x02\xff\xff", 4), 0}};
  for (const Case &c : cases) {
    Exchange x("HTTP/1.0 200 OK\r\n\r\n" + c.body);
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_expected(x.rctx, nullptr, 1, 0, 0), 1);
    ASN1_VALUE *val = nullptr;
    // One call is enough, as the whole response already lies in the stream and no retry can come
    // up.
    EXPECT_EQ(KRVN_HTTP_REQ_CTX_nbio_d2i(x.rctx, &val, ASN1_SEQUENCE_ANY_it()), c.want);
    EXPECT_EQ(val != nullptr, c.want == 1);
    ASN1_item_free(val, ASN1_SEQUENCE_ANY_it());
    // The second row leaves error records that are not compared here, and they should not outlast
    // it.
    ERR_clear_error();
  }
}

TEST_F(Requests, RedirectionsAreForGetOnly) {
  // A header line follows Location, so that the check for unread bytes further down can tell
  // whether reading stopped at the redirection.
  const std::string moved = "HTTP/1.0 301 Moved\r\nLocation: http://other/x\r\nX: y\r\n\r\n";
  Exchange get(moved);
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(get.rctx, 0, nullptr, nullptr, "/"), 1);
  char *url = nullptr;
  // There is no response stream for a redirection; the new address comes back through url as a
  // string the caller has to free.
  EXPECT_EQ(KRVN_HTTP_exchange(get.rctx, &url), nullptr);
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "http://other/x");
  KRVN_free(url);
  EXPECT_TRUE(reasons().empty()) << "a redirection is no failure when it can be handed back";

  Exchange post(moved);
  BIO *body = BIO_new_mem_buf("b", 1);
  ASSERT_EQ(KRVN_HTTP_set1_request(post.rctx, "/", nullptr, "text/plain", body, nullptr, 0, 0, 0, 0), 1);
  // The request has taken what it needs from the body by now: the "b" is still sent by the
  // exchange after this.
  BIO_free(body);
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_exchange(post.rctx), nullptr);
  EXPECT_EQ(reasons(), (std::vector<int>{HTTP_R_REDIRECTION_NOT_ENABLED, HTTP_R_ERROR_RECEIVING}));
  EXPECT_EQ(BIO_ctrl_pending(post.r), 0u) << "the header is read to its end first";
  EXPECT_EQ(post.sent(), "POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\nb");
}

TEST_F(Requests, AHeaderArrivingLineByLineStillFailsAtItsEnd) {
  const char *lines[] = {"HTTP/1.1 500 Oops\r\n", "Content-Length: 3\r\n", "X: y\r\n", "\r\n", "abc"};
  // The read half of a pair asks for a retry while the other half has
  // written nothing more.
  BIO *in = nullptr, *feed = nullptr;
  // Both sizes are 0, which gives each direction the default buffer size.
  ASSERT_EQ(BIO_new_bio_pair(&in, 0, &feed, 0), 1);
  BIO *out = BIO_new(BIO_s_mem());
  KRVN_HTTP_REQ_CTX *rctx = KRVN_HTTP_REQ_CTX_new(out, in, 0);
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(rctx, 0, nullptr, nullptr, "/"), 1);
  int retries = 0;
  // The first call sends the request, finds nothing to read and returns -1 for a retry.
  int rv = KRVN_HTTP_REQ_CTX_nbio(rctx);
  for (const char *line : lines) {
    // A line is fed only while the context asks for more. The status line and two headers each
    // lead to another retry, the empty line gives 0, and "abc" is never written; hence the count
    // of 4.
    if (rv != -1) break;
    ++retries;
    BIO_puts(feed, line);
    rv = KRVN_HTTP_REQ_CTX_nbio(rctx);
  }
  EXPECT_EQ(rv, 0);
  EXPECT_EQ(retries, 4);
  std::string data;
  // Only the cause is recorded here. The general receiving error seen in the other tests is added
  // by the exchange call, which this test does not use.
  EXPECT_EQ(reasons(&data), std::vector<int>{HTTP_R_RECEIVED_ERROR});
  EXPECT_EQ(data, "code=500, reason=Oops");
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_nbio(rctx), 0) << "a failed context stays failed";
  KRVN_HTTP_REQ_CTX_free(rctx);
  BIO_free(out);
  BIO_free(in);
  BIO_free(feed);
}

TEST_F(Requests, HeaderLimitsAreKept) {
  {
    Exchange x("HTTP/1.0 200 OK\r\nA: 1\r\nB: 2\r\n\r\n");
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
    // The response has two header fields, yet a limit of 2 refuses it: the count takes in more
    // than the fields, such as the status line.
    KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines(x.rctx, 2);
    EXPECT_EQ(KRVN_HTTP_REQ_CTX_exchange(x.rctx), nullptr);
    EXPECT_EQ(reasons(), (std::vector<int>{HTTP_R_RESPONSE_TOO_MANY_HDRLINES, HTTP_R_ERROR_RECEIVING}));
  }
  {
    Exchange x("HTTP/1.0 200 OK\r\nA: 1\r\nB: 2\r\n\r\n");
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
    KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines(x.rctx, 0);
    EXPECT_NE(KRVN_HTTP_REQ_CTX_exchange(x.rctx), nullptr) << "0 is no limit";
  }
  {
    // The status line takes 17 bytes and fits the buffer of 32. The X-Long line takes 8 + 40 + 2 =
    // 50 and does not.
    Exchange x("HTTP/1.0 200 OK\r\nX-Long: " + std::string(40, 'v') + "\r\n\r\n", 32);
    ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(x.rctx, 0, nullptr, nullptr, "/"), 1);
    EXPECT_EQ(KRVN_HTTP_REQ_CTX_exchange(x.rctx), nullptr);
    EXPECT_EQ(reasons(), (std::vector<int>{HTTP_R_RESPONSE_LINE_TOO_LONG, HTTP_R_ERROR_RECEIVING}));
  }
  // Null arguments give a null context and a result of 0, with one record each.
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_new(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(KRVN_HTTP_REQ_CTX_nbio(nullptr), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{ERR_R_PASSED_NULL_PARAMETER, ERR_R_PASSED_NULL_PARAMETER}));
}

}  // namespace
