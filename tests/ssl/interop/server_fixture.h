// Our server against gnutls-cli: the client started as a process against
// a port we listen on, each connection it makes accepted in turn and
// served by a connection of ours whose BIO pair is shuttled to the socket.
#ifndef QUORIX_TESTS_SSL_INTEROP_SERVER_FIXTURE_H
#define QUORIX_TESTS_SSL_INTEROP_SERVER_FIXTURE_H

#include <memory>
#include <string>

#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/interop_peer.h"

namespace qtest::interop {

constexpr const char *kRsaCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kRsaKey = "clnt_kex/rsa_key.pem";
constexpr const char *kEcCert = "clnt_kex/ec_cert.pem";
constexpr const char *kEcKey = "clnt_kex/ec_key.pem";
constexpr const char *kEdCert = "interop/srv_ed25519_cert.pem";
constexpr const char *kEdKey = "interop/srv_ed25519_key.pem";
constexpr const char *kClientCa = "handshake/client_ca.pem";
constexpr const char *kClientCert = "handshake/client_cert.pem";
constexpr const char *kClientKey = "handshake/client_key.pem";

class ServerInterop : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    // A line written to a gnutls-cli that has already ended must not end
    // the test program.
    signal(SIGPIPE, SIG_IGN);
  }
};

// A server context with one certificate, TLS versions min..max, DH
// parameters chosen automatically and a session id context for its cache.
inline CtxPtr server_ctx(const char *cert, const char *key, int min_version, int max_version) {
  namespace c = krvn::ssl::ctrl;
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
  static const unsigned char sid_ctx[] = "server interop";
  EXPECT_TRUE(ctx && use_cert(ctx.get(), cert, key)) << drain_errors();
  if (!ctx) return ctx;
  EXPECT_EQ(ctx_control(ctx.get(), c::SET_MIN_PROTO_VERSION, min_version), 1);
  EXPECT_EQ(ctx_control(ctx.get(), c::SET_MAX_PROTO_VERSION, max_version), 1);
  EXPECT_EQ(ctx_control(ctx.get(), c::SET_DH_AUTO, 1), 1);
  EXPECT_EQ(SSL_CTX_set_session_id_context(ctx.get(), sid_ctx, sizeof sid_ctx - 1), 1);
  return ctx;
}

// The gnutls-cli command line for a priority string and more options; the
// server's certificate is trusted by default.
inline std::string cli_args(const std::string &priority, const std::string &more, const char *ca = kRsaCert) {
  std::string a = "--priority=" + priority + " " + more;
  if (ca != nullptr) a += " --x509cafile=" + vector_path(ca) + " --verify-hostname=server.test";
  return a;
}

// gnutls-cli's options for presenting a certificate of ours.
inline std::string client_cert_args(const char *cert, const char *key) {
  return " --x509certfile=" + vector_path(cert) + " --x509keyfile=" + vector_path(key);
}

// gnutls-cli against a port of ours; its stdin stays open until the end.
class Cli {
 public:
  Cli() : lfd_(listen_loopback(&port_)) {}
  ~Cli() {
    if (lfd_ >= 0) close(lfd_);
  }
  ::testing::AssertionResult start(const std::string &args) {
    static int serial = 0;
    if (lfd_ < 0) return ::testing::AssertionFailure() << "no listening socket";
    const std::string out = "/tmp/quorix_srv_interop_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    // The machine's own GnuTLS priority overrides would change the rows
    // (some disable finite-field DH): the tool runs without them.
    const std::string command = kWithoutSystemPolicy + std::string(QUORIX_GNUTLS_CLI) + " -p " +
                                std::to_string(port_) + " " + args + " 127.0.0.1";
    if (!peer_.start(command, out)) return ::testing::AssertionFailure() << "gnutls-cli did not start";
    return ::testing::AssertionSuccess();
  }
  // The next connection gnutls-cli makes (it makes two with --resume);
  // -1 if none comes within about ten seconds.
  int accept_next() {
    pollfd p{lfd_, POLLIN, 0};
    return poll(&p, 1, 10000) > 0 ? accept(lfd_, nullptr, nullptr) : -1;
  }
  void send(const std::string &line) { peer_.write_stdin(line); }
  std::string output() const { return peer_.output(); }
  // Keeps `w` moving until gnutls-cli has printed `want` past `from`
  // (bounded).
  bool wait_for(const std::string &want, Wire *w, size_t from = 0) {
    for (int i = 0; i < 300; i++) {
      if (output().find(want, from) != std::string::npos) return true;
      if (w != nullptr) w->pump();
      usleep(10000);
    }
    return output().find(want, from) != std::string::npos;
  }

 private:
  unsigned short port_ = 0;
  int lfd_;
  Peer peer_;
};

