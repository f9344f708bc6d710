// The sent side: registration, acknowledgement, losses by packet and time
// threshold, the probe timeout and its backoff, and discarded spaces.
#include "tests/ssl/quic/ackm/ackm_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace ackm_test {
namespace {

using Log = std::vector<std::string>;

TEST_F(AckmTest, RegistrationRefusals) {
  ASSERT_EQ(send(5), 1);
  EXPECT_EQ(send(5), 0) << "the same number";
  EXPECT_EQ(send(4), 0) << "below the last one plus one";
  EXPECT_EQ(send(6, QUIC_PN_SPACE_APP, 0), 0) << "size 0";
  EXPECT_EQ(send(6, QUIC_PN_SPACE_APP, 100, true, false), 0) << "ACK-eliciting but not in flight";
  t_ -= 1;
  EXPECT_EQ(send(6), 0) << "sent before the last ACK-eliciting packet";
  t_ += 1;
  // A record still linked somewhere is not taken again.
  EXPECT_EQ(krvn_ackm_on_tx_packet(ackm_, &sent_[0].pkt), 0);
  KRVN_ACKM_TX_PKT linked = sent_[0].pkt;
  linked.pkt_num = 9;
  linked.aprev = &sent_[0].pkt;
  EXPECT_EQ(krvn_ackm_on_tx_packet(ackm_, &linked), 0);
  EXPECT_EQ(cc_.sent, 1200u) << "refusals change nothing";
  // Other spaces count on their own, and a packet not in flight is kept
  // without counting.
  EXPECT_EQ(send(0, QUIC_PN_SPACE_INITIAL), 1);
  EXPECT_EQ(send(6, QUIC_PN_SPACE_APP, 50, false, false), 1);
  EXPECT_EQ(cc_.sent, 2400u);
  uint64_t pn = 0;
  ASSERT_EQ(krvn_ackm_get_largest_unacked(ackm_, QUIC_PN_SPACE_APP, &pn), 1);
  EXPECT_EQ(pn, 6u);
  EXPECT_EQ(krvn_ackm_get_largest_unacked(ackm_, QUIC_PN_SPACE_HANDSHAKE, &pn), 0);
}

TEST_F(AckmTest, AcknowledgedLargestFirstAndNoneLostAboveTheLargest) {
  for (uint64_t pn = 0; pn <= 5; ++pn) ASSERT_EQ(send(pn), 1);
  EXPECT_EQ(krvn_ackm_get_largest_acked(ackm_, QUIC_PN_SPACE_APP), UINT64_MAX);
  ASSERT_EQ(ack({{0, 2}}), 1);
  EXPECT_EQ(log_, (Log{"acked 2", "acked 1", "acked 0"}));
  EXPECT_EQ(krvn_ackm_get_largest_acked(ackm_, QUIC_PN_SPACE_APP), 2u);
  EXPECT_EQ(cc_.acked, 3600u);
  EXPECT_EQ(cc_.in_flight, 3600u);
  // An older ACK frame does not lower the largest acknowledged.
  ASSERT_EQ(ack({{1, 1}}), 1);
  EXPECT_EQ(krvn_ackm_get_largest_acked(ackm_, QUIC_PN_SPACE_APP), 2u);
  EXPECT_EQ(log_.size(), 3u);
  // Ranges with gaps, and numbers never sent.
  ASSERT_EQ(ack({{5, 9}, {3, 3}}), 1);
  // 9 is the largest acknowledged although never sent, so 4 in the gap is
  // lost by the packet threshold, before the acknowledgements are told.
  EXPECT_EQ(log_, (Log{"acked 2", "acked 1", "acked 0", "lost 4", "acked 5", "acked 3"}));
  EXPECT_EQ(krvn_ackm_get_largest_acked(ackm_, QUIC_PN_SPACE_APP), 9u);
}

TEST_F(AckmTest, PacketThresholdAndTheLossTime) {
  // smoothed 333 ms, latest 100 ms: the loss delay is 374.625 ms. Packet 5
  // elicits no ACK, so its acknowledgement takes no RTT sample.
  statm_.latest_rtt = 100 * kMs;
  std::vector<KRVN_TIME> sent_at;
  for (uint64_t pn = 1; pn <= 5; ++pn) {
    sent_at.push_back(t_);
    ASSERT_EQ(send(pn, QUIC_PN_SPACE_APP, 1200, pn != 5), 1);
    t_ += kMs;
  }
  ASSERT_EQ(ack({{5, 5}}), 1);
  EXPECT_EQ(log_, (Log{"lost 1", "lost 2", "acked 5"}));
  EXPECT_EQ(cc_.lost_finished, 1);
  EXPECT_EQ(cc_.lost_times, (std::vector<KRVN_TIME>{sent_at[0], sent_at[1]}));
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at[2] + UINT64_C(374625000));
  EXPECT_EQ(cc_.in_flight, 2400u);

