// Polling a client connection and its streams after a handshake against
// the in-process server channel: input not yet handled stays unseen with
// no event handling, the incoming-stream events follow the accept queue,
// the outgoing ones the peer's stream limit, a default stream adds its
// events to the connection's, the server's stop and reset show as stream
// exceptions, and a closed connection reports its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/api_streams/server_side.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicConnPoll : public RuntimeTest {};

const struct timeval kZero = {0, 0};

uint64_t poll_one(SSL *s, uint64_t events, uint64_t flags = 0) {
  SSL_POLL_ITEM it{};
  it.desc.type = BIO_POLL_DESCRIPTOR_TYPE_SSL;
  it.desc.value.custom = s;
  it.events = events;
  size_t count = 0;
  EXPECT_EQ(SSL_poll(&it, 1, sizeof it, &kZero, flags, &count), 1);
  EXPECT_EQ(count, it.revents != 0 ? 1u : 0u);
  return it.revents;
}

constexpr uint64_t kStreamEvents = SSL_POLL_EVENT_R | SSL_POLL_EVENT_W | SSL_POLL_EVENT_ER | SSL_POLL_EVENT_EW;
constexpr uint64_t kConnEvents = SSL_POLL_EVENT_EC | SSL_POLL_EVENT_ECD | SSL_POLL_EVENT_ISB | SSL_POLL_EVENT_ISU |
                                 SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU;

// A stream opened by one side's channel with a little data, so the other
// side learns of it.
QUIC_STREAM *open_with_data(QUIC_CHANNEL *ch, int is_uni) { return api_streams::srv_open(ch, is_uni != 0, "hello", false); }

void server_tick(ConnEnv &env) {
  QUIC_TICK_RESULT res{};
  krvn_quic_port_subtick(env.server_port, &res, 0);
}

TEST_F(QuicConnPoll, WithoutEventHandlingOnlyHandledInputIsSeen) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  ASSERT_EQ(poll_one(env.client, SSL_POLL_EVENT_ISB), 0u);
  ASSERT_NE(open_with_data(env.server_ch, 0), nullptr);
  server_tick(env);
  ASSERT_TRUE(env.in_flight());
  // The datagram waits in the client's BIO until something ticks.
  EXPECT_EQ(poll_one(env.client, SSL_POLL_EVENT_ISB, SSL_POLL_FLAG_NO_HANDLE_EVENTS), 0u);
  EXPECT_EQ(poll_one(env.client, SSL_POLL_EVENT_ISB, SSL_POLL_FLAG_NO_HANDLE_EVENTS), 0u);
  EXPECT_EQ(poll_one(env.client, SSL_POLL_EVENT_ISB), SSL_POLL_EVENT_ISB);
  // Once handled, it is seen without event handling too.
  EXPECT_EQ(poll_one(env.client, SSL_POLL_EVENT_ISB, SSL_POLL_FLAG_NO_HANDLE_EVENTS), SSL_POLL_EVENT_ISB);
}

TEST_F(QuicConnPoll, IncomingStreamEventsFollowTheAcceptQueue) {
  ConnEnv env;
  // Streams are accepted, not taken as the default stream.
  ASSERT_EQ(SSL_set_default_stream_mode(env.client, 0), 1);
  ASSERT_TRUE(env.handshake()) << env.describe();
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(env.client_ch());
  ASSERT_NE(open_with_data(env.server_ch, 1), nullptr);
  ASSERT_TRUE(env.run([&] { return krvn_quic_stream_map_get_accept_queue_len(qsm, 1) == 1; })) << env.describe();
  const uint64_t incoming = SSL_POLL_EVENT_ISB | SSL_POLL_EVENT_ISU;
  EXPECT_EQ(poll_one(env.client, incoming), SSL_POLL_EVENT_ISU);
  ASSERT_NE(open_with_data(env.server_ch, 0), nullptr);
  ASSERT_TRUE(env.run([&] { return krvn_quic_stream_map_get_accept_queue_len(qsm, 0) == 1; })) << env.describe();
  EXPECT_EQ(poll_one(env.client, incoming), incoming);
  // A stream object reports no connection events.
  SSL *uni = SSL_accept_stream(env.client, 0);
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(poll_one(uni, kConnEvents), 0u);
  EXPECT_EQ(poll_one(env.client, incoming), SSL_POLL_EVENT_ISB);
  SSL *bidi = SSL_accept_stream(env.client, 0);
  ASSERT_NE(bidi, nullptr);
  EXPECT_EQ(poll_one(env.client, incoming), 0u);
  SSL_free(uni);
  SSL_free(bidi);
}

