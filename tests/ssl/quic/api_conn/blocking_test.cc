// A blocking QUIC client over a datagram stream on a socket of the task's
// socket library, against a server channel that a second task runs over
// the loopback, on the running clock: the handshake and the shutdown
// stages wait in the reactor, and a rapid shutdown does not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/ssl/quic/support/conn_env.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace qtest::quic {
namespace {

class QuicConnBlocking : public SocketTaskTest {};

// A datagram stream on a new loopback socket, sending to peer; null when
// it cannot be made. Its bound address in *bound.
BIO *udp_stream(BIO_ADDR *bound) {
  const int s = udp_loopback_socket(bound);
  if (s < 0) return nullptr;
  return BIO_new_dgram(s, BIO_CLOSE);
}

// The server's task: a port and a waiting server channel over its own
// socket, ticked until told to stop.
class Server {
 public:
  explicit Server(SSL_CTX *ctx) : ctx_(ctx) {}
  ~Server() { stop(); }

  // The server's address once it listens; false when it could not start.
  bool start(BIO_ADDR *addr) {
    thread_ = std::thread([this] { run(); });
    while (state_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *addr = addr_;
    return state_ == 1;
  }
  // The client's address, which the server sends to.
  void set_peer(const BIO_ADDR &peer) {
    peer_ = peer;
    have_peer_ = true;
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // What the server's channel heard, read after stop().
  bool terminating = false;
  uint64_t close_code = 0;

 private:
  void run() {
    SocketTask task;
    BIO *net = task.begin() ? udp_stream(&addr_) : nullptr;
    if (net == nullptr) {
      state_ = 2;
      return;
    }
    state_ = 1;
    while (!have_peer_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BIO_ctrl(net, BIO_CTRL_DGRAM_SET_PEER, 0, &peer_);
    BIO_set_nbio(net, 1);
    QUIC_ENGINE_ARGS ea{};
    QUIC_ENGINE *eng = krvn_quic_engine_new(&ea);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = ctx_;
    pa.flags = KRVN_QUIC_PORT_FLAG_MULTI_CONN;
    QUIC_PORT *port = krvn_quic_engine_create_port(eng, &pa);
    QUIC_CHANNEL *ch = krvn_quic_port_create_incoming(port, nullptr);
    krvn_quic_port_set_net_rbio(port, net);
    krvn_quic_port_set_net_wbio(port, net);
    while (!stop_) {
      QUIC_TICK_RESULT res{};
      krvn_quic_port_subtick(port, &res, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    terminating = krvn_quic_channel_is_term_any(ch) != 0;
    if (const QUIC_TERMINATE_CAUSE *tc = krvn_quic_channel_get_terminate_cause(ch)) close_code = tc->error_code;
    krvn_quic_channel_free(ch);
    krvn_quic_port_free(port);
    krvn_quic_engine_free(eng);
    BIO_free(net);
    task.end();
  }

  SSL_CTX *ctx_;
  std::thread thread_;
  std::atomic<int> state_{0};  // 1 listening, 2 failed
  std::atomic<bool> stop_{false}, have_peer_{false};
  BIO_ADDR addr_{}, peer_{};
};

TEST_F(QuicConnBlocking, HandshakeAndShutdownWaitInTheReactor) {
  hs::Contexts ctx{hs::kEcCert, hs::kEcKey};
  SSL_CTX_set_alpn_select_cb(ctx.server.get(), ConnEnv::select_h3, nullptr);
  Server server(ctx.server.get());
  BIO_ADDR server_addr, client_addr;
  ASSERT_TRUE(server.start(&server_addr));
  BIO *net = udp_stream(&client_addr);
  ASSERT_NE(net, nullptr);
  server.set_peer(client_addr);
  ASSERT_EQ(BIO_ctrl(net, BIO_CTRL_DGRAM_SET_PEER, 0, &server_addr), 1);

  hs::CtxPtr cctx(SSL_CTX_new(KRVN_QUIC_client_method()));
  ASSERT_TRUE(hs::trust(cctx.get(), hs::kEcCert));
  SSL_CTX_set_verify(cctx.get(), SSL_VERIFY_PEER, nullptr);
  static const unsigned char h3[] = {2, 'h', '3'};
  ASSERT_EQ(SSL_CTX_set_alpn_protos(cctx.get(), h3, sizeof h3), 0);
  hs::SslPtr client(SSL_new(cctx.get()));
  ASSERT_NE(client, nullptr);
  SSL_set_bio(client.get(), net, net);
  // Sockets can be waited on: the wish for blocking is in force.
  EXPECT_EQ(SSL_get_blocking_mode(client.get()), 1);
  BIO_POLL_DESCRIPTOR d;
  ASSERT_EQ(SSL_get_rpoll_descriptor(client.get(), &d), 1);
  EXPECT_EQ(d.type, BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD);

  ASSERT_EQ(SSL_connect(client.get()), 1) << hs::drain_errors();
  QUIC_CHANNEL *ch = reinterpret_cast<QUIC_CONNECTION *>(client.get())->ch;
  EXPECT_TRUE(krvn_quic_channel_is_handshake_complete(ch));

  // Rapid and without the flush: the close goes out and the call returns
  // while the channel is still terminating.
  SSL_SHUTDOWN_EX_ARGS args{9, "done"};
  EXPECT_EQ(SSL_shutdown_ex(client.get(), 1 | 2, &args, sizeof args), 0);
  EXPECT_TRUE(krvn_quic_channel_is_closing(ch));
  // Then a plain shutdown waits out the terminating period.
  EXPECT_EQ(SSL_shutdown(client.get()), 1) << hs::drain_errors();
  EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
  server.stop();
  EXPECT_TRUE(server.terminating);
  EXPECT_EQ(server.close_code, 9u);
}

}  // namespace
}  // namespace qtest::quic
