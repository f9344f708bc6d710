// NewReno, driven as the ACK manager and the packetiser drive it: through
// the method table, on a clock the test moves, read back through its bound
// diagnostics.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/quic_cc.h"

namespace {

const KRVN_CC_METHOD &cc = krvn_cc_newreno_method;

struct TestClock {
  KRVN_TIME t = 1000;
  static KRVN_TIME now(void *arg) { return static_cast<TestClock *>(arg)->t; }
};

class NewReno : public ::testing::Test {
 protected:
  void SetUp() override {
    nr_ = cc.new_cc(TestClock::now, &clock_);
    ASSERT_NE(nr_, nullptr);
    KRVN_PARAM diags[] = {
        KRVN_PARAM_construct_size_t(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &mdpl_),
        KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_CUR_CWND_SIZE, &cwnd_),
        KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_MIN_CWND_SIZE, &min_cwnd_),
        KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_BYTES_IN_FLIGHT, &in_flight_),
        KRVN_PARAM_construct_uint32(KRVN_CC_PARAM_CUR_STATE, &state_),
        KRVN_PARAM_construct_end(),
    };
    ASSERT_EQ(cc.bind_diagnostics(nr_, diags), 1);
  }
  void TearDown() override { cc.free(nr_); }

  int set_mdpl(size_t v) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &v), KRVN_PARAM_construct_end()};
    return cc.set_input_params(nr_, p);
  }
  int acked(KRVN_TIME sent_at, size_t n) {
    KRVN_CC_ACK_INFO info{sent_at, n};
    return cc.on_data_acked(nr_, &info);
  }
  int lost(KRVN_TIME sent_at, size_t n) {
    KRVN_CC_LOSS_INFO info{sent_at, n};
    return cc.on_data_lost(nr_, &info);
  }
  int ecn(KRVN_TIME sent_at) {
    KRVN_CC_ECN_INFO info{sent_at};
    return cc.on_ecn(nr_, &info);
  }

  TestClock clock_;
  KRVN_CC_DATA *nr_ = nullptr;
  size_t mdpl_ = 0;
  uint64_t cwnd_ = 0, min_cwnd_ = 0, in_flight_ = 0;
  uint32_t state_ = 0;
};

TEST_F(NewReno, AllowanceAndWakeup) {
  EXPECT_EQ(mdpl_, 1200u) << "binding writes the diagnostics";
  EXPECT_EQ(cwnd_, 12000u);
  EXPECT_EQ(min_cwnd_, 2400u);
  EXPECT_EQ(state_, static_cast<uint32_t>('S'));
  EXPECT_EQ(cc.get_tx_allowance(nr_), 12000u);
  EXPECT_EQ(cc.get_wakeup_deadline(nr_), 0u);
  EXPECT_EQ(cc.on_data_sent(nr_, 11999), 1);
  EXPECT_EQ(cc.get_tx_allowance(nr_), 1u);
  EXPECT_EQ(cc.get_wakeup_deadline(nr_), 0u);
  cc.on_data_sent(nr_, 1);
  EXPECT_EQ(cc.get_tx_allowance(nr_), 0u);
  EXPECT_EQ(cc.get_wakeup_deadline(nr_), UINT64_MAX);
  EXPECT_EQ(in_flight_, 12000u);
  EXPECT_EQ(cc.on_data_invalidated(nr_, 2000), 1);
  EXPECT_EQ(in_flight_, 10000u);
  EXPECT_EQ(cc.get_tx_allowance(nr_), 2000u);
}

