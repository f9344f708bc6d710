// Flow control in both directions: credit that a stream and its connection
// each clamp, limits the peer breaks, and a receive window that grows with
// a fast consumer, on a clock the test moves.
#include <gtest/gtest.h>

#include "include/internal/quic_fc.h"

namespace {

constexpr KRVN_TIME kMs = 1000000;

TEST(SendCredit, ConsumptionIsClampedAndBlocksAtTheLastByte) {
  QUIC_SEND_FC fc;
  ASSERT_EQ(krvn_quic_send_fc_init(&fc, nullptr), 1);
  EXPECT_EQ(krvn_quic_send_fc_consume(&fc, 1), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&fc), 0u);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&fc, 0), 0) << "nothing taken, so not newly blocked";
  EXPECT_EQ(krvn_quic_send_fc_consume(&fc, 0), 1);

  ASSERT_EQ(krvn_quic_send_fc_raise_limit(&fc, 1000), 1);
  // Limits only go up: a repeated or lower one returns 0 and changes nothing, so an update that
  // arrives late cannot take credit back.
  EXPECT_EQ(krvn_quic_send_fc_raise_limit(&fc, 1000), 0);
  EXPECT_EQ(krvn_quic_send_fc_raise_limit(&fc, 999), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_limit(&fc), 1000u);
  EXPECT_EQ(krvn_quic_send_fc_consume(&fc, 600), 1);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&fc, 0), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_credit(&fc, 0), 400u);
  // Only 400 are left, so the call takes those and returns 0 to say that it fell short. Reaching
  // the limit marks the controller as newly blocked, and asking with an argument of 1 also clears
  // that mark.
  EXPECT_EQ(krvn_quic_send_fc_consume(&fc, 500), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&fc), 1000u);
  EXPECT_EQ(krvn_quic_send_fc_get_credit(&fc, 0), 0u);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&fc, 1), 1);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&fc, 0), 0);

  // An exact fit takes the last byte too.
  ASSERT_EQ(krvn_quic_send_fc_raise_limit(&fc, 1100), 1);
  EXPECT_EQ(krvn_quic_send_fc_consume_level(&fc, 100), 1);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&fc, 1), 1);
}

TEST(SendCredit, AStreamAndItsConnectionEachTakeWhatTheyCan) {
  QUIC_SEND_FC conn, stream, grandchild;
  ASSERT_EQ(krvn_quic_send_fc_init(&conn, nullptr), 1);
  ASSERT_EQ(krvn_quic_send_fc_init(&stream, &conn), 1);
  EXPECT_EQ(krvn_quic_send_fc_init(&grandchild, &stream), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_parent(&stream), &conn);
  EXPECT_EQ(krvn_quic_send_fc_get_parent(&conn), nullptr);
  krvn_quic_send_fc_raise_limit(&conn, 300);
  krvn_quic_send_fc_raise_limit(&stream, 1000);

  // The lower of the two credits counts, min(1000, 300). The second argument is taken off both
  // sides first: min(900, 200).
  EXPECT_EQ(krvn_quic_send_fc_get_credit(&stream, 0), 300u);
  EXPECT_EQ(krvn_quic_send_fc_get_credit(&stream, 100), 200u) << "already counted on the connection";
  EXPECT_EQ(krvn_quic_send_fc_get_credit_level(&stream, 100), 900u);

  // Each level is charged what it can take, so the two totals part ways: the stream counts 500 of
  // its 1000, while the connection stops at 300 and becomes the blocked one.
  EXPECT_EQ(krvn_quic_send_fc_consume(&stream, 500), 0);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&stream), 500u);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&conn), 300u);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&conn, 0), 1);
  EXPECT_EQ(krvn_quic_send_fc_take_blocked(&stream, 0), 0);

  // The level form leaves the connection alone.
  krvn_quic_send_fc_raise_limit(&conn, 2000);
  EXPECT_EQ(krvn_quic_send_fc_consume_level(&stream, 100), 1);
  EXPECT_EQ(krvn_quic_send_fc_get_sent(&conn), 300u);
}

