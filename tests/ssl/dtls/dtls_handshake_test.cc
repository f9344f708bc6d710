// Our DTLS client against our DTLS server, stepped in one thread on the
// stopped clock. Each side has a datagram pair of its own; the test moves
// the datagrams between the far ends, so it can drop, repeat, reorder or
// hold back any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "ssl/ssl_local.h"
#include "tests/runtime/runtime_fixture.h"

namespace {

using Datagram = std::vector<unsigned char>;
using Flight = std::vector<Datagram>;

constexpr ULONG kBase = 1500000000;
constexpr uint64_t kSecond = 1000000;
constexpr unsigned char kCcs = 20;
constexpr unsigned char kHandshake = 22;
constexpr unsigned char kAppData = 23;

std::string fixture(const char *name) { return std::string(QUORIX_VECTORS_DIR "/x509_verify/") + name; }

// A datagram's first record: its type and epoch.
unsigned char type_of(const Datagram &d) { return d.empty() ? 0 : d[0]; }
unsigned epoch_of(const Datagram &d) { return d.size() < 5 ? 0xFFFF : unsigned(d[3]) << 8 | d[4]; }

// One side: the connection, the far end of its pair, whether its
// handshake is done and what it read since.
struct Side {
  SSL *ssl = nullptr;
  BIO *far = nullptr;
  bool done = false;
  std::vector<std::string> got;
};

class DtlsPairTest : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    at(0);
    sctx_ = SSL_CTX_new(DTLS_any_version_server_method());
    cctx_ = SSL_CTX_new(DTLS_any_version_client_method());
    ASSERT_NE(sctx_, nullptr);
    ASSERT_NE(cctx_, nullptr);
    ASSERT_EQ(SSL_CTX_use_certificate_file(sctx_, fixture("rsa_leaf.pem").c_str(), SSL_FILETYPE_PEM), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(sctx_, fixture("rsa_leaf.key").c_str(), SSL_FILETYPE_PEM), 1);
    // RSA key transport: the suite needs no ServerKeyExchange.
    ASSERT_EQ(SSL_CTX_set_cipher_list(cctx_, "AES128-GCM-SHA256"), 1);
    client_ = Side{};
    server_ = Side{};
    open(client_, cctx_);
    open(server_, sctx_);
    SSL_set_connect_state(client_.ssl);
    SSL_set_accept_state(server_.ssl);
  }
  void TearDown() override {
    for (Side *s : {&client_, &server_}) {
      SSL_free(s->ssl);
      BIO_free(s->far);
    }
    SSL_CTX_free(cctx_);
    SSL_CTX_free(sctx_);
    RuntimeTest::TearDown();
  }
  void open(Side &side, SSL_CTX *ctx) {
    side.ssl = SSL_new(ctx);
    ASSERT_NE(side.ssl, nullptr);
    BIO *near = nullptr;
    ASSERT_EQ(BIO_new_bio_dgram_pair(&near, 0, &side.far, 0), 1);
    SSL_set_bio(side.ssl, near, near);
  }
  void at(uint64_t us) {
    now_ = us;
    qx_clock_freeze(kBase + static_cast<ULONG>(us / kSecond), static_cast<ULONG>(us % kSecond));
  }
  // Everything the side wrote since the last call.
  static Flight sent(Side &side) {
    Flight f;
    unsigned char buf[20000];
    for (int n; (n = BIO_read(side.far, buf, sizeof buf)) > 0;) f.emplace_back(buf, buf + n);
    return f;
  }
  static void deliver(Side &to, const Flight &f) {
    for (const Datagram &d : f) ASSERT_EQ(BIO_write(to.far, d.data(), static_cast<int>(d.size())), int(d.size()));
  }
  // One turn of a side: the handshake until it is done, then a read; false
  // when it failed.
  static bool step(Side &side) {
    if (!side.done) {
      const int r = SSL_do_handshake(side.ssl);
      if (r == 1) side.done = true;
      return r == 1 || SSL_get_error_kind(side.ssl, r) == SSL_ERROR_WANT_READ;
    }
    char buf[256];
    for (;;) {
      const int r = SSL_read(side.ssl, buf, sizeof buf);
      if (r <= 0) return SSL_get_error_kind(side.ssl, r) == SSL_ERROR_WANT_READ;
      side.got.emplace_back(buf, buf + r);
    }
  }
  // Time left on a side's retransmission timer; 0 when none runs.
  static uint64_t left(Side &side) {
    bsd_timeval tv{};
    if (SSL_control(side.ssl, DTLS_CTRL_GET_TIMEOUT, 0, &tv) != 1) return 0;
    return static_cast<uint64_t>(tv.tv_sec) * kSecond + static_cast<uint64_t>(tv.tv_usec);
  }
  // Turns until both handshakes are done or one side fails; each flight
  // passes the filter on its way. When nothing moves, the clock goes on to
  // the first timer's end.
  bool run(const std::function<Flight(bool to_server, Flight)> &filter, int turns = 200) {
    for (int i = 0; i < turns && !(client_.done && server_.done); ++i) {
      if (!step(client_)) return false;
      const Flight up = filter(true, sent(client_));
      deliver(server_, up);
      if (!step(server_)) return false;
      const Flight down = filter(false, sent(server_));
      deliver(client_, down);
      if (up.empty() && down.empty() && !(client_.done && server_.done)) {
        uint64_t wait = 0;
        for (Side *s : {&client_, &server_})
          if (const uint64_t l = left(*s); l != 0) wait = wait == 0 ? l : std::min(wait, l);
        if (wait == 0) {
          ADD_FAILURE() << "stalled at turn " << i << " client " << client_.done << " server " << server_.done;
          return false;
        }
        at(now_ + wait);
      }
    }
    return client_.done && server_.done;
  }
  static Flight pass(bool, Flight f) { return f; }
  // The whole handshake over a clean link, the client's first datagram kept.
  bool run_keeping_hello(Datagram &hello) {
    const bool ok = run([&hello](bool to_server, Flight f) {
      if (to_server && hello.empty() && !f.empty()) hello = f[0];
      return f;
    });
    report_errors();
    return ok;
  }
  void report_errors() {
    const char *file = nullptr;
    int line = 0;
    while (unsigned long e = ERR_get_error_line(&file, &line))
      ADD_FAILURE() << ERR_reason_error_string(e) << " at " << file << ":" << line;
  }
  void expect_echo() {
    const std::string ping = "ping over datagrams";
    const std::string pong = "pong";
    ASSERT_EQ(SSL_write(client_.ssl, ping.data(), int(ping.size())), int(ping.size()));
    deliver(server_, sent(client_));
    ASSERT_TRUE(step(server_));
    ASSERT_EQ(SSL_write(server_.ssl, pong.data(), int(pong.size())), int(pong.size()));
    deliver(client_, sent(server_));
    ASSERT_TRUE(step(client_));
    EXPECT_EQ(server_.got, std::vector<std::string>{ping});
    EXPECT_EQ(client_.got, std::vector<std::string>{pong});
  }
  // Runs to the point where the server is done and its last flight is
  // held back; the flight.
  Flight server_done_flight_held() {
    Flight held;
    for (int i = 0; i < 20 && !server_.done; ++i) {
      EXPECT_TRUE(step(client_));
      deliver(server_, sent(client_));
      EXPECT_TRUE(step(server_));
      Flight down = sent(server_);
      if (server_.done) held = down;
      else deliver(client_, down);
    }
    EXPECT_TRUE(server_.done);
    EXPECT_FALSE(client_.done);
    return held;
  }
  uint64_t now_ = 0;
  SSL_CTX *sctx_ = nullptr;
  SSL_CTX *cctx_ = nullptr;
  Side client_;
  Side server_;
};