TEST_F(NewReno, TheDatagramSizeSetsTheWindows) {
  struct Row {
    size_t mdpl;
    int ok;
    uint64_t init, min, cwnd;
  } rows[] = {
      {1199, 0, 12000, 2400, 12000},
      {1500, 1, 14720, 3000, 12000},  // a larger datagram leaves the window
      {1472, 1, 14720, 2944, 14720},
      {1500, 1, 14720, 3000, 14720},
      {1200, 1, 12000, 2400, 12000},
      {9000, 1, 18000, 18000, 12000},
      {1400, 1, 14000, 2800, 14000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.mdpl);
    EXPECT_EQ(set_mdpl(r.mdpl), r.ok);
    EXPECT_EQ(min_cwnd_, r.min);
    EXPECT_EQ(cwnd_, r.cwnd);
    cc.reset(nr_);
    EXPECT_EQ(cc.get_tx_allowance(nr_), r.init) << "the initial window";
    // Reset writes no diagnostics; the next change does.
    cc.on_data_sent(nr_, 0);
    EXPECT_EQ(cwnd_, r.init);
  }
  KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(cc.set_input_params(nr_, none), 1);
  uint32_t narrow = 1500;
  KRVN_PARAM wrong[] = {KRVN_PARAM_construct_uint32(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &narrow),
                        KRVN_PARAM_construct_end()};
  uint64_t wide = 1500;
  KRVN_PARAM wide_p[] = {KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &wide),
                         KRVN_PARAM_construct_end()};
  // A readable value of another width still serves; text does not.
  char text[] = "1500";
  KRVN_PARAM text_p[] = {KRVN_PARAM_construct_utf8_string(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, text, sizeof text),
                         KRVN_PARAM_construct_end()};
  EXPECT_EQ(cc.set_input_params(nr_, text_p), 0);
  EXPECT_EQ(cc.set_input_params(nr_, wrong), 1);
  EXPECT_EQ(cc.set_input_params(nr_, wide_p), 1);
  EXPECT_EQ(mdpl_, 1500u);
}

TEST_F(NewReno, SlowStartGrowsOnlyAWindowInUse) {
  cc.on_data_sent(nr_, 10000);
  EXPECT_EQ(acked(2000, 1200), 1);
  EXPECT_EQ(cwnd_, 13200u) << "8800 left in flight: 3200 <= 3 x 1200";
  EXPECT_EQ(in_flight_, 8800u);

  cc.reset(nr_);
  cc.on_data_sent(nr_, 2000);
  acked(2000, 1200);
  EXPECT_EQ(cwnd_, 12000u) << "800 left: 11200 is above 3600 and 6000";
  EXPECT_EQ(in_flight_, 800u);
}

TEST_F(NewReno, OneCongestionEventPerBatchOfLosses) {
  cc.on_data_sent(nr_, 12000);
  EXPECT_EQ(lost(5, 1200), 1);
  EXPECT_EQ(lost(7, 1200), 1);
  EXPECT_EQ(cwnd_, 12000u) << "nothing before the batch closes";
  EXPECT_EQ(cc.on_data_lost_finished(nr_, 0), 1);
  EXPECT_EQ(cwnd_, 6000u);
  EXPECT_EQ(state_, static_cast<uint32_t>('R'));
  EXPECT_EQ(in_flight_, 9600u);
  // Sent before the newest loss of the last batch: no new batch.
  EXPECT_EQ(lost(6, 1200), 1);
  EXPECT_EQ(cc.on_data_lost_finished(nr_, 0), 1);
  EXPECT_EQ(cwnd_, 6000u);
  EXPECT_EQ(in_flight_, 8400u);
  // Sent after it but before the recovery began: a batch, and no event.
  clock_.t = 2000;
  lost(500, 1200);
  cc.on_data_lost_finished(nr_, 0);
  EXPECT_EQ(cwnd_, 6000u);
}

TEST_F(NewReno, TheWindowNeverFallsBelowTheMinimum) {
  // Down to 3000: two batches from 12000 give 6000 and 3000.
  cc.on_data_sent(nr_, 12000);
  KRVN_TIME sent = 10;
  for (uint64_t want : {6000u, 3000u}) {
    lost(++sent, 100);
    cc.on_data_lost_finished(nr_, 0);
    EXPECT_EQ(cwnd_, want);
    clock_.t += 1000;
    sent = clock_.t;
  }
  lost(++sent, 100);
  cc.on_data_lost_finished(nr_, 0);
  EXPECT_EQ(cwnd_, 2400u) << "threshold 1500 below the minimum";
  EXPECT_EQ(state_, static_cast<uint32_t>('R'));
}

TEST_F(NewReno, MoreLostThanInFlightIsRefused) {
  cc.on_data_sent(nr_, 50);
  EXPECT_EQ(lost(10, 100), 0);
  EXPECT_EQ(in_flight_, 50u);
  EXPECT_EQ(cc.on_data_lost_finished(nr_, 0), 1);
  EXPECT_EQ(cwnd_, 12000u);
}

