// The frames of one packet: length fields, STREAM frames within credit and
// around other frames, CONNECTION_CLOSE by space and under the closing
// limit, the control frame queue's order and CRYPTO ranges after a loss.
#include <string>

#include "tests/ssl/quic/txp/txp_fixture.h"

namespace txp_test {
namespace {

// The length field is a QUIC varint, so one byte counts up to 63 and two bytes up to 16383. With
// 100 bytes of space and a base of 3, one byte caps the payload at 63 while two leave 100 - 5 =
// 95, so two win; with 66 and 2, one byte gives 63 and two only 62, so one wins.
TEST(TxpDetermineLen, LargestPayloadThenNarrowestField) {
  const struct {
    size_t space, len, base;
    bool fits;
    size_t hdr;
    uint64_t payload;
  } rows[] = {
      {100, 1000, 3, true, 5, 95},  // 2-byte field
      {66, 80, 2, true, 3, 63},     // the 1-byte field's cap still wins
      {10, 0, 3, true, 4, 0},       // an empty frame fits
      {3, 5, 3, false, 0, 0},       // not even the header
      {4, 5, 3, false, 0, 0},       // a header with no room for data
      {20000, 20000, 3, true, 7, 19993},  // a 4-byte field beats the 2-byte cap
      {64, 63, 0, true, 1, 63},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << r.space << " " << r.len << " " << r.base);
    size_t hdr = 0;
    uint64_t payload = 0;
    EXPECT_EQ(txp_determine_len(r.space, r.len, r.base, &hdr, &payload), r.fits ? 1 : 0);
    // The outputs are compared only where a frame fits; the zeros in the refused rows are not
    // checked.
    if (r.fits) {
      EXPECT_EQ(hdr, r.hdr);
      EXPECT_EQ(payload, r.payload);
    }
  }
}

// Starts each test with 1-RTT keys and the handshake reported complete, so application data can go
// at once. Tests that need the Handshake level add its keys and call make_txp again.
class FramesTest : public TxpTest {
 protected:
  void SetUp() override {
    TxpTest::SetUp();
    provide(k1Rtt);
    make_txp();
    krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
  }
  // The only packet of the only datagram.
  Packet one_packet() {
    // Reading the datagrams also takes them out of the QTX, so a test that generates several must
    // drain the earlier ones with datagrams() before it calls this.
    const auto d = datagrams();
    EXPECT_EQ(d.size(), 1u);
    // The ASSERT macros return void and cannot stand in a method that returns a Packet. A wrong
    // count is therefore recorded as a failure and an empty packet returned, which keeps d[0] from
    // being read when there is no datagram.
    if (d.size() != 1 || d[0].pkts.size() != 1) {
      ADD_FAILURE() << "not one packet";
      return {};
    }
    return d[0].pkts[0];
  }
  static Bytes bytes(size_t n, unsigned char seed) {
    Bytes b(n);
    // Steps of 7 modulo 256 repeat only after 256 bytes, so data taken from a wrong offset shows:
    // with seed 5, byte 0 is 5 and byte 100 is 193.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
    return b;
  }
};

TEST_F(FramesTest, StreamFrameStopsAtTheCreditAndDropsTheFin) {
  QUIC_STREAM *s = stream(0, 10);
  const Bytes data = bytes(100, 1);
  write(s, data, true);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "08");
  EXPECT_EQ(p.frames[0].len, 10u);
  // The FIN marks the end of the stream's data. On a frame cut at 10 of 100 bytes it would declare
  // a final size of 10 and lose the other 90.
  EXPECT_FALSE(p.frames[0].fin);
  EXPECT_EQ(p.frames[0].data, Bytes(data.begin(), data.begin() + 10));
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&s->txfc), 10u) << "consumed at commit";
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&conn_txfc_), 10u);
  EXPECT_EQ(generate().sent_pkt, 0u) << "no credit left";
}

