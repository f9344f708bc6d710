// The HTTP client's macro forms and argument-block pairs answer through
// their slots with the result of the call they stand for, to a native
// caller of interface "main" and to a 68k caller through the vectors alike.
// Requests go out to and answers come in from memory streams, so every
// object is the library file's, made and freed through its slots.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "frame/http_slots.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/http.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "tests/support/slot_calls.h"

namespace {

using namespace qtest;

constexpr unsigned kParseUrl = 987, kOcspRequestLine = 3976, kOcspRequest = 3977, kCertResponse = 3997,
                   kCrlResponse = 3994, kOcspRequestBody = 3839, kOcspResponse = 2681;
constexpr unsigned kGetCaller = 5897, kGetBuilder = 5898, kTransferCaller = 5899, kTransferBuilder = 5900;

enum class Caller { kNative, k68k };
constexpr Caller kCallers[] = {Caller::kNative, Caller::k68k};
const char *name(Caller who) { return who == Caller::kNative ? "native" : "68k"; }

class HttpFormSlots : public SlotTest {
 protected:
  // Calls slot n, served by an entry of the type of `entry`, as `who` would:
  // natively with the entry's types, or through the 68k vector with one
  // register word per argument.
  template <class R, class... P, class... A>
  R call(Caller who, R (*entry)(Interface *, P...), unsigned n, A... args) {
    if (who == Caller::kNative) return QUORIX_SLOT(main_, n, decltype(entry))(main_, static_cast<P>(args)...);
    Regs68k regs;
    (regs.word(runtime::to_word(static_cast<P>(args))), ...);
    EXPECT_TRUE(call_vector(base_, n, regs)) << "slot " << n << " has a vector";
    return runtime::from_word<R>(regs.r.d[0]);
  }

