// The shim object: its first tick's demands, ticks that only wait,
// failures kept inside it as a QUIC error code with their errors while the
// caller's queue stays as it was, the alerts it reports, and the callbacks
// it cannot do without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/tls_shim/shim_pair.h"
#include "tests/support/err_records.h"

namespace {

using qtest::qtls::Alpn;
using qtest::qtls::Bytes;
using qtest::qtls::ShimPair;

// An error the caller had queued before a tick.
void queue_callers_error() { ERR_raise_data(ERR_LIB_SSL, SSL_R_BAD_VALUE, "the caller's"); }
void expect_only_callers_error() {
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_BAD_VALUE, "the caller's"}));
}

std::string cover_text(uint64_t code, const char *msg) {
  return "handshake layer error, error code " + std::to_string(code) + " (0x" +
         (code == 1 ? std::string("1") : std::string("178")) + ") (\"" + msg + "\")";
}

// The shim failed with code and msg; its state ends with the cover error.
void expect_kept(QUIC_TLS *q, uint64_t code, const char *msg) {
  const qtest::qtls::KeptError k = qtest::qtls::kept_error(q);
  EXPECT_EQ(k.code, code);
  EXPECT_EQ(k.msg, msg);
  ASSERT_FALSE(k.errors.empty());
  EXPECT_EQ(k.errors.back().code, ERR_PACK(ERR_LIB_SSL, 0, SSL_R_QUIC_HANDSHAKE_LAYER_ERROR));
  EXPECT_EQ(k.errors.back().data, cover_text(code, msg));
  EXPECT_EQ(k.errors.back().file, "ssl/quic/quic_tls");
}

// The connections' clock belongs to a registered task.
class QuicTlsShim : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
  void TearDown() override {
    ERR_clear_error();
    RuntimeTest::TearDown();
  }
};

TEST_F(QuicTlsShim, AClientWithoutAlpnFailsAtItsFirstTickAndTheCallersQueueStays) {
  ShimPair p(nullptr, false);
  queue_callers_error();
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 0);
  expect_only_callers_error();
  expect_kept(p.cq.get(), 0x178, "ALPN must be configured when using QUIC");
  EXPECT_TRUE(p.crec.offers.empty());
  EXPECT_EQ(qtest::qtls::kept_error(p.cq.get()).errors.size(), 1u);
}

TEST_F(QuicTlsShim, AServerWithoutAlpnCallbackFailsAsAnInternalError) {
  ShimPair p(nullptr, true, false);
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);
  EXPECT_EQ(krvn_quic_tls_tick(p.sq.get()), 0);
  expect_kept(p.sq.get(), 1, "internal error");
  EXPECT_EQ(p.srec.recv_calls, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A tick that only waits for the peer is no failure, also when the
// caller's queue held an error before it.
TEST_F(QuicTlsShim, TicksThatWaitReturnOneAndQueueNothing) {
  ShimPair p;
  EXPECT_EQ(krvn_quic_tls_get_error(p.cq.get(), nullptr, nullptr, nullptr), 0);
  queue_callers_error();
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);
  ASSERT_EQ(p.crec.offers.size(), 1u);
  EXPECT_EQ(p.srec.inbound[0].size(), 1u);
  EXPECT_EQ(p.srec.inbound[0].front()[0], 1);  // ClientHello
  const int calls = p.crec.recv_calls;
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);
  EXPECT_GT(p.crec.recv_calls, calls);
  EXPECT_EQ(p.crec.offers.size(), 1u);
  // The handshake call empties the queue first, as every TLS handshake
  // call does; the tick adds nothing.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(krvn_quic_tls_get_error(p.cq.get(), nullptr, nullptr, nullptr), 0);
}

TEST_F(QuicTlsShim, AHandshakeThatCompletesWithoutAProtocolFails) {
  ShimPair p;
  p.alpn = Alpn::kNoAck;
  const ShimPair::Result r = p.run();
  EXPECT_EQ(r.client, 0);
  expect_kept(p.cq.get(), 0x178, "no application protocol negotiated");
  EXPECT_EQ(p.crec.completions, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // Failed is final: no more calls into TLS.
  const int calls = p.crec.recv_calls;
  const size_t offers = p.crec.offers.size();
  p.crec.queue(3, Bytes(8, 0));
  EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 0);
  EXPECT_EQ(p.crec.recv_calls, calls);
  EXPECT_EQ(p.crec.offers.size(), offers);
}