  // The timer fires: 3 and 4 are lost by time, and the PTO count stays.
  t_ = sent_at[2] + UINT64_C(374625000);
  ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
  EXPECT_EQ(log_.back(), "lost 3") << "4 was sent 1 ms later";
  t_ += kMs;
  ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
  EXPECT_EQ(log_.back(), "lost 4");
  const KRVN_ACKM_PROBE_INFO *probe = krvn_ackm_get0_probe_request(ackm_);
  EXPECT_EQ(probe->pto[QUIC_PN_SPACE_APP], 0u);
  EXPECT_EQ(cc_.in_flight, 0u);
}

TEST_F(AckmTest, TheLossDelayHasAFloorOfOneMillisecond) {
  statm_.smoothed_rtt = 0;
  statm_.latest_rtt = 0;
  statm_.rtt_variance = 0;
  statm_.have_first_sample = 1;
  ASSERT_EQ(send(1), 1);
  const KRVN_TIME sent_at = t_;
  ASSERT_EQ(send(2), 1);
  ASSERT_EQ(ack({{2, 2}}), 1);
  // The sample of 0 ns left the estimates at 0.
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at + kMs);
}

TEST_F(AckmTest, TheRttSampleComesFromTheLargestWhenItIsNew) {
  ASSERT_EQ(send(1), 1);
  t_ += 10 * kMs;
  ASSERT_EQ(send(2, QUIC_PN_SPACE_APP, 100, false, true), 1);
  t_ += 40 * kMs;
  // Only non-eliciting packets newly acknowledged: no sample.
  ASSERT_EQ(ack({{2, 2}}, QUIC_PN_SPACE_APP, 5 * kMs), 1);
  EXPECT_EQ(statm_.have_first_sample, 0);
  ASSERT_EQ(ack({{1, 2}}, QUIC_PN_SPACE_APP, 5 * kMs), 1);
  EXPECT_EQ(statm_.have_first_sample, 0) << "the largest was not newly acknowledged";

  ASSERT_EQ(send(3), 1);
  t_ += 30 * kMs;
  ASSERT_EQ(ack({{3, 3}}, QUIC_PN_SPACE_APP, 5 * kMs), 1);
  EXPECT_EQ(statm_.latest_rtt, 30 * kMs);
  // Once the handshake is confirmed the peer's delay is capped at its
  // max_ack_delay: 30 + 30 ms against a minimum of 30 ms, the cap 25 ms.
  krvn_ackm_on_handshake_confirmed(ackm_);
  ASSERT_EQ(send(4), 1);
  t_ += 60 * kMs;
  ASSERT_EQ(ack({{4, 4}}, QUIC_PN_SPACE_APP, 30 * kMs), 1);
  EXPECT_EQ(statm_.smoothed_rtt, (7 * 30 * kMs + 35 * kMs) / 8);
}

