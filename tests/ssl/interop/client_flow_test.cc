// The shape of a connection between our client and gnutls-serv rather than
// its algorithms: a HelloRetryRequest for the one group the server takes,
// KeyUpdates our client sends and asks to be answered, a renegotiation it
// starts, a maximum fragment length, and a mebibyte echoed over a
// non-blocking socket, where every call may have to wait.
#include <cstring>

#include "tests/ssl/interop/client_fixture.h"
#include "tests/support/socket_task.h"

namespace {

using namespace qtest::interop;

constexpr int kRecordOverflow = 22;
constexpr const char *kOnlyTls13 = "--priority=NORMAL:-VERS-ALL:+VERS-TLS1.3";

TEST_F(ClientInterop, HelloRetryRequestForTheServersOnlyGroup) {
  EchoServer server;
  ASSERT_TRUE(server.start(std::string("-a ") + kOnlyTls13 + ":-GROUP-ALL:+GROUP-SECP384R1" + cert_options(kP256)));
  CtxPtr ctx = client_ctx(TLS1_3_VERSION, TLS1_3_VERSION, kP256.cert);
  // The first key share goes to X25519, which the server does not take.
  ASSERT_TRUE(set_groups(ctx.get(), "x25519:secp384r1"));
  Client c(ctx.get(), server);
  ASSERT_TRUE(c.handshake()) << server.output();
  EXPECT_NE(c.connection()->hello_retry_request, SSL_HRR_NONE);
  EXPECT_STREQ(SSL_get0_group_name(c.ssl()), "secp384r1");
  EXPECT_TRUE(c.echo("after a retried hello\n")) << server.output();
}

// KeyUpdate messages each way, as the message callback sees them.
struct KeyUpdates {
  int sent = 0, received = 0;
};
KeyUpdates g_updates;
void count_key_updates(int write_p, int, int content_type, const void *buf, size_t len, SSL *, void *) {
  constexpr int kKeyUpdate = 24;
  if (content_type != SSL3_RT_HANDSHAKE || len == 0 || static_cast<const unsigned char *>(buf)[0] != kKeyUpdate) return;
  (write_p != 0 ? g_updates.sent : g_updates.received)++;
}

TEST_F(ClientInterop, KeyUpdateAnsweredAndDataStillEchoed) {
  EchoServer server;
  ASSERT_TRUE(server.start(std::string("-a ") + kOnlyTls13 + cert_options(kRsa2048)));
  CtxPtr ctx = client_ctx(TLS1_3_VERSION, TLS1_3_VERSION);
  SSL_CTX_set_msg_callback(ctx.get(), count_key_updates);
  g_updates = {};
  Client c(ctx.get(), server);
  ASSERT_TRUE(c.handshake()) << server.output();
  ASSERT_TRUE(c.echo("before the first update\n")) << server.output();
  // Several in turn: each moves both directions one generation on, so a
  // second update that reused the first's secret would not decrypt.
  for (int round = 1; round <= 3; round++) {
    SCOPED_TRACE(round);
    ASSERT_EQ(SSL_key_update(c.ssl(), SSL_KEY_UPDATE_REQUESTED), 1);
    EXPECT_EQ(SSL_get_key_update_type(c.ssl()), SSL_KEY_UPDATE_REQUESTED);
    EXPECT_TRUE(c.echo("after update " + std::to_string(round) + "\n")) << server.output();
    EXPECT_EQ(SSL_get_key_update_type(c.ssl()), SSL_KEY_UPDATE_NONE);
    EXPECT_EQ(g_updates.sent, round);
    // The server's answer comes before the echo that followed it.
    EXPECT_EQ(g_updates.received, round);
  }
}

// A TLS 1.2 renegotiation our client starts: the second handshake runs
// under the first one's keys and binds to it by renegotiation_info, and
// data flows under the new keys.
TEST_F(ClientInterop, RenegotiationOurClientStarts) {
  namespace ctl = krvn::ssl::ctrl;
  EchoServer server;
  ASSERT_TRUE(server.start("-a" + cert_options(kRsa2048)));
  CtxPtr ctx = client_ctx(TLS1_2_VERSION, TLS1_2_VERSION);
  Client c(ctx.get(), server);
  ASSERT_TRUE(c.handshake()) << server.output();
  EXPECT_EQ(SSL_control(c.ssl(), ctl::GET_RI_SUPPORT, 0, nullptr), 1);
  ASSERT_TRUE(c.echo("before renegotiating\n")) << server.output();
  unsigned char first[64], second[64];
  const size_t first_len = SSL_get_finished(c.ssl(), first, sizeof first);
  ASSERT_EQ(SSL_renegotiate(c.ssl()), 1);
  ASSERT_TRUE(c.handshake()) << server.output();
  // A second Finished of our own, so a second handshake did run.
  ASSERT_EQ(SSL_get_finished(c.ssl(), second, sizeof second), first_len);
  EXPECT_NE(std::memcmp(first, second, first_len), 0);
  EXPECT_EQ(SSL_renegotiate_pending(c.ssl()), 0);
  EXPECT_EQ(SSL_control(c.ssl(), ctl::GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 1);
  EXPECT_TRUE(c.echo("after renegotiating\n")) << server.output();
}

// The application records gnutls-serv decrypted, by their lengths, from
// its record log.
std::vector<size_t> records_the_server_read(const std::string &log) {
  std::vector<size_t> out;
  const std::string mark = "Application Data(23) with length: ";
  for (size_t at = 0; (at = log.find("Decrypted Packet", at)) != std::string::npos; at++) {
    const size_t line_end = log.find('\n', at);
    const size_t m = log.find(mark, at);
    if (m < line_end) out.push_back(std::stoul(log.substr(m + mark.size())));
  }
  return out;
}

// A maximum fragment length of 512 bytes that the server takes: our
// records keep to it, as the server's record log shows. In TLS 1.3 the
// server's come cut to it too; gnutls-serv 3.7.9 cuts its TLS 1.2
// handshake records but sends its TLS 1.2 application data whole, and our
// client refuses the record that overflows the limit.
TEST_F(ClientInterop, MaxFragmentLengthKept) {
  const std::string line = std::string(3000, 'f') + "\n";
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version);
    EchoServer server;
    ASSERT_TRUE(server.start("-d 5 -a" + cert_options(kRsa2048)));
    CtxPtr ctx = client_ctx(version, version);
    ASSERT_EQ(SSL_CTX_set_tlsext_max_fragment_length(ctx.get(), TLSEXT_max_fragment_length_512), 1);
    Client c(ctx.get(), server);
    ASSERT_TRUE(c.handshake()) << server.output();
    EXPECT_EQ(SSL_SESSION_get_max_fragment_length(SSL_get0_current_session(c.ssl())), TLSEXT_max_fragment_length_512);
    ASSERT_TRUE(c.wire().write(line));
    const bool echoed = c.wire().read_until(line);
    size_t total = 0;
    for (size_t n : records_the_server_read(server.output())) {
      EXPECT_LE(n, 512u);
      total += n;
    }
    EXPECT_EQ(total, line.size());
    if (version == TLS1_3_VERSION) {
      EXPECT_TRUE(echoed) << drain_errors();
    } else {
      EXPECT_FALSE(echoed);
      EXPECT_EQ(c.alerts().sent, kRecordOverflow);
      EXPECT_EQ(take_tls_reasons().first(), SSL_R_PACKET_LENGTH_TOO_LONG);
    }
  }
}

