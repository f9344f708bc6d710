/*
 * Steers the clock, the entropy source and injected failures through qx_ calls, runs the rt_
 * functions, and checks both their results and what the timer side counted. The state they share
 * sits in the current task's record: the first use of a clock or entropy request fills in its
 * port, interface and request fields, and frame_task_cleanup or rt_timer_close takes them down
 * again. A mode or an offset has to be set before the call that is meant to see it.
 */
#include <cstdlib>
#include <ctime>

#include "runtime/time.h"
#include "runtime/timer.h"
#include "platform/exec/exec_control.h"
#include "runtime_fixture.h"

namespace {

using qtest::RuntimeTest;

// The offset is in minutes and positive to the west, so UTC is the local time plus the offset.
struct OffsetCase {
  int32_t gmt_offset;
  ULONG local_seconds;  // since 1978
  ULONG micros;
};

class TimeOffsetTest : public RuntimeTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(TimeOffsetTest, TimeAndGettimeofdayApplyTheOffset) {
  const OffsetCase &c = GetParam();
  set_offset(c.gmt_offset);
  qx_clock_freeze(c.local_seconds, c.micros);
  // The cast lets a negative offset work in unsigned arithmetic: -60 becomes 2^32 - 3600, and the
  // wrapping sum is then 3600 lower. With 0 local seconds and -330 the result is RT_EPOCH_OFFSET -
  // 19800.
  uint32_t expected = c.local_seconds + RT_EPOCH_OFFSET + static_cast<uint32_t>(c.gmt_offset * 60);

  uint32_t stored = 0;
  EXPECT_EQ(rt_time(&stored), expected);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(rt_time(nullptr), expected);

