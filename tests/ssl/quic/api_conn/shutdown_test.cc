// The staged shutdown of a QUIC connection object without blocking: the
// stream flush, the wait for the peer, the close and the terminating
// period; what the peer hears, what the close information and the
// shutdown bits say on each side; and key update.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/quic_sstream.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicConnShutdown : public RuntimeTest {};

constexpr uint64_t kNoBlock = 4, kNoFlush = 2, kWaitPeer = 8;

SSL_CONN_CLOSE_INFO close_info(SSL *s) {
  SSL_CONN_CLOSE_INFO info{};
  EXPECT_EQ(SSL_get_conn_close_info(s, &info, sizeof info), 1);
  return info;
}

std::string reason_of(const SSL_CONN_CLOSE_INFO &info) {
  return info.reason != nullptr ? std::string(info.reason, info.reason_len) : std::string();
}

// Calls shutdown with flags while running both sides, until it gives 1;
// each result it gave, in order, without repeats.
std::string shutdown_until_done(ConnEnv &env, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args) {
  std::string seen;
  env.run([&] {
    const int r = SSL_shutdown_ex(env.client, flags, args, sizeof *args);
    const char c = static_cast<char>('0' + r);
    if (seen.empty() || seen.back() != c) seen += c;
    return r == 1;
  });
  return seen;
}

// Unflushed stream data holds the close back until the peer has it all;
// then the close goes out with code 0 and the terminating period runs.
TEST_F(QuicConnShutdown, FlushStageWaitsForStreamData) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL *stream = env.new_stream_object();
  ASSERT_NE(stream, nullptr);
  QUIC_STREAM *qs = reinterpret_cast<QUIC_XSO *>(stream)->stream;
  const std::string data(3000, 'd');
  size_t took = 0;
  ASSERT_EQ(
      krvn_quic_sstream_append(qs->sstream, reinterpret_cast<const unsigned char *>(data.data()), data.size(), &took),
      1);
  // As the write path does: the first write moves the send part on.
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(env.client_ch());
  krvn_quic_stream_map_ensure_send_part_id(qsm, qs);
  krvn_quic_stream_map_update_state(qsm, qs);
  const uint64_t id = qs->id;

  EXPECT_EQ(SSL_shutdown_ex(env.client, kNoBlock, nullptr, 0), 0);
  EXPECT_EQ(env.qc()->shutting_down, 1u);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(env.client_ch()));
  EXPECT_EQ(SSL_shutdown_ex(env.client, kNoBlock, nullptr, 0), 0);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(env.client_ch()));
  EXPECT_EQ(shutdown_until_done(env, kNoBlock, nullptr), "01");
  EXPECT_TRUE(krvn_quic_channel_is_terminated(env.client_ch()));
  QUIC_STREAM *peer = krvn_quic_channel_get_stream_by_id(env.server_ch, id);
  ASSERT_NE(peer, nullptr);
  EXPECT_GE(peer->rxfc.received, data.size());  // all of it reached the peer before the close
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.server_ch) != 0; })) << env.describe();
  const QUIC_TERMINATE_CAUSE *tc = krvn_quic_channel_get_terminate_cause(env.server_ch);
  EXPECT_TRUE(tc->app);
  EXPECT_TRUE(tc->remote);
  EXPECT_EQ(tc->error_code, 0u);
  EXPECT_EQ(SSL_shutdown(env.client), 1);  // terminated: done
  SSL_free(stream);
}

// Without the flush the close goes at once with the caller's code and
// reason; the close information and shutdown bits follow the states.
TEST_F(QuicConnShutdown, NoFlushClosesAtOnce) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL_CONN_CLOSE_INFO info{};
  EXPECT_EQ(SSL_get_conn_close_info(env.client, &info, sizeof info), 0);
  EXPECT_EQ(SSL_get_shutdown(env.client), 0);
  SSL_SHUTDOWN_EX_ARGS args{42, "bye"};
  EXPECT_EQ(SSL_shutdown_ex(env.client, kNoFlush, &args, sizeof args), 0);
  EXPECT_TRUE(krvn_quic_channel_is_closing(env.client_ch()));
  EXPECT_EQ(SSL_get_shutdown(env.client), SSL_SENT_SHUTDOWN);
  EXPECT_EQ(SSL_get_shutdown(env.qc()->tls), SSL_SENT_SHUTDOWN);
  info = close_info(env.client);
  EXPECT_EQ(info.error_code, 42u);
  EXPECT_EQ(reason_of(info), "bye");
  EXPECT_EQ(info.flags, 2u);  // an application's close, begun here
  EXPECT_EQ(shutdown_until_done(env, kNoFlush, &args), "01");
  EXPECT_EQ(SSL_get_shutdown(env.client), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);

  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.server_ch) != 0; })) << env.describe();
  const QUIC_TERMINATE_CAUSE *tc = krvn_quic_channel_get_terminate_cause(env.server_ch);
  EXPECT_EQ(tc->error_code, 42u);
  EXPECT_EQ(std::string(tc->reason, tc->reason_len), "bye");
  EXPECT_TRUE(tc->app && tc->remote);
}

