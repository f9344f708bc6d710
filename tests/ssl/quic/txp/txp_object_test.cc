// The packetiser object: construction, the initial token's limit, the
// requests, packet numbers, discarded levels, the deadline, and what the
// dispatcher's callbacks do to it and to the streams.
#include <cstring>

#include "tests/ssl/quic/txp/txp_fixture.h"
#include "tests/support/err_records.h"

namespace txp_test {
namespace {

using ObjectTest = TxpTest;

// Drains the error queue, so a call both checks that exactly one record was raised since the last
// drain and leaves the queue empty for the next check. If nothing was raised, the expectation
// fails and a blank record is returned, so the caller's own comparisons still run.
qtest::ErrRecord only_error() {
  auto errs = qtest::drain_errors();
  EXPECT_EQ(errs.size(), 1u);
  return errs.empty() ? qtest::ErrRecord{} : errs[0];
}

TEST_F(ObjectTest, NewRefusesAMissingObject) {
  EXPECT_EQ(krvn_quic_tx_packetiser_new(nullptr), nullptr);
  qtest::ErrRecord e = only_error();
  EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, ERR_R_PASSED_NULL_PARAMETER)));
  EXPECT_EQ(e.func, "krvn_quic_tx_packetiser_new");

  // Pointers to members let one loop clear each required field in turn. The fields have different
  // pointer types, so the casts bring them to one type that an array can hold.
  void *QUIC_TX_PACKETISER_ARGS::*const required[] = {
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::qtx),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::txpim),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::cfq),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::ackm),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::qsm),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::conn_txfc),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::conn_rxfc),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::max_streams_bidi_rxfc),
      reinterpret_cast<void *QUIC_TX_PACKETISER_ARGS::*>(&QUIC_TX_PACKETISER_ARGS::max_streams_uni_rxfc),
  };
  for (size_t i = 0; i < sizeof required / sizeof required[0]; ++i) {
    SCOPED_TRACE(i);
    // A fresh copy each round keeps the other fields set, so the refusal can be put down to the
    // one field that is null.
    QUIC_TX_PACKETISER_ARGS a = args_;
    a.*required[i] = nullptr;
    EXPECT_EQ(krvn_quic_tx_packetiser_new(&a), nullptr);
    // Only the reason is compared here; the null-arguments case above pins the whole packed code
    // and the function name.
    const uint32_t code = only_error().code;
    EXPECT_EQ(ERR_GET_REASON(code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  }

  // The optional ones may be missing.
  QUIC_TX_PACKETISER_ARGS a = args_;
  a.get_qlog_cb = nullptr;
  // The loop variable is a reference, so the pointers inside a are cleared and not copies of them.
  for (QUIC_SSTREAM *&c : a.crypto) c = nullptr;
  QUIC_TX_PACKETISER *txp = krvn_quic_tx_packetiser_new(&a);
  EXPECT_NE(txp, nullptr);
  krvn_quic_tx_packetiser_free(txp);
  // Freeing null must do nothing; the test passes if the call returns.
  krvn_quic_tx_packetiser_free(nullptr);
}

// Records the length of each token handed back, in order. The callback gets the record itself as
// its argument, so a Released must outlive the packetiser that may still call it. It frees
// nothing, as the tokens in the test are static.
struct Released {
  std::vector<size_t> lens;
  static void cb(const unsigned char *, size_t len, void *arg) { static_cast<Released *>(arg)->lens.push_back(len); }
};

TEST_F(ObjectTest, InitialTokenMustLeaveRoomInTheDatagram) {
  make_txp();
  static const Bytes token(1100, 0x7e);
  Released r;
  // One byte over the limit is refused twice: here with no token set, and below with one in place.
  // Both must leave the packetiser as it was.
  EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), 1041, Released::cb, &r), 0);
  EXPECT_EQ(txp_->initial_token, nullptr) << "nothing changes";
  EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), 1040, Released::cb, &r), 1);
  EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), 1041, Released::cb, &r), 0);
  EXPECT_EQ(txp_->initial_token_len, 1040u) << "the old token stays";
  // A refusal must not call the release callback, so after a 0 the caller still has its buffer to
  // deal with.
  EXPECT_TRUE(r.lens.empty());
  // Length 0 is a valid token. It replaces the one of 1040 bytes, which is released only now.
  EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), 0, Released::cb, &r), 1);
  EXPECT_EQ(r.lens, std::vector<size_t>{1040}) << "the old token is released";
  EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), 10, Released::cb, &r), 1);
  EXPECT_EQ(r.lens.size(), 2u) << "an empty token is released too";
  krvn_quic_tx_packetiser_free(txp_);
  // The packetiser was freed by hand to see the last release, so the pointer is cleared to keep it
  // from being freed again.
  txp_ = nullptr;
  EXPECT_EQ(r.lens, (std::vector<size_t>{1040, 0, 10})) << "freeing releases the last";
}