// Time moves only when a test adds to t. The number of reads shows whether a call consulted the
// clock at all.
struct TestClock {
  KRVN_TIME t = 1000 * kMs;
  int reads = 0;
  static KRVN_TIME now(void *arg) {
    auto *c = static_cast<TestClock *>(arg);
    ++c->reads;
    return c->t;
  }
};

// Initial and maximum window are equal in both controllers, so no window grows here. The
// connection has a hundred times the stream's credit, so the stream's limit is reached first.
class ReceiveLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(krvn_quic_recv_fc_init(&conn_, nullptr, 100000, 100000, TestClock::now, &clock_), 1);
    ASSERT_EQ(krvn_quic_recv_fc_init(&fc_, &conn_, 1000, 1000, TestClock::now, &clock_), 1);
  }
  int error(int clear = 1) { return krvn_quic_recv_fc_take_error(&fc_, clear); }
  TestClock clock_;
  QUIC_RECV_FC conn_, fc_;
};

TEST_F(ReceiveLimits, DataPastTheLimitIsAFlowControlError) {
  // The call returns 1 although the limit was broken: the violation is stored for take_error, and
  // the stream's count stops at the limit of 1000.
  EXPECT_EQ(krvn_quic_recv_fc_on_data(&fc_, 1200, 0), 1);
  EXPECT_EQ(error(0), KRVN_QUIC_FC_FLOW_CONTROL_ERROR);
  EXPECT_EQ(error(), KRVN_QUIC_FC_FLOW_CONTROL_ERROR);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(krvn_quic_recv_fc_get_received(&fc_), 1000u);
  EXPECT_EQ(krvn_quic_recv_fc_get_credit(&fc_), 0u);
  EXPECT_EQ(krvn_quic_recv_fc_get_received(&conn_), 1200u) << "the connection had the credit";
  EXPECT_EQ(krvn_quic_recv_fc_take_error(&conn_, 1), 0);
}