TEST_F(AckmTest, AnEcnCeIncreaseIsOneCongestionSignal) {
  ASSERT_EQ(send(1), 1);
  const KRVN_TIME sent_at = t_;
  t_ += kMs;
  ASSERT_EQ(send(2), 1);
  t_ += kMs;
  ASSERT_EQ(ack({{1, 1}}, QUIC_PN_SPACE_APP, 0, 3), 1);
  EXPECT_EQ(cc_.ecn_times, (std::vector<KRVN_TIME>{sent_at})) << "the newly acknowledged largest";
  ASSERT_EQ(ack({{1, 2}}, QUIC_PN_SPACE_APP, 0, 3), 1);
  EXPECT_EQ(cc_.ecn_times.size(), 1u) << "no increase";
}

TEST_F(AckmTest, TheProbeTimeoutBacksOffUpToTwoToTheSixteen) {
  statm_.smoothed_rtt = 100 * kMs;
  statm_.rtt_variance = 0;
  statm_.have_first_sample = 1;
  ASSERT_EQ(send(0, QUIC_PN_SPACE_INITIAL), 1);
  const KRVN_TIME sent_at = t_;
  const KRVN_TIME base = 101 * kMs;
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at + base);
  EXPECT_EQ(krvn_ackm_get_pto_duration(ackm_), base + 25 * kMs);
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
    const KRVN_TIME factor = UINT64_C(1) << (i < 16 ? i : 16);
    EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at + base * factor) << i;
  }
  EXPECT_EQ(krvn_ackm_get0_probe_request(ackm_)->pto[QUIC_PN_SPACE_INITIAL], 20u);
  EXPECT_EQ(krvn_ackm_get_pto_duration(ackm_), base + 25 * kMs) << "no backoff";

  // Saturation: a variance of 2^62 makes 4 x variance all ones.
  statm_.rtt_variance = UINT64_C(1) << 62;
  EXPECT_EQ(krvn_ackm_get_pto_duration(ackm_), UINT64_MAX);
  krvn_ackm_on_timeout(ackm_);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), UINT64_MAX);
  statm_.rtt_variance = 0;
  krvn_ackm_set_rx_max_ack_delay(ackm_, UINT64_MAX);
  EXPECT_EQ(krvn_ackm_get_pto_duration(ackm_), base) << "an infinite max_ack_delay is left out";
}

TEST_F(AckmTest, BackedOffTimesSaturate) {
  // A duration of 2^47 ns stays finite however many timeouts (the backoff
  // stops at 2^16), one of 2^48 does not; nor does a max_ack_delay of 2^48
  // backed off 2^16 times on top of a small duration.
  struct Row {
    KRVN_TIME smoothed, max_ack_delay;
    int timeouts;
    KRVN_TIME want;  // 0: finite and below all ones
  } rows[] = {
      {UINT64_C(1) << 47, 0, 20, 0},
      {UINT64_C(1) << 48, 0, 16, UINT64_MAX},
      {100 * kMs, UINT64_C(1) << 47, 15, 0},
      {100 * kMs, UINT64_C(1) << 48, 16, UINT64_MAX},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.smoothed << " " << r.max_ack_delay << " " << r.timeouts);
    TearDown();
    SetUp();
    statm_.smoothed_rtt = r.smoothed;
    statm_.rtt_variance = 0;
    krvn_ackm_set_rx_max_ack_delay(ackm_, r.max_ack_delay);
    krvn_ackm_on_handshake_confirmed(ackm_);
    ASSERT_EQ(send(0), 1);
    for (int i = 0; i < r.timeouts; ++i) krvn_ackm_on_timeout(ackm_);
    const KRVN_TIME d = krvn_ackm_get_loss_detection_deadline(ackm_);
    if (r.want == 0) {
      EXPECT_LT(d, UINT64_MAX);
      EXPECT_GT(d, t_);
    } else {
      EXPECT_EQ(d, r.want);
    }
  }
}

TEST_F(AckmTest, TheApplicationSpaceIsNotProbedBeforeTheHandshakeIsConfirmed) {
  statm_.smoothed_rtt = 100 * kMs;
  statm_.rtt_variance = 0;
  ASSERT_EQ(send(0), 1);
  const KRVN_TIME sent_at = t_;
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), UINT64_MAX);
  EXPECT_EQ(deadlines_.back(), UINT64_MAX) << "the callback hears every deadline";
  ASSERT_EQ(krvn_ackm_on_handshake_confirmed(ackm_), 1);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at + 101 * kMs + 25 * kMs);
  // The max_ack_delay backs off with the rest.
  krvn_ackm_on_timeout(ackm_);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), sent_at + 2 * (101 * kMs + 25 * kMs));
  EXPECT_EQ(krvn_ackm_get0_probe_request(ackm_)->pto[QUIC_PN_SPACE_APP], 1u);
}

