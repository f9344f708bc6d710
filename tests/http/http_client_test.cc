// Whole exchanges against our own loopback server and proxy: requests as
// they arrive, keep-alive, redirections, proxies and CONNECT tunnels.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/http.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "runtime/runtime.h"
#include "http_server.h"
#include "tests/support/err_records.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::HttpServer;
using qtest::request_line;

std::vector<int> reasons(std::string *last_data = nullptr) {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) {
    if (last_data != nullptr) *last_data = e.data;
    out.push_back(ERR_GET_REASON(e.code));
  }
  return out;
}

std::string ok(const std::string &body, const std::string &extra = "") {
  return "HTTP/1.0 200 OK\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Stands in for a TLS layer: passes the connection through and notes each call.
struct Layer {
  std::vector<std::string> calls;
  static BIO *update(BIO *bio, void *arg, int connect, int detail) {
    static_cast<Layer *>(arg)->calls.push_back(std::to_string(connect) + "," + std::to_string(detail));
    return bio;
  }
};

class Client : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    const unsigned char lo[4] = {127, 0, 0, 1};
    for (const char *name : {"localhost", "localhost2", "target.test"}) ASSERT_EQ(qx_bsdsocket_set_host(name, lo, 1), 1);
  }
  void TearDown() override {
    for (const char *name : {"localhost", "localhost2", "target.test"}) qx_bsdsocket_set_host(name, nullptr, 0);
    qtest::SocketTaskTest::TearDown();
  }
};

TEST_F(Client, AGetWithoutPathAsksForTheRootOfTheBareHost) {
  HttpServer server([](const std::string &) { return ok("hello", "Content-Type: text/plain\r\n"); });
  BIO *resp = KRVN_HTTP_get(server.url().c_str(), "", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                            "text/plain", 0, 0, 10);
  ASSERT_NE(resp, nullptr) << ERR_reason_error_string(ERR_peek_error());
  EXPECT_EQ(qtest::read_all(resp), "hello");
  BIO_free_all(resp);
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request, "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_TRUE(reasons().empty());
}

TEST_F(Client, APostCarriesItsBodyAndTheCallersHeaders) {
  HttpServer server([](const std::string &) { return ok(std::string("0\x03" "abc", 5)); });
  KORVANE_STACK_OF(CONF_VALUE) *headers = sk_CONF_VALUE_new_null();
  CONF_VALUE accept{nullptr, const_cast<char *>("Accept"), const_cast<char *>("*/*")};
  sk_CONF_VALUE_push(headers, &accept);
  BIO *body = BIO_new_mem_buf("data", 4);
  KRVN_HTTP_REQ_CTX *rctx = nullptr;
  BIO *resp = KRVN_HTTP_transfer(&rctx, "127.0.0.1", server.port().c_str(), "p", 0, "", nullptr, nullptr, nullptr,
                                 nullptr, nullptr, 0, headers, "application/x", body, nullptr, 1, 0, 10, 0);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(rctx, nullptr);
  EXPECT_EQ(qtest::read_all(resp), std::string("0\x03" "abc", 5));
  BIO_free(resp);
  EXPECT_EQ(server.seen().at(0).request,
            "POST /p HTTP/1.0\r\nAccept: */*\r\nHost: 127.0.0.1\r\nContent-Type: application/x\r\n"
            "Content-Length: 4\r\n\r\ndata");

  // A Host of the caller's replaces the context's.
  CONF_VALUE host{nullptr, const_cast<char *>("HOST"), const_cast<char *>("name.test")};
  sk_CONF_VALUE_push(headers, &host);
  resp = KRVN_HTTP_transfer(nullptr, "127.0.0.1", server.port().c_str(), "/q", 0, "", nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0, headers, nullptr, nullptr, nullptr, 1, 0, 10, 0);
  ASSERT_NE(resp, nullptr);
  BIO_free(resp);
  EXPECT_EQ(server.seen().at(1).request, "GET /q HTTP/1.0\r\nAccept: */*\r\nHOST: name.test\r\n\r\n");
  sk_CONF_VALUE_free(headers);
  BIO_free(body);
}