// A ClientHello of the old epoch replayed after the handshake starts
// nothing.
TEST_F(DtlsPairTest, HandshakeCompletesAndCarriesDataBothWays) {
  Datagram hello;
  ASSERT_TRUE(run_keeping_hello(hello));
  EXPECT_EQ(SSL_version(client_.ssl), DTLS1_2_VERSION);
  ASSERT_EQ(epoch_of(hello), 0u);
  deliver(server_, {hello});
  ASSERT_TRUE(step(server_));
  EXPECT_EQ(SSL_in_init(server_.ssl), 0);
  EXPECT_TRUE(sent(server_).empty());
  expect_echo();
}

// The cipher suites a DTLS ClientHello datagram offers: after the record
// header (13 bytes), the handshake header (12), the version and random
// (34), the session id and the cookie, each with a 1-byte length.
std::vector<uint16_t> offered_suites(const Datagram &d) {
  size_t at = 13 + 12 + 34;
  for (int skip = 0; skip < 2; ++skip) at += at < d.size() ? 1 + d[at] : 0;
  std::vector<uint16_t> out;
  if (at + 2 > d.size()) return out;
  const size_t len = size_t(d[at]) << 8 | d[at + 1];
  for (size_t i = at + 2; i + 1 < at + 2 + len && i + 1 < d.size(); i += 2) out.push_back(uint16_t(d[i] << 8 | d[i + 1]));
  return out;
}

