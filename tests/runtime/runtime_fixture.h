// A registered task of the implicit opener, with the stand-ins' clock,
// time zone and pauses under the test's control.
#ifndef QUORIX_TESTS_RUNTIME_RUNTIME_FIXTURE_H
#define QUORIX_TESTS_RUNTIME_RUNTIME_FIXTURE_H

#include <gtest/gtest.h>

#include "runtime/opener_globals.h"
#include "frame/task_entries.h"
#include "platform/common/fault.h"
#include "platform/common/local_clock.h"
#include "platform/timer/timer.h"
#include "platform/timezone/timezone.h"

namespace qtest {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_fault_disarm();
    saved_offset_ = KRVN_G(rt_crt).gmt_offset;
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    record_ = rt_current_task_record();
    ASSERT_NE(record_, nullptr);
    qx_timer_set_waits(0);
    qx_timer_clear_pauses();
  }
  void TearDown() override {
    frame_task_cleanup(nullptr);
    set_offset(saved_offset_);
    qx_clock_thaw();
    qx_timer_set_waits(1);
    qx_timer_set_entropy_mode(QX_ENTROPY_NORMAL);
    qx_fault_disarm();
  }
  // The opener's offset and the one the system clocks run by, kept equal.
  static void set_offset(int32_t minutes) {
    KRVN_G(rt_crt).gmt_offset = minutes;
    qx_timezone_set_utc_offset(minutes);
  }
  task_record *record_ = nullptr;

 private:
  int32_t saved_offset_ = 0;
};

}  // namespace qtest

#endif