TEST_F(Client, KeepAliveHoldsWhileTheServerAgrees) {
  struct Case {
    const char *version;
    bool kept;
  } cases[] = {{"1.1", true}, {"1.0", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    const std::string version = c.version;
    HttpServer server([version](const std::string &) {
      return "HTTP/" + version + " 200 OK\r\nContent-Length: 2\r\n" +
             (version == "1.1" ? "Connection: keep-alive\r\n" : "") + "\r\n" + std::string("0\0", 2);
    });
    KRVN_HTTP_REQ_CTX *rctx = nullptr;
    for (int i = 0; i < 2; ++i) {
      BIO *resp = KRVN_HTTP_transfer(&rctx, "127.0.0.1", server.port().c_str(), "/", 0, "", nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 1, 0, 10, 1);
      ASSERT_NE(resp, nullptr);
      BIO_free(resp);
      EXPECT_EQ(rctx != nullptr, c.kept);
    }
    EXPECT_EQ(server.connections(), c.kept ? 1 : 2);
    EXPECT_NE(server.seen().at(1).request.find("Connection: keep-alive\r\n"), std::string::npos);
    if (rctx != nullptr) {
      EXPECT_EQ(KRVN_HTTP_close(rctx, 1), 1);
    }
  }
  EXPECT_TRUE(reasons().empty());
}

TEST_F(Client, APlainProxyGetsTheServerInTheRequestLine) {
  HttpServer direct([](const std::string &) { return ok("direct"); });
  HttpServer proxy([](const std::string &) { return ok("proxied"); });
  const std::string via = "127.0.0.1:" + proxy.port();
  struct Case {
    std::string url;
    const char *body;
    std::string line;
  } cases[] = {
      {"http://localhost:" + direct.port() + "/a", "direct", "GET /a HTTP/1.0"},
      {"http://localhost2:" + direct.port() + "/b", "proxied",
       "GET http://localhost2:" + direct.port() + "/b HTTP/1.0"},
      {"http://target.test/c", "proxied", "GET http://target.test:80/c HTTP/1.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    BIO *resp = KRVN_HTTP_get(c.url.c_str(), via.c_str(), "localhost, other", nullptr, nullptr, nullptr, nullptr, 0,
                              nullptr, nullptr, 0, 0, 10);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(qtest::read_all(resp), c.body);
    BIO_free_all(resp);
  }
  const auto at_direct = direct.seen();
  const auto at_proxy = proxy.seen();
  ASSERT_EQ(at_direct.size(), 1u);
  ASSERT_EQ(at_proxy.size(), 2u);
  EXPECT_EQ(request_line(at_direct[0].request), cases[0].line);
  EXPECT_EQ(request_line(at_proxy[0].request), cases[1].line);
  EXPECT_EQ(request_line(at_proxy[1].request), cases[2].line);
  EXPECT_NE(at_proxy[1].request.find("\r\nHost: target.test\r\n"), std::string::npos);
}

TEST_F(Client, AFailureNamesServerAndProxyButNoProxyPassword) {
  HttpServer proxy([](const std::string &) { return std::string("HTTP/1.0 404 Not Found\r\n\r\n"); });
  const std::string via = "http://user:secret@127.0.0.1:" + proxy.port();
  BIO *resp = KRVN_HTTP_transfer(nullptr, "target.test", "81", "/", 0, via.c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 10, 0);
  EXPECT_EQ(resp, nullptr);
  std::string data;
  EXPECT_EQ(reasons(&data), (std::vector<int>{HTTP_R_RECEIVED_ERROR, HTTP_R_ERROR_RECEIVING}));
  EXPECT_EQ(data, "server=http://target.test:81 proxy=http://127.0.0.1:" + proxy.port());
}

TEST_F(Client, RedirectionsAreFollowedWithinTheirLimits) {
  // Paths on the same server, then another server.
  HttpServer second([](const std::string &) { return ok("there"); });
  const std::string there = second.url("/end");
  HttpServer first([there](const std::string &req) {
    if (request_line(req) == "GET /one HTTP/1.0") return std::string("HTTP/1.0 302 Found\r\nLocation: /two\r\n\r\n");
    return "HTTP/1.0 301 Moved\r\nLocation: " + there + "\r\n\r\n";
  });
  BIO *resp = KRVN_HTTP_get(first.url("/one").c_str(), "", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                            nullptr, 0, 0, 10);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(qtest::read_all(resp), "there");
  BIO_free_all(resp);
  ASSERT_EQ(first.seen().size(), 2u);
  EXPECT_EQ(request_line(first.seen()[1].request), "GET /two HTTP/1.0");
  EXPECT_EQ(request_line(second.seen().at(0).request), "GET /end HTTP/1.0");
  EXPECT_TRUE(reasons().empty());

  // The 50th redirection is not followed.
  HttpServer loop([](const std::string &) { return std::string("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"); });
  EXPECT_EQ(KRVN_HTTP_get(loop.url("/").c_str(), "", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                          0, 0, 30),
            nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{HTTP_R_TOO_MANY_REDIRECTIONS});
  EXPECT_EQ(loop.seen().size(), 50u);

  // From TLS to plain text is refused, also after a path on the TLS server.
  const std::string plain = second.url("/plain");
  HttpServer tls([plain](const std::string &req) {
    if (request_line(req) == "GET / HTTP/1.0")
      return std::string("HTTP/1.0 302 Found\r\nLocation: /p\r\nX: y\r\n\r\n");
    return "HTTP/1.0 302 Found\r\nLocation: " + plain + "\r\n\r\n";
  });
  Layer layer;
  const std::string https = "https://127.0.0.1:" + tls.port() + "/";
  EXPECT_EQ(KRVN_HTTP_get(https.c_str(), "", nullptr, nullptr, nullptr, Layer::update, &layer, 0, nullptr, nullptr, 0,
                          0, 10),
            nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{HTTP_R_REDIRECTION_FROM_HTTPS_TO_HTTP});
  EXPECT_EQ(tls.seen().size(), 2u);
  EXPECT_EQ(tls.connections(), 2) << "the path is asked for on a new connection of the same context";
  EXPECT_EQ(layer.calls, (std::vector<std::string>{"1,1", "0,1", "1,1", "0,0"}))
      << "the layer is told of TLS, taken off and put on again, and told of the failure";
  EXPECT_EQ(second.seen().size(), 1u);
}

TEST_F(Client, ARedirectionAfterTheDeadlineEndsTheGet) {
  // The answer comes in the second after the one that started, a little
  // after the second began, well inside the wait for it.
  using namespace std::chrono_literals;
  const auto start = static_cast<time_t>(rt_time(nullptr));
  while (static_cast<time_t>(rt_time(nullptr)) == start) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(500ms);
  const auto t0 = static_cast<time_t>(rt_time(nullptr));
  HttpServer late([t0](const std::string &) {
    while (static_cast<time_t>(rt_time(nullptr)) <= t0) std::this_thread::sleep_for(10ms);
    return std::string("HTTP/1.0 302 Found\r\nLocation: /later\r\n\r\n");
  });
  EXPECT_EQ(KRVN_HTTP_get(late.url("/").c_str(), "", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                          0, 0, 1),
            nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{HTTP_R_RETRY_TIMEOUT});
  EXPECT_EQ(late.seen().size(), 1u);
}

TEST_F(Client, TlsWithoutALayerFailsBeforeConnecting) {
  HttpServer server([](const std::string &) { return ok(""); });
  EXPECT_EQ(KRVN_HTTP_open("127.0.0.1", server.port().c_str(), "", nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0,
                           10),
            nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{HTTP_R_TLS_NOT_ENABLED});
  EXPECT_EQ(server.connections(), 0);
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(KRVN_HTTP_open("h", nullptr, "proxy", nullptr, 0, mem, mem, nullptr, nullptr, 0, 0), nullptr)
      << "a caller's connection takes no proxy";
  EXPECT_EQ(KRVN_HTTP_open(nullptr, nullptr, nullptr, nullptr, 0, nullptr, mem, nullptr, nullptr, 0, 0), nullptr)
      << "a read stream needs a connection stream";
  EXPECT_EQ(reasons(), (std::vector<int>{ERR_R_PASSED_INVALID_ARGUMENT, ERR_R_PASSED_INVALID_ARGUMENT}));
  BIO_free(mem);
}

TEST_F(Client, ATunnelOpensWithTheProxysBlessing) {
  HttpServer proxy([](const std::string &req) {
    if (req.rfind("CONNECT ", 0) == 0)
      return std::string("HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\nConnection: keep-alive\r\n\r\n");
    return ok("through");
  });
  BIO *conn = BIO_new_connect(("127.0.0.1:" + proxy.port()).c_str());
  ASSERT_EQ(BIO_do_connect(conn), 1);
  BIO *diag = BIO_new(BIO_s_mem());
  ASSERT_EQ(KRVN_HTTP_proxy_connect(conn, "target.test", nullptr, "Aladdin", "open sesame", 10, diag, "prog"), 1);
  EXPECT_EQ(proxy.seen().at(0).request,
            "CONNECT target.test:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
            "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  EXPECT_EQ(BIO_next(conn), nullptr) << "the buffer is taken off again";
  // The tunnel carries the exchange that follows.
  KRVN_HTTP_REQ_CTX *rctx = KRVN_HTTP_REQ_CTX_new(conn, conn, 0);
  ASSERT_EQ(KRVN_HTTP_REQ_CTX_set_request_line(rctx, 0, nullptr, nullptr, "/in"), 1);
  BIO *resp = KRVN_HTTP_REQ_CTX_exchange(rctx);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(qtest::read_all(resp), "through");
  KRVN_HTTP_REQ_CTX_free(rctx);
  EXPECT_EQ(qtest::read_all(diag), "");
  EXPECT_TRUE(reasons().empty());
  BIO_free(diag);
  BIO_free_all(conn);
}

TEST_F(Client, ATunnelRefusedSaysWhy) {
  struct Case {
    std::string reply;
    int reason;
    const char *data, *diag;
  } cases[] = {
      {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", HTTP_R_CONNECT_FAILURE,
       "reason=407 Proxy Authentication Required", "prog: HTTP CONNECT failed, reason=407 Proxy Authentication Required\n"},
      {"SSH-2.0-Server_1.0\r\n\r\n", HTTP_R_HEADER_PARSE_ERROR, "", "prog: HTTP CONNECT failed, non-HTTP response\n"},
      {"HTTP/2.0 200 OK here\r\n\r\n", HTTP_R_RECEIVED_WRONG_HTTP_VERSION, "",
       "prog: HTTP CONNECT failed, bad HTTP version 2.0\n"},
      {"short\r\n", HTTP_R_FAILED_READING_DATA, "", "prog: HTTP CONNECT failed reading data\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    const std::string reply = c.reply;
    HttpServer proxy([reply](const std::string &) { return reply; });
    BIO *conn = BIO_new_connect(("127.0.0.1:" + proxy.port()).c_str());
    ASSERT_EQ(BIO_do_connect(conn), 1);
    BIO *diag = BIO_new(BIO_s_mem());
    EXPECT_EQ(KRVN_HTTP_proxy_connect(conn, "target.test", "8443", nullptr, nullptr, 10, diag, "prog"), 0);
    std::string data;
    EXPECT_EQ(reasons(&data), std::vector<int>{c.reason});
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(qtest::read_all(diag), c.diag);
    EXPECT_EQ(request_line(proxy.seen().at(0).request), "CONNECT target.test:8443 HTTP/1.0");
    BIO_free(diag);
    BIO_free_all(conn);
  }
}

}  // namespace