TEST_F(AckmTest, AHandshakeAckValidatesTheAddressEvenWithNothingNew) {
  statm_.smoothed_rtt = 100 * kMs;
  statm_.rtt_variance = 0;
  // With nothing in flight, an unvalidated client keeps a timer for its
  // anti-deadlock probe.
  ASSERT_EQ(send(0, QUIC_PN_SPACE_INITIAL, 1200, false, true), 1);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), t_ + 101 * kMs);
  const size_t calls = deadlines_.size();
  ASSERT_EQ(ack({{7, 7}}, QUIC_PN_SPACE_HANDSHAKE), 1);
  EXPECT_EQ(deadlines_.size(), calls + 1) << "re-armed";
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), 0u) << "disarmed";
  EXPECT_EQ(krvn_ackm_get_largest_acked(ackm_, QUIC_PN_SPACE_HANDSHAKE), 7u);
}

TEST_F(AckmTest, ATimeoutWithNothingInFlightAsksForAnAntiDeadlockProbe) {
  statm_.smoothed_rtt = 100 * kMs;
  statm_.rtt_variance = 0;
  ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
  const KRVN_ACKM_PROBE_INFO *probe = krvn_ackm_get0_probe_request(ackm_);
  EXPECT_EQ(probe->anti_deadlock_initial, 1u);
  EXPECT_EQ(probe->anti_deadlock_handshake, 0u);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), t_ + 2 * 101 * kMs) << "the PTO count rose";
  ASSERT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, QUIC_PN_SPACE_INITIAL), 1);
  EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), t_ + 101 * kMs) << "discarding resets the count";
  ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
  EXPECT_EQ(probe->anti_deadlock_initial, 1u);
  EXPECT_EQ(probe->anti_deadlock_handshake, 1u);
}

TEST_F(AckmTest, DiscardingASpaceHandsEveryPacketBackOnce) {
  ASSERT_EQ(send(0, QUIC_PN_SPACE_INITIAL, 700), 1);
  ASSERT_EQ(send(1, QUIC_PN_SPACE_INITIAL, 500), 1);
  ASSERT_EQ(send(2, QUIC_PN_SPACE_INITIAL, 40, false, false), 1);
  ASSERT_EQ(send(0, QUIC_PN_SPACE_HANDSHAKE, 300), 1);
  ASSERT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, QUIC_PN_SPACE_INITIAL), 1);
  EXPECT_EQ(log_, (Log{"discarded 0", "discarded 1", "discarded 2"}));
  EXPECT_EQ(cc_.invalidated, 1200u);
  EXPECT_EQ(cc_.in_flight, 300u);
  EXPECT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, QUIC_PN_SPACE_INITIAL), 0);
  EXPECT_EQ(log_.size(), 3u);
  // Nothing of the space is tracked any longer.
  uint64_t pn = 0;
  EXPECT_EQ(krvn_ackm_get_largest_unacked(ackm_, QUIC_PN_SPACE_INITIAL, &pn), 0);
  EXPECT_EQ(send(3, QUIC_PN_SPACE_INITIAL), 0);
  EXPECT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, QUIC_PN_SPACE_INITIAL, 1), 0);
  ASSERT_EQ(ack({{0, 9}}, QUIC_PN_SPACE_INITIAL), 1);
  EXPECT_EQ(log_.size(), 3u);
}