TEST_F(ReceiveLimits, TheConnectionRecordsItsOwnFlowControlError) {
  QUIC_RECV_FC small_conn, stream;
  krvn_quic_recv_fc_init(&small_conn, nullptr, 500, 500, TestClock::now, &clock_);
  krvn_quic_recv_fc_init(&stream, &small_conn, 1000, 1000, TestClock::now, &clock_);
  EXPECT_EQ(krvn_quic_recv_fc_on_data(&stream, 800, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_take_error(&stream, 1), 0);
  EXPECT_EQ(krvn_quic_recv_fc_take_error(&small_conn, 1), KRVN_QUIC_FC_FLOW_CONTROL_ERROR);
  EXPECT_EQ(krvn_quic_recv_fc_get_received(&stream), 800u);
  EXPECT_EQ(krvn_quic_recv_fc_get_received(&small_conn), 500u);
  EXPECT_EQ(krvn_quic_recv_fc_on_data(&small_conn, 10, 0), 0) << "a connection is fed through its streams";
}

TEST_F(ReceiveLimits, TheFinalSize) {
  // Each row: frames in order (end, FIN) and the error after the last.
  struct Frame {
    uint64_t end;
    int fin;
  };
  // A FIN fixes the final size; later data may reach it but not pass it, and a second FIN must
  // name the same size. A FIN at 600 after data up to 700 is an error and leaves the size at 700,
  // the bytes already counted.
  struct Row {
    const char *what;
    std::vector<Frame> frames;
    int error;
    uint64_t final_size, received;
  } rows[] = {
      {"past the final size", {{500, 1}, {600, 0}}, KRVN_QUIC_FC_FINAL_SIZE_ERROR, 500, 500},
      {"another FIN past it", {{500, 1}, {600, 1}}, KRVN_QUIC_FC_FINAL_SIZE_ERROR, 500, 500},
      {"another FIN below it", {{500, 1}, {499, 1}}, KRVN_QUIC_FC_FINAL_SIZE_ERROR, 500, 500},
      {"the same FIN again", {{500, 1}, {500, 1}}, 0, 500, 500},
      {"data below it", {{500, 1}, {400, 0}}, 0, 500, 500},
      {"FIN below data already seen", {{700, 0}, {600, 1}}, KRVN_QUIC_FC_FINAL_SIZE_ERROR, 700, 700},
      {"FIN after data", {{300, 0}, {200, 0}, {800, 1}}, 0, 800, 800},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // Fresh controllers for each row; otherwise the final size of one row would break the next.
    SetUp();
    for (const Frame &f : r.frames) EXPECT_EQ(krvn_quic_recv_fc_on_data(&fc_, f.end, f.fin), 1);
    EXPECT_EQ(error(), r.error);
    uint64_t size = 0;
    EXPECT_EQ(krvn_quic_recv_fc_get_final_size(&fc_, &size), 1) << "known also after an error";
    EXPECT_EQ(size, r.final_size);
    EXPECT_EQ(krvn_quic_recv_fc_get_received(&fc_), r.received);
    // The connection is charged by how far the stream's highest end advances: ends of 300, 200 and
    // 800 add 300, 0 and 500.
    EXPECT_EQ(krvn_quic_recv_fc_get_received(&conn_), r.received);
  }
  SetUp();
  EXPECT_EQ(krvn_quic_recv_fc_get_final_size(&fc_, nullptr), 0);
  // A FIN at 0 ends an empty stream, and its size of 0 counts as known, unlike before any FIN. The
  // null pointer asks just whether the size is known.
  krvn_quic_recv_fc_on_data(&fc_, 0, 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_final_size(&fc_, nullptr), 1);
}

TEST_F(ReceiveLimits, RetiringMoreThanReceivedOrOnTheConnectionIsRefused) {
  krvn_quic_recv_fc_on_data(&fc_, 300, 0);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 0, 10 * kMs), 1);
  EXPECT_EQ(clock_.reads, 0) << "retiring nothing touches nothing";
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 301, 10 * kMs), 0);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc_, UINT64_MAX, 10 * kMs), 0);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc_), 0u);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&conn_, 1, 10 * kMs), 0);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 300, 10 * kMs), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc_), 300u);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&conn_), 300u);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 1, 10 * kMs), 0);
}

TEST_F(ReceiveLimits, MoreCreditOnceAQuarterOfTheWindowIsRetired) {
  krvn_quic_recv_fc_on_data(&fc_, 1000, 0);
  clock_.t += 10 * kMs;
  // After 200, 800 of the window remain, over the three quarters of 750. Another 50 bring it down
  // to 750, and the limit moves to 250 + 1000 = 1250.
  ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 200, kMs), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc_), 1000u);
  EXPECT_EQ(krvn_quic_recv_fc_take_limit_changed(&fc_, 1), 0);
  ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 50, kMs), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc_), 1250u);
  EXPECT_EQ(krvn_quic_recv_fc_take_limit_changed(&fc_, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_take_limit_changed(&fc_, 1), 1);
  EXPECT_EQ(krvn_quic_recv_fc_take_limit_changed(&fc_, 1), 0);
  EXPECT_EQ(krvn_quic_recv_fc_get_credit(&fc_), 250u);
}

TEST_F(ReceiveLimits, AFinishedStreamIsGrantedNoMore) {
  krvn_quic_recv_fc_on_data(&fc_, 1000, 1);
  // Retiring the whole window would otherwise raise the limit, but after the FIN no further data
  // can come.
  ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc_, 1000, kMs), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc_), 1000u);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc_), 1000u);
  EXPECT_EQ(krvn_quic_recv_fc_take_limit_changed(&fc_, 1), 0);
}

