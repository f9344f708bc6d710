// Our QUIC client's datagrams carried to the server on 127.0.0.1: the
// client's network BIO is one end of a memory datagram pair, and the test
// moves datagrams between the pair's other end and a native UDP socket,
// losing some each way when a row asks, counting them all.
#ifndef QUORIX_TESTS_SSL_QUIC_INTEROP_QUIC_SHUTTLE_H
#define QUORIX_TESTS_SSL_QUIC_INTEROP_QUIC_SHUTTLE_H

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "include/korvane/bio.h"
#include "tests/ssl/interop/quic_peer.h"

namespace qtest::interop {

class UdpShuttle {
 public:
  explicit UdpShuttle(unsigned short server_port) {
    unsigned short mine = 0;
    fd_ = bind_loopback(SOCK_DGRAM, &mine);
    EXPECT_GE(fd_, 0);
    const sockaddr_in to = ipv4(INADDR_LOOPBACK, server_port);
    EXPECT_EQ(connect(fd_, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    EXPECT_EQ(BIO_new_bio_dgram_pair(&client_, kPairBuffer, &wire_, kPairBuffer), 1);
  }
  ~UdpShuttle() {
    BIO_free(client_);
    BIO_free(wire_);
    if (fd_ >= 0) close(fd_);
  }
  UdpShuttle(const UdpShuttle &) = delete;
  UdpShuttle &operator=(const UdpShuttle &) = delete;

  // The client's end, for its read and write BIO; the caller takes it.
  BIO *take_client_bio() {
    BIO *b = client_;
    client_ = nullptr;
    return b;
  }

  // The share of datagrams lost each way (a fixed-seed draw).
  double loss_out = 0, loss_in = 0;
  // Datagrams carried and lost each way.
  int sent = 0, received = 0, lost_out = 0, lost_in = 0;

  // Moves what waits each way, waiting up to `wait_ms` for the server
  // when nothing moved; true when anything moved.
  bool pump(int wait_ms = 0) {
    bool moved = false;
    unsigned char buf[65536];
    int n;
    while ((n = BIO_read(wire_, buf, sizeof buf)) > 0) {
      moved = true;
      if (lose(loss_out)) {
        lost_out++;
        continue;
      }
      // A full socket buffer loses it, as the network would.
      if (send(fd_, buf, static_cast<size_t>(n), 0) == n) sent++;
    }
    pollfd p{fd_, POLLIN, 0};
    while (waiting_.size() < kMaxWaiting && poll(&p, 1, moved || !waiting_.empty() ? 0 : wait_ms) > 0) {
      const ssize_t r = recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) break;
      moved = true;
      if (lose(loss_in)) {
        lost_in++;
        continue;
      }
      received++;
      waiting_.emplace_back(buf, buf + r);
    }
    // What the pair cannot hold yet waits here, not lost: the client
    // reads its end only when it is ticked.
    while (!waiting_.empty() &&
           BIO_write(wire_, waiting_.front().data(), static_cast<int>(waiting_.front().size())) > 0)
      waiting_.pop_front();
    return moved;
  }

 private:
  bool lose(double share) {
    if (share <= 0) return false;
    rng_ = rng_ * 1103515245u + 12345u;
    return static_cast<double>(rng_ >> 8 & 0xffff) < share * 65536.0;
  }

  static constexpr size_t kPairBuffer = 1 << 20;
  static constexpr size_t kMaxWaiting = 4096;
  int fd_ = -1;
  BIO *client_ = nullptr, *wire_ = nullptr;
  uint32_t rng_ = 7;
  std::deque<std::vector<unsigned char>> waiting_;
};

}  // namespace qtest::interop

#endif