  rt_timeval tv{};
  rt_timezone tz{};
  ASSERT_EQ(rt_gettimeofday(&tv, &tz), 0);
  EXPECT_EQ(static_cast<uint32_t>(tv.tv_sec), expected);
  EXPECT_EQ(tv.tv_usec, static_cast<int32_t>(c.micros));
  EXPECT_EQ(tz.tz_minuteswest, c.gmt_offset);
  EXPECT_EQ(tz.tz_dsttime, -1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TimeOffsetTest,
                         ::testing::Values(OffsetCase{0, 1500000000u, 250000},
                                           OffsetCase{-60, 1500000000u, 0},  // one hour east
                                           OffsetCase{300, 86399u, 999999},
                                           OffsetCase{-330, 0u, 1}));

TEST_F(RuntimeTest, RunningClocksGiveTheHostsUtcTime) {
  for (int32_t offset : {0, -60, 480}) {
    set_offset(offset);
    auto host = static_cast<int64_t>(std::time(nullptr));
    rt_timeval tv{};
    ASSERT_EQ(rt_gettimeofday(&tv, nullptr), 0);
    // The host's clock was read first, so a second may tick over before these calls; the margin of
    // 2 absorbs that. The offset must not show in the result.
    EXPECT_LE(std::llabs(static_cast<int64_t>(rt_time(nullptr)) - host), 2) << offset;
    EXPECT_LE(std::llabs(static_cast<int64_t>(static_cast<uint32_t>(tv.tv_sec)) - host), 2) << offset;
  }
}

TEST_F(RuntimeTest, SleepSplitsMillisecondsIntoSecondsAndMicroseconds) {
  // The last case is 2^32 seconds and 7 ms: the seconds stop at the largest ULONG instead of
  // wrapping to 0, while the remainder still gives 7 * 1000 microseconds.
  struct {
    uint64_t ms;
    ULONG seconds;
    ULONG micros;
  } cases[] = {
      {1500, 1, 500000}, {0, 0, 0}, {999, 0, 999000}, {1000, 1, 0}, {61001, 61, 1000},
      {4294967296000ull + 7, 0xFFFFFFFFu, 7000},  // more seconds than a request carries
  };
  for (const auto &c : cases) rt_sleep(c.ms);
  // There is room for more than the six expected pauses, so a surplus one would show in the count.
  // A sleep of 0 ms counts as a pause too.
  TimeVal seen[8];
  ASSERT_EQ(qx_timer_pauses(seen, 8), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(seen[i].Seconds, cases[i].seconds) << cases[i].ms;
    EXPECT_EQ(seen[i].Microseconds, cases[i].micros) << cases[i].ms;
  }
}

TEST_F(RuntimeTest, UnregisteredTaskHasNoClock) {
  frame_task_cleanup(nullptr);
  ASSERT_EQ(rt_current_task_record(), nullptr);
  rt_timeval tv{};
  EXPECT_EQ(rt_gettimeofday(&tv, nullptr), -1);
  rt_sleep(10);
  EXPECT_EQ(qx_timer_pauses(nullptr, 0), 0);
  EXPECT_NE(rt_time(nullptr), 0u);  // needs no device
}

TEST_F(RuntimeTest, TimerRequestsExistFromFirstUseToCleanup) {
  EXPECT_EQ(qx_timer_open_requests(UNIT_MICROHZ), 0);
  EXPECT_EQ(record_->timer_port, nullptr);
  rt_timeval tv{};
  ASSERT_EQ(rt_gettimeofday(&tv, nullptr), 0);
  // rt_gettimeofday has already opened this request, so the call must return the one held in the
  // record.
  TimeRequest *clock = rt_timer_clock_request(record_);
  EXPECT_EQ(static_cast<APTR>(clock), record_->clock_request);
  EXPECT_NE(record_->timer_iface, nullptr);
  ASSERT_NE(rt_timer_entropy_request(record_), nullptr);
  EXPECT_EQ(rt_timer_clock_request(record_), clock);  // one of each per task
  EXPECT_EQ(qx_timer_open_requests(UNIT_MICROHZ), 1);
  EXPECT_EQ(qx_timer_open_requests(UNIT_ENTROPY), 1);
  frame_task_cleanup(nullptr);
  EXPECT_EQ(qx_timer_open_requests(UNIT_MICROHZ), 0);
  EXPECT_EQ(qx_timer_open_requests(UNIT_ENTROPY), 0);
}

// Every failure on the way to a request leaves the record and the system as
// they were.
TEST_F(RuntimeTest, FailedRequestOpeningUndoesEverything) {
  using Open = APTR (*)(task_record *);
  Open opens[] = {
      [](task_record *r) -> APTR { return rt_timer_clock_request(r); },
      [](task_record *r) -> APTR { return rt_timer_entropy_request(r); },
  };
  for (Open open : opens) {
    // Moves the failure one step further each round and ends at the first n whose fault never
    // fires, when the opening has succeeded.
    for (long n = 0;; ++n) {
      long live = qx_exec_live_objects();
      qx_fault_arm(n);
      APTR req = open(record_);
      bool fired = qx_fault_fired();
      // Disarmed before the checks, so that a fault still pending cannot hit a later call.
      qx_fault_disarm();
      if (!fired) {
        EXPECT_NE(req, nullptr);
        break;
      }
      EXPECT_EQ(req, nullptr) << n;
      EXPECT_EQ(record_->timer_port, nullptr) << n;
      EXPECT_EQ(record_->timer_iface, nullptr) << n;
      EXPECT_EQ(qx_exec_live_objects(), live) << n;
      EXPECT_EQ(qx_timer_open_requests(UNIT_MICROHZ) + qx_timer_open_requests(UNIT_ENTROPY), 0) << n;
    }
    // The successful last round leaves its request open; the next opener's checks for a null port
    // and zero open requests need it gone.
    rt_timer_close(record_);
  }
}

// A short or empty read still reports error 0, so only the byte count tells it from a full one.
struct EntropyCase {
  QxEntropyMode mode;
  BYTE error;
  ULONG actual;
};

class EntropyTest : public RuntimeTest, public ::testing::WithParamInterface<EntropyCase> {};

TEST_P(EntropyTest, ReadsReportWhatTheSourceGave) {
  qx_timer_set_entropy_mode(GetParam().mode);
  IOStdReq *req = rt_timer_entropy_request(record_);
  ASSERT_NE(req, nullptr);
  unsigned char buf[64] = {};
  req->io_Req.io_Command = CMD_READ;
  req->io_Data = buf;
  req->io_Length = sizeof buf;
  EXPECT_EQ(qx_exec_iface()->DoIO(qx_exec_iface(), &req->io_Req), GetParam().error);
  EXPECT_EQ(req->io_Actual, GetParam().actual);
  // The buffer began as zeros, so bytes the source left alone count here. 64 random bytes hold a
  // zero about once in four reads, far from 16.
  if (GetParam().actual == sizeof buf) {
    int zeros = 0;
    for (unsigned char b : buf) zeros += b == 0;
    EXPECT_LT(zeros, 16);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EntropyTest,
                         ::testing::Values(EntropyCase{QX_ENTROPY_NORMAL, 0, 64},
                                           EntropyCase{QX_ENTROPY_FAIL, TIMERERR_NOENTROPY, 0},
                                           EntropyCase{QX_ENTROPY_SHORT, 0, 32},
                                           EntropyCase{QX_ENTROPY_ZERO, 0, 0}));

TEST_F(RuntimeTest, EntropyUnitThatCannotOpenGivesNoRequest) {
  qx_timer_set_entropy_mode(QX_ENTROPY_NO_UNIT);
  EXPECT_EQ(rt_timer_entropy_request(record_), nullptr);
  EXPECT_EQ(record_->entropy_request, nullptr);
  EXPECT_EQ(record_->timer_port, nullptr);
  qx_timer_set_entropy_mode(QX_ENTROPY_NORMAL);
  // The earlier failure must not stick: the same record gets its request once the unit opens.
  EXPECT_NE(rt_timer_entropy_request(record_), nullptr);
}

}  // namespace
