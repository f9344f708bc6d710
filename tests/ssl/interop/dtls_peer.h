// The datagram side of the interop tests: our DTLS connection over a
// datagram pair whose far end is shuttled to a native UDP socket on
// 127.0.0.1, datagram by datagram, so that a test can drop one of them or
// hold it back.
// The library's clock stands still while the test runs; when nothing has
// moved for a while the clock goes on to the end of our retransmission
// timer and the timer is handled, as an application's event loop would.
#ifndef QUORIX_TESTS_SSL_INTEROP_DTLS_PEER_H
#define QUORIX_TESTS_SSL_INTEROP_DTLS_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bsdsocket/bsdsocket.h"
#include "platform/common/local_clock.h"
#include "tests/ssl/interop/interop_peer.h"

namespace qtest::interop {

// A free UDP port, for a peer that binds it itself.
inline unsigned short free_udp_port() {
  unsigned short port = 0;
  const int fd = bind_loopback(SOCK_DGRAM, &port);
  if (fd >= 0) close(fd);
  return port;
}

// Polls the peer's output (up to ~10 s) for a line that says it is ready.
inline bool wait_for_output(const Peer &peer, const std::string &text) {
  for (int i = 0; i < 200; i++) {
    if (peer.output().find(text) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

// The library's clock, stopped at the host's time for the test's life.
class StoppedClock {
 public:
  StoppedClock() : seconds_(qx_local_from_host(time(nullptr))) { qx_clock_freeze(seconds_, micros_); }
  ~StoppedClock() { qx_clock_thaw(); }
  StoppedClock(const StoppedClock &) = delete;
  StoppedClock &operator=(const StoppedClock &) = delete;
  void advance(uint64_t us) {
    const uint64_t t = micros_ + us;
    seconds_ += static_cast<ULONG>(t / 1000000);
    micros_ = static_cast<ULONG>(t % 1000000);
    qx_clock_freeze(seconds_, micros_);
  }

 private:
  ULONG seconds_;
  ULONG micros_ = 0;
};

// Where a datagram is in the exchange: going out (ours to the peer) or
// coming in, the flight it belongs to in that direction (a flight ends
// when a datagram goes the other way), and its place in the flight.
struct DatagramPlace {
  bool outgoing;
  int flight;
  int index;
};

// A filter that loses the datagram at one place, the first time only.
inline std::function<bool(const DatagramPlace &)> once_at(DatagramPlace at) {
  return [at, done = false](const DatagramPlace &p) mutable {
    if (done || p.outgoing != at.outgoing || p.flight != at.flight || p.index != at.index) return false;
    done = true;
    return true;
  };
}

inline constexpr const char *kRsaCert = "clnt_kex/rsa_cert.pem";
inline constexpr const char *kRsaKey = "clnt_kex/rsa_key.pem";
inline constexpr const char *kEcCert = "clnt_kex/ec_cert.pem";
inline constexpr const char *kEcKey = "clnt_kex/ec_key.pem";
inline constexpr const char *kDtls12 = "NORMAL:-VERS-ALL:+VERS-DTLS1.2";

// The rows both directions run: the GnuTLS tool's priority string, our
// version and cipher list, the suite we expect, the server's certificate
// and the path MTU of both ends.
struct DtlsRow {
  const char *title;
  const char *priority;
  int version;
  const char *ours;
  const char *ciphers;
  const char *cipher;
  const char *cert;
  const char *key;
  long mtu;
};

// DTLS 1.0 is below the default security level: its rows lower it.
inline const DtlsRow kDtlsRows[] = {
    {"DTLS 1.2 AES-GCM, RSA", kDtls12, DTLS1_2_VERSION, "DTLSv1.2",
     "ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256", kRsaCert, kRsaKey, 1400},
    {"DTLS 1.2 AES-CBC, ECDSA", kDtls12, DTLS1_2_VERSION, "DTLSv1.2",
     "ECDHE-ECDSA-AES256-SHA", "ECDHE-ECDSA-AES256-SHA", kEcCert, kEcKey, 512},
    {"DTLS 1.2 AES-GCM, ECDSA", kDtls12, DTLS1_2_VERSION, "DTLSv1.2",
     "ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-ECDSA-AES256-GCM-SHA384", kEcCert, kEcKey, 512},
    {"DTLS 1.2 AES-CBC, MAC before encryption", "NORMAL:-VERS-ALL:+VERS-DTLS1.2:%NO_ETM", DTLS1_2_VERSION,
     "DTLSv1.2", "ECDHE-RSA-AES128-SHA", "ECDHE-RSA-AES128-SHA", kRsaCert, kRsaKey, 512},
    {"DTLS 1.0 AES-CBC, RSA", "NORMAL:-VERS-ALL:+VERS-DTLS1.0", DTLS1_VERSION, "DTLSv1",
     "ECDHE-RSA-AES128-SHA:@SECLEVEL=0", "ECDHE-RSA-AES128-SHA", kRsaCert, kRsaKey, 512},
    {"DTLS 1.0 AES-CBC, ECDSA", "NORMAL:-VERS-ALL:+VERS-DTLS1.0", DTLS1_VERSION, "DTLSv1",
     "ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0", "ECDHE-ECDSA-AES128-SHA", kEcCert, kEcKey, 1400},
    {"DTLS 1.2 RSA key transport, AES-CBC", "NORMAL:-VERS-ALL:+VERS-DTLS1.2:+RSA:+SHA256", DTLS1_2_VERSION, "DTLSv1.2",
     "AES128-SHA256", "AES128-SHA256", kRsaCert, kRsaKey, 1400},
};

// A connection of the context at our end of a path of `mtu`, which it
// takes as given instead of asking the stream.
inline SslPtr dtls_connection(SSL_CTX *ctx, long mtu, bool server) {
  SslPtr ssl(SSL_new(ctx));
  if (server) {
    SSL_set_accept_state(ssl.get());
  } else {
    SSL_set_connect_state(ssl.get());
  }
  SSL_set_options(ssl.get(), SSL_OP_NO_QUERY_MTU);
  EXPECT_EQ(SSL_control(ssl.get(), SSL_CTRL_SET_MTU, mtu, nullptr), mtu);
  return ssl;
}

// Our connection over a datagram pair, its far side moved to and from a
// UDP socket. A client wire knows its peer's port; a server wire learns
// the peer from the first ClientHello that comes in.
class DatagramWire {
 public:
  // A client's wire on a socket of its own.
  DatagramWire(SSL *s, StoppedClock &clock, unsigned short peer_port) : DatagramWire(s, clock, -1, peer_port) {}
  // A server's wire on the caller's socket, so that one server socket can
  // carry several connections in turn.
  DatagramWire(SSL *s, StoppedClock &clock, int fd) : DatagramWire(s, clock, fd, 0) {}
  ~DatagramWire() {
    BIO_free(net_);
    if (own_fd_) close(fd_);
  }
  DatagramWire(const DatagramWire &) = delete;
  DatagramWire &operator=(const DatagramWire &) = delete;

  // Decides for each datagram whether it is lost on the way, and for each
  // one coming in whether it is held back to go in after the next one.
  std::function<bool(const DatagramPlace &)> drop;
  std::function<bool(const DatagramPlace &)> hold;
  // Datagrams lost, timeouts that sent our flight again, the first and
  // the largest datagram we sent.
  int dropped = 0;
  int retransmissions = 0;
  std::vector<unsigned char> first_sent;
  size_t largest_sent = 0;
  // Held datagrams that went in after the next one.
  int overtaken = 0;
  // Quiet turns of about 20 ms before the timer is first let run out.
  int first_quiet_turns = 12;

  // Moves what is waiting each way, polling the socket up to `wait_ms`;
  // true when anything moved.
  bool pump(int wait_ms = 20) {
    bool moved = false;
    unsigned char buf[20000];
    int n;
    while (have_peer_ && (n = BIO_read(net_, buf, sizeof buf)) > 0) {
      moved = true;
      if (first_sent.empty()) first_sent.assign(buf, buf + n);
      largest_sent = std::max(largest_sent, static_cast<size_t>(n));
      if (lost(next_place(true))) continue;
      EXPECT_EQ(sendto(fd_, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&peer_), sizeof peer_), n);
    }
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, moved ? 0 : wait_ms) > 0) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t r = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
      if (r <= 0) break;
      if (!have_peer_) {
        // A server learns its peer from a ClientHello, not from what is
        // left of an earlier connection.
        if (r < 14 || buf[0] != 22 || buf[13] != 1) continue;
        peer_ = from;
        have_peer_ = true;
      } else if (from.sin_port != peer_.sin_port || from.sin_addr.s_addr != peer_.sin_addr.s_addr) {
        continue;
      }
      moved = true;
      incoming_ = true;
      const DatagramPlace place = next_place(false);
      if (lost(place)) continue;
      if (held_.empty() && hold && hold(place)) {
        held_.assign(buf, buf + r);
        continue;
      }
      take(buf, static_cast<size_t>(r));
      // What was held back goes in after the next datagram.
      if (!held_.empty()) {
        take(held_.data(), held_.size());
        held_.clear();
        overtaken++;
      }
    }
    return moved;
  }

