// Our client against `gnutls-serv --echo`: the server started with a row's
// options on a port of its own, our connection to it over a shuttled BIO
// pair, the alerts each way, and the echo check every row ends with.
#ifndef QUORIX_TESTS_SSL_INTEROP_CLIENT_FIXTURE_H
#define QUORIX_TESTS_SSL_INTEROP_CLIENT_FIXTURE_H

#include <memory>
#include <string>

#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/interop_peer.h"

namespace qtest::interop {

// The server certificates and keys, each for server.test but the chain;
// a client trusts the certificate itself, or the chain's root.
struct ServerCert {
  const char *cert, *key;
  const char *root = nullptr;
  const char *trusted() const { return root != nullptr ? root : cert; }
};
inline constexpr ServerCert kRsa2048{"clnt_kex/rsa_cert.pem", "clnt_kex/rsa_key.pem"};
inline constexpr ServerCert kP256{"clnt_kex/ec_cert.pem", "clnt_kex/ec_key.pem"};
inline constexpr ServerCert kEd25519{"interop/ed25519_cert.pem", "interop/ed25519_key.pem"};
// RSA-2048 leaf, intermediate and root, sent whole.
inline constexpr ServerCert kRsaChain{"cert/chain3.pem", "../x509_verify/rsa_leaf.key", "../x509_verify/rsa_root.pem"};

inline std::string cert_options(const ServerCert &c) {
  return " --x509certfile=" + vector_path(c.cert) + " --x509keyfile=" + vector_path(c.key);
}

// gnutls-serv echoing on a free port; started again (same port, new
// process, so new ticket keys) by restart().
class EchoServer {
 public:
  bool start(const std::string &options, const std::string &prefix = "") {
    options_ = options;
    prefix_ = prefix;
    port_ = free_port();
    return restart();
  }
  bool restart() {
    peer_ = std::make_unique<Peer>();
    return peer_->start(prefix_ + QUORIX_GNUTLS_SERV + " --echo -p " + std::to_string(port_) + " " + options_,
                        "/tmp/quorix_icli_serv_" + std::to_string(getpid()) + "_" + std::to_string(port_));
  }
  unsigned short port() const { return port_; }
  std::string output() const { return peer_ ? peer_->output() : std::string(); }

 private:
  std::string options_, prefix_;
  unsigned short port_ = 0;
  std::unique_ptr<Peer> peer_;
};

// The last alert our connection received and the last it sent, as the
// info callback reports them (type << 8 | description); -1 for none.
struct Alerts {
  int received = -1, sent = -1;
};
inline Alerts *g_alerts = nullptr;
inline void note_alert(const SSL *, int where, int value) {
  if (g_alerts == nullptr) return;
  if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT) g_alerts->received = value & 0xff;
  if ((where & SSL_CB_WRITE_ALERT) == SSL_CB_WRITE_ALERT) g_alerts->sent = value & 0xff;
}

// A client context that verifies server.test against `trusted`, at
// versions min..max, noting alerts.
inline CtxPtr client_ctx(int min, int max, const char *trusted = kRsa2048.cert) {
  namespace c = krvn::ssl::ctrl;
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_client_method()));
  EXPECT_EQ(ctx_control(ctx.get(), c::SET_MIN_PROTO_VERSION, min), 1);
  EXPECT_EQ(ctx_control(ctx.get(), c::SET_MAX_PROTO_VERSION, max), 1);
  if (trusted != nullptr) {
    EXPECT_TRUE(trust(ctx.get(), trusted));
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  }
  SSL_CTX_set_info_callback(ctx.get(), note_alert);
  return ctx;
}

// One connection of ours to the server: made, wired, and handshaken by
// handshake().
class Client {
 public:
  Client(SSL_CTX *ctx, const EchoServer &server, SSL_SESSION *resume = nullptr) : ssl_(SSL_new(ctx)) {
    SSL_set_connect_state(ssl_.get());
    if (resume != nullptr) {
      EXPECT_EQ(SSL_set_session(ssl_.get(), resume), 1);
    }
    const int fd = connect_loopback(server.port());
    EXPECT_GE(fd, 0) << server.output();
    wire_ = std::make_unique<Wire>(ssl_.get(), fd);
    g_alerts = &alerts_;
  }
  ~Client() { g_alerts = nullptr; }
  SSL *ssl() const { return ssl_.get(); }
  Wire &wire() { return *wire_; }
  const Alerts &alerts() const { return alerts_; }
  HandshakeEnd handshake() { return wire_->handshake(); }

  // A line out and the same line back; the TLS 1.3 tickets that come
  // first are read on the way.
  ::testing::AssertionResult echo(const std::string &line) {
    if (!wire_->write(line)) return ::testing::AssertionFailure() << "write: " << drain_errors();
    if (!wire_->read_until(line)) return ::testing::AssertionFailure() << "no echo: " << drain_errors();
    return ::testing::AssertionSuccess();
  }
  // Sends close_notify, so that the session stays fit for resumption.
  void close() {
    SSL_shutdown(ssl_.get());
    wire_->pump();
  }
  SSL_CONNECTION *connection() const { return krvn::ssl::connection_of(ssl_.get()); }

 private:
  SslPtr ssl_;
  std::unique_ptr<Wire> wire_;
  Alerts alerts_;
};

class ClientInterop : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

}  // namespace qtest::interop

#endif
