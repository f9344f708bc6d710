// The frames of one packet handed to a started client channel: which
// frames are refused, with what code, frame type and reason, and what the
// others do to the ACK manager, the packetiser, the control frame queue,
// the streams (the channel's own) and the channel's limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/ssl/quic/rstream/rx_packets.h"

namespace {

using Bytes = std::vector<unsigned char>;

}  // namespace

namespace qtest::chan {
namespace {

// One frame as announced to the message callback: the kind of report and the number of bytes
// reported.
struct Report {
  int content_type;
  size_t len;
};

class QuicRxDepack : public RuntimeTest {
 protected:
  // Packets first: the channel's streams give theirs back as it goes.
  RxPackets pk_;
  std::unique_ptr<ChannelEnv> env_;
  QUIC_CHANNEL *ch_ = nullptr;
  std::vector<Report> reports_;

  void SetUp() override {
    RuntimeTest::SetUp();
    fresh();
  }
  void TearDown() override {
    env_.reset();
    RuntimeTest::TearDown();
  }
  // A new started client, the old one gone.
  void fresh() {
    // The old environment goes before the new one is built, so two never exist together, and
    // reports_ is cleared only after that. ch_ points into the environment and is set anew each
    // time.
    env_.reset();
    env_ = std::make_unique<ChannelEnv>();
    reports_.clear();
    ch_ = env_->started_client();
    // Raised errors then close with their cause instead of ending at once.
    ch_->have_sent_any_pkt = 1;
    krvn_quic_channel_set_msg_callback(ch_, on_msg, nullptr);
    krvn_quic_channel_set_msg_callback_arg(ch_, this);
  }
  // Static because the channel takes a plain function pointer; the fixture comes back through arg.
  // The handled packets are incoming ones, hence write_p of 0.
  static void on_msg(int write_p, int version, int content_type, const void *, size_t len, SSL *, void *arg) {
    EXPECT_EQ(write_p, 0);
    EXPECT_EQ(version, 1);
    // The packet's own reports come from another receiver.
    if (content_type >= KRVN_SSL3_RT_QUIC_FRAME_FULL)
      static_cast<QuicRxDepack *>(arg)->reports_.push_back({content_type, len});
  }