// One connection of ours on the next socket gnutls-cli connects.
struct Served {
  SslPtr ssl;
  std::unique_ptr<Wire> wire;
  Served(SSL_CTX *ctx, Cli &cli) : ssl(SSL_new(ctx)) {
    const int fd = cli.accept_next();
    SSL_set_accept_state(ssl.get());
    if (fd >= 0) wire = std::make_unique<Wire>(ssl.get(), fd);
  }
  bool connected() const { return wire != nullptr; }
  // A line from gnutls-cli's stdin read here, and a line of ours printed
  // by gnutls-cli.
  ::testing::AssertionResult echo(Cli &cli, const std::string &tag) {
    const ::testing::AssertionResult in = receive(cli, tag);
    return in ? answer(cli, tag) : in;
  }
  ::testing::AssertionResult receive(Cli &cli, const std::string &tag) {
    const std::string ping = "ping " + tag + "\n";
    cli.send(ping);
    if (!wire->read_until(ping)) return ::testing::AssertionFailure() << "no " << ping << cli.output() << drain_errors();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult answer(Cli &cli, const std::string &tag) {
    const std::string pong = "pong " + tag + "\n";
    if (!wire->write(pong)) return ::testing::AssertionFailure() << "write: " << drain_errors();
    if (!cli.wait_for(pong, wire.get())) return ::testing::AssertionFailure() << "no " << pong << cli.output();
    return ::testing::AssertionSuccess();
  }
  // A line of `n` bytes each way, many records long: gnutls-cli sends its
  // stdin in pieces as it reads them, and our write waits on the socket.
  ::testing::AssertionResult bulk(Cli &cli, size_t n) {
    std::string line;
    for (size_t i = 0; i < n; i++) line += static_cast<char>('a' + i % 26);
    line += '\n';
    cli.send(line);
    std::string got;
    char buf[4096];
    for (int i = 0; i < 2000 && got.size() < line.size(); i++) {
      const int r = SSL_read(ssl.get(), buf, sizeof buf);
      if (r > 0) {
        got.append(buf, static_cast<size_t>(r));
      } else if (SSL_get_error_kind(ssl.get(), r) != SSL_ERROR_WANT_READ || !wire->pump()) {
        return ::testing::AssertionFailure() << "read: " << drain_errors();
      }
    }
    if (got != line) return ::testing::AssertionFailure() << "read " << got.size() << " of " << line.size() << " bytes";
    const std::string back = "back " + line;
    for (size_t off = 0, i = 0; off < back.size() && i < 2000; i++) {
      const int w = SSL_write(ssl.get(), back.data() + off, static_cast<int>(back.size() - off));
      if (w > 0) {
        off += static_cast<size_t>(w);
      } else if (SSL_get_error_kind(ssl.get(), w) != SSL_ERROR_WANT_WRITE) {
        return ::testing::AssertionFailure() << "write: " << drain_errors();
      }
      if (!wire->pump()) return ::testing::AssertionFailure() << "the peer closed";
    }
    if (!cli.wait_for(back, wire.get())) return ::testing::AssertionFailure() << "gnutls-cli did not print it all";
    return ::testing::AssertionSuccess();
  }
  // Reads until gnutls-cli closes (its close_notify or the socket), then
  // closes our side: a session left without close_notify is not resumed.
  void until_closed() {
    char buf[256];
    for (int i = 0; i < 500; i++) {
      const int n = SSL_read(ssl.get(), buf, sizeof buf);
      if (n > 0) continue;
      if (SSL_get_error_kind(ssl.get(), n) != SSL_ERROR_WANT_READ || !wire->pump()) break;
    }
    (void)SSL_shutdown(ssl.get());
    (void)wire->pump();
  }
  // Our handshake fails with `reason` among the TLS reasons it queued, and
  // gnutls-cli reports our `alert`.
  void refused(Cli &cli, int alert, int reason) {
    const HandshakeEnd end = wire->handshake();
    ASSERT_FALSE(end.completed);
    EXPECT_TRUE(end.refused_with(reason))
        << "not for " << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, reason)) << ": "
        << ::testing::AssertionResult(end).message();
    (void)wire->pump();
    // In TLS 1.3 gnutls-cli may have finished its side before our refusal
    // and sees the alert only when it reads: a line makes it read.
    cli.send("after our refusal\n");
    const std::string received = "Received alert [" + std::to_string(alert) + "]";
    EXPECT_TRUE(cli.wait_for(received, wire.get())) << cli.output();
  }
  // A table row's handshake: refused as above where it names an alert,
  // complete otherwise. True where the row goes on with the connection.
  bool completes_unless(Cli &cli, int alert, int reason) {
    if (alert != 0) {
      refused(cli, alert, reason);
      return false;
    }
    const HandshakeEnd done = wire->handshake();
    EXPECT_TRUE(done) << cli.output();
    return done.completed;
  }
  const char *cipher() const {
    const SSL_CIPHER *c = SSL_get_current_cipher(ssl.get());
    return c != nullptr ? SSL_CIPHER_get_name(c) : "(none)";
  }
};

}  // namespace qtest::interop

#endif