// Waiting for the peer holds the close back until the peer closes; the
// peer's close reads as its own in the close information.
TEST_F(QuicConnShutdown, WaitForPeerUntilThePeerCloses) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  EXPECT_EQ(SSL_shutdown_ex(env.client, kWaitPeer | kNoBlock, nullptr, 0), 0);
  EXPECT_EQ(SSL_shutdown_ex(env.client, kWaitPeer | kNoBlock, nullptr, 0), 0);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(env.client_ch()));
  EXPECT_EQ(env.qc()->shutting_down, 0u);
  krvn_quic_channel_local_close(env.server_ch, 7, "server done");
  for (int i = 0; i < 10 && !krvn_quic_channel_is_term_any(env.client_ch()); ++i) env.tick();
  ASSERT_TRUE(krvn_quic_channel_is_term_any(env.client_ch())) << env.describe();
  // Draining, nothing is sent: the next event is the end of the period,
  // not an acknowledgement that will never go.
  struct timeval tv;
  int infinite = 1;
  ASSERT_EQ(SSL_get_event_timeout(env.client, &tv, &infinite), 1);
  EXPECT_EQ(infinite, 0);
  long words[2];
  memcpy(words, &tv, sizeof words);
  const KRVN_TIME left = env.client_ch()->terminate_deadline - env.now;
  EXPECT_EQ(words[0] * 1000000 + words[1], static_cast<long>((left + 999) / 1000));
  EXPECT_GT(left, 0u);
  EXPECT_EQ(shutdown_until_done(env, kWaitPeer, nullptr).back(), '1');
  EXPECT_TRUE(krvn_quic_channel_is_terminated(env.client_ch()));
  const SSL_CONN_CLOSE_INFO info = close_info(env.client);
  EXPECT_EQ(info.error_code, 7u);
  EXPECT_EQ(reason_of(info), "server done");
  EXPECT_EQ(info.flags, 0u);  // the peer's application close
  EXPECT_EQ(SSL_get_shutdown(env.client), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
}

// A peer gone silent: the connection ends at its idle timeout, a
// transport cause of its own.
TEST_F(QuicConnShutdown, IdleTimeoutIsALocalTransportClose) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  for (int i = 0; i < 1000 && !krvn_quic_channel_is_terminated(env.client_ch()); ++i) {
    SSL_handle_events(env.client);
    unsigned char sink[2048];
    while (BIO_read(env.server_net, sink, sizeof sink) > 0) {
    }
    const KRVN_TIME next = krvn_quic_reactor_get_tick_deadline(krvn_quic_engine_get0_reactor(env.qc()->engine));
    if (!krvn_time_is_infinite(next) && next > env.now) env.now = next;
  }
  ASSERT_TRUE(krvn_quic_channel_is_terminated(env.client_ch())) << env.describe();
  const SSL_CONN_CLOSE_INFO info = close_info(env.client);
  EXPECT_EQ(info.flags, 3u);
  EXPECT_EQ(info.error_code, UINT64_MAX);
  EXPECT_EQ(SSL_shutdown(env.client), 1);
  EXPECT_EQ(SSL_do_handshake(env.client), 1);  // it completed, and still reads so
}

TEST_F(QuicConnShutdown, ConnectionOnlyCalls) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL *stream = env.new_stream_object();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(SSL_shutdown_ex(stream, 0, nullptr, 0), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_CONN_USE_ONLY, "krvn_quic_conn_shutdown"));
  SSL_CONN_CLOSE_INFO info{};
  EXPECT_EQ(SSL_get_conn_close_info(stream, &info, sizeof info), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_CONN_USE_ONLY, "expect_quic_conn_only"));
  EXPECT_EQ(SSL_key_update(stream, 0), 0);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_CONN_USE_ONLY, "expect_quic_conn_only"));
  SSL_free(stream);
}

// Only the two key-update kinds are taken, and either starts our own
// update, once it is allowed and not while one is under way.
TEST_F(QuicConnShutdown, KeyUpdate) {
  ConnEnv env;
  EXPECT_EQ(SSL_key_update(env.client, 2), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_INVALID_ARGUMENT, "krvn_quic_key_update"));
  EXPECT_EQ(SSL_key_update(env.client, 0), 0);  // before the handshake is confirmed
  EXPECT_EQ(take_raised(), quic_error(SSL_R_TOO_MANY_KEY_UPDATES, "krvn_quic_key_update"));
  ASSERT_TRUE(env.handshake()) << env.describe();
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_handshake_confirmed(env.client_ch()) != 0; }))
      << env.describe();
  const uint64_t epoch = krvn_quic_channel_get_tx_key_epoch(env.client_ch());
  EXPECT_EQ(SSL_key_update(env.client, 1), 1) << env.describe();
  EXPECT_EQ(krvn_quic_channel_get_tx_key_epoch(env.client_ch()), epoch + 1);
  EXPECT_EQ(SSL_key_update(env.client, 0), 0);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_TOO_MANY_KEY_UPDATES, "krvn_quic_key_update"));
  EXPECT_EQ(SSL_get_key_update_type(env.client), -1);
  // The peer follows into the new keys.
  EXPECT_TRUE(env.run([&] { return krvn_quic_channel_get_rx_key_epoch(env.server_ch) == epoch + 1; }))
      << env.describe();
}

}  // namespace
}  // namespace qtest::quic