TEST_F(QuicConnPoll, OutgoingStreamEventsFollowThePeersLimit) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  const uint64_t outgoing = SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU;
  EXPECT_EQ(poll_one(env.client, outgoing), outgoing);
  // Use up what the server granted for bidirectional streams.
  uint64_t avail = 0;
  ASSERT_EQ(SSL_get_value_uint(env.client, 0, 1, &avail), 1);
  ASSERT_GT(avail, 0u);
  for (uint64_t i = 0; i < avail; ++i) ASSERT_NE(open_with_data(env.client_ch(), 0), nullptr);
  EXPECT_EQ(poll_one(env.client, outgoing), SSL_POLL_EVENT_OSU);
  // The server takes the streams from its accept queue, which gives their
  // credit back: its MAX_STREAMS lifts the limit again.
  QUIC_STREAM_MAP *sqsm = krvn_quic_channel_get_qsm(env.server_ch);
  uint64_t taken = 0;
  ASSERT_TRUE(env.run([&] {
    while (QUIC_STREAM *qs = krvn_quic_stream_map_peek_accept_queue(sqsm)) {
      krvn_quic_stream_map_remove_from_accept_queue(sqsm, qs, 0);
      ++taken;
    }
    return taken == avail && (poll_one(env.client, outgoing, SSL_POLL_FLAG_NO_HANDLE_EVENTS) & SSL_POLL_EVENT_OSB);
  })) << env.describe();
  EXPECT_EQ(poll_one(env.client, outgoing), outgoing);
}

TEST_F(QuicConnPoll, DefaultStreamAddsItsEventsToTheConnections) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  EXPECT_EQ(poll_one(env.client, kStreamEvents | kConnEvents), SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU);
  // The first write makes the default stream.
  size_t n = 0;
  ASSERT_EQ(SSL_write_ex(env.client, "ping", 4, &n), 1);
  ASSERT_NE(env.qc()->default_xso, nullptr);
  EXPECT_EQ(poll_one(env.client, kStreamEvents | kConnEvents),
            SSL_POLL_EVENT_W | SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU);
  // The server's answer makes it readable too.
  QUIC_STREAM *peer = nullptr;
  ASSERT_TRUE(env.run([&] { return (peer = krvn_quic_channel_get_stream_by_id(env.server_ch, 0)) != nullptr; }))
      << env.describe();
  api_streams::srv_write(env.server_ch, peer, "pong", false);
  ASSERT_TRUE(env.run([&] { return (poll_one(env.client, SSL_POLL_EVENT_R, SSL_POLL_FLAG_NO_HANDLE_EVENTS)) != 0; }))
      << env.describe();
  EXPECT_EQ(poll_one(env.client, kStreamEvents | kConnEvents),
            SSL_POLL_EVENT_R | SSL_POLL_EVENT_W | SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU);
}

// A stream the client opens and writes to, with the server's copy of it.
struct ClientStream {
  SSL *s = nullptr;
  QUIC_STREAM *qs = nullptr, *peer = nullptr;
};

ClientStream open_client_stream(ConnEnv &env) {
  ClientStream c;
  c.s = SSL_new_stream(env.client, 0);
  EXPECT_NE(c.s, nullptr);
  if (c.s == nullptr) return c;
  size_t n = 0;
  EXPECT_EQ(SSL_write_ex(c.s, "hello", 5, &n), 1);
  c.qs = reinterpret_cast<QUIC_XSO *>(c.s)->stream;
  EXPECT_TRUE(env.run([&] { return (c.peer = krvn_quic_channel_get_stream_by_id(env.server_ch, c.qs->id)) != nullptr; }))
      << env.describe();
  return c;
}

