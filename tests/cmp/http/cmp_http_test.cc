// CMP over HTTP against Python's http.server (cmp_http_server.py, running
// natively on the host) in front of our server program: the request's
// headers, the connection kept only while a transaction goes on, the log
// lines, the limits and failures the HTTP client reports, and the TLS
// decision reaching the HTTP callback.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/http.h"
#include "tests/cmp/http_peer_fixture.h"
#include "tests/cmp/srv_fixture.h"

namespace {

using namespace qtest::cmp;

// Drives the HTTP client against a Python peer on loopback whose answers come from the helper
// server program. A test builds a client, makes a request message and sends it, mostly through
// exchange(), then judges the outcome by the captured log lines, by whether ctx->http_ctx is still
// set and by the peer's own request log. Log lines pile up over a test, so one that looks at a
// later exchange by itself has to clear or capture them anew first.
class CmpHttp : public HttpPeerTest {
 protected:
  void SetUp() override {
    HttpPeerTest::SetUp();
    start(QUORIX_CMP_HTTP_SERVER, QUORIX_CMP_SRV_HELPER);
    // The port is known once start() has the peer running. A fatal failure inside start() returns
    // from that call alone, but gtest then skips the test body.
    port_ = port();
  }
  // A MAC-protected client for the server's path, keeping connections.
  Ctx client(const char *path = "/pkix/") {
    // The qualified call is needed because this overload hides the base one. Keep-alive is on for
    // the clients made here, so a closed connection is the library's own decision.
    Ctx ctx = HttpPeerTest::client(true, path);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_KEEP_ALIVE, 1);
    return ctx;
  }

  int port_ = 0;
};

// Matches the whole line, not a part of it, so an expected text must include the port and any
// suffix.
bool logged(const std::string &text) {
  for (const auto &l : log_lines())
    if (l.msg == text) return true;
  return false;
}

// Sends the request and runs the reply through the context's checks, as the next message of a
// transaction needs. ASSERT cannot be used in a function returning a value, so callers must test
// the result for null.
Msg exchange(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req) {
  Msg rsp(KRVN_CMP_MSG_http_perform(ctx, req));
  EXPECT_TRUE(rsp) << reasons();
  if (rsp) {
    EXPECT_EQ(krvn_cmp_msg_check_update(ctx, rsp.get(), nullptr, 0), 1) << reasons();
  }
  return rsp;
}

TEST_F(CmpHttp, AnEnrolmentKeepsItsConnectionUntilTheCertConf) {
  Ctx ctx = client();
  Msg ir(krvn_cmp_certreq_new(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr));
  Msg ip = exchange(ctx.get(), ir.get());
  ASSERT_TRUE(ip);
  ASSERT_EQ(KRVN_CMP_MSG_get_bodytype(ip.get()), KRVN_CMP_PKIBODY_IP);
  EXPECT_TRUE(logged("connecting to CMP server 127.0.0.1:" + std::to_string(port_)));
  EXPECT_TRUE(logged("finished reading response from CMP server"));
  EXPECT_FALSE(logged("disconnected from CMP server"));
  EXPECT_NE(ctx->http_ctx, nullptr);

  const KRVN_CMP_CERTRESPONSE *crep = sk_KRVN_CMP_CERTRESPONSE_value(ip->body->value.ip->response, 0);
  // get1 yields a reference of our own and set0 takes it over, so nothing is freed here.
  ASSERT_EQ(krvn_cmp_ctx_set0_newCert(ctx.get(), krvn_cmp_certresponse_get1_cert(ctx.get(), crep)), 1);
  // Without this the "connecting" line of the first exchange would still be found below.
  log_lines().clear();
  Msg conf(krvn_cmp_certConf_new(ctx.get(), 0, 0, nullptr));
  Msg done = exchange(ctx.get(), conf.get());
  ASSERT_TRUE(done);
  EXPECT_EQ(KRVN_CMP_MSG_get_bodytype(done.get()), KRVN_CMP_PKIBODY_PKICONF);
  EXPECT_FALSE(logged("connecting to CMP server 127.0.0.1:" + std::to_string(port_))) << "the same connection";
  EXPECT_TRUE(logged("disconnected from CMP server"));
  EXPECT_EQ(ctx->http_ctx, nullptr);
  EXPECT_EQ(requests(), "1 ir\n1 certConf\n");
}

