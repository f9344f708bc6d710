// One connection of ours against a GnuTLS tool whose printout says what it
// negotiated: our client against gnutls-serv, our server against
// gnutls-cli, with the tool's own options, and the printout's lines read
// back for comparison.
#ifndef QUORIX_TESTS_SSL_INTEROP_NEGOTIATED_RUN_H
#define QUORIX_TESTS_SSL_INTEROP_NEGOTIATED_RUN_H

#include <memory>
#include <string>

#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/interop_peer.h"
#include "tests/support/kat_file.h"

namespace qtest::interop {

// The RSA certificate (CN server.test) and key most rows serve, under
// tests/vectors/ssl.
constexpr const char *kRsaCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kRsaKey = "clnt_kex/rsa_key.pem";

// The fixture of these tests: each starts with an empty error queue.
class ToolTest : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

// What follows `prefix` in the tool's printout, up to the end of its line;
// empty when no line holds it.
inline std::string tool_value(const std::string &out, const std::string &prefix) {
  const size_t at = out.find(prefix);
  if (at == std::string::npos) return "";
  const size_t from = at + prefix.size();
  return out.substr(from, out.find('\n', from) - from);
}

inline std::string vectors(const std::string &rel) { return QUORIX_VECTORS_DIR "/" + rel; }

inline std::string alpn_of(SSL *s) {
  const unsigned char *p = nullptr;
  unsigned int n = 0;
  SSL_get0_alpn_selected(s, &p, &n);
  return std::string(reinterpret_cast<const char *>(p), n);
}

// An ALPN select callback with our own order of preference, http/1.1
// before h2: the client's order does not decide. The client's list is kept
// in the std::string `arg` points to, when there is one.
inline int alpn_select_ours(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
                            unsigned int inlen, void *arg) {
  if (arg != nullptr) static_cast<std::string *>(arg)->assign(reinterpret_cast<const char *>(in), inlen);
  static const unsigned char ours[] = "\x08http/1.1\x02h2";
  return SSL_select_next_proto(const_cast<unsigned char **>(out), outlen, ours, sizeof ours - 1, in, inlen) ==
                 KORVANE_NPN_NEGOTIATED
             ? SSL_TLSEXT_ERR_OK
             : SSL_TLSEXT_ERR_ALERT_FATAL;
}

class Run {
 public:
  CtxPtr ctx;
  SslPtr ssl;

  std::string out() const { return peer_ ? peer_->output() : std::string(); }
  // The handshake ended as a row wants: completed for reason 0, else
  // refused with that reason among our end's.
  ::testing::AssertionResult ended_as(const HandshakeEnd &end, int reason) const {
    if (reason == 0) return end;
    if (end.completed) return ::testing::AssertionFailure() << "completed; reason " << reason << " was expected";
    if (end.refused_with(reason)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no reason " << reason << " in "
                                         << ::testing::AssertionResult(end).message();
  }
  // Keeps the connection moving until the tool has printed `want` or has
  // ended, polling for a bounded while.
  bool wait_for(const std::string &want) {
    bool open = wire_ != nullptr;
    for (int i = 0; i < 400; i++) {
      if (out().find(want) != std::string::npos) return true;
      if (open) open = wire_->pump();
      if (!open) usleep(25000);
    }
    return false;
  }
  void send_to_tool(const std::string &s) { peer_->write_stdin(s); }
  Wire &wire() { return *wire_; }

 protected:
  bool start(const std::string &command) {
    static int serial = 0;
    peer_ = std::make_unique<Peer>();
    return peer_->start(command, "/tmp/quorix_cmp_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
  }
  // Our connection on `fd` handshaken through the shuttle; the tool's
  // printout goes with a failure.
  HandshakeEnd shake(int fd) {
    HandshakeEnd end;
    if (fd < 0) {
      end.stopped("no connection");
    } else {
      wire_ = std::make_unique<Wire>(ssl.get(), fd);
      end = wire_->handshake();
    }
    if (!end.completed) end.peer = out();
    return end;
  }

 private:
  std::unique_ptr<Peer> peer_;
  std::unique_ptr<Wire> wire_;
};

// How a tool is started: under the machine's GnuTLS system settings, or
// without them, for rows those settings may switch off (a machine may
// disable finite-field DH there).
enum class System { kSettings, kNone };

inline std::string tool(const char *path, System system) {
  return system == System::kNone ? std::string(kWithoutSystemPolicy) + path : path;
}

// Our client against `gnutls-serv <args>`; the test sets up `ctx` between
// construction and handshake().
class ClientRun : public Run {
 public:
  explicit ClientRun(const std::string &serv_args, System system = System::kSettings) {
    ctx.reset(SSL_CTX_new(TLS_any_version_client_method()));
    port_ = free_port();
    started_ = start(tool(QUORIX_GNUTLS_SERV, system) + " --echo -a -p " + std::to_string(port_) + " " + serv_args);
  }
  // `before` adjusts the connection (server name, ALPN list) before it starts.
  template <class F>
  HandshakeEnd handshake(F before) {
    if (!started_) return HandshakeEnd().stopped("gnutls-serv did not start");
    ssl.reset(SSL_new(ctx.get()));
    SSL_set_connect_state(ssl.get());
    before(ssl.get());
    return shake(connect_loopback(port_));
  }
  HandshakeEnd handshake() {
    return handshake([](SSL *) {});
  }

 private:
  unsigned short port_ = 0;
  bool started_ = false;
};

// Our server against `gnutls-cli <args> -p <port> 127.0.0.1`; the test sets
// up `ctx` between construction and handshake().
class ServerRun : public Run {
 public:
  explicit ServerRun(const std::string &cli_args, System system = System::kSettings) {
    ctx.reset(SSL_CTX_new(TLS_any_version_server_method()));
    unsigned short port = 0;
    listen_fd_ = listen_loopback(&port);
    if (listen_fd_ >= 0 &&
        !start(tool(QUORIX_GNUTLS_CLI, system) + " " + cli_args + " -p " + std::to_string(port) + " 127.0.0.1")) {
      close(listen_fd_);
      listen_fd_ = -1;
    }
  }
  ~ServerRun() {
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  HandshakeEnd handshake() {
    if (listen_fd_ < 0) return HandshakeEnd().stopped("gnutls-cli did not start");
    pollfd p{listen_fd_, POLLIN, 0};
    const int fd = poll(&p, 1, 10000) > 0 ? accept(listen_fd_, nullptr, nullptr) : -1;
    close(listen_fd_);
    listen_fd_ = -1;
    ssl.reset(SSL_new(ctx.get()));
    SSL_set_accept_state(ssl.get());
    return shake(fd);
  }

 private:
  int listen_fd_ = -1;
};

}  // namespace qtest::interop

#endif