  BIO *mem(const std::string &text = "") {
    BIO *b = NATIVE(BIO_new, NATIVE(BIO_s_mem));
    EXPECT_NE(b, nullptr);
    if (!text.empty()) {
      EXPECT_EQ(NATIVE(BIO_write, b, text.data(), static_cast<int>(text.size())), int(text.size()));
    }
    return b;
  }
  std::string contents(BIO *b) {
    char *data = nullptr;
    const long n = NATIVE(BIO_ctrl, b, BIO_CTRL_INFO, 0, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
  }
  std::string take(char *text) {
    std::string s = text != nullptr ? text : "(null)";
    NATIVE(CRYPTO_free, text, "", 0);
    return s;
  }

  // The caller's header stack: one Accept line.
  CONF_VALUE accept_{nullptr, const_cast<char *>("Accept"), const_cast<char *>("*/*")};
  KORVANE_STACK_OF(CONF_VALUE) *one_header() {
    KORVANE_STACK *sk = NATIVE(KORVANE_sk_new_null);
    EXPECT_EQ(NATIVE(KORVANE_sk_push, sk, &accept_), 1);
    return reinterpret_cast<KORVANE_STACK_OF(CONF_VALUE) *>(sk);
  }
  void free_headers(KORVANE_STACK_OF(CONF_VALUE) *headers) {
    NATIVE(KORVANE_sk_free, reinterpret_cast<KORVANE_STACK *>(headers));
  }
};

// Host, port text, path and TLS flag come back in the form's own order;
// without a query output the query stays in the path, the fragment goes.
// A failure leaves no output.
TEST_F(HttpFormSlots, UrlSplitsIntoHostPortPathAndTlsFlag) {
  struct Case {
    const char *url;
    int result;
    const char *host, *port, *path;
    int ssl;
  };
  for (Caller who : kCallers) {
    for (Case c : {Case{"https://user@h.test:8443/a?b#c", 1, "h.test", "8443", "/a?b", 1},
                   Case{"h.test", 1, "h.test", "80", "/", 0},
                   Case{"ftp://h.test/", 0, "(null)", "(null)", "(null)", 0}}) {
      SCOPED_TRACE(std::string(name(who)) + " " + c.url);
      char *host = nullptr, *port = nullptr, *path = nullptr;
      int ssl = -1;
      EXPECT_EQ(call(who, &frame::http::parse_url_entry, kParseUrl, c.url, &host, &port, &path, &ssl), c.result);
      EXPECT_EQ(take(host), c.host);
      EXPECT_EQ(take(port), c.port);
      EXPECT_EQ(take(path), c.path);
      EXPECT_EQ(ssl, c.ssl);
    }
  }
  NATIVE(ERR_clear_error);
}

// The request-line form chooses POST for the text "POST" alone.
TEST_F(HttpFormSlots, OcspRequestLinePostsOnlyForPost) {
  struct Case {
    const char *method, *line;
  };
  for (Caller who : kCallers) {
    for (Case c : {Case{"POST", "POST /ocsp HTTP/1.0\r\n"}, Case{"post", "GET /ocsp HTTP/1.0\r\n"},
                   Case{"POST ", "GET /ocsp HTTP/1.0\r\n"}, Case{"GET", "GET /ocsp HTTP/1.0\r\n"}}) {
      SCOPED_TRACE(std::string(name(who)) + " " + c.method);
      BIO *w = mem(), *r = mem();
      KRVN_HTTP_REQ_CTX *rctx = NATIVE(KRVN_HTTP_REQ_CTX_new, w, r, 0);
      ASSERT_NE(rctx, nullptr);
      EXPECT_EQ(call(who, &frame::http::ocsp_request_line_entry, kOcspRequestLine, rctx, c.method, "ocsp"), 1);
      EXPECT_EQ(contents(NATIVE(KRVN_HTTP_REQ_CTX_get0_mem_bio, rctx)), c.line);
      NATIVE(KRVN_HTTP_REQ_CTX_free, rctx);
      NATIVE(BIO_free, w);
      NATIVE(BIO_free, r);
    }
  }
  NATIVE(ERR_clear_error);
  EXPECT_EQ(call(Caller::k68k, &frame::http::ocsp_request_line_entry, kOcspRequestLine,
                 static_cast<KRVN_HTTP_REQ_CTX *>(nullptr), "POST", "/"),
            0);
  EXPECT_NE(NATIVE(ERR_get_error), 0u) << "the missing context is recorded";
}

// An OCSP-style exchange made of the two forms: the caller's item goes out
// as the body of an application/ocsp-request POST, and the answer is read
// as one DER value whatever its content type, the ASN.1 answer the
// request-line form asks for.
TEST_F(HttpFormSlots, OcspRequestFormsPostTheCallersItemAndReadDer) {
  for (Caller who : kCallers) {
    SCOPED_TRACE(name(who));
    ASN1_INTEGER *five = NATIVE(ASN1_INTEGER_new);
    ASSERT_EQ(NATIVE(ASN1_INTEGER_set, five, 5), 1);
    const std::string der = "\x30\x03\x02\x01\x07";
    BIO *w = mem(), *r = mem("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + der);
    KRVN_HTTP_REQ_CTX *rctx = NATIVE(KRVN_HTTP_REQ_CTX_new, w, r, 0);
    ASSERT_NE(rctx, nullptr);
    EXPECT_EQ(call(who, &frame::http::ocsp_request_line_entry, kOcspRequestLine, rctx, "POST", "/"), 1);
    EXPECT_EQ(call(who, &frame::http::ocsp_request_entry, kOcspRequest, rctx, NATIVE(ASN1_INTEGER_it),
                   reinterpret_cast<const ASN1_VALUE *>(five)),
              1);
    BIO *resp = NATIVE(KRVN_HTTP_REQ_CTX_exchange, rctx);
    ASSERT_NE(resp, nullptr);
    EXPECT_NE(resp, r) << "an ASN.1 answer is read whole into the memory stream";
    EXPECT_EQ(contents(resp), der);
    EXPECT_EQ(contents(w),
              "POST / HTTP/1.0\r\nContent-Type: application/ocsp-request\r\nContent-Length: 3\r\n\r\n\x02\x01\x05");
    NATIVE(KRVN_HTTP_REQ_CTX_free, rctx);
    NATIVE(BIO_free, w);
    NATIVE(BIO_free, r);
    NATIVE(ASN1_INTEGER_free, five);
  }
}

// The OCSP request form sends a request as the body of an
// application/ocsp-request POST without the caller naming the item.
TEST_F(HttpFormSlots, OcspRequestBodyFormPostsAnOcspRequest) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/ocsp/ocsptool_request.der", std::ios::binary);
  const std::string der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(der.empty());
  for (Caller who : kCallers) {
    SCOPED_TRACE(name(who));
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
    OCSP_REQUEST *req = NATIVE(d2i_OCSP_REQUEST, nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(req, nullptr);
    BIO *w = mem(), *r = mem("HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\n\r\n\x30\x03\x0a\x01\x01");
    KRVN_HTTP_REQ_CTX *rctx = NATIVE(KRVN_HTTP_REQ_CTX_new, w, r, 0);
    ASSERT_NE(rctx, nullptr);
    EXPECT_EQ(call(who, &frame::http::ocsp_request_line_entry, kOcspRequestLine, rctx, "POST", "/"), 1);
    EXPECT_EQ(call(who, &frame::http::ocsp_request_body_entry, kOcspRequestBody, rctx,
                   static_cast<const OCSP_REQUEST *>(req)),
              1);
    ASSERT_NE(NATIVE(KRVN_HTTP_REQ_CTX_exchange, rctx), nullptr);
    EXPECT_EQ(contents(w), "POST / HTTP/1.0\r\nContent-Type: application/ocsp-request\r\nContent-Length: " +
                               std::to_string(der.size()) + "\r\n\r\n" + der);
    NATIVE(KRVN_HTTP_REQ_CTX_free, rctx);
    NATIVE(BIO_free, w);
    NATIVE(BIO_free, r);
    NATIVE(OCSP_REQUEST_free, req);
  }
}

// The answer's DER is decoded as a certificate, a revocation list or an
// OCSP response, once the exchange is done.
TEST_F(HttpFormSlots, ItemResponsesDecodeTheAnswer) {
  struct Form {
    const char *file;
    int (*entry)(Interface *, KRVN_HTTP_REQ_CTX *, ASN1_VALUE **);
    unsigned slot;
    const ASN1_ITEM *item;  // the library's own, which decoded the answer
  };
  const Form forms[] = {
      {"x509_cert/rsa_v1.der", &frame::http::cert_response_entry, kCertResponse, NATIVE(X509_it)},
      {"x509_crl/crl.der", &frame::http::crl_response_entry, kCrlResponse, NATIVE(X509_CRL_it)},
      {"ocsp/python_response.der", &frame::http::ocsp_response_entry, kOcspResponse, NATIVE(OCSP_RESPONSE_it)},
  };
  for (const Form &form : forms) {
    std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/" + form.file, std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(der.empty()) << form.file;
    for (Caller who : kCallers) {
      SCOPED_TRACE(std::string(name(who)) + " " + form.file);
      BIO *w = mem(), *r = mem("HTTP/1.0 200 OK\r\nContent-Type: application/pkix\r\n\r\n" + der);
      KRVN_HTTP_REQ_CTX *rctx = NATIVE(KRVN_HTTP_REQ_CTX_new, w, r, 0);
      ASSERT_NE(rctx, nullptr);
      EXPECT_EQ(call(who, &frame::http::ocsp_request_line_entry, kOcspRequestLine, rctx, "GET", "/ca.der"), 1);
      ASN1_VALUE *value = nullptr;
      int ret = -1;
      for (int i = 0; i < 50 && ret == -1; i++) ret = call(who, form.entry, form.slot, rctx, &value);
      EXPECT_EQ(ret, 1);
      ASSERT_NE(value, nullptr);
      unsigned char *out = nullptr;
      const int len = NATIVE(ASN1_item_i2d, value, &out, form.item);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(len > 0 ? len : 0)), der);
      NATIVE(CRYPTO_free, out, "", 0);
      NATIVE(ASN1_item_free, value, form.item);
      NATIVE(KRVN_HTTP_REQ_CTX_free, rctx);
      NATIVE(BIO_free, w);
      NATIVE(BIO_free, r);
    }
  }
}

// A GET through the pair over the caller's streams: the block carries the
// headers, the expected type, the ASN.1 flag and the length limit.
TEST_F(HttpFormSlots, GetPairCarriesTheTrailingArguments) {
  KORVANE_STACK_OF(CONF_VALUE) *headers = one_header();
  const std::string der = "\x30\x03" "abc";
  for (Caller who : kCallers) {
    SCOPED_TRACE(name(who));
    BIO *w = mem(), *r = mem("HTTP/1.0 200 OK\r\nContent-Type: application/x\r\nContent-Length: 5\r\n\r\n" + der);
    QX_WORD *block = call(who, &frame::http::GetBlock::Pair::build, kGetBuilder, static_cast<void *>(nullptr), 0,
                          headers, "application/x", 1, size_t{5}, 10);
    ASSERT_NE(block, nullptr);
    BIO *resp = call(who, &frame::http::GetBlock::Pair::call, kGetCaller, "http://h.test/x",
                     static_cast<const char *>(nullptr), static_cast<const char *>(nullptr), w, r,
                     static_cast<KRVN_HTTP_bio_cb_t>(nullptr), block);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(contents(resp), der);
    EXPECT_EQ(contents(w), "GET /x HTTP/1.0\r\nAccept: */*\r\nHost: h.test\r\n\r\n");
    NATIVE(BIO_free, resp);
    NATIVE(BIO_free, w);
    NATIVE(BIO_free, r);
  }
  free_headers(headers);
}

// A POST through the pair: the block carries the content type, the body
// and keep-alive, which an HTTP/1.1 answer keeps, so the context comes back.
TEST_F(HttpFormSlots, TransferPairCarriesTheTrailingArguments) {
  KORVANE_STACK_OF(CONF_VALUE) *headers = one_header();
  for (Caller who : kCallers) {
    SCOPED_TRACE(name(who));
    BIO *w = mem(), *r = mem("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), *body = mem("data");
    KRVN_HTTP_REQ_CTX *rctx = nullptr;
    QX_WORD *block = call(who, &frame::http::TransferBlock::Pair::build, kTransferBuilder,
                          static_cast<void *>(nullptr), 0, headers, "text/plain", body,
                          static_cast<const char *>(nullptr), 0, size_t{0}, 10, 1);
    ASSERT_NE(block, nullptr);
    BIO *resp = call(who, &frame::http::TransferBlock::Pair::call, kTransferCaller, &rctx, "h.test", "8080", "p", 0,
                     static_cast<const char *>(nullptr), static_cast<const char *>(nullptr), w, r,
                     static_cast<KRVN_HTTP_bio_cb_t>(nullptr), block);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp, r) << "a streamed answer is the read stream";
    EXPECT_EQ(contents(resp), "ok");
    EXPECT_EQ(contents(w), "POST /p HTTP/1.0\r\nAccept: */*\r\nHost: h.test\r\nConnection: keep-alive\r\n"
                           "Content-Type: text/plain\r\nContent-Length: 4\r\n\r\ndata");
    ASSERT_NE(rctx, nullptr) << "kept alive";
    EXPECT_EQ(NATIVE(KRVN_HTTP_is_alive, rctx), 1);
    EXPECT_EQ(NATIVE(KRVN_HTTP_close, rctx, 1), 1);
    NATIVE(BIO_free, resp);
    NATIVE(BIO_free, w);
    NATIVE(BIO_free, r);
    NATIVE(BIO_free, body);
  }
  free_headers(headers);
}

}  // namespace