  // Once nothing has moved for a while: the clock goes to the end of our
  // timer, which is then handled. False when no timer runs.
  bool expire_timer() {
    bsd_timeval tv{};
    if (SSL_control(ssl_, DTLS_CTRL_GET_TIMEOUT, 0, &tv) != 1) return false;
    clock_.advance(static_cast<uint64_t>(tv.tv_sec) * 1000000 + static_cast<uint64_t>(tv.tv_usec) + 1);
    if (SSL_control(ssl_, DTLS_CTRL_HANDLE_TIMEOUT, 0, nullptr) > 0) retransmissions++;
    return true;
  }

  HandshakeEnd handshake() {
    HandshakeEnd end;
    for (int i = 0; i < 2000; i++) {
      end.result = SSL_do_handshake(ssl_);
      if (end.result == 1) {
        pump(0);
        end.completed = true;
        return end;
      }
      end.kind = SSL_get_error_kind(ssl_, end.result);
      if (end.kind != SSL_ERROR_WANT_READ && end.kind != SSL_ERROR_WANT_WRITE) return end.stopped(nullptr);
      idle(pump());
    }
    return end.stopped("no progress");
  }
  bool write(const std::string &s) {
    const bool ok = SSL_write(ssl_, s.data(), static_cast<int>(s.size())) == static_cast<int>(s.size());
    pump(0);
    return ok;
  }
  // Reads records until `want` has come whole (the peer may split or join
  // what it sends).
  bool read_until(const std::string &want) {
    std::string got;
    char buf[20000];
    for (int i = 0; i < 1000 && got.find(want) == std::string::npos; i++) {
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (SSL_get_error_kind(ssl_, n) != SSL_ERROR_WANT_READ) {
        return false;
      } else {
        idle(pump());
      }
    }
    return got.find(want) != std::string::npos;
  }
  // Sends close_notify.
  void close_notify() {
    SSL_shutdown(ssl_);
    pump(0);
  }