// Each epoch retires a window's three quarters. Drained in dt against an RTT
// of 10 ms: t = dt x window / retired.
TEST(WindowTuning, AFastConsumerDoublesTheWindowUpToTheMaximum) {
  TestClock clock;
  QUIC_RECV_FC conn, fc;
  krvn_quic_recv_fc_init(&conn, nullptr, 1000, 1000000, TestClock::now, &clock);
  krvn_quic_recv_fc_init(&fc, &conn, 1000, 8000, TestClock::now, &clock);
  const KRVN_TIME rtt = 10 * kMs;
  uint64_t end = 0;
  // Receives n bytes and retires them over dt. Frames are given by their end offset, hence the
  // running total. The first byte is retired alone so that the epoch starts before the clock moves
  // and the rest is measured against dt.
  auto drain = [&](uint64_t n, KRVN_TIME dt) {
    end += n;
    krvn_quic_recv_fc_on_data(&fc, end, 0);
    ASSERT_EQ(krvn_quic_recv_fc_take_error(&fc, 1), 0);
    krvn_quic_recv_fc_on_retire(&fc, 0, rtt);
    ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, 1, rtt), 1);  // opens the epoch
    clock.t += dt;
    ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, n - 1, rtt), 1);
  };
  // 750 of a window of 1000 in 20 ms: t = 26.7 ms < 40 ms.
  drain(750, 20 * kMs);
  EXPECT_EQ(fc.window, 2000u);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), 2750u);
  EXPECT_EQ(conn.window, 2000u) << "the connection window follows the stream's";
  // Each round retires three quarters of the current window in the same 20 ms, so t stays at 26.7
  // ms and the window doubles until it meets the maximum.
  drain(1500, 20 * kMs);
  EXPECT_EQ(fc.window, 4000u);
  drain(3000, 20 * kMs);
  EXPECT_EQ(fc.window, 8000u);
  drain(6000, 20 * kMs);
  EXPECT_EQ(fc.window, 8000u) << "the maximum";
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), end + 8000);
  EXPECT_GE(conn.window, 8000u);

  // Slower: 6000 of 8000 in 40 ms gives t = 53 ms, four RTTs are 40 ms.
  krvn_quic_recv_fc_set_max_window(&fc, 64000);
  drain(6000, 40 * kMs);
  EXPECT_EQ(fc.window, 8000u);
  // Exactly four RTTs is not faster than four RTTs: 6000 in 30 ms.
  drain(6000, 30 * kMs);
  EXPECT_EQ(fc.window, 8000u);
  // 1000 ns less bring t about 1333 ns under four RTTs, and that is enough to double the window.
  drain(6000, 30 * kMs - 1000);
  EXPECT_EQ(fc.window, 16000u);
}

TEST(WindowTuning, AConsumerTooSlowToMeasureIsNoFastOne) {
  // A window of 2^40 whose first quarter (2^38) is retired over dt, against
  // four RTTs of 2^64 - 4: t = dt x 2^2. From dt = 2^62 on, t no longer
  // fits in 64 bits: that rate is slower than any measurable one.
  const uint64_t w = UINT64_C(1) << 40;
  // At 2^61, t is 2^63 and the window doubles. At 2^62 and 3 x 2^62 the product is a multiple of
  // 2^64; cut to 64 bits it would be 0 and look like the fastest consumer of all.
  struct Row {
    KRVN_TIME dt;
    uint64_t window;
  } rows[] = {
      {UINT64_C(1) << 61, 2 * w},
      {UINT64_C(1) << 62, w},
      {UINT64_C(3) << 62, w},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.dt);
    TestClock clock;
    QUIC_RECV_FC conn, fc;
    krvn_quic_recv_fc_init(&conn, nullptr, w, 4 * w, TestClock::now, &clock);
    krvn_quic_recv_fc_init(&fc, &conn, w, 4 * w, TestClock::now, &clock);
    krvn_quic_recv_fc_on_data(&fc, w, 0);
    // Opens the epoch one byte short of the quarter, so that the next byte triggers the update.
    // UINT64_MAX / 4 is 2^62 - 1, and four times that gives the 2^64 - 4.
    ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, w / 4 - 1, UINT64_MAX / 4), 1);
    EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), w) << "short of a quarter";
    clock.t += r.dt;
    ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, 1, UINT64_MAX / 4), 1);
    EXPECT_EQ(fc.window, r.window);
    EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), w / 4 + r.window);
  }
}

