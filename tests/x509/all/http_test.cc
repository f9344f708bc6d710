// Fetching a certificate or a revocation list from our own loopback
// server: the response is decoded with the item asked for, and one longer
// than that item may be is refused.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/http.h"
#include "include/korvane/httperr.h"
#include "include/korvane/x509.h"
#include "tests/http/http_server.h"
#include "tests/support/err_records.h"
#include "tests/support/socket_task.h"
#include "tests/x509/cmp/cmp_fixture.h"

namespace {

using qtest::HttpServer;

std::string answer(const std::string &body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: application/pkix-cert\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class LoadHttp : public qtest::SocketTaskTest {};

TEST_F(LoadHttp, ACertificateIsFetchedAndDecoded) {
  const qtest::Bytes der = qtest::read_vector("x509_sign/rsa_self.der");
  HttpServer server([&](const std::string &) { return answer(std::string(der.begin(), der.end())); });
  qtest::CertPtr x(X509_load_http(server.url("/ca.der").c_str(), nullptr, nullptr, 10));
  ASSERT_NE(x, nullptr) << ERR_reason_error_string(ERR_peek_error());
  EXPECT_EQ(qtest::der_of(x.get()), der);
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(qtest::request_line(server.seen()[0].request), "GET /ca.der HTTP/1.0");
}

TEST_F(LoadHttp, AResponseOverTheCertificateLimitIsRefused) {
  // A certificate's header and content, 102401 bytes in all.
  std::string body = "\x30\x83\x01\x8f\xfc";
  body.resize(102401, '\0');
  HttpServer server([&](const std::string &) { return answer(body); });
  EXPECT_EQ(X509_load_http(server.url("/big").c_str(), nullptr, nullptr, 10), nullptr);
  // Refused by its announced length or by its DER header, whichever the
  // client reads first.
  bool too_long = false;
  for (const auto &e : qtest::drain_errors()) {
    const int r = ERR_GET_REASON(e.code);
    too_long |= ERR_GET_LIB(e.code) == ERR_LIB_HTTP &&
                (r == HTTP_R_MAX_RESP_LEN_EXCEEDED || r == HTTP_R_ASN1_LEN_EXCEEDS_MAX_RESP_LEN);
  }
  EXPECT_TRUE(too_long);
}

TEST_F(LoadHttp, AListIsFetchedAndMayRunPastTheCertificateLimit) {
  const qtest::Bytes der = qtest::read_vector("x509_crl/crl.der");
  HttpServer server([&](const std::string &) { return answer(std::string(der.begin(), der.end())); });
  X509_CRL *crl = X509_CRL_load_http(server.url("/ca.crl").c_str(), nullptr, nullptr, 10);
  ASSERT_NE(crl, nullptr) << ERR_reason_error_string(ERR_peek_error());
  X509_CRL_free(crl);

  // 102401 bytes whose content is no list: the length passes and the
  // decoding fails, where a certificate would stop at the length.
  std::string body = "\x30\x83\x01\x8f\xfc";
  body.resize(102401, '\0');
  HttpServer big([&](const std::string &) { return answer(body); });
  EXPECT_EQ(X509_CRL_load_http(big.url("/big").c_str(), nullptr, nullptr, 10), nullptr);
  for (const auto &e : qtest::drain_errors()) EXPECT_NE(ERR_GET_LIB(e.code), ERR_LIB_HTTP);
}

}  // namespace