  // One packet of the type whose payload is exactly frames.
  int handle(uint32_t pkt_type, const Bytes &frames) {
    Bytes payload = frames;
    payload.resize(frames.size() + 24, 0);  // room for the header protection's sample
    KRVN_QRX_PKT *pkt = pk_.open(payload);
    // Cuts the payload back to the frames, so the 24 added zeros are not parsed as PADDING. A
    // two-byte PING travels as 26 bytes and is handled as 2, and an empty payload can be tested
    // too.
    pkt->hdr->len = static_cast<uint32_t>(frames.size());
    // Changed only after opening, because the receiver has just the 1-RTT keys. The handler goes
    // by the header and treats the packet as the type asked for.
    pkt->hdr->set_type(pkt_type);
    const int r = krvn_quic_handle_frames(ch_, pkt);
    // Drops only the test's reference. Stream data that the channel stored keeps the packet by a
    // reference of its own.
    krvn_qrx_pkt_release(pkt);
    return r;
  }
  // Infinite as long as no received packet calls for an ACK, which is how the tests tell frames
  // that elicit one from those that do not.
  KRVN_TIME app_ack_deadline() { return krvn_ackm_get_ack_deadline(ch_->ackm, KRVN_QUIC_PN_SPACE_APP); }
};

constexpr uint32_t kInit = KRVN_QUIC_PKT_TYPE_INITIAL, k0Rtt = KRVN_QUIC_PKT_TYPE_0RTT,
                   kHs = KRVN_QUIC_PKT_TYPE_HANDSHAKE, k1Rtt = KRVN_QUIC_PKT_TYPE_1RTT;

TEST_F(QuicRxDepack, ViolationsEndThePacketAndTheConnection) {
  // Sequence number 1, retire prior to 0, a 4-byte ID and a 16-byte reset token: a well-formed
  // frame, so only the packet type can be the reason for refusing it.
  const Bytes new_conn_id = {0x18, 1, 0, 4, 0xa, 0xb, 0xc, 0xd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // The top two bits of 0xd0 announce an 8-byte integer. The 0x10 that remains in the first byte
  // is worth 2^60, and the last byte adds 1.
  const Bytes two_pow_60_plus_1 = {0xd0, 0, 0, 0, 0, 0, 0, 1};
  auto with = [](Bytes head, const Bytes &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct {
    const char *name;
    uint32_t pkt_type;
    // Two packets are needed for the final size: the first ends stream 1 after 3 bytes, the second
    // brings a byte at offset 4. In the window row the offset bytes 80 08 00 00 decode to 524288,
    // so that single byte is the first one past the limit. The ACK row's count of 2^28 - 1 further
    // ranges, with the first range, makes 2^28.
    std::vector<Bytes> packets;  // only the last one fails
    uint64_t code, frame_type;
    const char *reason;
  } rows[] = {
      {"empty payload", k1Rtt, {{}}, 0x0a, 0, "empty packet payload"},
      {"two-byte PING", k1Rtt, {{0x40, 0x01}}, 0x0a, 1, "non-minimal frame type encoding"},
      {"type 0x1f", k1Rtt, {{0x1f}}, 0x07, 0x1f, "Unknown frame type received"},
      {"type 2^32", k1Rtt, {{0xc0, 0, 0, 1, 0, 0, 0, 0}}, 0x07, uint64_t{1} << 32, "Unknown frame type received"},
      {"ACK in 0-RTT", k0Rtt, {{0x02, 0, 0, 0, 0}}, 0x0a, 2, "ACK not valid in 0-RTT"},
      {"STREAM in Initial", kInit, {{0x08, 0x01}}, 0x0a, 8, "STREAM valid only in 0/1-RTT"},
      {"HANDSHAKE_DONE in Handshake", kHs, {{0x1e}}, 0x0a, 0x1e, "HANDSHAKE_DONE valid only in 1-RTT"},
      {"NEW_CONNECTION_ID in Handshake", kHs, {new_conn_id}, 0x0a, 0x18, "NEW_CONN_ID valid only in 0/1-RTT"},
      {"PATH_RESPONSE in 0-RTT", k0Rtt, {{0x1b, 1, 2, 3, 4, 5, 6, 7, 8}}, 0x0a, 0x1b,
       "PATH_RESPONSE valid only in 1-RTT"},
      {"our stream 4 before opening", k1Rtt, {{0x08, 0x04}}, 0x05, 8, "STREAM frame for nonexistent stream"},
      {"MAX_STREAMS 2^60+1", k1Rtt, {with({0x12}, two_pow_60_plus_1)}, 0x07, 0x12, "invalid max streams value"},
      {"STREAMS_BLOCKED 2^60+1", k1Rtt, {with({0x16}, two_pow_60_plus_1)}, 0x04, 0x16, "invalid stream count limit"},
      {"RETIRE_CONNECTION_ID to a client", k1Rtt, {{0x19, 0}}, 0x0a, 0x19, "conn has zero-length CID"},
      {"ACK of 2^28 ranges", k1Rtt, {{0x02, 0, 0, 0x8f, 0xff, 0xff, 0xff, 0}}, 0x07, 2, "decode error"},
      {"CRYPTO cut short", k1Rtt, {{0x06, 0, 5, 'a'}}, 0x07, 6, "decode error"},
      {"zero-length NEW_TOKEN", k1Rtt, {{0x07, 0}}, 0x07, 7, "zero-length NEW_TOKEN"},
      // Our window for a peer's bidirectional stream is 524288 bytes.
      {"peer's data beyond the stream's window", k1Rtt, {{0x0c, 0x01, 0x80, 0x08, 0x00, 0x00, 'x'}}, 0x03, 0x0c,
       "flow control violation"},
      {"data beyond the final size", k1Rtt, {{0x09, 0x01, 'a', 'b', 'c'}, {0x0c, 0x01, 0x04, 'x'}}, 0x06, 0x0c,
       "flow control violation"},
      {"STOP_SENDING for the peer's send-only stream", k1Rtt, {{0x05, 0x03, 0}}, 0x05, 5,
       "STOP_SENDING frame for RX only stream"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    // A violation terminates the channel, so each row needs a new client.
    fresh();
    // The packets leading up to the violation must be accepted, or the last one would fail for
    // another reason.
    for (size_t i = 0; i + 1 < r.packets.size(); ++i) ASSERT_EQ(handle(r.pkt_type, r.packets[i]), 1) << reason_of(ch_);
    EXPECT_EQ(handle(r.pkt_type, r.packets.back()), 0);
    ASSERT_TRUE(krvn_quic_channel_is_term_any(ch_));
    EXPECT_EQ(code_of(ch_), r.code);
    EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch_)->frame_type, r.frame_type);
    EXPECT_EQ(reason_of(ch_), r.reason);
    // The working memory for ACK ranges must not remain after a refused packet, including the ACK
    // that fails to decode.
    EXPECT_EQ(ch_->ack_range_scratch, nullptr);
    // Acknowledged all the same.
    EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ch_->ackm, pk_.next_pn - 1, KRVN_QUIC_PN_SPACE_APP),
              r.pkt_type == kInit || r.pkt_type == kHs);
  }
}

TEST_F(QuicRxDepack, PaddingIsOneRunAndElicitsNoAck) {
  // 30 zero bytes are 30 PADDING frames, reported as one run of length 30 and not one by one.
  EXPECT_EQ(handle(k1Rtt, Bytes(30, 0)), 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].content_type, KRVN_SSL3_RT_QUIC_FRAME_PADDING);
  EXPECT_EQ(reports_[0].len, 30u);
  EXPECT_TRUE(krvn_time_is_infinite(app_ack_deadline()));
  EXPECT_FALSE(krvn_quic_channel_is_term_any(ch_));
}

