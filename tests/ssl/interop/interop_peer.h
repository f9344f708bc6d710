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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/ssl/handshake/handshake_pair.h"

namespace qtest::interop {

using namespace qtest::hs;

// An IPv4 address and port (0: the system picks).
inline sockaddr_in ipv4(uint32_t host_order_address, unsigned short port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host_order_address);
  a.sin_port = htons(port);
  return a;
}

// A socket of the type (stream or datagram) bound to 127.0.0.1 at a port
// the system picks; -1 on failure.
inline int bind_loopback(int type, unsigned short *port) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a = ipv4(INADDR_LOOPBACK, 0);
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

// A free port for a peer that binds it itself (and binds again when it is
// restarted). It is drawn below the range the system hands outgoing
// connections their local ports from (32768 and up), so that between our
// look and the peer's bind no connection of another test takes it; the
// system's own pick stays the fallback.
inline unsigned short free_port() {
  static unsigned draw = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(time(nullptr));
  for (int attempt = 0; attempt < 64; ++attempt) {
    draw = draw * 1103515245u + 12345u;
    const auto port = static_cast<unsigned short>(20000 + (draw >> 8) % 12000);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = ipv4(INADDR_ANY, port);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (free) return port;
  }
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
    const sockaddr_in a = ipv4(INADDR_LOOPBACK, port);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) return fd;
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

// The reasons the library's TLS code queued, oldest first (a record
// layer's own reason comes before the one it is wrapped in), and every
// queued error's line for a failure message. Taking them empties the queue.
struct TlsReasons {
  std::vector<int> codes;
  std::string lines;
  // The oldest, or 0 when the TLS code queued none.
  int first() const { return codes.empty() ? 0 : codes.front(); }
  bool has(int reason) const { return std::find(codes.begin(), codes.end(), reason) != codes.end(); }
};
inline TlsReasons take_tls_reasons() {
  TlsReasons out;
  char buf[256];
  while (const uint32_t e = ERR_get_error()) {
    if (ERR_GET_LIB(e) == ERR_LIB_SSL) out.codes.push_back(ERR_GET_REASON(e));
    ERR_error_string_n(e, buf, sizeof buf);
    out.lines += std::string(buf) + "\n";
  }
  return out;
}

// How a handshake stepped between a connection and its peer ended:
// completed, or stopped, with the last step's result and error kind, why
// the stepping stopped when the step itself did not fail, and the reasons
// queued by then. It reads as a gtest result whose message says all that
// and then `peer`, the far end's printout where the caller adds it.
struct HandshakeEnd {
  bool completed = false;
  int result = 0, kind = SSL_ERROR_NONE;
  const char *stop = nullptr;
  TlsReasons reasons;
  std::string peer;

  // Stopped for `why` (nullptr: the step failed), the queue taken.
  HandshakeEnd &stopped(const char *why) {
    stop = why;
    reasons = take_tls_reasons();
    return *this;
  }
  // Refused, and `reason` among those queued.
  bool refused_with(int reason) const { return !completed && reasons.has(reason); }
  operator ::testing::AssertionResult() const {
    if (completed) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failed = ::testing::AssertionFailure();
    if (stop != nullptr) failed << stop << "\n";
    if (kind != SSL_ERROR_NONE) failed << "the last step gave " << result << ", error kind " << kind << "\n";
    failed << reasons.lines;
    if (!peer.empty()) failed << "peer:\n" << peer;
    return failed;
  }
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
  HandshakeEnd handshake() {
    HandshakeEnd end;
    for (int i = 0; i < 500; i++) {
      end.result = SSL_do_handshake(ssl_);
      if (end.result == 1) {
        end.completed = pump();
        return end.completed ? end : end.stopped("closed");
      }
      end.kind = SSL_get_error_kind(ssl_, end.result);
      if (end.kind != SSL_ERROR_WANT_READ && end.kind != SSL_ERROR_WANT_WRITE) return end.stopped(nullptr);
      if (!pump()) return end.stopped("the peer closed");
    }
    return end.stopped("no progress");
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
