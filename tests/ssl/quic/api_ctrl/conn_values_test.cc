// The values and controls of a client connection object that runs its
// handshake against the in-process server channel: the stream counts the
// peer grants, the idle timeout of each class once the parameters exist,
// explicit event handling that stops the handshake's auto-ticks, and the
// message callback reaching the channel's datagrams, packets and frames.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdint>
#include <set>
#include <vector>

#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/api_streams/server_side.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicConnValues : public RuntimeTest {};

uint64_t value(SSL *s, uint32_t class_, uint32_t id) {
  uint64_t v = UINT64_MAX;
  EXPECT_EQ(SSL_get_value_uint(s, class_, id, &v), 1) << class_ << "/" << id;
  return v;
}

int only_reason() {
  const uint32_t e = ERR_get_error();
  const bool more = ERR_peek_error() != 0;
  ERR_clear_error();
  return more ? -1 : ERR_GET_REASON(e);
}

TEST_F(QuicConnValues, StreamCountsFollowThePeersGrant) {
  ConnEnv env;
  EXPECT_EQ(value(env.client, 0, 1), 0u);
  EXPECT_EQ(value(env.client, 0, 3), 0u);
  ASSERT_TRUE(env.handshake()) << env.describe();
  const uint64_t bidi = value(env.client, 0, 1), uni = value(env.client, 0, 3);
  EXPECT_GT(bidi, 0u);
  EXPECT_GT(uni, 0u);
  EXPECT_EQ(bidi, krvn_quic_channel_get_remote_stream_count_avail(env.server_ch, 0));
  EXPECT_EQ(uni, krvn_quic_channel_get_remote_stream_count_avail(env.server_ch, 1));
  ASSERT_NE(krvn_quic_channel_new_stream_local(env.client_ch(), 0), nullptr);
  EXPECT_EQ(value(env.client, 0, 1), bidi - 1);
  EXPECT_EQ(value(env.client, 0, 3), uni);
  // What the server may still open is ours to grant.
  EXPECT_EQ(value(env.client, 0, 2), krvn_quic_channel_get_local_stream_count_avail(env.server_ch, 0));
  EXPECT_EQ(value(env.client, 0, 4), krvn_quic_channel_get_local_stream_count_avail(env.server_ch, 1));
}

TEST_F(QuicConnValues, IdleTimeoutOfEachClass) {
  ConnEnv env;
  krvn_quic_channel_set_max_idle_timeout_request(env.server_ch, 20000);
  ASSERT_EQ(SSL_set_value_uint(env.client, 1, 5, 45000), 1);
  EXPECT_EQ(SSL_get_value_uint(env.client, 3, 5, nullptr), 0);
  EXPECT_EQ(only_reason(), ERR_R_PASSED_INVALID_ARGUMENT);
  uint64_t v = 0;
  EXPECT_EQ(SSL_get_value_uint(env.client, 3, 5, &v), 0);
  EXPECT_EQ(only_reason(), SSL_R_FEATURE_NEGOTIATION_NOT_COMPLETE);
  ASSERT_TRUE(env.handshake()) << env.describe();
  // Our parameters are out: the request is fixed.
  EXPECT_EQ(SSL_set_value_uint(env.client, 1, 5, 1000), 0);
  EXPECT_EQ(only_reason(), SSL_R_FEATURE_NOT_RENEGOTIABLE);
  EXPECT_EQ(value(env.client, 1, 5), 45000u);
  EXPECT_EQ(value(env.client, 2, 5), 20000u);
  EXPECT_EQ(value(env.client, 3, 5), 20000u);
  EXPECT_EQ(SSL_set_value_uint(env.client, 2, 5, 1000), 0);
  EXPECT_EQ(only_reason(), SSL_R_UNSUPPORTED_CONFIG_VALUE_OP);
}

TEST_F(QuicConnValues, ParametersExistOnceTheFirstFlightWasMade) {
  ConnEnv env;
  ASSERT_EQ(SSL_do_handshake(env.client), -1);
  ASSERT_TRUE(krvn_quic_channel_have_generated_transport_params(env.client_ch()));
  EXPECT_EQ(SSL_set_value_uint(env.client, 1, 5, 1000), 0);
  EXPECT_EQ(only_reason(), SSL_R_FEATURE_NOT_RENEGOTIABLE);
}

