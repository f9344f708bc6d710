// The channel's streams: the IDs of our streams and the peer's, what each
// stream is given (buffers, credit and windows from the transport
// parameters), automatic rejection of incoming streams, and the stream
// counts left to each side.
#include <gtest/gtest.h>

#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/ssl/quic/channel/peer_side.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace qtest::chan {
namespace {

class QuicChannelStreams : public RuntimeTest {};

// Distinct windows, so each stream shows which one it got.
void set_windows(QUIC_CHANNEL *ch) {
  ch->tx_init_max_stream_data_bidi_local = 1001;
  ch->tx_init_max_stream_data_bidi_remote = 1002;
  ch->tx_init_max_stream_data_uni = 1003;
}

// The peer's parameters: its stream windows and stream counts.
int give_params(QUIC_CHANNEL *ch, uint64_t max_bidi = 10, uint64_t max_uni = 3) {
  Block b;
  if (!ch->is_server) b.cid(KRVN_QUIC_TPARAM_ORIG_DCID, ch->init_dcid);
  b.cid(KRVN_QUIC_TPARAM_INITIAL_SCID, ch->init_scid)
      .num(KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_LOCAL, 2001)
      .num(KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_REMOTE, 2002)
      .num(KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_UNI, 2003)
      .num(KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_BIDI, max_bidi)
      .num(KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_UNI, max_uni);
  const std::vector<unsigned char> v = b.take();
  return ch_on_transport_params(v.data(), v.size(), ch);
}

struct Expect {
  bool send, recv;
  uint64_t credit;  // the peer's, once its parameters are in
  uint64_t window;  // ours, 0 without a receive part
};

void expect_stream(QUIC_CHANNEL *ch, QUIC_STREAM *s, const Expect &e) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sstream != nullptr, e.send);
  EXPECT_EQ(s->rstream != nullptr, e.recv);
  EXPECT_EQ(krvn_quic_send_fc_get_parent(&s->txfc), &ch->conn_txfc);
  EXPECT_EQ(krvn_quic_recv_fc_get_parent(&s->rxfc), &ch->conn_rxfc);
  EXPECT_EQ(krvn_quic_send_fc_get_limit(&s->txfc), e.credit);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&s->rxfc), e.window);
}

TEST_F(QuicChannelStreams, LocalStreamsOfBothRoles) {
  const struct {
    bool server;
    uint64_t bidi[2], uni;
  } roles[] = {{false, {0, 4}, 2}, {true, {1, 5}, 3}};
  for (const auto &r : roles) {
    SCOPED_TRACE(r.server ? "server" : "client");
    ChannelEnv env(r.server, r.server);
    QUIC_CHANNEL *ch = r.server ? adopted_server(env) : env.started_client();
    set_windows(ch);
    // A client may open a stream before the server's parameters arrive
    // (a server has the client's before it can): no credit until then.
    QUIC_STREAM *early = krvn_quic_channel_new_stream_local(ch, 0);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->id, r.bidi[0]);
    expect_stream(ch, early, {true, true, 0, 1001});
    ASSERT_EQ(give_params(ch), 1);
    // The peer's BIDI_REMOTE is for the streams we open.
    if (!r.server) {
      EXPECT_EQ(krvn_quic_send_fc_get_limit(&early->txfc), 2002u);
    }
    QUIC_STREAM *bidi = krvn_quic_channel_new_stream_local(ch, 0);
    ASSERT_NE(bidi, nullptr);
    EXPECT_EQ(bidi->id, r.bidi[1]);
    expect_stream(ch, bidi, {true, true, 2002, 1001});
    QUIC_STREAM *uni = krvn_quic_channel_new_stream_local(ch, 1);
    ASSERT_NE(uni, nullptr);
    EXPECT_EQ(uni->id, r.uni);
    expect_stream(ch, uni, {true, false, 2003, 0});
    // Our streams wait for nobody's accept.
    EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&ch->qsm), 0u);
    if (r.server) krvn_quic_channel_free(ch);
  }
}

TEST_F(QuicChannelStreams, PeerStreamsOfBothRoles) {
  const struct {
    bool server;
    uint64_t own_id, bidi, uni;
  } roles[] = {{false, 0, 1, 3}, {true, 1, 0, 2}};
  for (const auto &r : roles) {
    SCOPED_TRACE(r.server ? "server" : "client");
    ChannelEnv env(r.server, r.server);
    QUIC_CHANNEL *ch = r.server ? adopted_server(env) : env.started_client();
    set_windows(ch);
    ASSERT_EQ(give_params(ch), 1);
    EXPECT_EQ(krvn_quic_channel_new_stream_remote(ch, r.own_id), nullptr) << "an ID of ours";
    EXPECT_EQ(krvn_quic_channel_new_stream_remote(ch, r.own_id + 2), nullptr) << "an ID of ours";
    QUIC_STREAM *bidi = krvn_quic_channel_new_stream_remote(ch, r.bidi + 8);
    // The peer's BIDI_LOCAL is for the streams it opens.
    expect_stream(ch, bidi, {true, true, 2001, 1002});
    QUIC_STREAM *uni = krvn_quic_channel_new_stream_remote(ch, r.uni);
    expect_stream(ch, uni, {false, true, 0, 1003});
    EXPECT_EQ(krvn_quic_channel_new_stream_remote(ch, r.uni), nullptr) << "taken";
    // Both wait for accept, in order; none of ours is counted.
    EXPECT_EQ(krvn_quic_stream_map_get_accept_queue_len(&ch->qsm, 0), 1u);
    EXPECT_EQ(krvn_quic_stream_map_get_accept_queue_len(&ch->qsm, 1), 1u);
    EXPECT_EQ(krvn_quic_stream_map_peek_accept_queue(&ch->qsm), bidi);
    EXPECT_EQ(ch->next_local_stream_ordinal_bidi, 0u);
    if (r.server) krvn_quic_channel_free(ch);
  }
}