TEST_F(QuicRxDepack, PingAsksForAnAckAtOnce) {
  // Clears what starting the client may have left set, so the flags checked below can only come
  // from the PING.
  env_->txp(ch_)->force_ack_eliciting = 0;
  env_->txp(ch_)->want_ack = 0;
  EXPECT_EQ(handle(k1Rtt, {0x01}), 1);
  EXPECT_EQ(env_->txp(ch_)->want_ack, 1u << KRVN_QUIC_PN_SPACE_APP);
  // Not a PING back: two such endpoints would never stop.
  EXPECT_EQ(env_->txp(ch_)->force_ack_eliciting, 0u);
  EXPECT_FALSE(krvn_time_is_infinite(app_ack_deadline()));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].content_type, KRVN_SSL3_RT_QUIC_FRAME_FULL);
}

TEST_F(QuicRxDepack, PeerStreamsAreMadeUpToTheOneNamed) {
  // Stream 9 is the peer's third bidirectional stream, as their IDs go 1, 5, 9. Naming it also
  // creates the two below it, and the next expected ordinal becomes 3.
  EXPECT_EQ(handle(k1Rtt, {0x08, 0x09, 'h', 'i'}), 1);
  for (uint64_t id : {1, 5, 9}) EXPECT_NE(krvn_quic_stream_map_get_by_id(&ch_->qsm, id), nullptr) << id;
  EXPECT_EQ(ch_->next_remote_stream_ordinal_bidi, 3u);
  QUIC_STREAM *s9 = krvn_quic_stream_map_get_by_id(&ch_->qsm, 9);
  size_t avail = 0;
  int fin = 1;
  ASSERT_EQ(krvn_quic_rstream_available(s9->rstream, &avail, &fin), 1);
  EXPECT_EQ(avail, 2u);
  EXPECT_EQ(fin, 0);
  // The header without the data the buffer took.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].content_type, KRVN_SSL3_RT_QUIC_FRAME_HEADER);
  // The frame has 4 bytes, of which the type and the stream ID are reported.
  EXPECT_EQ(reports_[0].len, 2u);
  // A stream that is gone stays gone.
  krvn_quic_stream_map_release(&ch_->qsm, krvn_quic_stream_map_get_by_id(&ch_->qsm, 5));
  // Stream 5 has ordinal 1, below the next expected 3, so it is known to have existed. The frame
  // is accepted without effect instead of creating the stream again.
  EXPECT_EQ(handle(k1Rtt, {0x08, 0x05, 'x'}), 1);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&ch_->qsm, 5), nullptr);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(ch_));
}

TEST_F(QuicRxDepack, FinWithAllDataCompletesTheStream) {
  // No FIN yet, so the final size is unknown and the stream stays in its receiving state although
  // it has no gap.
  EXPECT_EQ(handle(k1Rtt, {0x08, 0x01, 'a', 'b'}), 1);
  QUIC_STREAM *qs = krvn_quic_stream_map_get_by_id(&ch_->qsm, 1);
  ASSERT_NE(qs, nullptr);
  EXPECT_EQ(qs->recv_state, QUIC_RSTREAM_STATE_RECV);
  // The last byte with FIN: Size Known, then Data Recvd in the same frame.
  EXPECT_EQ(handle(k1Rtt, {0x0d, 0x01, 0x02, 'c'}), 1);
  EXPECT_EQ(qs->recv_state, QUIC_RSTREAM_STATE_DATA_RECVD);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(ch_));
}

TEST_F(QuicRxDepack, MaxStreamsOnlyRaises) {
  // 2^60 is the largest count accepted; the violations test shows that one more is refused.
  EXPECT_EQ(handle(k1Rtt, {0x12, 0xd0, 0, 0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(ch_->max_local_streams_bidi, uint64_t{1} << 60);
  // A lower value is no violation: it is ignored and the limit stays.
  EXPECT_EQ(handle(k1Rtt, {0x12, 0x05}), 1);
  EXPECT_EQ(ch_->max_local_streams_bidi, uint64_t{1} << 60);
  // The two directions have separate limits. 0x12 must not touch this one, which the 0x13 frame
  // then raises to 7.
  EXPECT_EQ(ch_->max_local_streams_uni, 0u);
  EXPECT_EQ(handle(k1Rtt, {0x13, 0x07}), 1);
  EXPECT_EQ(ch_->max_local_streams_uni, 7u);
  EXPECT_FALSE(krvn_quic_channel_is_term_any(ch_));
}

TEST_F(QuicRxDepack, PathChallengeQueuesAnUnreliableResponse) {
  EXPECT_EQ(handle(k1Rtt, {0x1a, 1, 2, 3, 4, 5, 6, 7, 8}), 1);
  const QUIC_CFQ_ITEM *item = krvn_quic_cfq_get_priority_head(ch_->cfq, KRVN_QUIC_PN_SPACE_APP);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(krvn_quic_cfq_item_get_frame_type(item), uint64_t{KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE});
  // An unreliable item is not sent again when its packet is lost.
  EXPECT_EQ(krvn_quic_cfq_item_is_unreliable(item), 1);
  const unsigned char *enc = krvn_quic_cfq_item_get_encoded(item);
  // The response returns the challenge's eight bytes unchanged, behind its own frame type.
  EXPECT_EQ(Bytes(enc, enc + krvn_quic_cfq_item_get_encoded_len(item)), (Bytes{0x1b, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace qtest::chan