TEST_F(AckmTest, APseudoLossSendsAgainWithoutACongestionSignal) {
  ASSERT_EQ(send(0, QUIC_PN_SPACE_INITIAL), 1);
  EXPECT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, QUIC_PN_SPACE_INITIAL, 1), 0);
  ASSERT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, QUIC_PN_SPACE_INITIAL, 0), 1);
  EXPECT_EQ(log_, (Log{"lost 0"}));
  EXPECT_EQ(cc_.lost, 0u);
  EXPECT_EQ(cc_.lost_finished, 1);
  EXPECT_EQ(cc_.invalidated, 1200u) << "its bytes leave the controller's flight";
  EXPECT_EQ(cc_.in_flight, 0u);
  EXPECT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, QUIC_PN_SPACE_INITIAL, 0), 0);
  // The record is free to be registered again under a new number.
  sent_[0].pkt.pkt_num = 1;
  EXPECT_EQ(krvn_ackm_on_tx_packet(ackm_, &sent_[0].pkt), 1);
}

TEST_F(AckmTest, AnAcknowledgedAckLetsTheReceiveHistoryForget) {
  KRVN_ACKM_RX_PKT rx{};
  rx.pkt_space = QUIC_PN_SPACE_APP;
  rx.time = t_;
  for (uint64_t pn : {0, 1, 2, 5}) {
    rx.pkt_num = pn;
    ASSERT_EQ(krvn_ackm_on_rx_packet(ackm_, &rx), 1);
  }
  ASSERT_EQ(send(0, QUIC_PN_SPACE_APP, 100, true, true, 2), 1);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 2, QUIC_PN_SPACE_APP), 0);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 3, QUIC_PN_SPACE_APP), 1);
  ASSERT_EQ(ack({{0, 0}}), 1);
  const KRVN_QUIC_FRAME_ACK *f = krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP);
  ASSERT_EQ(f->num_ack_ranges, 1u) << "0..2 are no longer acknowledged";
  EXPECT_EQ(f->ack_ranges[0].start, 5u);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 1, QUIC_PN_SPACE_APP), 0) << "below the watermark";
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 3, QUIC_PN_SPACE_APP), 1);
}

}  // namespace
}  // namespace ackm_test

namespace ackm_test {
namespace {

// The map's allocations fail: the manager is not made (and what it made is
// freed), or a packet is refused without being linked.
TEST(AckmMemory, NoRecordIsLinkedThatTheMapCouldNotTake) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("crypto/lhash/"), 1);
  KRVN_STATM statm;
  krvn_statm_init(&statm);
  RecordingCc cc;
  KRVN_TIME t = 1000;
  auto clock = [](void *arg) { return *static_cast<KRVN_TIME *>(arg); };
  int refused = 0;
  KRVN_ACKM *ackm = nullptr;
  for (int n = 0; ackm == nullptr && n < 100; ++n) {
    qtest::failing::after = n;
    ackm = krvn_ackm_new(clock, &t, &statm, &kRecordingCc, cc.data());
    if (ackm == nullptr) ++refused;
  }
  qtest::failing::after = -1;
  ASSERT_NE(ackm, nullptr);
  EXPECT_GE(refused, QUIC_PN_SPACE_NUM) << "a failure for each map at least";

  KRVN_ACKM_TX_PKT pkt{};
  pkt.pkt_num = 0;
  pkt.num_bytes = 100;
  pkt.time = t;
  pkt.pkt_space = QUIC_PN_SPACE_APP;
  pkt.is_inflight = 1;
  pkt.is_ack_eliciting = 1;
  pkt.largest_acked = UINT64_MAX;
  qtest::failing::after = 0;
  EXPECT_EQ(krvn_ackm_on_tx_packet(ackm, &pkt), 0);
  uint64_t pn = 0;
  EXPECT_EQ(krvn_ackm_get_largest_unacked(ackm, QUIC_PN_SPACE_APP, &pn), 0);
  EXPECT_EQ(pkt.anext, nullptr);
  EXPECT_EQ(pkt.aprev, nullptr);
  EXPECT_EQ(cc.sent, 0u);
  qtest::failing::after = -1;
  EXPECT_EQ(krvn_ackm_on_tx_packet(ackm, &pkt), 1) << "the same number, once the map can take it";
  krvn_ackm_free(ackm);
}

}  // namespace
}  // namespace ackm_test