TEST_F(FramesTest, ConnectionCreditIsSharedAcrossStreams) {
  // The connection controller is started over in place, before the streams are made, so 30 bytes
  // is the tighter limit: each stream has its own default credit of 1 << 40 and 20 bytes to send.
  krvn_quic_send_fc_init(&conn_txfc_, nullptr);
  krvn_quic_send_fc_raise_limit(&conn_txfc_, 30);
  QUIC_STREAM *a = stream(0);
  QUIC_STREAM *b = stream(4);
  write(a, bytes(20, 1));
  write(b, bytes(20, 2));
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "08 08");
  // Only the sum is fixed. One stream sends its 20 bytes and the other 10, and the test does not
  // say which goes first.
  EXPECT_EQ(p.frames[0].len + p.frames[1].len, 30u);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&conn_txfc_), 30u);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&a->txfc) + krvn_quic_send_fc_get_sent(&b->txfc), 30u);
}

TEST_F(FramesTest, LastStreamFillsThePacketWithoutLengthUnlessPaddingFollows) {
  QUIC_STREAM *s = stream(0);
  write(s, bytes(5000, 1));
  EXPECT_EQ(generate().sent_pkt, 1u);
  auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pkts[0].kinds(), "08");
  // Without a Length field a STREAM frame runs to the end of the packet, which saves the field's
  // bytes but allows nothing after it.
  EXPECT_FALSE(d[0].pkts[0].frames[0].explicit_len);
  EXPECT_GE(d[0].len, 1195u) << "the frame runs to the end";

  // A PATH_RESPONSE makes the datagram 1200 bytes long, so padding may come after the stream data.
  // The frame then needs its Length, or the zero bytes of the padding would be read as stream
  // data.
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE, {0x1b, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(generate().sent_pkt, 1u);
  d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  const Packet &p = d[0].pkts[0];
  ASSERT_GE(p.frames.size(), 2u);
  EXPECT_EQ(p.frames[0].type, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE);
  EXPECT_TRUE(p.frames[1].is_stream());
  EXPECT_TRUE(p.frames[1].explicit_len) << "padding may follow";
  EXPECT_EQ(d[0].len, 1200u);
}

TEST_F(FramesTest, TwoRangesOfOneStreamInOnePacket) {
  QUIC_STREAM *s = stream(0);
  QUIC_STREAM *t = stream(4);
  write(s, bytes(200, 1));
  EXPECT_EQ(generate().sent_pkt, 1u);
  (void)datagrams();
  // The bounds are inclusive, so 0 to 49 is 50 bytes. The 100 bytes between the two lost ranges
  // are still in flight and must not go again.
  ASSERT_EQ(krvn_quic_sstream_mark_lost(s->sstream, 0, 49), 1);
  ASSERT_EQ(krvn_quic_sstream_mark_lost(s->sstream, 150, 199), 1);
  // The loss was marked on the send stream directly, so the map has to be told to look at the
  // stream again before the next generate.
  krvn_quic_stream_map_update_state(&qsm_, s);
  write(t, bytes(10, 9));
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (const Frame &f : p.frames) {
    // Stream 4 shares the packet; its frame is skipped because only the ranges of stream 0 are
    // compared.
    if (!f.is_stream() || f.stream_id != 0) continue;
    EXPECT_TRUE(f.explicit_len) << "another frame follows";
    ranges.emplace_back(f.offset, f.len);
  }
  EXPECT_EQ(ranges, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 50}, {150, 50}}));
}

TEST_F(FramesTest, SecondRangeNotTriedWhenTheFirstWasCut) {
  QUIC_STREAM *s = stream(0);
  write(s, bytes(4000, 1));
  // Four datagrams of up to 1200 bytes are enough for all 4000 bytes, so that later only the lost
  // ranges are left to send.
  for (int i = 0; i < 4; ++i) generate();
  (void)datagrams();
  ASSERT_EQ(krvn_quic_sstream_mark_lost(s->sstream, 0, 1999), 1);
  ASSERT_EQ(krvn_quic_sstream_mark_lost(s->sstream, 3000, 3099), 1);
  krvn_quic_stream_map_update_state(&qsm_, s);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  // The first lost range is 2000 bytes, more than a packet holds, so its frame is cut and takes
  // the room there is. A second 08 here would mean that the range at 3000 was tried as well.
  ASSERT_EQ(p.kinds(), "08");
  EXPECT_EQ(p.frames[0].offset, 0u);
  EXPECT_LT(p.frames[0].len, 2000u);
}