TEST_F(QuicConnPoll, ServersStopAndResetAreStreamExceptions) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  QUIC_STREAM_MAP *sqsm = krvn_quic_channel_get_qsm(env.server_ch);
  ClientStream a = open_client_stream(env), b = open_client_stream(env);
  ASSERT_NE(a.peer, nullptr);
  ASSERT_NE(b.peer, nullptr);
  EXPECT_EQ(poll_one(a.s, kStreamEvents), SSL_POLL_EVENT_W);
  for (QUIC_STREAM *peer : {a.peer, b.peer}) {
    ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(sqsm, peer, 7), 1);
    krvn_quic_stream_map_update_state(sqsm, peer);
  }
  // b's application resets its sending part while the server's stop is
  // still on the way.
  server_tick(env);
  ASSERT_EQ(SSL_stream_reset(b.s, nullptr, 0), 1);
  ASSERT_TRUE(env.run([&] { return a.qs->peer_stop_sending && b.qs->peer_stop_sending; })) << env.describe();
  // The channel answered a's stop with a reset of its own: a's
  // application still has to hear of the stop.
  EXPECT_EQ(poll_one(a.s, kStreamEvents), SSL_POLL_EVENT_EW);
  EXPECT_EQ(poll_one(b.s, kStreamEvents), 0u);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(sqsm, a.peer, 9), 1);
  krvn_quic_stream_map_update_state(sqsm, a.peer);
  ASSERT_TRUE(env.run([&] { return a.qs->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; })) << env.describe();
  EXPECT_EQ(poll_one(a.s, kStreamEvents), SSL_POLL_EVENT_ER | SSL_POLL_EVENT_EW);
  // Reading the reset moves the part to Reset Read; it is still reported.
  unsigned char buf[8];
  size_t n = 0;
  EXPECT_EQ(SSL_read_ex(a.s, buf, sizeof buf, &n), 0);
  ERR_clear_error();
  EXPECT_EQ(a.qs->recv_state, QUIC_RSTREAM_STATE_RESET_READ);
  EXPECT_EQ(poll_one(a.s, SSL_POLL_EVENT_ER | SSL_POLL_EVENT_R), SSL_POLL_EVENT_ER);
  SSL_free(a.s);
  SSL_free(b.s);
}

TEST_F(QuicConnPoll, PeersEndIsReadableUntilTheApplicationHeardOfIt) {
  ConnEnv env;
  // Streams are accepted, not taken as the default stream.
  ASSERT_EQ(SSL_set_default_stream_mode(env.client, 0), 1);
  ASSERT_TRUE(env.handshake()) << env.describe();
  ASSERT_NE(api_streams::srv_open(env.server_ch, false, "hello", true), nullptr);
  ASSERT_TRUE(env.run([&] { return SSL_get_accept_stream_queue_len(env.client) == 1; })) << env.describe();
  SSL *s = SSL_accept_stream(env.client, 0);
  ASSERT_NE(s, nullptr);
  QUIC_STREAM *qs = reinterpret_cast<QUIC_XSO *>(s)->stream;
  ASSERT_TRUE(env.run([&] { return qs->recv_state == QUIC_RSTREAM_STATE_DATA_RECVD; })) << env.describe();
  char buf[16];
  size_t n = 0;
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_R), SSL_POLL_EVENT_R);
  ASSERT_EQ(SSL_read_ex(s, buf, 3, &n), 1);
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_R), SSL_POLL_EVENT_R);
  // The last bytes and the end are taken together; the end is still to be
  // reported, so a poll-driven reader must come back once more.
  ASSERT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 1);
  EXPECT_EQ(std::string(buf, n), "lo");
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_R), SSL_POLL_EVENT_R);
  EXPECT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
  EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_ZERO_RETURN);
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_R), 0u);
  // The stream was the server's bidirectional one: ours to write on.
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_W), SSL_POLL_EVENT_W);
  ASSERT_EQ(SSL_stream_conclude(s, 0), 1);
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_W), 0u);
  SSL_free(s);
}

TEST_F(QuicConnPoll, ClosedConnectionReportsItsEnd) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  const uint64_t all = kConnEvents | SSL_POLL_EVENT_W;
  EXPECT_EQ(poll_one(env.client, all) & (SSL_POLL_EVENT_EC | SSL_POLL_EVENT_ECD), 0u);
  // The server must have the client's Finished first: a server that
  // closes before then sends its close only at a level the client has
  // already dropped.
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_handshake_confirmed(env.server_ch) != 0; }));
  krvn_quic_channel_local_close(env.server_ch, 0, "bye");
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.client_ch()) != 0; })) << env.describe();
  // Draining: no new streams, not yet terminated (the pump may have moved
  // the clock to the end of the period, so nothing more is handled here).
  EXPECT_EQ(poll_one(env.client, all, SSL_POLL_FLAG_NO_HANDLE_EVENTS), SSL_POLL_EVENT_EC);
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_terminated(env.client_ch()) != 0; })) << env.describe();
  EXPECT_EQ(poll_one(env.client, all), SSL_POLL_EVENT_EC | SSL_POLL_EVENT_ECD);
}

}  // namespace
}  // namespace qtest::quic