// Our connection straight on a non-blocking socket with a small send buffer:
// the mebibyte is written and read back in turns, each call that has to
// wait resumed once poll says the socket is ready.
struct Transfer {
  int want_read = 0, want_write = 0;
  std::string echoed;
};

bool settle(SSL *ssl, int r, short *events, Transfer &t) {
  const int e = SSL_get_error_kind(ssl, r);
  if (e == SSL_ERROR_WANT_READ) {
    t.want_read++;
    *events |= POLLIN;
    return true;
  }
  if (e == SSL_ERROR_WANT_WRITE) {
    t.want_write++;
    *events |= POLLOUT;
    return true;
  }
  return false;
}

::testing::AssertionResult echo_nonblocking(SSL *ssl, int fd, const std::string &data, Transfer &t) {
  constexpr size_t kChunk = 16384;
  size_t sent = 0;
  bool shaken = false;
  char buf[8192];
  for (int spins = 0; spins < 200000 && t.echoed.size() < data.size(); spins++) {
    short events = 0;
    if (!shaken) {
      const int r = SSL_do_handshake(ssl);
      if (r == 1) {
        shaken = true;
      } else if (!settle(ssl, r, &events, t)) {
        return ::testing::AssertionFailure() << "handshake: " << drain_errors();
      }
    }
    // Writes go on until the socket is full, with nothing read back, so
    // that the echo backs up and a write has to wait; a write that had to
    // wait is called again with the same bytes.
    bool blocked = sent == data.size();
    while (shaken && !blocked) {
      const int r = SSL_write(ssl, data.data() + sent, static_cast<int>(std::min(kChunk, data.size() - sent)));
      if (r <= 0 && !settle(ssl, r, &events, t)) return ::testing::AssertionFailure() << "write: " << drain_errors();
      if (r > 0) sent += static_cast<size_t>(r);
      blocked = r <= 0 || sent == data.size();
    }
    if (shaken) {
      int r;
      while ((r = SSL_read(ssl, buf, sizeof buf)) > 0) t.echoed.append(buf, static_cast<size_t>(r));
      if (!settle(ssl, r, &events, t)) return ::testing::AssertionFailure() << "read: " << drain_errors();
    }
    pollfd p{fd, events, 0};
    if (poll(&p, 1, 1000) < 0) return ::testing::AssertionFailure() << "poll";
  }
  if (t.echoed != data) return ::testing::AssertionFailure() << t.echoed.size() << " of " << data.size() << " bytes back";
  return ::testing::AssertionSuccess();
}

// The socket stream reads and writes through the task's socket library, so
// this test's task registers one.
using NonBlockingInterop = qtest::SocketTaskTest;

TEST_F(NonBlockingInterop, MebibyteEchoedOverANonBlockingSocket) {
  // gnutls-serv echoes what it holds once a line ends in it: a line per
  // record written.
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  for (size_t i = 16383; i < data.size(); i += 16384) data[i] = '\n';
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version);
    EchoServer server;
    ASSERT_TRUE(server.start("-a" + cert_options(kRsa2048)));
    CtxPtr ctx = client_ctx(version, version);
    SslPtr ssl(SSL_new(ctx.get()));
    const int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0) << server.output();
    const int small = 8192;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(SSL_set_fd(ssl.get(), fd), 1);
    SSL_set_connect_state(ssl.get());
    Transfer t;
    EXPECT_TRUE(echo_nonblocking(ssl.get(), fd, data, t)) << server.output().substr(0, 2000);
    EXPECT_EQ(SSL_version(ssl.get()), version);
    EXPECT_GT(t.want_read, 0);
    EXPECT_GT(t.want_write, 0);
    SSL_shutdown(ssl.get());
    close(fd);
  }
}

}  // namespace