TEST_F(CmpHttp, AGenmClosesTheConnectionDespiteKeepAlive) {
  Ctx ctx = client();
  Msg genm(krvn_cmp_genm_new(ctx.get()));
  Msg genp = exchange(ctx.get(), genm.get());
  ASSERT_TRUE(genp);
  EXPECT_EQ(KRVN_CMP_MSG_get_bodytype(genp.get()), KRVN_CMP_PKIBODY_GENP);
  EXPECT_TRUE(logged("disconnected from CMP server"));
  EXPECT_EQ(ctx->http_ctx, nullptr);
  EXPECT_EQ(requests(), "1 genm\n");
}

TEST_F(CmpHttp, AnswersTheClientCannotTakeGiveNull) {
  const struct {
    const char *path;
    int reason;
  } rows[] = {
      {"/big", HTTP_R_MAX_RESP_LEN_EXCEEDED},
      {"/text", HTTP_R_UNEXPECTED_CONTENT_TYPE},
      {"/fail", HTTP_R_RECEIVED_ERROR},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path);
    Ctx ctx = client(row.path);
    Msg genm(krvn_cmp_genm_new(ctx.get()));
    ERR_clear_error();
    // Called directly, since exchange() would count the expected null as a failure.
    EXPECT_EQ(KRVN_CMP_MSG_http_perform(ctx.get(), genm.get()), nullptr);
    const auto errs = take_errors();
    bool found = false;
    // One matching record is enough; others may be queued around it.
    for (const auto &e : errs) found |= e.lib == ERR_LIB_HTTP && e.reason == row.reason;
    EXPECT_TRUE(found) << errors_text(errs);
    EXPECT_EQ(ctx->http_ctx, nullptr);
  }
}

TEST_F(CmpHttp, WithoutAPortTheLogLineEndsInTheColon) {
  // The port then comes from the server's own text.
  Ctx ctx = client();
  const std::string server = "127.0.0.1:" + std::to_string(port_);
  KRVN_CMP_CTX_set_serverPort(ctx.get(), 0);
  KRVN_CMP_CTX_set1_server(ctx.get(), server.c_str());
  Msg genm(krvn_cmp_genm_new(ctx.get()));
  Msg genp = exchange(ctx.get(), genm.get());
  ASSERT_TRUE(genp);
  EXPECT_TRUE(logged("connecting to CMP server " + server + ":"));
}

// Stands in for the TLS layer: records the call and leaves the stream as it is.
int g_connect_calls = 0;
// Calls with connect or detail 0, or without the argument, are not counted, so closing the
// connection leaves the count alone.
BIO *http_cb(BIO *bio, void *arg, int connect, int detail) {
  if (connect != 0 && detail != 0 && arg != nullptr) g_connect_calls++;
  return bio;
}

TEST_F(CmpHttp, AnHttpCallbackArgumentMeansTls) {
  Ctx ctx = client();
  int arg = 0;
  // -1 means that the option was not set, which leaves the decision to the callback argument.
  ASSERT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), KRVN_CMP_OPT_USE_TLS), -1);
  KRVN_CMP_CTX_set_http_cb(ctx.get(), http_cb);
  KRVN_CMP_CTX_set_http_cb_arg(ctx.get(), &arg);
  g_connect_calls = 0;
  Msg genm(krvn_cmp_genm_new(ctx.get()));
  Msg genp = exchange(ctx.get(), genm.get());
  ASSERT_TRUE(genp);
  EXPECT_TRUE(logged("connecting to CMP server 127.0.0.1:" + std::to_string(port_) + " using TLS"));
  EXPECT_EQ(g_connect_calls, 1);

  // The option set to 0 overrides the argument.
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_USE_TLS, 0);
  KRVN_CMP_CTX_reinit(ctx.get());
  capture_log(ctx.get());
  // Reset so that the 0 expected below speaks for the second exchange.
  g_connect_calls = 0;
  genm = Msg(krvn_cmp_genm_new(ctx.get()));
  genp = exchange(ctx.get(), genm.get());
  ASSERT_TRUE(genp);
  EXPECT_TRUE(logged("connecting to CMP server 127.0.0.1:" + std::to_string(port_)));
  EXPECT_EQ(g_connect_calls, 0);
}

TEST(CmpHttpArgs, NullArguments) {
  EXPECT_EQ(KRVN_CMP_MSG_http_perform(nullptr, nullptr), nullptr);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
}

}  // namespace