bool is_tls13_suite(const SSL_CIPHER *c) { return SSL_CIPHER_get_protocol_id(c) >> 8 == 0x13; }

// A DTLS context's cipher list, the default one and one set by the
// application, starts with the TLS 1.3 suites like any context's; a DTLS
// ClientHello never offers them, and the handshake goes on without them.
TEST_F(DtlsPairTest, Tls13SuitesHeadTheListButNeverGoOnTheWire) {
  SSL_CTX *fresh = SSL_CTX_new(DTLS_any_version_client_method());
  ASSERT_NE(fresh, nullptr);
  for (const KORVANE_STACK_OF(SSL_CIPHER) *list : {SSL_CTX_get_ciphers(fresh), SSL_get_ciphers(client_.ssl)}) {
    ASSERT_GT(sk_SSL_CIPHER_num(list), 3);
    for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i)
      EXPECT_EQ(is_tls13_suite(sk_SSL_CIPHER_value(list, i)), i < 3) << SSL_CIPHER_get_name(sk_SSL_CIPHER_value(list, i));
  }
  SSL_CTX_free(fresh);

  Datagram hello;
  ASSERT_TRUE(run_keeping_hello(hello));
  // The one suite below TLS 1.3 alone: DTLS signals renegotiation by
  // extension.
  EXPECT_EQ(offered_suites(hello), (std::vector<uint16_t>{0x009C}));
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(client_.ssl)), "AES128-GCM-SHA256");
}

// A lost, repeated or reordered datagram costs at most a retransmission.
TEST_F(DtlsPairTest, LossyLinkHandshakeCompletes) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    TearDown();
    SetUp();
    std::mt19937 rng(seed);
    auto lossy = [&rng](bool, Flight f) {
      Flight out;
      for (Datagram &d : f) {
        const unsigned roll = rng() % 10;
        if (roll < 2) continue;
        out.push_back(d);
        if (roll == 2) out.push_back(d);
      }
      if (out.size() > 1 && rng() % 3 == 0) std::swap(out[0], out[out.size() - 1]);
      return out;
    };
    const bool ok = run(lossy);
    report_errors();
    ASSERT_TRUE(ok);
    expect_echo();
  }
}

// Nothing comes back: after twelve timeouts the client gives up.
TEST_F(DtlsPairTest, SilentPeerEndsInReadTimeout) {
  EXPECT_FALSE(run([](bool to_server, Flight f) { return to_server ? Flight{} : f; }));
  EXPECT_FALSE(client_.done);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_READ_TIMEOUT_EXPIRED);
}

// The server's last flight is lost: the client sends its flight again, and
// the server, done already, answers that Finished with its own flight:
// NewSessionTicket and ChangeCipherSpec under epoch 0, then Finished under
// epoch 1.
TEST_F(DtlsPairTest, RepeatedFinishedResendsTheLastFlight) {
  const Flight lost = server_done_flight_held();
  ASSERT_FALSE(lost.empty());
  at(now_ + left(client_));
  ASSERT_TRUE(step(client_));
  const Flight again = sent(client_);
  ASSERT_FALSE(again.empty());
  deliver(server_, again);
  ASSERT_TRUE(step(server_));
  const Flight resent = sent(server_);
  std::vector<std::pair<unsigned, unsigned>> shape;
  for (const Datagram &d : resent) shape.emplace_back(type_of(d), epoch_of(d));
  const std::vector<std::pair<unsigned, unsigned>> want = {{kHandshake, 0}, {kCcs, 0}, {kHandshake, 1}};
  EXPECT_EQ(shape, want);
  deliver(client_, resent);
  ASSERT_TRUE(step(client_));
  report_errors();
  ASSERT_TRUE(client_.done);
  expect_echo();
}

