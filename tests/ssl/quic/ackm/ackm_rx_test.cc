// The receive side: when an ACK is due, what an ACK frame carries, the
// range limit and its watermark, duplicates and ECN counts.
#include "tests/ssl/quic/ackm/ackm_fixture.h"

namespace ackm_test {
namespace {

// Adds the receive side to the fixture: rx() feeds in a packet, frame_ranges() builds the ACK
// frame that answers it, and ack_deadlines_ keeps each deadline the manager announces, paired with
// its space.
class AckmRx : public AckmTest {
 protected:
  void SetUp() override {
    AckmTest::SetUp();
    // Must follow the base SetUp(), which makes ackm_. A restart installs the callback on the new
    // manager, but ack_deadlines_ keeps its older entries.
    krvn_ackm_set_ack_deadline_callback(
        ackm_,
        [](KRVN_TIME d, int space, void *arg) {
          static_cast<AckmRx *>(arg)->ack_deadlines_.push_back({d, static_cast<KRVN_TIME>(space)});
        },
        this);
  }
  // ecn is the two-bit IP codepoint: 2 counts as ect0, 1 as ect1 and 3 as ecnce, while 0 is
  // unmarked. The result is 1 for a duplicate too, so it does not show that the packet was new.
  int rx(uint64_t pn, int space = QUIC_PN_SPACE_APP, bool ack_eliciting = true, unsigned ecn = 0) {
    KRVN_ACKM_RX_PKT p{};
    p.pkt_num = pn;
    p.time = t_;
    p.pkt_space = static_cast<unsigned>(space);
    p.is_ack_eliciting = ack_eliciting;
    p.ecn = ecn;
    return krvn_ackm_on_rx_packet(ackm_, &p);
  }
  // Builds the space's ACK frame; its ranges as (start, end).
  std::vector<std::pair<uint64_t, uint64_t>> frame_ranges(int space = QUIC_PN_SPACE_APP) {
    // Building the frame also clears the pending ACK, so tests call this with the result unused to
    // start the next step with nothing owed.
    return ranges_of(krvn_ackm_get_ack_frame(ackm_, space));
  }
  static std::vector<std::pair<uint64_t, uint64_t>> ranges_of(const KRVN_QUIC_FRAME_ACK *f) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (size_t i = 0; i < f->num_ack_ranges; ++i) out.emplace_back(f->ack_ranges[i].start, f->ack_ranges[i].end);
    return out;
  }
  std::vector<std::pair<KRVN_TIME, KRVN_TIME>> ack_deadlines_;
};

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

TEST_F(AckmRx, TheFirstElicitingPacketIsAcknowledgedAtOnce) {
  // UINT64_MAX means no ACK is scheduled, while 0 means one is due now.
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), UINT64_MAX);
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 0);
  ASSERT_EQ(rx(0, QUIC_PN_SPACE_APP, false), 1);
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 0) << "not ACK-eliciting";
  ASSERT_EQ(rx(1), 1);
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 1);
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), 0u);
  ASSERT_FALSE(ack_deadlines_.empty());
  EXPECT_EQ(ack_deadlines_.back().first, 0u) << "the callback hears 0 for now";
  EXPECT_EQ(ack_deadlines_.back().second, static_cast<KRVN_TIME>(QUIC_PN_SPACE_APP));
}

TEST_F(AckmRx, InOrderPacketsAreAcknowledgedEverySecondOrAfterTheDelay) {
  // The first packet is owed an ACK at once; building its frame gets that out of the way, so
  // packet 1 meets the delay rule.
  rx(0);
  frame_ranges();
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), UINT64_MAX) << "building the frame clears it";
  ASSERT_EQ(rx(1), 1);
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), t_ + 25 * kMs);
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 0);
  t_ += 25 * kMs;
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 1) << "the deadline passed";
  // Now 15 ms after packet 1, inside its 25 ms delay, so the 0 below comes from the count of two
  // packets and not from an expired deadline.
  t_ -= 10 * kMs;
  // A second packet later keeps the earlier deadline, and is the second.
  ASSERT_EQ(rx(2), 1);
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), 0u);

  // Our max_ack_delay sets the delay.
  frame_ranges();
  krvn_ackm_set_tx_max_ack_delay(ackm_, 7 * kMs);
  rx(3);
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), t_ + 7 * kMs);
}

TEST_F(AckmRx, TheHandshakeSpacesAreNotDelayed) {
  for (int space : {QUIC_PN_SPACE_INITIAL, QUIC_PN_SPACE_HANDSHAKE}) {
    rx(0, space);
    frame_ranges(space);
    rx(1, space);
    // The deadline is the arrival time plus no delay, so it is t_ itself and not the 0 seen for a
    // first packet.
    EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, space), t_);
    t_ += 100 * kMs;
    const KRVN_QUIC_FRAME_ACK *f = krvn_ackm_get_ack_frame(ackm_, space);
    EXPECT_EQ(f->delay_time, 0u) << "however late";
  }
  rx(0);
  // Packet 9 becomes the largest and has its arrival time kept; with packet 0 alone the reported
  // delay would be 0 and the 3 ms would not show.
  rx(9);
  t_ += 3 * kMs;
  EXPECT_EQ(krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP)->delay_time, 3 * kMs);
}