// While the Handshake keys last, the close goes in a Handshake packet
// and in a 1-RTT packet of the same datagram: the peer may have dropped
// its Handshake keys already (a server does as the handshake completes),
// and a close in the Handshake packet alone would never reach it.
TEST_F(FramesTest, CloseGoesInEveryLevelAndOutsideTheApplicationSpaceIsATransportClose) {
  provide(kHandshake);
  make_txp();
  const std::string reason = "bye";
  KRVN_QUIC_FRAME_CONN_CLOSE f{};
  f.is_app = 1;
  f.error_code = 0x77;
  f.reason = reason.data();
  f.reason_len = reason.size();
  ASSERT_EQ(krvn_quic_tx_packetiser_schedule_conn_close(txp_, &f), 1);
  EXPECT_EQ(generate().sent_pkt, 2u);
  auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pkts.size(), 2u) << "both levels carry the close";
  EXPECT_EQ(d[0].pkts[0].type, KRVN_QUIC_PKT_TYPE_HANDSHAKE);
  ASSERT_EQ(d[0].pkts[0].kinds(), "1c");
  // QUIC allows an application close (1d) only in 0-RTT and 1-RTT packets. The Handshake copy
  // becomes a transport close (1c) with the code APPLICATION_ERROR, 0x0c, and carries neither the
  // application's code 0x77 nor its reason.
  EXPECT_EQ(d[0].pkts[0].frames[0].value, 0x0cu);
  EXPECT_EQ(d[0].pkts[0].frames[0].frame_type, 0u);
  EXPECT_EQ(d[0].pkts[0].frames[0].reason_len, 0u);
  EXPECT_EQ(d[0].pkts[1].type, KRVN_QUIC_PKT_TYPE_1RTT);
  ASSERT_EQ(d[0].pkts[1].kinds(), "1d");
  EXPECT_EQ(d[0].pkts[1].frames[0].value, 0x77u);
  EXPECT_EQ(d[0].pkts[1].frames[0].reason_len, 3u);
  EXPECT_EQ(txp_->want_conn_close, 0u);

  // The level is dropped in the packetiser and in the QTX alike. With 1-RTT alone left, the same
  // close makes one packet and keeps its application form.
  ASSERT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, kHandshake), 1);
  ASSERT_EQ(krvn_qtx_discard_enc_level(qtx_, kHandshake), 1);
  ASSERT_EQ(krvn_quic_tx_packetiser_schedule_conn_close(txp_, &f), 1);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "1d");
  EXPECT_EQ(p.frames[0].value, 0x77u);
  EXPECT_EQ(p.frames[0].reason_len, 3u);
}

TEST_F(FramesTest, ClosesSentAgainAreBoundedByThreeTimesWhatArrived) {
  krvn_quic_tx_packetiser_record_received_closing_bytes(txp_, 100);
  KRVN_QUIC_FRAME_CONN_CLOSE f{};
  f.error_code = 1;
  const std::string reason(40, 'x');
  f.reason = reason.data();
  f.reason_len = reason.size();
  uint64_t sent = 0;
  int closes = 0;
  // The limit of 20 rounds ends the loop even if the bound never takes hold; the expected way out
  // is the empty read below.
  for (int i = 0; i < 20; ++i) {
    krvn_quic_tx_packetiser_schedule_conn_close(txp_, &f);
    generate();
    const auto d = datagrams();
    if (d.empty()) break;
    ASSERT_EQ(d[0].pkts[0].kinds(), "1c");
    // Each number is below 64 and takes one byte, so a close is 4 + 40 = 44 bytes. Six make 264; a
    // seventh would make 308, over 3 x 100. Packet headers are not counted.
    sent += 1 + 1 + 1 + 1 + reason.size();  // type, code, frame type, length, reason
    ++closes;
  }
  EXPECT_EQ(closes, 6) << "44 bytes each, 300 at most";
  EXPECT_EQ(sent, txp_->closing_bytes_xmit);
  EXPECT_LE(sent, 300u);
}

