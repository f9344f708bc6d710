// Random traffic: packets of every space registered, random ACK frames,
// timeouts, pseudo losses and discarded spaces. Every record must end
// acknowledged, lost or discarded exactly once, and the bytes in flight
// must come back to 0.
#include <random>

#include "tests/ssl/quic/ackm/ackm_fixture.h"

namespace ackm_test {
namespace {

TEST_F(AckmTest, EveryPacketEndsExactlyOnce) {
  std::mt19937_64 rng(165);
  int acked = 0, lost = 0, discarded_total = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    TearDown();
    sent_.clear();
    cc_ = RecordingCc{};
    SetUp();
    uint64_t next_pn[QUIC_PN_SPACE_NUM] = {0, 0, 0};
    bool discarded[QUIC_PN_SPACE_NUM] = {false, false, false};
    for (int step = 0; step < 400; ++step) {
      t_ += rng() % (20 * kMs);
      const int space = static_cast<int>(rng() % QUIC_PN_SPACE_NUM);
      const unsigned op = rng() % 100;
      if (op < 55) {
        const bool inflight = rng() % 8 != 0;
        const bool ack_eliciting = inflight && rng() % 4 != 0;
        next_pn[space] += 1 + rng() % 3;
        const int ok = send(next_pn[space], space, 1 + rng() % 1500, ack_eliciting, inflight);
        ASSERT_EQ(ok, discarded[space] ? 0 : 1);
        if (!ok) sent_.pop_back();
      } else if (op < 85) {
        // Up to four ranges below the next number, highest first, with
        // gaps of at least one.
        std::vector<KRVN_QUIC_ACK_RANGE> ranges;
        uint64_t top = next_pn[space] + rng() % 3;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
          const uint64_t len = rng() % 5, end = top;
          if (end < len) break;
          ranges.push_back({end - len, end});
          if (end - len < 2) break;
          top = end - len - 2 - rng() % 3;
          if (top > end) break;
        }
        if (!ranges.empty()) {
          ASSERT_EQ(ack(ranges, space), 1);
        }
      } else if (op < 93) {
        ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
      } else if (op < 97) {
        krvn_ackm_mark_packet_pseudo_lost(ackm_, space, next_pn[space] - rng() % 4);
      } else if (space != QUIC_PN_SPACE_APP) {
        EXPECT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, space), discarded[space] ? 0 : 1);
        discarded[space] = true;
      } else {
        krvn_ackm_on_handshake_confirmed(ackm_);
      }
      for (const Sent &s : sent_) ASSERT_LE(s.ends(), 1) << "packet " << s.pkt.pkt_num;
    }
    for (int space = 0; space < QUIC_PN_SPACE_NUM; ++space)
      EXPECT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, space), discarded[space] ? 0 : 1);
    for (const Sent &s : sent_) {
      acked += s.acked;
      lost += s.lost;
      discarded_total += s.discarded;
      ASSERT_EQ(s.ends(), 1) << "packet " << s.pkt.pkt_num << " of space " << s.pkt.pkt_space;
      EXPECT_EQ(s.pkt.anext, nullptr);
      EXPECT_EQ(s.pkt.aprev, nullptr);
    }
    EXPECT_EQ(cc_.in_flight, 0u);
    EXPECT_EQ(krvn_ackm_get_loss_detection_deadline(ackm_), 0u) << "nothing left to time";
  }
  // The run reached every ending often.
  EXPECT_GT(acked, 500);
  EXPECT_GT(lost, 500);
  EXPECT_GT(discarded_total, 50);
}

}  // namespace
}  // namespace ackm_test
