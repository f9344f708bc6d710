// Datagram planning: which levels are staged, padding to 1200 bytes, the
// ACK-only and probe archetypes, and commit.
#include "tests/ssl/quic/txp/txp_fixture.h"

namespace txp_test {
namespace {

using GenerateTest = TxpTest;

TEST_F(GenerateTest, ClientInitialIsPaddedInsideItselfTo1200Bytes) {
  provide(kInitial);
  make_txp();
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(250, 0x16));
  // Read from NewReno's own method table and not through cc_method_, so the drop measured below is
  // the real controller's.
  const uint64_t before = krvn_cc_newreno_method.get_tx_allowance(cc_);
  const QUIC_TXP_STATUS st = generate();
  EXPECT_EQ(st.sent_pkt, 1u);
  EXPECT_EQ(st.sent_ack_eliciting, 1);
  EXPECT_EQ(st.sent_handshake, 0);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  // QUIC has a client expand each datagram that carries an Initial to at least 1200 bytes, and 250
  // bytes of CRYPTO data are far from enough.
  EXPECT_EQ(d[0].len, 1200u);
  ASSERT_EQ(d[0].pkts.size(), 1u);
  EXPECT_EQ(d[0].pkts[0].type, KRVN_QUIC_PKT_TYPE_INITIAL);
  EXPECT_EQ(d[0].pkts[0].kinds(), "06 00");
  EXPECT_EQ(d[0].pkts[0].frames[0].data, Bytes(250, 0x16));
  EXPECT_EQ(before - krvn_cc_newreno_method.get_tx_allowance(cc_), 1200u) << "in flight with its padding";
  EXPECT_EQ(krvn_quic_tx_packetiser_get_next_pn(txp_, QUIC_PN_SPACE_INITIAL), 1u);
  EXPECT_EQ(generate().sent_pkt, 0u) << "nothing more to send";
}

// The Handshake packet's Length field is coded at its true 1-byte size
// before the padding is counted, so the datagram is exactly 1200 bytes.
TEST_F(GenerateTest, InitialAndHandshakeCoalescedWithThePaddingInTheInitial) {
  provide(kInitial);
  provide(kHandshake);
  make_txp();
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(100, 1));
  // The frame is 3 + 20 bytes; with a packet number of at most 4 and a 16-byte tag the Length
  // value is at most 43, which fits one byte.
  write_crypto(QUIC_PN_SPACE_HANDSHAKE, Bytes(20, 2));
  const QUIC_TXP_STATUS st = generate();
  EXPECT_EQ(st.sent_pkt, 2u);
  EXPECT_EQ(st.sent_handshake, 1);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].len, 1200u);
  ASSERT_EQ(d[0].pkts.size(), 2u);
  EXPECT_EQ(d[0].pkts[0].type, KRVN_QUIC_PKT_TYPE_INITIAL);
  EXPECT_EQ(d[0].pkts[0].kinds(), "06 00");
  EXPECT_EQ(d[0].pkts[1].type, KRVN_QUIC_PKT_TYPE_HANDSHAKE);
  EXPECT_EQ(d[0].pkts[1].kinds(), "06");
}

// The Initial gets only a few bytes of padding behind a PING when a 1-RTT
// packet fills the rest, so its Length field stays at 1 byte; the byte the
// plan counted for the field is padded as well.
TEST_F(GenerateTest, SmallInitialBeforeAFullPacketStillMakes1200Bytes) {
  provide(kInitial);
  provide(k1Rtt);
  make_txp();
  krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
  write(stream(0), Bytes(5000, 9));
  // Nothing is queued in the Initial space, so the request for an ack-eliciting packet is what
  // brings the level into the datagram. The 5000 stream bytes then take nearly all the room.
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_INITIAL);
  EXPECT_EQ(generate().sent_pkt, 2u);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pkts.size(), 2u);
  EXPECT_EQ(d[0].pkts[0].kinds(), "01 00");
  EXPECT_LT(d[0].pkts[0].payload_len, 64u - 4) << "a 1-byte Length field";
  EXPECT_EQ(d[0].pkts[1].kinds(), "08");
  EXPECT_GE(d[0].len, 1200u);
  EXPECT_LE(d[0].len, 1200u + 1);
}