TEST_F(FramesTest, QueuedFrameTooLargeHoldsBackThoseBehindIt) {
  Bytes big(2000, 0);
  big[0] = 0x19;
  // At 2000 bytes this frame can never fit a 1200-byte datagram. Its priority of 10 puts it ahead
  // of the two-byte frame, which would fit but may not overtake it.
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, big, 10);
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, {0x19, 0x05}, 1);
  // Forces a packet to be made although no queued frame can go in it, so there is a PING to read
  // back.
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_APP);
  EXPECT_EQ(generate().sent_pkt, 1u);
  EXPECT_EQ(one_packet().kinds(), "01");
}

TEST_F(FramesTest, QueuedFramesGoInQueueOrderWithTheirPermissions) {
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, {0x19, 0x05}, 1);
  // Queued second but with priority 5 against 1, so the token leaves before the RETIRE_CONN_ID:
  // priority comes before the order of insertion.
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_NEW_TOKEN, {0x07, 0x02, 0xaa, 0xbb}, 5);
  receive(QUIC_PN_SPACE_APP, 0);
  krvn_quic_tx_packetiser_schedule_ack(txp_, QUIC_PN_SPACE_APP);
  krvn_quic_tx_packetiser_schedule_handshake_done(txp_);
  EXPECT_EQ(generate().sent_pkt, 1u);
  // HANDSHAKE_DONE first; the ACK goes before the token.
  EXPECT_EQ(one_packet().kinds(), "1e 02 07 19");
}

TEST_F(FramesTest, TwoLostCryptoRangesGoAsTwoFramesInOrder) {
  provide(kHandshake);
  make_txp();
  const Bytes data = bytes(300, 5);
  write_crypto(QUIC_PN_SPACE_HANDSHAKE, data);
  EXPECT_EQ(generate().sent_pkt, 1u);
  (void)datagrams();
  // The crypto streams are not in the stream map, so marking the loss is enough here and no state
  // update follows.
  ASSERT_EQ(krvn_quic_sstream_mark_lost(crypto_[QUIC_PN_SPACE_HANDSHAKE], 0, 49), 1);
  ASSERT_EQ(krvn_quic_sstream_mark_lost(crypto_[QUIC_PN_SPACE_HANDSHAKE], 100, 149), 1);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "06 06");
  EXPECT_EQ(p.frames[0].offset, 0u);
  EXPECT_EQ(p.frames[0].data, Bytes(data.begin(), data.begin() + 50));
  EXPECT_EQ(p.frames[1].offset, 100u);
  EXPECT_EQ(p.frames[1].data, Bytes(data.begin() + 100, data.begin() + 150));
}

TEST_F(FramesTest, ConnectionAndStreamLimitsAnnounced) {
  QUIC_STREAM *s = stream(0);
  s->want_max_stream_data = 1;
  krvn_quic_stream_map_update_state(&qsm_, s);
  krvn_quic_tx_packetiser_schedule_handshake_done(txp_);
  // The flags are set by hand, so the limits are announced although no controller has moved its
  // window. Sending clears them, which is why the second generate has nothing to do.
  txp_->want_max_data = txp_->want_max_streams_bidi = txp_->want_max_streams_uni = 1;
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "1e 10 12 13 11");
  EXPECT_EQ(p.frames[1].value, 1u << 20);
  EXPECT_EQ(p.frames[2].value, 100u);
  EXPECT_EQ(p.frames[4].stream_id, 0u);
  EXPECT_EQ(p.frames[4].value, 1u << 16);
  EXPECT_EQ(s->want_max_stream_data, 0u);
  EXPECT_EQ(txp_->want_max_data | txp_->want_max_streams_bidi | txp_->want_max_streams_uni, 0u);
  EXPECT_EQ(generate().sent_pkt, 0u);
}