TEST_F(ObjectTest, InitialTokenRefusedWithoutTheMargin) {
  // The longest accepted token is 160 bytes shorter than the datagram: 1200 - 160 = 1040 and 1300
  // - 160 = 1140. Each limit is tried together with the length one above it, and the last row
  // shows that an empty token fits.
  const struct {
    size_t mdpl, len;
    int ok;
  } rows[] = {{1200, 1040, 1}, {1200, 1041, 0}, {1300, 1140, 1}, {1300, 1141, 0}, {1200, 0, 1}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.len);
    // The size is set before the packetiser is made, so the limit under test is the one for this
    // row's datagram.
    ASSERT_EQ(krvn_qtx_set_mdpl(qtx_, row.mdpl), 1);
    make_txp();
    static const Bytes token(2000, 1);
    // A null release callback is accepted along with the token.
    EXPECT_EQ(krvn_quic_tx_packetiser_set_initial_token(txp_, token.data(), row.len, nullptr, nullptr), row.ok);
  }
}

TEST_F(ObjectTest, ConnectionCloseReasonCutToHalfTheDatagram) {
  make_txp();
  std::string reason(2000, 'r');
  KRVN_QUIC_FRAME_CONN_CLOSE f{};
  f.is_app = 1;
  f.error_code = 0x1234;
  f.reason = reason.data();
  f.reason_len = reason.size();
  ASSERT_EQ(krvn_quic_tx_packetiser_schedule_conn_close(txp_, &f), 1);
  // With a datagram of 1200 bytes, half is 600, so 600 of the 2000 bytes are kept and the call
  // still succeeds.
  EXPECT_EQ(txp_->conn_close_frame.reason_len, 600u);
  EXPECT_NE(txp_->conn_close_frame.reason, reason.data()) << "a copy";
  // Changing the caller's buffer after the call shows that the stored reason does not depend on
  // it; the caller may reuse or free its string once the call returns.
  reason[0] = 'x';
  EXPECT_EQ(txp_->conn_close_frame.reason[0], 'r');
  EXPECT_EQ(txp_->conn_close_frame.error_code, 0x1234u);
  EXPECT_EQ(txp_->conn_close_frame.is_app, 1u);
  EXPECT_EQ(krvn_quic_tx_packetiser_schedule_conn_close(txp_, &f), 0) << "one close at a time";
}

TEST_F(ObjectTest, RequestsAndPacketNumbers) {
  make_txp();
  for (uint32_t space = 0; space < QUIC_PN_SPACE_NUM; ++space) EXPECT_EQ(krvn_quic_tx_packetiser_get_next_pn(txp_, space), 0u);
  // Space 3 is past the last one. The answer is UINT64_MAX, which cannot be taken for a packet
  // number, since QUIC's stay below 2^62.
  EXPECT_EQ(krvn_quic_tx_packetiser_get_next_pn(txp_, 3), UINT64_MAX);
  krvn_quic_tx_packetiser_schedule_ack(txp_, 1);
  // The requests for space 3 must be ignored and not set a stray bit.
  krvn_quic_tx_packetiser_schedule_ack(txp_, 3);
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, 2);
  krvn_quic_tx_packetiser_schedule_ack_eliciting(txp_, 3);
  // Both masks hold one bit per packet number space: space 1 gives 1 << 1 = 2 here, and space 2
  // gives 1 << 2 = 4 below. A bit for space 3 would add 8 and fail the comparison.
  EXPECT_EQ(txp_->want_ack, 2u);
  EXPECT_EQ(txp_->force_ack_eliciting, 4u);
  krvn_quic_tx_packetiser_schedule_handshake_done(txp_);
  krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
  EXPECT_EQ(txp_->want_handshake_done, 1u);
  EXPECT_EQ(txp_->handshake_complete, 1u);
  krvn_quic_tx_packetiser_record_received_closing_bytes(txp_, 100);
  krvn_quic_tx_packetiser_record_received_closing_bytes(txp_, 20);
  // The counts add up over calls: 100 + 20 = 120.
  EXPECT_EQ(txp_->closing_bytes_recv, 120u);
}