TEST_F(GenerateTest, AckOnlyDatagramWithAnInitialBelow1200IsDropped) {
  provide(kInitial);
  make_txp();
  // A window of zero leaves only ACKs free to go. The ACK manager still uses the real method, so
  // its accounting is not disturbed.
  cc_method_.get_tx_allowance = [](KRVN_CC_DATA *) -> uint64_t { return 0; };
  receive(QUIC_PN_SPACE_INITIAL, 0);
  ASSERT_TRUE(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_INITIAL));
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(100, 1));
  const QUIC_TXP_STATUS st = generate(1);
  EXPECT_EQ(st.sent_pkt, 0u);
  EXPECT_TRUE(datagrams().empty());
  // Building the ACK frame already told the manager that an ACK was on its way, and dropping the
  // datagram does not undo that. The packet number and the record, in contrast, are given back.
  EXPECT_FALSE(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_INITIAL)) << "the ACK frame was taken";
  EXPECT_EQ(krvn_quic_tx_packetiser_get_next_pn(txp_, QUIC_PN_SPACE_INITIAL), 0u);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 0u) << "the record went back";

  // A 1-RTT ACK needs no padding and goes under the same archetype; the
  // stream data waits for the window.
  provide(k1Rtt);
  make_txp();
  krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
  QUIC_STREAM *s = stream(0);
  write(s, Bytes(50, 3));
  receive(QUIC_PN_SPACE_APP, 0);
  // Asks for the ACK outright, so the test does not depend on when the ACK manager would want one
  // in this space.
  krvn_quic_tx_packetiser_schedule_ack(txp_, QUIC_PN_SPACE_APP);
  // Once the Initial level is gone from both the packetiser and the QTX, no Initial can enter the
  // datagram and hold it to 1200 bytes.
  ASSERT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, kInitial), 1);
  ASSERT_EQ(krvn_qtx_discard_enc_level(qtx_, kInitial), 1);
  EXPECT_EQ(generate().sent_pkt, 1u);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].pkts[0].kinds(), "02");
  EXPECT_EQ(d[0].pkts[0].frames[0].largest_acked, 0u);
}

TEST_F(GenerateTest, PathResponseForcesA1200ByteDatagram) {
  provide(k1Rtt);
  make_txp();
  // The frame is 9 bytes: the type and 8 bytes of data, read back as one big-endian number. The
  // rest of the datagram is padding in the same packet.
  queue_frame(QUIC_PN_SPACE_APP, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE, {0x1b, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(generate().sent_pkt, 1u);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].len, 1200u);
  EXPECT_EQ(d[0].pkts[0].kinds(), "1b 00");
  EXPECT_EQ(d[0].pkts[0].frames[0].value, UINT64_C(0x0102030405060708));
}

// An Initial filling the datagram leaves the Handshake level too little
// for its header: it is not staged, and goes in the next datagram.
TEST_F(GenerateTest, FullInitialLeavesNoRoomForTheHandshakePacket) {
  provide(kInitial);
  provide(kHandshake);
  make_txp();
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(2000, 1));
  write_crypto(QUIC_PN_SPACE_HANDSHAKE, Bytes(10, 2));
  // The first datagram takes fewer than 1200 of the 2000 CRYPTO bytes, so more than 800 are left
  // for the second. That leaves room there for the Handshake packet's 10 bytes, and padding makes
  // up the 1200.
  EXPECT_EQ(generate().sent_pkt, 1u);
  EXPECT_EQ(generate().sent_pkt, 2u);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 2u);
  ASSERT_EQ(d[0].pkts.size(), 1u);
  EXPECT_GE(d[0].len, 1195u);
  EXPECT_LE(d[0].len, 1200u);
  EXPECT_EQ(d[0].pkts[0].kinds(), "06");
  ASSERT_EQ(d[1].pkts.size(), 2u);
  EXPECT_EQ(d[1].pkts[1].type, KRVN_QUIC_PKT_TYPE_HANDSHAKE);
  EXPECT_EQ(d[1].len, 1200u);
}

TEST_F(GenerateTest, ProbeWithNothingToSendIsAPing) {
  provide(k1Rtt);
  make_txp();
  // Sets the count the ACK manager would raise on a probe timeout. Generate takes one from it for
  // the probe it sends, so the last generate finds no request and stays silent.
  krvn_ackm_get0_probe_request(ackm_)->pto[QUIC_PN_SPACE_APP] = 1;
  const QUIC_TXP_STATUS st = generate();
  EXPECT_EQ(st.sent_pkt, 1u);
  EXPECT_EQ(st.sent_ack_eliciting, 1);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pkts.size(), 1u);
  EXPECT_EQ(d[0].pkts[0].type, KRVN_QUIC_PKT_TYPE_1RTT);
  EXPECT_EQ(d[0].pkts[0].kinds(), "01");
  EXPECT_EQ(krvn_ackm_get0_probe_request(ackm_)->pto[QUIC_PN_SPACE_APP], 0u);
  // Starts at a value no packet here has, so a call that left pn untouched could not pass for
  // packet number 0.
  uint64_t pn = 99;
  EXPECT_EQ(krvn_ackm_get_largest_unacked(ackm_, QUIC_PN_SPACE_APP, &pn), 1);
  EXPECT_EQ(pn, 0u) << "in the manager's history";
  EXPECT_EQ(generate().sent_pkt, 0u);
}