// A packet that carried only a MAX_STREAM_DATA, for a peer's stream we
// only receive on, is remembered: when it is lost the frame goes again.
TEST_F(FramesTest, LostMaxStreamDataOfAReceiveOnlyStreamIsSentAgain) {
  QUIC_STREAM *s = krvn_quic_stream_map_alloc(&qsm_, 3, 3);  // the server's unidirectional stream
  ASSERT_NE(s, nullptr);
  // This stream does not come from the fixture's stream(), so its receive controller is set up
  // here. MAX_STREAM_DATA takes its value from that controller.
  ASSERT_EQ(krvn_quic_recv_fc_init(&s->rxfc, &conn_rxfc_, 1 << 16, 1 << 20, now, this), 1);
  s->want_max_stream_data = 1;
  krvn_quic_stream_map_update_state(&qsm_, s);
  EXPECT_EQ(generate().sent_pkt, 1u);
  ASSERT_EQ(one_packet().kinds(), "11");
  EXPECT_EQ(generate().sent_pkt, 0u);
  // The first generate used packet number 0 and the second sent nothing, so 0 is the packet that
  // carried the frame.
  ASSERT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, QUIC_PN_SPACE_APP, 0), 1);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "11");
  EXPECT_EQ(p.frames[0].stream_id, 3u);
}

TEST_F(FramesTest, StopSendingAndResetStreamThenTheirRecords) {
  QUIC_STREAM *s = stream(0);
  write(s, bytes(30, 1));
  EXPECT_EQ(generate().sent_pkt, 1u);
  (void)datagrams();
  // The codes 9 and 8 differ so that a mix-up between STOP_SENDING and RESET_STREAM would show in
  // the frames' values.
  ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(&qsm_, s, 9), 1);
  ASSERT_EQ(krvn_quic_stream_map_schedule_stop_sending(&qsm_, s), 1);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(&qsm_, s, 8), 1);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const Packet p = one_packet();
  ASSERT_EQ(p.kinds(), "05 04");
  EXPECT_EQ(p.frames[0].value, 9u);
  EXPECT_EQ(p.frames[1].value, 8u);
  EXPECT_EQ(p.frames[1].offset, 30u) << "the final size is what was sent";
  EXPECT_EQ(s->want_stop_sending | s->want_reset_stream, 0u);
  // Packet 1 carried both frames; packet 0, with the 30 bytes of data, stays unacknowledged. The
  // two states checked next therefore come from the frames' own packet.
  acknowledge(QUIC_PN_SPACE_APP, 1, 1);
  EXPECT_EQ(s->send_state, QUIC_SSTREAM_STATE_RESET_RECVD);
  EXPECT_EQ(s->acked_stop_sending, 1u);
}

// A full packet refuses a frame as one that does not fit; only a failed
// writer is fatal to the packet.
TEST_F(FramesTest, WriterWithNoRoomLeftRefusesFramesWithoutFailing) {
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_APP);
  EXPECT_EQ(generate().sent_pkt, 1u);  // the level's scratch buffer exists
  (void)datagrams();
  // The payload limit is reached one byte before the scratch buffer ends, so the one-byte PING is
  // refused for the limit and not for the end of the buffer.
  const size_t full = txp_->el[k1Rtt].scratch_len - 1;
  txp_frame_writer w{};
  w.txp = txp_;
  w.enc_level = k1Rtt;
  w.max_payload = full;
  w.bytes_appended = w.scratch_bytes = full;
  EXPECT_EQ(txp_fw_space_left(&w), 0u);
  WPACKET *wpkt = txp_fw_begin(&w);
  ASSERT_NE(wpkt, nullptr);
  EXPECT_EQ(krvn_quic_wire_encode_frame_ping(wpkt), 0);
  // A refused frame must be rolled back before the next begin. The rollback leaves the byte count
  // as it was and closes the transaction.
  txp_fw_rollback(&w);
  EXPECT_EQ(w.bytes_appended, full);
  EXPECT_EQ(w.txn_active, 0u);
  EXPECT_EQ(txp_fw_begin(&w), wpkt) << "a new transaction opens";
  txp_fw_rollback(&w);
  // A frame with an implicit length takes the rest of the packet, so a frame written after it
  // would be read as its data. Here begin itself refuses, unlike the full packet above, where only
  // the encoder does.
  w.has_implicit_len = 1;
  EXPECT_EQ(txp_fw_begin(&w), nullptr) << "nothing follows an implicit length";
}

}  // namespace
}  // namespace txp_test
