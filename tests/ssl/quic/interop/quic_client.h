// Our QUIC client as an application writes one, speaking the least HTTP/3
// to the example server: a connection object of the client method,
// driven one of three ways (non-blocking over the datagram shuttle,
// blocking over a UDP socket of the task's socket library, or
// non-blocking over that socket, waiting on its poll descriptor and
// handing events to the connection), with no default stream: our control
// stream and each request on streams of their own, the server's streams
// accepted and read to nothing.
#ifndef QUORIX_TESTS_SSL_QUIC_INTEROP_QUIC_CLIENT_H
#define QUORIX_TESTS_SSL_QUIC_INTEROP_QUIC_CLIENT_H

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/ssl/quic/interop/quic_shuttle.h"
#include "tests/support/udp_loopback.h"

namespace qtest::interop {

// Values of the stream calls.
inline constexpr uint32_t kNoDefaultStream = 0;
inline constexpr uint64_t kUnidirectional = 1;
inline constexpr uint64_t kAcceptNoBlock = 1;
inline constexpr int kIncomingAccept = 1;

enum class Drive { kShuttle, kBlockingSocket, kPolledSocket };

struct ClientOptions {
  Drive drive = Drive::kShuttle;
  const char *suites = nullptr;  // TLS 1.3 suites (null: the default)
  const char *groups = nullptr;  // null: the default
};

// The time a row may take before it fails: generous, as the machine may
// be loaded and the program slowed by the sanitizers or the emulator.
inline constexpr auto kRowTime = std::chrono::seconds(120);

// Our receive windows, before the channel starts: the stream window we
// give the server for the streams we open, and the connection's, four
// times that (both grow as they are used, within a few times their start).
inline void shrink_windows(QUIC_CHANNEL *ch, uint64_t stream_window) {
  ch->tx_init_max_stream_data_bidi_local = stream_window;
  QUIC_RECV_FC &fc = ch->conn_rxfc;
  ASSERT_EQ(krvn_quic_recv_fc_init(&fc, nullptr, 4 * stream_window, 4 * stream_window, fc.now, fc.now_arg), 1);
}

class QuicClient {
 public:
  QuicClient(const QuicServer &server, const ClientOptions &options)
      : drive_(options.drive), until_(std::chrono::steady_clock::now() + kRowTime) {
    ctx_.reset(SSL_CTX_new(KRVN_QUIC_client_method()));
    EXPECT_NE(ctx_, nullptr) << drain_errors();
    if (!ctx_) return;
    EXPECT_TRUE(trust(ctx_.get(), kEcCert));
    SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
    if (options.suites != nullptr) {
      EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx_.get(), options.suites), 1);
    }
    if (options.groups != nullptr) {
      EXPECT_EQ(SSL_CTX_set1_groups_list(ctx_.get(), options.groups), 1);
    }
    conn_.reset(SSL_new(ctx_.get()));
    EXPECT_NE(conn_, nullptr) << drain_errors();
    if (!conn_) return;
    static const unsigned char h3[] = {2, 'h', '3'};
    EXPECT_EQ(SSL_set_alpn_protos(conn_.get(), h3, sizeof h3), 0);
    EXPECT_EQ(SSL_set_default_stream_mode(conn_.get(), kNoDefaultStream), 1);
    EXPECT_EQ(SSL_set_incoming_stream_policy(conn_.get(), kIncomingAccept, 0), 1);
    if (drive_ == Drive::kShuttle) {
      shuttle_ = std::make_unique<UdpShuttle>(server.port());
      BIO *b = shuttle_->take_client_bio();
      SSL_set_bio(conn_.get(), b, b);
      return;
    }
    BIO_ADDR bound;
    const int s = qtest::udp_loopback_socket(&bound);
    EXPECT_GE(s, 0);
    BIO *b = BIO_new_dgram(s, BIO_CLOSE);
    EXPECT_NE(b, nullptr);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(BIO_ADDR_rawmake(&peer_, BSD_AF_INET, loopback, 4, server.port()), 1);
    EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEER, 0, &peer_), 1);
    SSL_set_bio(conn_.get(), b, b);
    EXPECT_EQ(SSL_set1_initial_peer_addr(conn_.get(), &peer_), 1);
    EXPECT_EQ(SSL_set_blocking_mode(conn_.get(), drive_ == Drive::kBlockingSocket ? 1 : 0), 1) << drain_errors();
  }
  ~QuicClient() {
    streams_.clear();
    conn_.reset();
  }
  QuicClient(const QuicClient &) = delete;
  QuicClient &operator=(const QuicClient &) = delete;

  SSL *conn() const { return conn_.get(); }
  UdpShuttle *shuttle() const { return shuttle_.get(); }
  bool blocking() const { return drive_ == Drive::kBlockingSocket; }
  bool in_time() const { return std::chrono::steady_clock::now() < until_; }

  // For a non-blocking connection that could not go on: waits a little
  // for the network (the shuttle's socket, or our socket's poll
  // descriptor) and hands the connection what came and the timers that
  // ran out.
  void idle() {
    const int wait = event_wait_ms();
    if (shuttle_) {
      shuttle_->pump(wait);
    } else {
      BIO_POLL_DESCRIPTOR d{};
      EXPECT_EQ(SSL_get_rpoll_descriptor(conn_.get(), &d), 1);
      bsd_fd_set readable{};
      readable.fds_bits[d.value.fd / 32] |= 1u << (d.value.fd % 32);
      bsd_timeval tv{0, wait * 1000};
      krvn::rt::select(d.value.fd + 1, &readable, nullptr, nullptr, &tv);
    }
    SSL_handle_events(conn_.get());
    if (shuttle_) shuttle_->pump(0);
  }

  // Runs an I/O step until it no longer asks for the network: its result,
  // or 0 when time ran out.
  template <typename Step>
  int retry(Step step) {
    for (;;) {
      const int r = step();
      if (r > 0) {
        if (shuttle_) shuttle_->pump(0);
        return r;
      }
      const int kind = SSL_get_error_kind(conn_.get(), r);
      if ((kind != SSL_ERROR_WANT_READ && kind != SSL_ERROR_WANT_WRITE) || !in_time()) return r;
      idle();
    }
  }

  ::testing::AssertionResult connect() {
    if (!conn_) return ::testing::AssertionFailure() << "no connection";
    if (retry([&] { return SSL_connect(conn_.get()); }) == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the handshake failed: " << describe();
  }

  // Our control stream (once) and a GET of the path on a new stream,
  // concluded; the stream.
  SSL *request(const std::string &path) {
    if (!control_) {
      control_.reset(SSL_new_stream(conn_.get(), kUnidirectional));
      EXPECT_NE(control_, nullptr) << describe();
      if (control_) {
        EXPECT_TRUE(write_all(control_.get(), h3::control_stream()));
      }
    }
    SSL *s = SSL_new_stream(conn_.get(), 0);
    EXPECT_NE(s, nullptr) << describe();
    if (s == nullptr) return nullptr;
    streams_.emplace_back(s);
    EXPECT_TRUE(write_all(s, h3::get_request(path, "127.0.0.1")));
    EXPECT_EQ(SSL_stream_conclude(s, 0), 1) << describe();
    if (shuttle_) shuttle_->pump(0);
    return s;
  }

  // Frees a stream of ours before the connection goes.
  void forget(SSL *s) {
    for (auto it = streams_.begin(); it != streams_.end(); ++it)
      if (it->get() == s) {
        streams_.erase(it);
        return;
      }
  }

  // The staged shutdown, called again while it is under way; its last
  // result.
  int shutdown(uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args) {
    for (;;) {
      const int r = SSL_shutdown_ex(conn_.get(), flags, args, args != nullptr ? sizeof *args : 0);
      if (r != 0 || !in_time()) return r;
      if (blocking()) return r;
      idle();
    }
  }

  bool write_all(SSL *s, const std::vector<unsigned char> &d) {
    size_t done = 0;
    while (done < d.size()) {
      size_t n = 0;
      if (retry([&] { return SSL_write_ex(s, d.data() + done, d.size() - done, &n); }) != 1) return false;
      done += n;
    }
    return true;
  }

  // Takes the server's streams (its control and QPACK streams) and reads
  // what they carry to nothing; the count taken so far.
  size_t drain_server_streams() {
    while (SSL *s = SSL_accept_stream(conn_.get(), kAcceptNoBlock)) {
      SSL_set_blocking_mode(s, 0);
      theirs_.emplace_back(s);
    }
    unsigned char buf[4096];
    for (const SslPtr &s : theirs_) {
      size_t n = 0;
      while (SSL_read_ex(s.get(), buf, sizeof buf, &n) == 1) {
      }
    }
    ERR_clear_error();
    return theirs_.size();
  }

  // Reads responses of the streams into theirs (one each, what a caller
  // read before kept) until every stream has ended, reading at most
  // `bite` bytes a call; false when a stream failed or time ran out.
  bool read_responses(const std::vector<SSL *> &streams, std::vector<h3::Response> &into, size_t bite = 65536) {
    if (into.size() < streams.size()) into.resize(streams.size());
    std::vector<bool> ended(streams.size(), false);
    std::vector<unsigned char> buf(bite);
    size_t left = streams.size();
    while (left > 0) {
      if (!in_time()) return false;
      bool progress = false;
      for (size_t i = 0; i < streams.size(); i++) {
        if (ended[i]) continue;
        size_t n = 0;
        const int r = SSL_read_ex(streams[i], buf.data(), buf.size(), &n);
        if (r == 1) {
          progress = true;
          if (!into[i].take(buf.data(), n)) return false;
          continue;
        }
        const int kind = SSL_get_error_kind(streams[i], r);
        if (kind == SSL_ERROR_ZERO_RETURN) {
          ended[i] = true;
          left--;
          progress = true;
        } else if (kind != SSL_ERROR_WANT_READ) {
          return false;
        }
      }
      drain_server_streams();
      if (!progress && !blocking()) idle();
      if (shuttle_) shuttle_->pump(0);
    }
    return true;
  }

  // Reads a stream until at least `bytes` came (into the response when
  // one is given, else to nothing); false when it failed or time ran out.
  bool read_some(SSL *s, size_t bytes, h3::Response *into = nullptr) {
    std::vector<unsigned char> buf(16384);
    for (size_t taken = 0; taken < bytes;) {
      size_t n = 0;
      if (SSL_read_ex(s, buf.data(), buf.size(), &n) == 1) {
        if (into != nullptr && !into->take(buf.data(), n)) return false;
        taken += n;
      } else if (SSL_get_error_kind(s, 0) != SSL_ERROR_WANT_READ || !in_time()) {
        return false;
      } else {
        idle();
      }
      drain_server_streams();
    }
    return true;
  }

  // One GET, read whole.
  bool fetch(const std::string &path, h3::Response &response) {
    SSL *s = request(path);
    std::vector<h3::Response> got;
    if (s == nullptr || !read_responses({s}, got)) return false;
    response = got[0];
    return true;
  }

  // The connection's state for a failure message: its close information
  // and the errors queued.
  std::string describe() {
    std::string out;
    SSL_CONN_CLOSE_INFO info{};
    if (conn_ && SSL_get_conn_close_info(conn_.get(), &info, sizeof info) == 1) {
      out += "closed: code " + std::to_string(info.error_code) + " frame " + std::to_string(info.frame_type) +
             " flags " + std::to_string(info.flags) + " \"";
      if (info.reason != nullptr) out.append(info.reason, info.reason_len);
      out += "\"; ";
    }
    return out + drain_errors();
  }

 private:
  // Until the connection's next timer, within 1 to 20 ms.
  int event_wait_ms() {
    struct timeval tv {};
    int infinite = 0;
    if (SSL_get_event_timeout(conn_.get(), &tv, &infinite) != 1 || infinite)
      return 20;
    const int64_t ms = int64_t{tv.tv_sec} * 1000 + tv.tv_usec / 1000;
    return ms < 1 ? 1 : ms > 20 ? 20 : static_cast<int>(ms);
  }

  Drive drive_;
  std::chrono::steady_clock::time_point until_;
  CtxPtr ctx_;
  SslPtr conn_;
  std::unique_ptr<UdpShuttle> shuttle_;
  BIO_ADDR peer_{};
  SslPtr control_;
  std::vector<SslPtr> streams_, theirs_;
};

}  // namespace qtest::interop

#endif
