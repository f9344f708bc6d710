// A manager on a clock the test moves, over real RTT statistics and a
// congestion controller that records what it is told, with sent-packet
// records whose callbacks count.
#ifndef QUORIX_TESTS_SSL_QUIC_ACKM_ACKM_FIXTURE_H
#define QUORIX_TESTS_SSL_QUIC_ACKM_ACKM_FIXTURE_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "include/internal/quic_ackm.h"

namespace ackm_test {

// Times are in nanoseconds, so this is one millisecond; 25 * kMs is 25 ms.
constexpr KRVN_TIME kMs = 1000000;

// Stands in for the controller's opaque state: data() hands the struct to the manager and of()
// casts the same pointer back. The counters are unsigned, so taking more bytes out of in_flight
// than went in wraps to a huge number, and a later comparison with 0 fails.
struct RecordingCc {
  uint64_t in_flight = 0, sent = 0, acked = 0, lost = 0, invalidated = 0;
  int lost_finished = 0;
  std::vector<KRVN_TIME> ecn_times, lost_times;
  static RecordingCc *of(KRVN_CC_DATA *d) { return reinterpret_cast<RecordingCc *>(d); }
  KRVN_CC_DATA *data() { return reinterpret_cast<KRVN_CC_DATA *>(this); }
};

// Entries are matched by position, so the eight nulls must stay ahead of the first recorded call.
// A null slot has nothing to run if the manager calls it.
const KRVN_CC_METHOD kRecordingCc = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](KRVN_CC_DATA *d, uint64_t n) {
      RecordingCc::of(d)->sent += n;
      RecordingCc::of(d)->in_flight += n;
      return 1;
    },
    [](KRVN_CC_DATA *d, const KRVN_CC_ACK_INFO *i) {
      RecordingCc::of(d)->acked += i->tx_size;
      RecordingCc::of(d)->in_flight -= i->tx_size;
      return 1;
    },
    [](KRVN_CC_DATA *d, const KRVN_CC_LOSS_INFO *i) {
      RecordingCc::of(d)->lost += i->tx_size;
      RecordingCc::of(d)->in_flight -= i->tx_size;
      RecordingCc::of(d)->lost_times.push_back(i->tx_time);
      return 1;
    },
    [](KRVN_CC_DATA *d, uint32_t) {
      // Counts calls, not packets: two packets lost in one pass add 2400 to lost but only 1 here.
      ++RecordingCc::of(d)->lost_finished;
      return 1;
    },
    [](KRVN_CC_DATA *d, uint64_t n) {
      RecordingCc::of(d)->invalidated += n;
      RecordingCc::of(d)->in_flight -= n;
      return 1;
    },
    [](KRVN_CC_DATA *d, const KRVN_CC_ECN_INFO *i) {
      RecordingCc::of(d)->ecn_times.push_back(i->largest_acked_time);
      return 1;
    },
};

// One sent packet and what became of it.
struct Sent {
  KRVN_ACKM_TX_PKT pkt{};
  int acked = 0, lost = 0, discarded = 0;
  std::vector<std::string> *log = nullptr;
  // A sum, so 2 means either one callback run twice or two different endings for one packet.
  int ends() const { return acked + lost + discarded; }
};

class AckmTest : public ::testing::Test {
 protected:
  // Makes only a new manager and new RTT statistics. A test that restarts through TearDown() and
  // SetUp() keeps t_, cc_, sent_ and the logs, and must reset whatever it compares.
  void SetUp() override {
    krvn_statm_init(&statm_);
    ackm_ = krvn_ackm_new(now, this, &statm_, &kRecordingCc, cc_.data());
    ASSERT_NE(ackm_, nullptr);
    krvn_ackm_set_loss_detection_deadline_callback(
        ackm_, [](KRVN_TIME d, void *arg) { static_cast<AckmTest *>(arg)->deadlines_.push_back(d); }, this);
  }
  void TearDown() override { krvn_ackm_free(ackm_); }

  static KRVN_TIME now(void *arg) { return static_cast<AckmTest *>(arg)->t_; }

  // Registers packet pn of a space, sent now; the record lives in the
  // fixture.
  int send(uint64_t pn, int space = QUIC_PN_SPACE_APP, size_t bytes = 1200, bool ack_eliciting = true,
           bool inflight = true, uint64_t largest_acked = UINT64_MAX) {
    // The record is appended even if registration is then refused, so a test that counts endings
    // over sent_ has to pop it again.
    Sent &s = sent_.emplace_back();
    s.log = &log_;
    s.pkt.pkt_num = pn;
    s.pkt.num_bytes = bytes;
    s.pkt.time = t_;
    // UINT64_MAX stands for no acknowledged number. With 2, an acknowledgement of this packet lets
    // the receive history drop everything up to 2.
    s.pkt.largest_acked = largest_acked;
    s.pkt.pkt_space = static_cast<unsigned int>(space);
    s.pkt.is_inflight = inflight;
    s.pkt.is_ack_eliciting = ack_eliciting;
    s.pkt.cb_arg = &s;
    s.pkt.on_acked = [](void *a) {
      auto *x = static_cast<Sent *>(a);
      ++x->acked;
      x->log->push_back("acked " + std::to_string(x->pkt.pkt_num));
    };
    s.pkt.on_lost = [](void *a) {
      auto *x = static_cast<Sent *>(a);
      ++x->lost;
      x->log->push_back("lost " + std::to_string(x->pkt.pkt_num));
    };
    s.pkt.on_discarded = [](void *a) {
      auto *x = static_cast<Sent *>(a);
      ++x->discarded;
      x->log->push_back("discarded " + std::to_string(x->pkt.pkt_num));
    };
    return krvn_ackm_on_tx_packet(ackm_, &s.pkt);
  }

  // An ACK frame of ranges given highest first.
  int ack(std::vector<KRVN_QUIC_ACK_RANGE> ranges, int space = QUIC_PN_SPACE_APP, KRVN_TIME delay = 0,
          uint64_t ecnce = 0) {
    KRVN_QUIC_FRAME_ACK f{};
    // Points into the by-value argument, so the frame is good only until this call returns.
    f.ack_ranges = ranges.data();
    f.num_ack_ranges = ranges.size();
    f.delay_time = delay;
    f.ecn_present = ecnce != 0;
    f.ecnce = ecnce;
    return krvn_ackm_on_rx_ack_frame(ackm_, &f, space);
  }

  // Starts well above 0, because a deadline of 0 means a disarmed timer or an ACK due now, and
  // tests also step the clock back.
  KRVN_TIME t_ = 1000 * kMs;
  KRVN_STATM statm_;
  RecordingCc cc_;
  KRVN_ACKM *ackm_ = nullptr;
  std::deque<Sent> sent_;  // records keep their addresses
  std::vector<std::string> log_;
  std::vector<KRVN_TIME> deadlines_;
};

}  // namespace ackm_test

#endif