TEST_F(QuicTlsShim, AlertsOfAFailingHandshakeGoToTheAlertCallback) {
  const struct {
    const char *what;
    Alpn alpn;
    int server_params_result;
    int alert;  // -1: whichever the extension's refusal sends
  } rows[] = {
      {"no common protocol", Alpn::kFatal, 1, SSL_AD_NO_APPLICATION_PROTOCOL},
      {"server refuses the client's parameters", Alpn::kSelectH3, 0, -1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ShimPair p;
    p.alpn = row.alpn;
    p.srec.params_result = row.server_params_result;
    const ShimPair::Result r = p.run();
    EXPECT_EQ(r.client, 1);
    EXPECT_EQ(r.server, 0);
    ASSERT_EQ(p.srec.alerts.size(), 1u);
    if (row.alert != -1) {
      EXPECT_EQ(p.srec.alerts[0], row.alert);
    }
    EXPECT_TRUE(p.crec.alerts.empty());
    expect_kept(p.sq.get(), 1, "internal error");
    EXPECT_GT(qtest::qtls::kept_error(p.sq.get()).errors.size(), 1u);  // with TLS's own
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(QuicTlsShim, AClientThatCannotVerifyTheServerReportsItsAlert) {
  ShimPair p;
  X509_STORE *empty = X509_STORE_new();
  ASSERT_NE(empty, nullptr);
  SSL_CTX_set_cert_store(p.ctx.client.get(), empty);
  p.client.reset(SSL_new(p.ctx.client.get()));
  static const unsigned char h3[] = {2, 'h', '3'};
  ASSERT_EQ(SSL_set_alpn_protos(p.client.get(), h3, sizeof h3), 0);
  const QUIC_TLS_ARGS a = p.crec.args(p.client.get(), false);
  p.cq.reset(krvn_quic_tls_new(&a));
  const ShimPair::Result r = p.run();
  EXPECT_EQ(r.client, 0);
  EXPECT_EQ(p.crec.alerts, (std::vector<int>{SSL_AD_UNKNOWN_CA}));
  expect_kept(p.cq.get(), 1, "internal error");
}

TEST_F(QuicTlsShim, AHandshakeCompleteCallbackThatRefusesEndsTheTick) {
  ShimPair p;
  p.crec.complete_result = 0;
  const ShimPair::Result r = p.run();
  EXPECT_EQ(r.client, 0);
  EXPECT_EQ(p.crec.completions, 1);
  EXPECT_EQ(krvn_quic_tls_get_error(p.cq.get(), nullptr, nullptr, nullptr), 0);
}

TEST_F(QuicTlsShim, EachCryptoCallbackIsRequired) {
  for (int missing = 0; missing < 3; missing++) {
    SCOPED_TRACE(missing);
    qtest::qtls::Recorder rec;
    QUIC_TLS_ARGS a = rec.args(nullptr, false);
    if (missing == 0) a.crypto_send_cb = nullptr;
    if (missing == 1) a.crypto_recv_rcd_cb = nullptr;
    if (missing == 2) a.crypto_release_rcd_cb = nullptr;
    EXPECT_EQ(krvn_quic_tls_new(&a), nullptr);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, ""}));
  }
  krvn_quic_tls_free(nullptr);
}

}  // namespace

namespace {

// What the channel asks after an alert: was the last message received a
// CertificateRequest (QUIC has no post-handshake authentication), and does
// the session carry a max_early_data QUIC does not allow.
TEST_F(QuicTlsShim, APostHandshakeCertificateRequestIsTold) {
  ShimPair p;
  ASSERT_EQ(p.run().client, 1);
  ASSERT_EQ(p.crec.completions, 1);
  EXPECT_EQ(krvn_quic_tls_is_cert_request(p.cq.get()), 0);
  // A CertificateRequest with an empty context and one signature scheme,
  // at 1-RTT, behind the server's tickets.
  p.crec.queue(3, {13, 0, 0, 11, 0, 0, 8, 0, 13, 0, 4, 0, 2, 4, 3});
  int r = 1;
  for (int i = 0; i < 4 && r == 1; i++) r = krvn_quic_tls_tick(p.cq.get());
  EXPECT_EQ(r, 0);
  EXPECT_EQ(p.crec.alerts, (std::vector<int>{SSL_AD_UNEXPECTED_MESSAGE}));
  EXPECT_EQ(krvn_quic_tls_is_cert_request(p.cq.get()), 1);
}

TEST_F(QuicTlsShim, OnlyNoEarlyDataOrAllOnesIsAGoodMaxEarlyData) {
  const struct {
    uint32_t server_max;
    int bad;
  } rows[] = {{0, 0}, {0xffffffffu, 0}, {16384, 1}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.server_max);
    ShimPair p;
    ASSERT_EQ(SSL_set_max_early_data(p.server.get(), row.server_max), 1);
    ASSERT_EQ(p.run().client, 1);
    for (int i = 0; i < 2; i++) EXPECT_EQ(krvn_quic_tls_tick(p.cq.get()), 1);  // the tickets
    EXPECT_EQ(p.crec.waiting(3), 0u);
    EXPECT_EQ(krvn_quic_tls_has_bad_max_early_data(p.cq.get()), row.bad);
  }
}

}  // namespace