// Application records that overtake the server's Finished wait for it and
// come out in sequence order, a repeated one once; at most 100 wait.
TEST_F(DtlsPairTest, ApplicationDataBeforeFinishedIsKept) {
  struct Case {
    const char *title;
    int records;
    size_t kept;
  };
  for (const Case c : {Case{"three, reordered and one repeated", 3, 3}, Case{"the 101st dropped", 101, 100}}) {
    SCOPED_TRACE(c.title);
    TearDown();
    SetUp();
    Flight flight = server_done_flight_held();
    // NewSessionTicket and ChangeCipherSpec, then Finished alone in the
    // new epoch.
    ASSERT_GE(flight.size(), 2u);
    ASSERT_EQ(type_of(flight.back()), kHandshake);
    ASSERT_EQ(epoch_of(flight.back()), 1u);
    flight.pop_back();
    std::vector<std::string> written;
    Flight app;
    for (int i = 0; i < c.records; ++i) {
      written.push_back("record " + std::to_string(i));
      ASSERT_EQ(SSL_write(server_.ssl, written.back().data(), int(written.back().size())),
                int(written.back().size()));
      const Flight one = sent(server_);
      ASSERT_EQ(one.size(), 1u);
      ASSERT_EQ(type_of(one[0]), kAppData);
      app.push_back(one[0]);
    }
    if (c.records == 3) app = {app[1], app[0], app[0], app[2]};
    // The client takes the ChangeCipherSpec first: records of the new
    // epoch that come before it wait in the old read layer instead. The
    // Finished is lost: behind 100 newer records the replay window would
    // refuse it anyway. The client's timer brings its flight again, and
    // the server answers with its own, a Finished the window takes.
    deliver(client_, flight);
    ASSERT_TRUE(step(client_));
    deliver(client_, app);
    at(now_ + left(client_));
    ASSERT_TRUE(step(client_));
    deliver(server_, sent(client_));
    ASSERT_TRUE(step(server_));
    deliver(client_, sent(server_));
    ASSERT_TRUE(step(client_));
    report_errors();
    ASSERT_TRUE(client_.done);
    EXPECT_EQ(SSL_has_pending(client_.ssl), 1);
    ASSERT_TRUE(step(client_));
    written.resize(c.kept);
    EXPECT_EQ(client_.got, written);
    EXPECT_EQ(SSL_has_pending(client_.ssl), 0);
  }
}

// Alerts after the handshake: a datagram connection ignores a warning other
// than close_notify (even no_renegotiation), but not five in a row; a
// close_notify ends the reading, a fatal alert the connection.
TEST_F(DtlsPairTest, AlertsAfterTheHandshake) {
  constexpr int kNoRenegotiation = 100;
  constexpr int kHandshakeFailure = 40;
  struct Case {
    const char *title;
    int level;
    int desc;
    int times;
    bool data_read;
    int shutdown;
    int reason;
  };
  for (const Case c : {Case{"a warning is ignored", SSL3_AL_WARNING, kNoRenegotiation, 4, true, 0, 0},
                       Case{"five warnings are too many", SSL3_AL_WARNING, kNoRenegotiation, 5, false, 0,
                            SSL_R_TOO_MANY_WARN_ALERTS},
                       Case{"close_notify", SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY, 1, false, SSL_RECEIVED_SHUTDOWN, 0},
                       Case{"a fatal alert", SSL3_AL_FATAL, kHandshakeFailure, 1, false, SSL_RECEIVED_SHUTDOWN,
                            1000 + kHandshakeFailure}}) {
    SCOPED_TRACE(c.title);
    TearDown();
    SetUp();
    ASSERT_TRUE(run(pass));
    SSL_CONNECTION *s = reinterpret_cast<SSL_CONNECTION *>(server_.ssl);
    for (int i = 0; i < c.times; ++i) {
      s->shutdown = 0;
      ssl3_send_alert(s, c.level, c.desc);
    }
    const std::string data = "after the alerts";
    s->shutdown = 0;
    ERR_clear_error();
    if (c.level == SSL3_AL_WARNING) {
      ASSERT_EQ(SSL_write(server_.ssl, data.data(), int(data.size())), int(data.size()));
    }
    deliver(client_, sent(server_));
    ERR_clear_error();
    char buf[64];
    const int r = SSL_read(client_.ssl, buf, sizeof buf);
    EXPECT_EQ(r > 0, c.data_read);
    if (c.data_read) {
      EXPECT_EQ(std::string(buf, buf + r), data);
    }
    EXPECT_EQ(SSL_get_shutdown(client_.ssl) & SSL_RECEIVED_SHUTDOWN, c.shutdown);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), c.reason);
  }
}

}  // namespace