TEST_F(ObjectTest, ConnectionIdsAndPeer) {
  make_txp();
  QUIC_CONN_ID id{};
  id.id_len = 20;
  std::memset(id.id, 0xab, sizeof id.id);
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_dcid(txp_, &id), 1);
  EXPECT_EQ(std::memcmp(&txp_->args.cur_dcid, &id, sizeof id), 0);
  // An empty connection ID is a valid value and is stored, while a null pointer is refused with an
  // error.
  id.id_len = 0;
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_scid(txp_, &id), 1);
  EXPECT_EQ(txp_->args.cur_scid.id_len, 0u);
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_dcid(txp_, nullptr), 0);
  EXPECT_EQ(only_error().func, "krvn_quic_tx_packetiser_set_cur_dcid");
  EXPECT_EQ(krvn_quic_tx_packetiser_set_cur_scid(txp_, nullptr), 0);
  EXPECT_EQ(only_error().func, "krvn_quic_tx_packetiser_set_cur_scid");

  BIO_ADDR peer{};
  const unsigned char where[4] = {127, 0, 0, 1};
  ASSERT_EQ(BIO_ADDR_rawmake(&peer, BSD_AF_INET, where, sizeof where, 4433), 1);
  EXPECT_EQ(krvn_quic_tx_packetiser_set_peer(txp_, &peer), 1);
  EXPECT_EQ(BIO_ADDR_family(&txp_->args.peer), BSD_AF_INET);
  // Unlike the connection IDs, the peer may be null: the call succeeds and the stored address goes
  // back to the unspecified family.
  EXPECT_EQ(krvn_quic_tx_packetiser_set_peer(txp_, nullptr), 1);
  EXPECT_EQ(BIO_ADDR_family(&txp_->args.peer), BSD_AF_UNSPEC);
}

TEST_F(ObjectTest, DiscardingALevelForgetsItsCryptoStream) {
  make_txp();
  // 0-RTT shares the application space with 1-RTT. Discarding it must succeed without touching
  // that space's stream, which 1-RTT still needs; only the discard of 1-RTT at the end clears it.
  EXPECT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, k0Rtt), 1);
  EXPECT_EQ(txp_->args.crypto[QUIC_PN_SPACE_APP], crypto_[QUIC_PN_SPACE_APP]) << "0-RTT has no CRYPTO stream";
  // 4 is not an encryption level, so the call fails and raises an error.
  EXPECT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, 4), 0);
  const qtest::ErrRecord e = only_error();
  EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, ERR_R_PASSED_INVALID_ARGUMENT)));
  EXPECT_EQ(e.func, "krvn_quic_tx_packetiser_discard_enc_level");
  EXPECT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, kHandshake), 1);
  EXPECT_EQ(txp_->args.crypto[QUIC_PN_SPACE_HANDSHAKE], nullptr);
  // Discarding Handshake clears its own entry only; the Initial stream stays.
  EXPECT_EQ(txp_->args.crypto[QUIC_PN_SPACE_INITIAL], crypto_[QUIC_PN_SPACE_INITIAL]);
  EXPECT_EQ(krvn_quic_tx_packetiser_discard_enc_level(txp_, k1Rtt), 1);
  EXPECT_EQ(txp_->args.crypto[QUIC_PN_SPACE_APP], nullptr);
}