TEST_F(QuicConnValues, ExplicitEventHandlingStopsAutoTicks) {
  ConnEnv env;
  // The first flight goes out as the connection starts.
  ASSERT_EQ(SSL_do_handshake(env.client), -1);
  QUIC_TICK_RESULT res{};
  krvn_quic_port_subtick(env.server_port, &res, 0);
  BIO *client_in = SSL_get_rbio(env.client);
  const size_t waiting = BIO_ctrl_pending(client_in);
  ASSERT_GT(waiting, 0u);
  ASSERT_EQ(SSL_set_value_uint(env.client, 0, 6, 2), 1);
  // The server's answer stays unread: only the application's own event
  // handling would read it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SSL_do_handshake(env.client), -1);
    EXPECT_EQ(SSL_get_error_kind(env.client, -1), SSL_ERROR_WANT_READ);
  }
  EXPECT_EQ(BIO_ctrl_pending(client_in), waiting);
  // Inherit behaves as implicit on a connection.
  ASSERT_EQ(SSL_set_value_uint(env.client, 0, 6, 0), 1);
  SSL_do_handshake(env.client);
  EXPECT_LT(BIO_ctrl_pending(client_in), waiting);
  ASSERT_EQ(SSL_set_value_uint(env.client, 0, 6, 2), 1);
  // Ticked by the pump alone, the handshake still completes.
  ASSERT_TRUE(env.handshake()) << env.describe();
  // The timer commands are the application's own event handling: a
  // deadline is set, and handling it reads what the server sent.
  ASSERT_NE(api_streams::srv_open(env.server_ch, false, "data", false), nullptr);
  krvn_quic_port_subtick(env.server_port, &res, 0);
  const size_t sent = BIO_ctrl_pending(client_in);
  ASSERT_GT(sent, 0u);
  struct timeval tv = {};
  EXPECT_EQ(DTLSv1_get_timeout(env.client, &tv), 1);
  EXPECT_EQ(BIO_ctrl_pending(client_in), sent);
  EXPECT_EQ(DTLSv1_handle_timeout(env.client), 1);
  EXPECT_EQ(BIO_ctrl_pending(client_in), 0u);
}

TEST_F(QuicConnValues, PartialWritesStayOffUntilAnAllOrNothingWriteIsIn) {
  ConnEnv env;
  // The client's streams start with 4000 bytes of credit.
  env.server_ch->tx_init_max_stream_data_bidi_remote = 4000;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL *s = SSL_new_stream(env.client, 0);
  ASSERT_NE(s, nullptr);
  std::vector<unsigned char> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  size_t n = 99;
  ASSERT_EQ(SSL_write_ex(s, data.data(), data.size(), &n), 0);
  ASSERT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_WANT_WRITE);
  const long mode = SSL_set_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_EQ(static_cast<uint32_t>(mode) & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  // The write is retried as it began and completes whole.
  api_streams::Received got;
  const uint64_t id = SSL_get_stream_id(s);
  int ret = 0;
  ASSERT_TRUE(env.run([&] {
    api_streams::srv_read(env.server_ch, id, &got);
    ret = SSL_write_ex(s, data.data(), data.size(), &n);
    return ret == 1;
  })) << env.describe();
  EXPECT_EQ(n, data.size());
  // Now the bit is taken.
  EXPECT_NE(static_cast<uint32_t>(SSL_set_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE)) & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  SSL_free(s);
}

struct Seen {
  std::set<int> types;
  SSL *quic_ssl = nullptr;  // as the channel's reports name it
};

void record(int, int, int content_type, const void *, size_t, SSL *ssl, void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  seen->types.insert(content_type);
  if (content_type >= 512) seen->quic_ssl = ssl;
}

TEST_F(QuicConnValues, MessageCallbackReachesTheChannel) {
  ConnEnv env;
  Seen seen;
  SSL_set_msg_callback(env.client, record);
  SSL_set_msg_callback_arg(env.client, &seen);
  ASSERT_TRUE(env.handshake()) << env.describe();
  for (int ct = 512; ct <= 516; ++ct) EXPECT_EQ(seen.types.count(ct), 1u) << ct;
  // The channel names the connection object, as the TLS object would.
  EXPECT_EQ(seen.quic_ssl, env.client);
  // The handshake messages of the inner TLS object come through too.
  EXPECT_EQ(seen.types.count(SSL3_RT_HANDSHAKE), 1u);
}

}  // namespace
}  // namespace qtest::quic