TEST_F(NewReno, DiagnosticsBindAllOrNothing) {
  KRVN_CC_DATA *other = cc.new_cc(TestClock::now, &clock_);
  ASSERT_NE(other, nullptr);
  uint64_t cwnd = 7, min = 7;
  uint32_t narrow = 7;
  KRVN_PARAM bad[] = {
      KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_MIN_CWND_SIZE, &min),
      KRVN_PARAM_construct_uint32(KRVN_CC_PARAM_CUR_CWND_SIZE, &narrow),
      KRVN_PARAM_construct_end(),
  };
  EXPECT_EQ(cc.bind_diagnostics(other, bad), 0);
  cc.on_data_sent(other, 1);
  EXPECT_EQ(min, 7u) << "not even the right one is bound";
  EXPECT_EQ(narrow, 7u);

  int64_t signed_size = 7;
  KRVN_PARAM not_unsigned[] = {KRVN_PARAM_construct_int64(KRVN_CC_PARAM_CUR_CWND_SIZE, &signed_size),
                               KRVN_PARAM_construct_end()};
  EXPECT_EQ(cc.bind_diagnostics(other, not_unsigned), 0);

  // The size parameter has the width of a size, whatever that is here.
  uint32_t mdpl32 = 0;
  uint64_t mdpl64 = 0;
  KRVN_PARAM as32[] = {KRVN_PARAM_construct_uint32(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &mdpl32),
                       KRVN_PARAM_construct_end()};
  KRVN_PARAM as64[] = {KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, &mdpl64),
                       KRVN_PARAM_construct_end()};
  EXPECT_EQ(cc.bind_diagnostics(other, as32), sizeof(size_t) == 4 ? 1 : 0);
  EXPECT_EQ(cc.bind_diagnostics(other, as64), sizeof(size_t) == 8 ? 1 : 0);
  EXPECT_EQ(sizeof(size_t) == 4 ? mdpl32 : mdpl64, 1200u);

  KRVN_PARAM good[] = {KRVN_PARAM_construct_uint64(KRVN_CC_PARAM_CUR_CWND_SIZE, &cwnd), KRVN_PARAM_construct_end()};
  ASSERT_EQ(cc.bind_diagnostics(other, good), 1);
  EXPECT_EQ(cwnd, 12000u);
  // Unbinding takes the name whatever its type.
  KRVN_PARAM by_name[] = {KRVN_PARAM_construct_uint32(KRVN_CC_PARAM_CUR_CWND_SIZE, &narrow), KRVN_PARAM_construct_end()};
  EXPECT_EQ(cc.unbind_diagnostics(other, by_name), 1);
  cc.on_data_sent(other, 12000);
  lost(0, 0);  // on the fixture's instance; other stays as it is
  KRVN_CC_LOSS_INFO loss{5, 100};
  cc.on_data_lost(other, &loss);
  cc.on_data_lost_finished(other, 0);
  EXPECT_EQ(cwnd, 12000u) << "unbound";
  EXPECT_EQ(narrow, 7u);
  cc.free(other);
}

// RFC 9002 behaviours as scenarios: each step is (clock, event, a, b) and
// the window, state and bytes in flight after it.
enum Event { kSent, kAcked, kLost, kLostDone, kEcn, kSetMdpl };
struct Step {
  KRVN_TIME now;
  Event event;
  uint64_t a, b;  // sent: bytes; acked/lost: send time, bytes; done: flags; ecn: send time
  uint64_t cwnd;
  char state;
  uint64_t in_flight;
};

struct Scenario {
  const char *what;
  std::vector<Step> steps;
};

class NewRenoScenario : public NewReno, public ::testing::WithParamInterface<Scenario> {};