TEST_F(ObjectTest, DeadlineIsTheEarliestAckOfAProvisionedLevel) {
  make_txp();
  EXPECT_EQ(krvn_quic_tx_packetiser_get_deadline(txp_), krvn_time_infinite()) << "nothing provisioned";
  // The received packet makes an ACK due, but without keys for the level none could be sent, so
  // there is no reason to wake up for it.
  receive(QUIC_PN_SPACE_HANDSHAKE, 0);
  EXPECT_EQ(krvn_quic_tx_packetiser_get_deadline(txp_), krvn_time_infinite()) << "its level has no keys";
  // Providing the keys is enough to bring the deadline into view; no call to the packetiser is
  // needed in between.
  provide(kHandshake);
  const KRVN_TIME ack_due = krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_HANDSHAKE);
  // Without this check the comparison below could pass with both sides infinite.
  ASSERT_FALSE(krvn_time_is_infinite(ack_due));
  EXPECT_EQ(krvn_quic_tx_packetiser_get_deadline(txp_), ack_due);
}

// The dispatcher's callbacks, through a packet committed and then lost or
// acknowledged.
class CallbackTest : public TxpTest {
 protected:
  void SetUp() override {
    TxpTest::SetUp();
    make_txp();
  }
  // Builds a packet record with its chunks and the space's next packet number, but does not hand
  // it over. A test can therefore set the had_ flags in between. send must follow before lose or
  // acknowledge can have an effect on the packet.
  QUIC_TXPIM_PKT *commit(uint32_t space, std::vector<QUIC_TXPIM_CHUNK> chunks = {}) {
    QUIC_TXPIM_PKT *p = krvn_quic_txpim_pkt_alloc(txpim_);
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    for (const QUIC_TXPIM_CHUNK &c : chunks) EXPECT_EQ(krvn_quic_txpim_pkt_append_chunk(p, &c), 1);
    // The number comes from the packetiser's own counter, so each space counts up from 0 without
    // gaps.
    p->ackm_pkt.pkt_num = txp_->next_pn[space]++;
    p->ackm_pkt.pkt_space = space;
    p->ackm_pkt.num_bytes = 100;
    p->ackm_pkt.time = t_;
    p->ackm_pkt.largest_acked = UINT64_MAX;
    p->ackm_pkt.is_inflight = 1;
    p->ackm_pkt.is_ack_eliciting = 1;
    return p;
  }
  // Registers the packet through the packetiser's own fifd, so a later loss or acknowledgement
  // runs the callbacks under test.
  void send(QUIC_TXPIM_PKT *p) { ASSERT_EQ(krvn_quic_fifd_pkt_commit(&txp_->fifd, p), 1); }
  void lose(QUIC_TXPIM_PKT *p) {
    ASSERT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, p->ackm_pkt.pkt_space, p->ackm_pkt.pkt_num), 1);
  }
};

TEST_F(CallbackTest, LostConnectionFramesAreWantedAgain) {
  QUIC_TXPIM_PKT *p = commit(QUIC_PN_SPACE_HANDSHAKE);
  p->had_ack_frame = 1;
  send(p);
  lose(p);
  // The Handshake space is 1, so its bit is 1 << 1 = 2.
  EXPECT_EQ(txp_->want_ack, 2u) << "only the packet's space";
  // The packet carried neither of these frames, so losing it must not ask for them. The OR is zero
  // only if both flags are.
  EXPECT_EQ(txp_->want_max_data | txp_->want_handshake_done, 0u);

  p = commit(QUIC_PN_SPACE_APP);
  // Each flag says that the packet carried that frame, and its loss must set the matching want
  // flag. No ACK frame is marked this time.
  p->had_handshake_done_frame = p->had_max_data_frame = p->had_max_streams_bidi_frame = p->had_max_streams_uni_frame = 1;
  send(p);
  lose(p);
  EXPECT_EQ(txp_->want_handshake_done, 1u);
  EXPECT_EQ(txp_->want_max_data, 1u);
  EXPECT_EQ(txp_->want_max_streams_bidi, 1u);
  EXPECT_EQ(txp_->want_max_streams_uni, 1u);
  // Still only the bit from the first loss: this packet had no ACK frame, so the application
  // space's bit, 4, is not added.
  EXPECT_EQ(txp_->want_ack, 2u);
}

