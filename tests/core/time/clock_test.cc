// The toolkit's clock and pause over the runtime's time of day.
#include "include/internal/time.h"
#include "include/korvane/err.h"
#include "runtime/time.h"
#include "tests/runtime/runtime_fixture.h"

namespace {

using qtest::RuntimeTest;

// Checks the nanosecond clock against the runtime's time of day, both running and frozen, and the
// pause against what the timer recorded. The last test takes away the task's registration and
// expects a zero time with a recorded error, and no pause.
TEST_F(RuntimeTest, NanosecondClockAgreesWithGettimeofday) {
  rt_timeval before{}, after{};
  ASSERT_EQ(rt_gettimeofday(&before, nullptr), 0);
  KRVN_TIME now = krvn_time_now();
  ASSERT_EQ(rt_gettimeofday(&after, nullptr), 0);
  auto us = [](const rt_timeval &t) {
    // The inner cast keeps seconds from 0x80000000 up positive when they are widened.
    return static_cast<uint64_t>(static_cast<uint32_t>(t.tv_sec)) * 1000000u + static_cast<uint32_t>(t.tv_usec);
  };
  EXPECT_EQ(now % 1000u, 0u);
  EXPECT_GE(now / 1000u, us(before));
  EXPECT_LE(now / 1000u, us(after));
}

TEST_F(RuntimeTest, NanosecondClockOfFixedTimes) {
  set_offset(0);
  struct {
    uint32_t utc_seconds;
    ULONG micros;
    KRVN_TIME expected;
  } cases[] = {
      {12, 500000, 12500000000ull},
      {RT_EPOCH_OFFSET, 0, 252460800000000000ull},
      // Past 2038 the seconds stay ahead of 1970.
      {0x80000000u, 1, 2147483648000001000ull},
  };
  for (const auto &c : cases) {
    // For 12 the subtraction wraps below zero in 32 bits, and adding the offset back must wrap it
    // to 12 again.
    qx_clock_freeze(c.utc_seconds - RT_EPOCH_OFFSET, c.micros);
    EXPECT_EQ(krvn_time_now(), c.expected) << c.utc_seconds;
  }
}

TEST_F(RuntimeTest, PauseWaitsOnTheTasksClock) {
  // 1500 milliseconds must arrive as 1 second and 500000 microseconds.
  KRVN_sleep(1500);
  TimeVal seen[2];
  ASSERT_EQ(qx_timer_pauses(seen, 2), 1);
  EXPECT_EQ(seen[0].Seconds, 1u);
  EXPECT_EQ(seen[0].Microseconds, 500000u);
}

TEST_F(RuntimeTest, UnregisteredTaskHasNoClockAndRecordsWhy) {
  frame_task_cleanup(nullptr);
  // Emptied first, so the error read below is the clock's.
  ERR_clear_error();
  EXPECT_EQ(krvn_time_now(), 0u);
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  uint32_t e = ERR_peek_last_error_all(&file, &line, &func, &data, &flags);
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SYS);
  ASSERT_NE(func, nullptr);
  EXPECT_STREQ(func, "krvn_time_now");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "crypto/time") << "recorded under the module it is built from";
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "calling gettimeofday()");
  ERR_clear_error();
  KRVN_sleep(10);
  EXPECT_EQ(qx_timer_pauses(nullptr, 0), 0);
}

}  // namespace