TEST_F(GenerateTest, ForcedAckElicitingAskedOfOneSpace) {
  provide(kHandshake);
  provide(k1Rtt);
  make_txp();
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_HANDSHAKE);
  // The 1-RTT level has keys as well, but nothing to send and no request, so it adds no packet.
  EXPECT_EQ(generate().sent_pkt, 1u);
  const auto d = datagrams();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].pkts.size(), 1u);
  EXPECT_EQ(d[0].pkts[0].type, KRVN_QUIC_PKT_TYPE_HANDSHAKE);
  EXPECT_EQ(d[0].pkts[0].kinds(), "01");
  EXPECT_EQ(txp_->force_ack_eliciting, 0u);
}

TEST_F(GenerateTest, FailedWriteAfterCommitStillUsesThePacketNumber) {
  provide(k1Rtt);
  make_txp();
  // The mutator reports failure for each packet, so the write fails after the packet has been
  // committed.
  krvn_qtx_set_mutator(
      qtx_,
      [](const QUIC_PKT_HDR *, const KRVN_QTX_IOVEC *, size_t, QUIC_PKT_HDR **, const KRVN_QTX_IOVEC **, size_t *,
         void *) { return 0; },
      nullptr, nullptr);
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_APP);
  const QUIC_TXP_STATUS st = generate(0);
  EXPECT_EQ(st.sent_pkt, 0u);
  // The number stays used although nothing left the QTX. The AEAD nonce is derived from the packet
  // number, so using it again with the same keys could repeat a nonce.
  EXPECT_EQ(krvn_quic_tx_packetiser_get_next_pn(txp_, QUIC_PN_SPACE_APP), 1u);
  uint64_t pn = 99;
  EXPECT_EQ(krvn_ackm_get_largest_unacked(ackm_, QUIC_PN_SPACE_APP, &pn), 1);
  EXPECT_EQ(pn, 0u) << "loss detection has it";
  EXPECT_TRUE(datagrams().empty());
}

// Keeps what the message callback is given, in call order: types[i] belongs to frames[i]. The
// bytes are copied, so they can be compared after generate has returned.
struct Reported {
  std::vector<int> types;
  std::vector<Bytes> frames;
  static void cb(int write_p, int version, int content_type, const void *buf, size_t len, SSL *, void *arg) {
    auto *r = static_cast<Reported *>(arg);
    EXPECT_EQ(write_p, 1);
    EXPECT_EQ(version, 1);
    r->types.push_back(content_type);
    const auto *b = static_cast<const unsigned char *>(buf);
    r->frames.emplace_back(b, b + len);
  }
};

// Each frame written through the writer is reported: whole frames, the
// header alone of a frame whose data lies elsewhere, and padding.
TEST_F(GenerateTest, MessageCallbackSeesEachWrittenFrame) {
  provide(kInitial);
  make_txp();
  Reported r;
  krvn_quic_tx_packetiser_set_msg_callback(txp_, Reported::cb, nullptr);
  krvn_quic_tx_packetiser_set_msg_callback_arg(txp_, &r);
  receive(QUIC_PN_SPACE_INITIAL, 0);
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(100, 1));
  EXPECT_EQ(generate().sent_pkt, 1u);
  // The order is that of the packet: the ACK frame whole, the CRYPTO header without its data, then
  // the padding.
  EXPECT_EQ(r.types, (std::vector<int>{KRVN_SSL3_RT_QUIC_FRAME_FULL, KRVN_SSL3_RT_QUIC_FRAME_HEADER,
                                       KRVN_SSL3_RT_QUIC_FRAME_PADDING}));
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_EQ(r.frames[0][0], KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN);
  // The length 100 is over 63 and takes a 2-byte varint: 0x40 marks the two bytes and the second
  // holds 100. The 0x00 before it is the offset.
  EXPECT_EQ(r.frames[1], (Bytes{KRVN_QUIC_FRAME_TYPE_CRYPTO, 0x00, 0x40, 100})) << "the header without its data";
  EXPECT_EQ(r.frames[2], Bytes(r.frames[2].size(), 0));
  EXPECT_EQ(datagrams()[0].pkts[0].kinds(), "02 06 00");
}

TEST_F(GenerateTest, NothingProvisionedSendsNothing) {
  make_txp();
  write_crypto(QUIC_PN_SPACE_INITIAL, Bytes(100, 1));
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, QUIC_PN_SPACE_APP);
  // Both the CRYPTO data and the forced PING lack keys for their level. That is no error: generate
  // still returns 1, with no packet sent.
  const QUIC_TXP_STATUS st = generate();
  EXPECT_EQ(st.sent_pkt, 0u);
  EXPECT_TRUE(datagrams().empty());
}

}  // namespace
}  // namespace txp_test