TEST_F(QuicChannelStreams, AutoRejectStopsAndResetsWithTheCode) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  ASSERT_EQ(give_params(ch), 1);
  krvn_quic_channel_set_incoming_stream_auto_reject(ch, 1, 77);
  QUIC_STREAM *bidi = krvn_quic_channel_new_stream_remote(ch, 1);
  QUIC_STREAM *uni = krvn_quic_channel_new_stream_remote(ch, 3);
  ASSERT_NE(bidi, nullptr);
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&ch->qsm), 0u);
  for (QUIC_STREAM *s : {bidi, uni}) {
    SCOPED_TRACE(s->id);
    EXPECT_EQ(s->stop_sending, 1u);
    EXPECT_EQ(s->want_stop_sending, 1u);
    EXPECT_EQ(s->stop_sending_aec, 77u);
    EXPECT_EQ(s->deleted, 1u);
    EXPECT_EQ(s->active, 1u) << "the frames are waiting to be sent";
  }
  EXPECT_EQ(bidi->send_state, static_cast<unsigned>(QUIC_SSTREAM_STATE_RESET_SENT));
  EXPECT_EQ(bidi->want_reset_stream, 1u);
  EXPECT_EQ(bidi->reset_stream_aec, 77u);
  EXPECT_EQ(bidi->send_final_size, 0u);
  EXPECT_EQ(uni->send_state, static_cast<unsigned>(QUIC_SSTREAM_STATE_NONE));
  EXPECT_EQ(uni->want_reset_stream, 0u);
  // Off again: the next one waits for accept.
  krvn_quic_channel_set_incoming_stream_auto_reject(ch, 0, 0);
  QUIC_STREAM *kept = krvn_quic_channel_new_stream_remote(ch, 5);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->stop_sending, 0u);
  EXPECT_EQ(krvn_quic_stream_map_peek_accept_queue(&ch->qsm), kept);
}

TEST_F(QuicChannelStreams, StreamCountsOfBothSides) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  EXPECT_EQ(krvn_quic_channel_is_new_local_stream_admissible(ch, 0), 0) << "no parameters yet";
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 0), 0u);
  ASSERT_EQ(give_params(ch, 3, 1), 1);
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 0), 3u);
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 1), 1u);
  for (uint64_t left = 3; left > 0; --left) {
    EXPECT_EQ(krvn_quic_channel_is_new_local_stream_admissible(ch, 0), 1);
    ASSERT_NE(krvn_quic_channel_new_stream_local(ch, 0), nullptr);
    EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 0), left - 1);
  }
  EXPECT_EQ(krvn_quic_channel_is_new_local_stream_admissible(ch, 0), 0);
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 1), 1u) << "the other direction untouched";
  // MAX_STREAMS 5, as the frame handler takes it.
  ch->max_local_streams_bidi = 5;
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 0), 2u);
  EXPECT_EQ(krvn_quic_channel_is_new_local_stream_admissible(ch, 0), 1);
  // Opened in advance of the peer's credit: none left, not a wrapped count.
  for (int i = 0; i < 3; i++) ASSERT_NE(krvn_quic_channel_new_stream_local(ch, 0), nullptr);
  EXPECT_EQ(krvn_quic_channel_get_local_stream_count_avail(ch, 0), 0u);

  // The peer's side: our initial grant of 100, less what it opened.
  EXPECT_EQ(krvn_quic_channel_get_remote_stream_count_avail(ch, 0), 100u);
  ASSERT_EQ(krvn_quic_recv_fc_on_data(&ch->max_streams_uni_rxfc, 7, 0), 1);  // up to ordinal 6
  EXPECT_EQ(krvn_quic_channel_get_remote_stream_count_avail(ch, 1), 93u);
  EXPECT_EQ(krvn_quic_channel_get_remote_stream_count_avail(ch, 0), 100u);
}

TEST_F(QuicChannelStreams, IdsRunOutAtTheTopOrdinal) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.started_client();
  ch->next_local_stream_ordinal_uni = (uint64_t{1} << 62) - 1;
  QUIC_STREAM *last = krvn_quic_channel_new_stream_local(ch, 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id, (uint64_t{1} << 62) * 4 - 2);
  EXPECT_EQ(krvn_quic_channel_new_stream_local(ch, 1), nullptr);
  EXPECT_EQ(ch->next_local_stream_ordinal_uni, uint64_t{1} << 62);
}

// A stream whose receive buffer cannot be had is not made and uses no ID;
// its send buffer goes too (the leak check sees it).
TEST(QuicChannelStreamsAlloc, AStreamWithoutItsBufferIsNotMade) {
  FreshOpener opener;
  ASSERT_EQ(failing::install("ssl/quic/quic_rstream"), 1);
  {
    // Not started, as a start needs the task's clock.
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.client();
    failing::after = 0;
    EXPECT_EQ(krvn_quic_channel_new_stream_local(ch, 0), nullptr);
    EXPECT_EQ(krvn_quic_channel_new_stream_remote(ch, 1), nullptr);
    failing::after = -1;
    EXPECT_EQ(ch->next_local_stream_ordinal_bidi, 0u);
    EXPECT_EQ(krvn_quic_channel_get_stream_by_id(ch, 0), nullptr);
    EXPECT_EQ(krvn_quic_channel_get_stream_by_id(ch, 1), nullptr);
    EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&ch->qsm), 0u);
    QUIC_STREAM *s = krvn_quic_channel_new_stream_local(ch, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 0u);
  }
}

}  // namespace
}  // namespace qtest::chan