// Each row feeds in its packets and builds a frame, so that only the last packet decides. With 1,
// 2 and 5 reported, 6 extends the top range to 5..6 and opens no new gap, so it waits; 7 after
// 0..4 leaves 5 and 6 missing and is answered at once.
TEST_F(AckmRx, GapsAndMissingPacketsAreAcknowledgedAtOnce) {
  struct Row {
    const char *what;
    std::vector<uint64_t> before;  // received, then an ACK frame built
    uint64_t pn;
    bool desired;
  } rows[] = {
      {"a new range above the gap", {0, 1, 2, 3, 4}, 7, true},
      {"in order", {0, 1, 2, 3, 4}, 5, false},
      {"missing below the largest", {3, 4}, 1, true},
      {"missing in a gap", {0, 1, 5, 6}, 3, true},
      {"above, joining the top range", {1, 2, 5}, 6, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // The rows reuse packet numbers, which a kept history would take as duplicates.
    TearDown();
    SetUp();
    for (uint64_t pn : r.before) rx(pn);
    frame_ranges();
    ASSERT_EQ(rx(r.pn), 1);
    EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), r.desired ? 1 : 0);
  }
}

TEST_F(AckmRx, AnAckFrameCarriesTheThreeHighestRanges) {
  for (uint64_t pn : {1, 3, 5, 7, 9}) rx(pn, QUIC_PN_SPACE_APP, true, 2);
  // Joins 3 and 5 into 3..5, leaving five ranges: 1, 3..5, 7, 9 and 12. The frame names only the
  // top three, yet the ECN counts below include packets from the omitted ranges, this one with its
  // CE mark among them.
  rx(4, QUIC_PN_SPACE_APP, false, 3);
  rx(12, QUIC_PN_SPACE_APP, false, 1);
  const KRVN_QUIC_FRAME_ACK *f = krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP);
  EXPECT_EQ(ranges_of(f), (Ranges{{12, 12}, {9, 9}, {7, 7}}));
  EXPECT_EQ(f->ecn_present, 1u) << "always";
  EXPECT_EQ(f->ect0, 5u);
  EXPECT_EQ(f->ect1, 1u);
  EXPECT_EQ(f->ecnce, 1u);
  EXPECT_EQ(krvn_ackm_is_ack_desired(ackm_, QUIC_PN_SPACE_APP), 0);

  // Packet 0 is never the largest, so its time is not kept: delay 0.
  TearDown();
  SetUp();
  rx(0);
  t_ += 5 * kMs;
  EXPECT_EQ(krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP)->delay_time, 0u);
  EXPECT_EQ(frame_ranges(), (Ranges{{0, 0}}));
}

TEST_F(AckmRx, ThirtyTwoRangesAreKeptAndTheOldestForgotten) {
  // The even numbers 0 to 62 make 32 separate ranges, exactly the limit, so the first 0 result
  // below is for a duplicate. Packet 64 makes a 33rd and pushes out the lowest.
  for (uint64_t pn = 0; pn <= 62; pn += 2) ASSERT_EQ(rx(pn), 1);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 0, QUIC_PN_SPACE_APP), 0);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 1, QUIC_PN_SPACE_APP), 1);
  ASSERT_EQ(rx(64), 1);
  // 0 went with its range and lies below the watermark of 1.
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 0, QUIC_PN_SPACE_APP), 0);
  // The watermark itself may still be received: only numbers below it are refused.
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 1, QUIC_PN_SPACE_APP), 1);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 3, QUIC_PN_SPACE_APP), 1);
  const size_t callbacks = ack_deadlines_.size();
  // Marked CE so that a wrongly counted packet would show as ecnce 1. The call still returns 1,
  // although the number is below the watermark.
  ASSERT_EQ(rx(0, QUIC_PN_SPACE_APP, true, 3), 1);
  EXPECT_EQ(ack_deadlines_.size(), callbacks) << "a duplicate changes nothing";
  EXPECT_EQ(krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP)->ecnce, 0u);
  // Filling a gap joins ranges: 2..4 is one range again.
  ASSERT_EQ(rx(3), 1);
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 3, QUIC_PN_SPACE_APP), 0);
}

TEST_F(AckmRx, DuplicatesChangeNothing) {
  rx(4, QUIC_PN_SPACE_APP, true, 2);
  // A copy of the struct keeps the counts from before the duplicate, but its ack_ranges pointer is
  // still the one the manager set, so only the counts are compared.
  const KRVN_QUIC_FRAME_ACK before = *krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP);
  EXPECT_EQ(rx(4, QUIC_PN_SPACE_APP, true, 3), 1);
  // The frame cleared the deadline, and an ACK-eliciting duplicate does not schedule another.
  EXPECT_EQ(krvn_ackm_get_ack_deadline(ackm_, QUIC_PN_SPACE_APP), UINT64_MAX);
  const KRVN_QUIC_FRAME_ACK *after = krvn_ackm_get_ack_frame(ackm_, QUIC_PN_SPACE_APP);
  EXPECT_EQ(after->ect0, before.ect0);
  EXPECT_EQ(after->ecnce, 0u);
}

TEST_F(AckmRx, ADiscardedSpaceForgetsWhatItReceived) {
  rx(3, QUIC_PN_SPACE_INITIAL);
  ASSERT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, QUIC_PN_SPACE_INITIAL), 1);
  // 3 was received before the discard, so a kept history would answer 0.
  EXPECT_EQ(krvn_ackm_is_rx_pn_processable(ackm_, 3, QUIC_PN_SPACE_INITIAL), 1);
  // Still taken afterwards, and freed with the manager.
  EXPECT_EQ(rx(5, QUIC_PN_SPACE_INITIAL), 1);
}

}  // namespace
}  // namespace ackm_test