TEST_P(NewRenoScenario, Runs) {
  for (const Step &s : GetParam().steps) {
    SCOPED_TRACE(testing::Message() << "at " << s.now << ", event " << s.event);
    clock_.t = s.now;
    switch (s.event) {
      case kSent:
        ASSERT_EQ(cc.on_data_sent(nr_, s.a), 1);
        break;
      case kAcked:
        ASSERT_EQ(acked(s.a, s.b), 1);
        break;
      case kLost:
        ASSERT_EQ(lost(s.a, s.b), 1);
        break;
      case kLostDone:
        ASSERT_EQ(cc.on_data_lost_finished(nr_, static_cast<uint32_t>(s.a)), 1);
        break;
      case kEcn:
        ASSERT_EQ(ecn(s.a), 1);
        break;
      case kSetMdpl:
        ASSERT_EQ(set_mdpl(s.a), 1);
        break;
    }
    EXPECT_EQ(cwnd_, s.cwnd);
    EXPECT_EQ(state_, static_cast<uint32_t>(s.state));
    EXPECT_EQ(in_flight_, s.in_flight);
  }
}

constexpr uint32_t kPersistent = KRVN_CC_LOST_FLAG_PERSISTENT_CONGESTION;

const Scenario kScenarios[] = {
    {"slow start to congestion avoidance: one datagram per window acknowledged",
     {
         {10, kSent, 12000, 0, 12000, 'S', 12000},
         {20, kLost, 10, 1200, 12000, 'S', 10800},
         {20, kLostDone, 0, 0, 6000, 'R', 10800},
         // Sent before the recovery began: no growth, still recovering.
         {30, kAcked, 10, 4800, 6000, 'R', 6000},
         {40, kSent, 6000, 0, 6000, 'R', 12000},
         // Sent after it: recovery ends, and the window is at the threshold,
         // so growth counts bytes towards one more datagram.
         {50, kAcked, 40, 3000, 6000, 'A', 9000},
         {51, kAcked, 40, 2999, 6000, 'A', 6001},
         {52, kSent, 2999, 0, 6000, 'A', 9000},
         {53, kAcked, 52, 1, 7200, 'A', 8999},
         {54, kAcked, 52, 1200, 7200, 'A', 7799},
     }},
    {"recovery is entered once per batch and left by a later packet",
     {
         {100, kSent, 12000, 0, 12000, 'S', 12000},
         {110, kLost, 90, 1200, 12000, 'S', 10800},
         {110, kLost, 95, 1200, 12000, 'S', 9600},
         {110, kLostDone, 0, 0, 6000, 'R', 9600},
         // A batch of packets sent before the recovery start: no second cut.
         {120, kLost, 105, 1200, 6000, 'R', 8400},
         {120, kLostDone, 0, 0, 6000, 'R', 8400},
         {130, kAcked, 110, 3600, 6000, 'R', 4800},
         {140, kAcked, 111, 1200, 6000, 'A', 3600},
         // A loss sent after the recovery start cuts again.
         {150, kLost, 141, 1200, 6000, 'A', 2400},
         {150, kLostDone, 0, 0, 3000, 'R', 2400},
     }},
    {"persistent congestion collapses to the minimum window",
     {
         {200, kSent, 12000, 0, 12000, 'S', 12000},
         {210, kLost, 150, 6000, 12000, 'S', 6000},
         {210, kLostDone, kPersistent, 0, 2400, 'R', 6000},
         // The recovery start is cleared: any packet's acknowledgement grows
         // the window again, in slow start below the threshold of 6000.
         {220, kAcked, 1, 2400, 4800, 'S', 3600},
     }},
    {"an increase of ECN-CE is one congestion event",
     {
         {300, kSetMdpl, 1500, 0, 12000, 'S', 0},
         {300, kSent, 12000, 0, 12000, 'S', 12000},
         {310, kEcn, 290, 0, 6000, 'R', 12000},
         // The same echo again, and an older one: the recovery holds them.
         {311, kEcn, 290, 0, 6000, 'R', 12000},
         {312, kEcn, 280, 0, 6000, 'R', 12000},
         // A loss batch of packets the echo already covered adds nothing.
         {313, kLost, 285, 1500, 6000, 'R', 10500},
         {313, kLostDone, 0, 0, 6000, 'R', 10500},
         {320, kEcn, 315, 0, 3000, 'R', 10500},
     }},
};

INSTANTIATE_TEST_SUITE_P(Rfc9002, NewRenoScenario, ::testing::ValuesIn(kScenarios));

}  // namespace