 private:
  // Counts quiet turns; after enough of them the timer is let run out.
  // The wait doubles with each expiry, as the timer's own interval does,
  // so that a peer slow to answer costs a retransmission at most, not the
  // connection.
  void idle(bool moved) {
    const int limit = quiet_limit_ != 0 ? quiet_limit_ : first_quiet_turns;
    if (moved) {
      quiet_ = 0;
      if (incoming_) quiet_limit_ = 0;
    } else if (++quiet_ >= limit) {
      quiet_ = 0;
      quiet_limit_ = std::min(2 * limit, 3000);
      expire_timer();
    }
    incoming_ = false;
  }
  // The place of the next datagram one way.
  DatagramPlace next_place(bool outgoing) {
    if (last_way_ != static_cast<int>(outgoing)) {
      last_way_ = static_cast<int>(outgoing);
      flight_[outgoing]++;
      index_ = 0;
    }
    return {outgoing, flight_[outgoing], index_++};
  }
  bool lost(const DatagramPlace &place) {
    if (!drop || !drop(place)) return false;
    dropped++;
    return true;
  }
  void take(const unsigned char *d, size_t n) {
    EXPECT_EQ(BIO_write(net_, d, static_cast<int>(n)), static_cast<int>(n));
  }

  DatagramWire(SSL *s, StoppedClock &clock, int fd, unsigned short peer_port)
      : ssl_(s), clock_(clock), own_fd_(fd < 0) {
    unsigned short mine = 0;
    fd_ = own_fd_ ? bind_loopback(SOCK_DGRAM, &mine) : fd;
    EXPECT_GE(fd_, 0);
    BIO *ours = nullptr;
    // Room for a long run of echoed records before our end reads them.
    EXPECT_EQ(BIO_new_bio_dgram_pair(&ours, kPairBuffer, &net_, kPairBuffer), 1);
    SSL_set_bio(s, ours, ours);
    if (peer_port != 0) {
      peer_.sin_family = AF_INET;
      peer_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      peer_.sin_port = htons(peer_port);
      have_peer_ = true;
    }
  }

  static constexpr size_t kPairBuffer = 256 * 1024;

  SSL *ssl_;
  StoppedClock &clock_;
  bool own_fd_;
  int fd_;
  BIO *net_ = nullptr;
  sockaddr_in peer_{};
  bool have_peer_ = false;
  int quiet_ = 0;
  // The quiet turns before the next expiry; 0: first_quiet_turns.
  int quiet_limit_ = 0;
  bool incoming_ = false;
  // The way the last datagram went (1 out, 0 in, -1 none yet) and the
  // flight under way in each direction.
  int last_way_ = -1;
  int flight_[2] = {-1, -1};
  int index_ = 0;
  std::vector<unsigned char> held_;
};

}  // namespace qtest::interop

#endif
