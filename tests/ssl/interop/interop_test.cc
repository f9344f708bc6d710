// GnuTLS as the independent peer: our client against `gnutls-serv --echo`
// and our server against `gnutls-cli`, TLS 1.3 and 1.2, with data both
// ways. Our end talks through a BIO pair whose far side is shuttled to a
// native loopback socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/handshake_pair.h"

namespace {

using namespace qtest::hs;

constexpr const char *kCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kKey = "clnt_kex/rsa_key.pem";

// A listening socket on 127.0.0.1 at a port the system picks.
int listen_loopback(unsigned short *port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// A free port: bound, read and let go, for a peer that binds it itself.
unsigned short free_port() {
  unsigned short port = 0;
  const int fd = listen_loopback(&port);
  if (fd >= 0) close(fd);
  return port;
}

// Connects to the peer's port, waiting (by readiness, up to ~10 s) for it
// to start listening.
int connect_loopback(unsigned short port) {
  for (int attempt = 0; attempt < 200; attempt++) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return fd;
    close(fd);
    usleep(50000);
  }
  return -1;
}

// A peer process, its output to a file the test reads, its stdin a pipe
// the test holds open until it is done; it writes its process number to a
// file first, so that it can be stopped whatever it is doing.
class Peer {
 public:
  bool start(const std::string &command, const std::string &out_file) {
    out_file_ = out_file;
    pid_file_ = out_file + ".pid";
    const std::string line = "echo $$ >" + pid_file_ + "; exec " + command + " >" + out_file + " 2>&1";
    in_ = popen(line.c_str(), "w");
    return in_ != nullptr;
  }
  void write_stdin(const std::string &s) {
    fwrite(s.data(), 1, s.size(), in_);
    fflush(in_);
  }
  std::string output() const { return read_file(out_file_); }
  ~Peer() {
    if (in_ == nullptr) return;
    const int pid = atoi(read_file(pid_file_).c_str());
    if (pid > 0) kill(pid, SIGTERM);
    pclose(in_);
    unlink(out_file_.c_str());
    unlink(pid_file_.c_str());
  }

 private:
  static std::string read_file(const std::string &name) {
    std::string out;
    if (FILE *f = fopen(name.c_str(), "r")) {
      char buf[512];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      fclose(f);
    }
    return out;
  }
  FILE *in_ = nullptr;
  std::string out_file_, pid_file_;
};

// Our connection over a BIO pair; the pair's far side is moved to and from
// the socket between steps.
class Wire {
 public:
  Wire(SSL *s, int fd) : ssl_(s), fd_(fd) {
    BIO *ours = nullptr;
    EXPECT_EQ(BIO_new_bio_pair(&ours, 0, &net_, 0), 1);
    SSL_set_bio(s, ours, ours);
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  ~Wire() {
    BIO_free(net_);
    close(fd_);
  }
  // Moves what is waiting each way; false once the socket has closed.
  bool pump() {
    char buf[4096];
    int n;
    while ((n = BIO_read(net_, buf, sizeof buf)) > 0) {
      for (int off = 0; off < n;) {
        const ssize_t w = send(fd_, buf + off, static_cast<size_t>(n - off), MSG_NOSIGNAL);
        if (w <= 0) return false;
        off += static_cast<int>(w);
      }
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const ssize_t r = recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return false;
      EXPECT_EQ(BIO_write(net_, buf, static_cast<int>(r)), r);
    }
    return true;
  }
  ::testing::AssertionResult handshake() {
    for (int i = 0; i < 500; i++) {
      const int r = SSL_do_handshake(ssl_);
      if (r == 1) return pump() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "closed";
      const int e = SSL_get_error_kind(ssl_, r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return ::testing::AssertionFailure() << drain_errors();
      if (!pump()) return ::testing::AssertionFailure() << "the peer closed: " << drain_errors();
    }
    return ::testing::AssertionFailure() << "no progress";
  }
  bool write(const std::string &s) {
    return SSL_write(ssl_, s.data(), static_cast<int>(s.size())) == static_cast<int>(s.size()) && pump();
  }
  // Reads until `want` has come whole.
  bool read_until(const std::string &want) {
    std::string got;
    char buf[256];
    for (int i = 0; i < 500 && got.find(want) == std::string::npos; i++) {
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (SSL_get_error_kind(ssl_, n) != SSL_ERROR_WANT_READ || !pump()) {
        return false;
      }
    }
    return got.find(want) != std::string::npos;
  }

 private:
  SSL *ssl_;
  int fd_;
  BIO *net_ = nullptr;
};

class Interop : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

struct Case {
  int version;
  const char *gnutls_priority;
  const char *ours;
};

const Case kCases[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "TLSv1.3"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2", "TLSv1.2"},
};

TEST_F(Interop, OurClientAgainstGnutlsServ) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.ours);
    const unsigned short port = free_port();
    Peer peer;
    ASSERT_TRUE(peer.start(std::string(QUORIX_GNUTLS_SERV) + " --echo -a -p " + std::to_string(port) +
                               " --priority=" + c.gnutls_priority + " --x509certfile=" + vector_path(kCert) +
                               " --x509keyfile=" + vector_path(kKey),
                           "/tmp/quorix_interop_serv_" + std::to_string(getpid())));
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0) << peer.output();
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_client_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    ASSERT_TRUE(trust(ctx.get(), kCert));
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SslPtr ssl(SSL_new(ctx.get()));
    SSL_set_connect_state(ssl.get());
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    EXPECT_EQ(SSL_get_verify_result(ssl.get()), X509_V_OK);
    const std::string msg = "echo this back, " + std::string(c.ours) + "\n";
    EXPECT_TRUE(w.write(msg));
    EXPECT_TRUE(w.read_until(msg)) << peer.output() << drain_errors();
  }
}

TEST_F(Interop, OurServerAgainstGnutlsCli) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.ours);
    unsigned short port = 0;
    const int lfd = listen_loopback(&port);
    ASSERT_GE(lfd, 0);
    Peer peer;
    ASSERT_TRUE(peer.start(std::string(QUORIX_GNUTLS_CLI) + " -p " + std::to_string(port) +
                               " --priority=" + c.gnutls_priority + " --x509cafile=" + vector_path(kCert) +
                               " --verify-hostname=server.test 127.0.0.1",
                           "/tmp/quorix_interop_cli_" + std::to_string(getpid())));
    const int fd = accept(lfd, nullptr, nullptr);
    close(lfd);
    ASSERT_GE(fd, 0);
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    ASSERT_TRUE(use_cert(ctx.get(), kCert, kKey));
    SslPtr ssl(SSL_new(ctx.get()));
    SSL_set_accept_state(ssl.get());
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    const std::string ping = "ping from gnutls-cli\n", pong = "pong from our server\n";
    peer.write_stdin(ping);
    EXPECT_TRUE(w.read_until(ping)) << peer.output() << drain_errors();
    EXPECT_TRUE(w.write(pong));
    // gnutls-cli prints what it receives; wait for it by readiness.
    for (int i = 0; i < 200 && peer.output().find(pong) == std::string::npos; i++) {
      w.pump();
      usleep(50000);
    }
    EXPECT_NE(peer.output().find(pong), std::string::npos) << peer.output();
  }
}

}  // namespace