TEST(WindowTuning, AStandaloneControllerSlidesAFixedWindow) {
  TestClock clock;
  QUIC_RECV_FC fc;
  ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&fc, 100, TestClock::now, &clock), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_parent(&fc), nullptr);
  // Stream ordinals + 1 as frame ends.
  EXPECT_EQ(krvn_quic_recv_fc_on_data(&fc, 100, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_credit(&fc), 0u);
  EXPECT_EQ(krvn_quic_recv_fc_on_data(&fc, 101, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_take_error(&fc, 1), KRVN_QUIC_FC_FLOW_CONTROL_ERROR);
  // Unlike a connection, a standalone controller is retired directly. 24 leave 76 of the 100,
  // above three quarters; the 25th moves the limit to 25 + 100.
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc, 24, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), 100u);
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc, 1, 0), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), 125u);
  // Retired at once each time: the fastest consumer, and still no growth.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(krvn_quic_recv_fc_on_retire(&fc, 25, UINT64_MAX), 1);
  EXPECT_EQ(fc.window, 100u);
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), 200u);
}

TEST(FlowArithmetic, ThreeQuartersOfAWindowNearTwoToTheSixtyFour) {
  // floor(3 x (2^64 - 1) / 4) = 0xbfff...ff: an update is due once 2^62 of
  // the window are retired, not one byte sooner. The update shows as the
  // window cut to its maximum.
  TestClock clock;
  QUIC_RECV_FC conn, fc;
  krvn_quic_recv_fc_init(&conn, nullptr, UINT64_MAX, UINT64_MAX, TestClock::now, &clock);
  krvn_quic_recv_fc_init(&fc, &conn, UINT64_MAX, 1000, TestClock::now, &clock);
  krvn_quic_recv_fc_on_data(&fc, UINT64_C(1) << 62, 0);
  // 2^64 - 1 less 2^62 - 1 is 0xc000...00, one above the threshold, and the next byte reaches it.
  // Computing 3 x window in 64 bits would wrap.
  ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, (UINT64_C(1) << 62) - 1, kMs), 1);
  EXPECT_EQ(fc.window, UINT64_MAX);
  ASSERT_EQ(krvn_quic_recv_fc_on_retire(&fc, 1, kMs), 1);
  EXPECT_EQ(fc.window, 1000u);
}

TEST(FlowArithmetic, MulDivIsExactWithoutAWiderType) {
  constexpr uint64_t kMax = UINT64_MAX;
  // q is the quotient rounded down, or 0 with overflow set when it needs more than 64 bits. The
  // quotient decides, not the product: 2^70 / 2^7 = 2^63 fits, 2^70 / 3 does not.
  struct Row {
    uint64_t a, b, c, q;
    int overflow;
  } rows[] = {
      {kMax, kMax, kMax, kMax, 0},
      {kMax, kMax, kMax - 1, 0, 1},
      {UINT64_C(1) << 40, UINT64_C(1) << 30, 3, 0, 1},
      {UINT64_C(1) << 40, UINT64_C(1) << 30, UINT64_C(1) << 7, UINT64_C(1) << 63, 0},
      {UINT64_C(0x8000000000003039), UINT64_C(0x200000007), UINT64_C(0x800000001), UINT64_C(0x200000006c000c0e), 0},
      {1000, 1000, 7, 0x22e09, 0},
      {kMax, 2, 3, UINT64_C(0xaaaaaaaaaaaaaaaa), 0},
      {UINT64_C(0x100000001), 0xffffffffu, 1, kMax, 0},
      {UINT64_C(0x1cbe991a83), UINT64_C(0xe5f4c8f743), 1, 0, 1},
      {0, kMax, 5, 0, 0},
      {UINT64_C(1) << 62, 4, 1, 0, 1},
      {5, 3, 16, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.a << " x " << r.b << " / " << r.c);
    // Starts at -1, which is neither answer, so the flag must be written on success too.
    int overflow = -1;
    EXPECT_EQ(krvn_quic_fc_muldiv(r.a, r.b, r.c, &overflow), r.q);
    EXPECT_EQ(overflow, r.overflow);
  }
}

}  // namespace