TEST_F(CallbackTest, LostStreamFramesAreWantedAgainAndConfirmedOnesRecorded) {
  QUIC_STREAM *s = stream(0);
  QUIC_STREAM *other = stream(4);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(&qsm_, s, 7), 1);
  // Cleared as if the RESET_STREAM frame had already gone out, so the 1 checked later can come
  // only from the loss.
  s->want_reset_stream = 0;
  s->stop_sending = 1;
  QUIC_TXPIM_CHUNK c{};
  c.stream_id = 0;
  // The end stays 0, below the start, which marks a chunk without stream data: it stands only for
  // the two control frames.
  c.start = UINT64_MAX;
  c.has_stop_sending = c.has_reset_stream = 1;
  QUIC_TXPIM_CHUNK gone = c;
  // No stream 8 exists in this test, so the callback must pass over a chunk whose stream it cannot
  // find and still handle the next one.
  gone.stream_id = 8;
  write(other, Bytes(10, 2));
  QUIC_TXPIM_CHUNK data{};
  data.stream_id = 4;
  // The end is inclusive, so 0 to 9 covers the 10 bytes written.
  data.end = 9;
  QUIC_TXPIM_PKT *p = commit(QUIC_PN_SPACE_APP, {c, gone, data});
  send(p);
  lose(p);
  EXPECT_EQ(s->want_reset_stream, 1u);
  EXPECT_EQ(s->want_stop_sending, 1u) << "scheduled again through the map";
  EXPECT_EQ(s->want_max_stream_data, 1u) << "for its receive part";
  EXPECT_EQ(s->active, 1u) << "the map re-evaluated it";
  // This chunk had no control frames; data alone is enough for the stream's flow control update to
  // be wanted again.
  EXPECT_EQ(other->want_max_stream_data, 1u);

  // The same chunk goes out in a second packet, which is acknowledged. The reset then reaches its
  // final state and STOP_SENDING is recorded as received.
  p = commit(QUIC_PN_SPACE_APP, {c});
  send(p);
  acknowledge(QUIC_PN_SPACE_APP, p->ackm_pkt.pkt_num, p->ackm_pkt.pkt_num);
  EXPECT_EQ(s->send_state, QUIC_SSTREAM_STATE_RESET_RECVD);
  EXPECT_EQ(s->acked_stop_sending, 1u);
}

TEST_F(CallbackTest, AcknowledgedStreamIsReevaluated) {
  QUIC_STREAM *s = stream(0);
  write(s, Bytes(10, 1), true);
  ASSERT_EQ(s->active, 1u);
  QUIC_TXPIM_CHUNK c{};
  c.stream_id = 0;
  // Bytes 0 to 9 and the FIN are all of the stream, so acknowledging this one packet completes it.
  c.start = 0;
  c.end = 9;
  c.has_fin = 1;
  QUIC_TXPIM_PKT *p = commit(QUIC_PN_SPACE_APP, {c});
  send(p);
  // No packetiser run sent the data, so the test moves the stream to the sent state itself; the
  // acknowledgement then completes it from there.
  ASSERT_EQ(krvn_quic_stream_map_notify_all_data_sent(&qsm_, s), 1);
  ASSERT_EQ(s->send_state, QUIC_SSTREAM_STATE_DATA_SENT);
  // The packet is the first in its space, so its number is 0.
  acknowledge(QUIC_PN_SPACE_APP, 0, 0);
  EXPECT_EQ(s->send_state, QUIC_SSTREAM_STATE_DATA_RECVD) << "the stream-updated callback reached the map";
  // Nothing is left to send or confirm, so the map no longer lists the stream as active.
  EXPECT_EQ(s->active, 0u);
}

}  // namespace
}  // namespace txp_test
