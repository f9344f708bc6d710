// Polling a client connection and its streams after a handshake against
// the in-process server channel: input not yet handled stays unseen with
// no event handling, the incoming-stream events follow the accept queue,
// the outgoing ones the peer's stream limit, a default stream adds its
// events to the connection's, the server's stop and reset show as stream
// exceptions, and a closed connection reports its end.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/runtime/runtime_fixture.h"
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
QUIC_STREAM *open_with_data(QUIC_CHANNEL *ch, int is_uni, bool fin = false) {
  QUIC_STREAM *qs = krvn_quic_channel_new_stream_local(ch, is_uni);
  EXPECT_NE(qs, nullptr);
  if (qs == nullptr) return nullptr;
  static const unsigned char hello[] = "hello";
  size_t took = 0;
  EXPECT_EQ(krvn_quic_sstream_append(qs->sstream, hello, sizeof hello, &took), 1);
  if (fin) krvn_quic_sstream_fin(qs->sstream);
  krvn_quic_stream_map_update_state(krvn_quic_channel_get_qsm(ch), qs);
  return qs;
}

// A stream object for the oldest stream the server opened.
SSL *accept_stream(ConnEnv &env) {
  QUIC_CONNECTION *qc = env.qc();
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(qc->ch);
  quic_lock(qc);
  QUIC_STREAM *qs = krvn_quic_stream_map_peek_accept_queue(qsm);
  QUIC_XSO *xso = nullptr;
  if (qs != nullptr) {
    krvn_quic_stream_map_remove_from_accept_queue(qsm, qs, 0);
    xso = create_xso_from_stream(qc, qs);
  }
  quic_unlock(qc);
  return xso != nullptr ? &xso->ssl : nullptr;
}

// A stream object for a stream the client opens itself.
SSL *client_stream(ConnEnv &env, QUIC_STREAM *qs) {
  quic_lock(env.qc());
  QUIC_XSO *xso = create_xso_from_stream(env.qc(), qs);
  quic_unlock(env.qc());
  return xso != nullptr ? &xso->ssl : nullptr;
}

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
  SSL *uni = accept_stream(env);
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(poll_one(uni, kConnEvents), 0u);
  EXPECT_EQ(poll_one(env.client, incoming), SSL_POLL_EVENT_ISB);
  SSL *bidi = accept_stream(env);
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
  SSL *s = client_stream(env, krvn_quic_channel_new_stream_local(env.client_ch(), 0));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(krvn_quic_attach_stream(env.client, s), 1);
  EXPECT_EQ(poll_one(env.client, kStreamEvents | kConnEvents),
            SSL_POLL_EVENT_W | SSL_POLL_EVENT_OSB | SSL_POLL_EVENT_OSU);
  // The stream object itself has only the stream's.
  EXPECT_EQ(poll_one(s, kStreamEvents | kConnEvents), SSL_POLL_EVENT_W);
}

TEST_F(QuicConnPoll, ServersStopAndResetAreStreamExceptions) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  QUIC_STREAM *qs = open_with_data(env.client_ch(), 0);
  ASSERT_NE(qs, nullptr);
  SSL *s = client_stream(env, qs);
  ASSERT_NE(s, nullptr);
  QUIC_STREAM *peer = nullptr;
  ASSERT_TRUE(env.run([&] { return (peer = krvn_quic_channel_get_stream_by_id(env.server_ch, qs->id)) != nullptr; }))
      << env.describe();
  EXPECT_EQ(poll_one(s, kStreamEvents), SSL_POLL_EVENT_W);
  QUIC_STREAM_MAP *sqsm = krvn_quic_channel_get_qsm(env.server_ch);
  ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(sqsm, peer, 7), 1);
  krvn_quic_stream_map_update_state(sqsm, peer);
  ASSERT_TRUE(env.run([&] { return qs->peer_stop_sending != 0; })) << env.describe();
  EXPECT_EQ(poll_one(s, kStreamEvents) & (SSL_POLL_EVENT_EW | SSL_POLL_EVENT_ER), SSL_POLL_EVENT_EW);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(sqsm, peer, 9), 1);
  krvn_quic_stream_map_update_state(sqsm, peer);
  ASSERT_TRUE(env.run([&] { return qs->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; })) << env.describe();
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_ER | SSL_POLL_EVENT_R), SSL_POLL_EVENT_ER);
  // Once we reset our own part, the peer's stop is answered.
  QUIC_XSO *xso = reinterpret_cast<QUIC_XSO *>(s);
  xso->requested_reset = 1;
  EXPECT_EQ(poll_one(s, SSL_POLL_EVENT_EW), 0u);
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
