// The blocking stream calls of a client connection object on a datagram
// socket of the task's socket library, against the in-process server on
// another socket of 127.0.0.1. Nothing runs beside the test, so each call
// is made when what ends its wait is already in the client's socket: the
// wait's first tick brings it in.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/quic/api_streams/server_side.h"
#include "tests/ssl/quic/support/conn_env.h"
#include "tests/support/err_records.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace qtest::api_streams {
namespace {

class QuicApiStreamBlocking : public SocketTaskTest {
 protected:
  void SetUp() override {
    SocketTaskTest::SetUp();
    quic::ConnEnv::Options o;
    o.wire = false;
    env_ = std::make_unique<quic::ConnEnv>(o);
    // The client's streams start with 4000 bytes of credit.
    srv()->tx_init_max_stream_data_bidi_remote = 4000;
    BIO_ADDR ca, sa;
    const int cs = udp_loopback_socket(&ca), ss = udp_loopback_socket(&sa);
    ASSERT_GE(cs, 0);
    ASSERT_GE(ss, 0);
    BIO *cb = BIO_new_dgram(cs, BIO_CLOSE);
    server_bio_ = BIO_new_dgram(ss, BIO_CLOSE);
    ASSERT_NE(cb, nullptr);
    ASSERT_NE(server_bio_, nullptr);
    ASSERT_EQ(BIO_ctrl(cb, BIO_CTRL_DGRAM_SET_PEER, 0, &sa), 1);
    ASSERT_EQ(BIO_ctrl(server_bio_, BIO_CTRL_DGRAM_SET_PEER, 0, &ca), 1);
    // The port reads until the socket has nothing more.
    ASSERT_EQ(BIO_set_nbio(server_bio_, 1), 1);
    ASSERT_EQ(krvn_quic_port_set_net_rbio(env_->server_port, server_bio_), 1);
    ASSERT_EQ(krvn_quic_port_set_net_wbio(env_->server_port, server_bio_), 1);
    SSL_set_bio(conn(), cb, cb);
    ASSERT_EQ(SSL_set1_initial_peer_addr(conn(), &sa), 1);
    // The handshake without blocking, both sides ticked in turn.
    ASSERT_EQ(SSL_set_blocking_mode(conn(), 0), 1);
    ASSERT_TRUE(turns([&] { return SSL_do_handshake(conn()) == 1 && krvn_quic_channel_is_active(srv()); }))
        << env_->describe();
    ERR_clear_error();
    ASSERT_EQ(SSL_set_blocking_mode(conn(), 1), 1) << env_->describe();
    ASSERT_EQ(SSL_get_blocking_mode(conn()), 1);
  }
  void TearDown() override {
    env_.reset();
    BIO_free(server_bio_);
    SocketTaskTest::TearDown();
  }

  SSL *conn() const { return env_->client; }
  QUIC_CHANNEL *srv() const { return env_->server_ch; }
  void server_tick() {
    QUIC_TICK_RESULT res{};
    krvn_quic_port_subtick(env_->server_port, &res, 0);
  }
  // Loopback delivers at once: a tick of one side has its datagrams in the
  // other's socket.
  template <typename Done>
  bool turns(Done done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      SSL_handle_events(conn());
      server_tick();
    }
    return done();
  }

  std::unique_ptr<quic::ConnEnv> env_;
  BIO *server_bio_ = nullptr;
};

TEST_F(QuicApiStreamBlocking, AcceptReadAndWriteWaitForTheNextTick) {
  ASSERT_EQ(SSL_set_incoming_stream_policy(conn(), 1, 0), 1);
  // Accept: the server's stream is in the socket, not yet in the map.
  QUIC_STREAM *peer_in = srv_open(srv(), false, "first", false);
  ASSERT_NE(peer_in, nullptr);
  server_tick();
  SSL *in = SSL_accept_stream(conn(), 0);
  ASSERT_NE(in, nullptr) << env_->describe();
  EXPECT_EQ(SSL_get_stream_id(in), 1u);
  char buf[16];
  size_t n = 0;
  ASSERT_EQ(SSL_read_ex(in, buf, sizeof buf, &n), 1);
  EXPECT_EQ(std::string(buf, n), "first");
  // Read: nothing here until the wait's tick.
  srv_write(srv(), peer_in, "second", false);
  server_tick();
  ASSERT_EQ(SSL_read_ex(in, buf, sizeof buf, &n), 1) << env_->describe();
  EXPECT_EQ(std::string(buf, n), "second");

  // Write: the whole credit used, then more once the server's grant is in
  // the socket.
  SSL *out = SSL_new_stream(conn(), 0);
  ASSERT_NE(out, nullptr);
  const std::vector<unsigned char> data(8000, 0x5a);
  ASSERT_EQ(SSL_write_ex(out, data.data(), 4000, &n), 1);
  EXPECT_EQ(n, 4000u);
  // Read at once, the 4000 bytes make the server grant a window more.
  QUIC_STREAM *peer_out = nullptr;
  ASSERT_TRUE(turns([&] {
    peer_out = krvn_quic_channel_get_stream_by_id(srv(), SSL_get_stream_id(out));
    return peer_out != nullptr && krvn_quic_recv_fc_get_received(&peer_out->rxfc) == 4000;
  })) << env_->describe();
  Received got;
  const uint64_t id = peer_out->id;
  srv_read(srv(), id, &got);
  ASSERT_EQ(krvn_quic_recv_fc_get_limit(&peer_out->rxfc), 8000u);
  server_tick();
  ASSERT_EQ(SSL_write_ex(out, data.data() + 4000, 4000, &n), 1) << env_->describe();
  EXPECT_EQ(n, 4000u);
  ASSERT_TRUE(turns([&] {
    srv_read(srv(), id, &got);
    return got.bytes.size() == data.size();
  })) << env_->describe();
  EXPECT_EQ(got.bytes, data);
  SSL_free(out);
  SSL_free(in);
}

// A write waiting for credit that the peer stops instead: the wait ends
// with the stream's own reason.
TEST_F(QuicApiStreamBlocking, WriteWaitEndsWhenThePeerStopsTheStream) {
  SSL *out = SSL_new_stream(conn(), 0);
  ASSERT_NE(out, nullptr);
  const std::vector<unsigned char> data(6000, 0x33);
  size_t n = 0;
  ASSERT_EQ(SSL_write_ex(out, data.data(), 1, &n), 1);
  QUIC_STREAM *peer = nullptr;
  ASSERT_TRUE(turns([&] { return (peer = krvn_quic_channel_get_stream_by_id(srv(), 0)) != nullptr; }));
  ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(krvn_quic_channel_get_qsm(srv()), peer, 21), 1);
  server_tick();
  EXPECT_EQ(SSL_write_ex(out, data.data(), data.size(), &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_STREAM_RESET);
  uint64_t code = 0;
  EXPECT_EQ(SSL_get_stream_write_error_code(out, &code), 1);
  EXPECT_EQ(code, 21u);
  SSL_free(out);
}

}  // namespace
}  // namespace qtest::api_streams
