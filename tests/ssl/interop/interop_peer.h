// The far end of an interop test: a GnuTLS tool started as a process, and
// our connection's BIO pair shuttled to a native loopback socket.
#ifndef QUORIX_TESTS_SSL_INTEROP_INTEROP_PEER_H
#define QUORIX_TESTS_SSL_INTEROP_INTEROP_PEER_H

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

#include "tests/ssl/handshake/handshake_pair.h"

namespace qtest::interop {

using namespace qtest::hs;

// A socket of the type (stream or datagram) bound to 127.0.0.1 at a port
// the system picks; -1 on failure.
inline int bind_loopback(int type, unsigned short *port) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// A listening socket on 127.0.0.1 at a port the system picks.
inline int listen_loopback(unsigned short *port) {
  const int fd = bind_loopback(SOCK_STREAM, port);
  if (fd >= 0 && listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A free port: bound, read and let go, for a peer that binds it itself.
inline unsigned short free_port() {
  unsigned short port = 0;
  const int fd = listen_loopback(&port);
  if (fd >= 0) close(fd);
  return port;
}

// Connects to the peer's port, waiting (by readiness, up to ~10 s) for it
// to start listening.
inline int connect_loopback(unsigned short port) {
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

// A prefix for a peer's command that starts it without the machine's
// system-wide GnuTLS priority policy, for rows that policy forbids (a
// machine may switch finite-field groups off there).
inline constexpr const char *kWithoutSystemPolicy = "env GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null ";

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

// A client tool started with "-p PORT ARGS" against a new loopback
// listener, and its connection accepted: the socket, or -1.
inline int accept_client(Peer &peer, const std::string &tool, const std::string &args, const std::string &out_file) {
  unsigned short port = 0;
  const int lfd = listen_loopback(&port);
  if (lfd < 0) return -1;
  const bool started = peer.start(tool + " -p " + std::to_string(port) + " " + args, out_file);
  const int fd = started ? accept(lfd, nullptr, nullptr) : -1;
  close(lfd);
  return fd;
}

}  // namespace qtest::interop

#endif
