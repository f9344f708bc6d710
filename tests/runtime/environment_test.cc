/*
 * Checks rt_getenv against variables set through DOS: the values come back whole at lengths around
 * the buffer steps, and failures give null. The returned text lies in the env_buffer of the task's
 * record, so the tests also watch that field.
 */
#include <string>

#include "runtime/environment.h"
#include "runtime/shared_state.h"
#include "platform/dos/dos.h"
#include "runtime_fixture.h"

namespace {

class EnvironmentTest : public qtest::RuntimeTest {
 protected:
  void TearDown() override {
    IDOS->DeleteVar(IDOS, "QX_TEST_VAR", GVF_LOCAL_ONLY);
    RuntimeTest::TearDown();
  }
  // A failed ASSERT in here returns only from this helper, and the calling test goes on.
  static void set(const std::string &value) {
    ASSERT_NE(IDOS->SetVar(IDOS, "QX_TEST_VAR", value.data(), static_cast<LONG>(value.size()), GVF_LOCAL_ONLY),
              DOSFALSE);
  }
};

TEST_F(EnvironmentTest, ValuesOfEveryLengthComeBackWhole) {
  struct {
    size_t length;
    // At 1022 bytes one read with 1024 is enough; 1023 fills size - 1, so a second read with 2048
    // follows.
    LONG last_read_size;  // a value filling size - 1 may be cut: read again
  } cases[] = {{0, 1024}, {1, 1024}, {1022, 1024}, {1023, 2048}, {1024, 2048},
               {2046, 2048}, {2047, 3072}, {10000, 10240}};
  for (const auto &c : cases) {
    std::string value(c.length, 'v');
    // Marks the end, so a lost last byte cannot pass unnoticed.
    if (c.length > 0) value.back() = 'Z';
    set(value);
    char *got = rt_getenv("QX_TEST_VAR");
    ASSERT_NE(got, nullptr) << c.length;
    EXPECT_EQ(std::string(got), value) << c.length;
    EXPECT_EQ(got, record_->env_buffer);
    EXPECT_EQ(qx_dos_last_getvar_size(), c.last_read_size) << c.length;
  }
}

TEST_F(EnvironmentTest, LineFeedsArePartOfTheValue) {
  set("first\nsecond");
  char *got = rt_getenv("QX_TEST_VAR");
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "first\nsecond");
}

TEST_F(EnvironmentTest, MissingVariableLeavesNoBuffer) {
  set("present");
  ASSERT_NE(rt_getenv("QX_TEST_VAR"), nullptr);
  EXPECT_EQ(rt_getenv("QX_TEST_NO_SUCH_VARIABLE"), nullptr);
  // The failed lookup also drops the earlier value's buffer, so a pointer from a previous call
  // must not be used after it.
  EXPECT_EQ(record_->env_buffer, nullptr);
  EXPECT_EQ(rt_getenv(nullptr), nullptr);
}

TEST_F(EnvironmentTest, GlobalVariablesAreSeen) {
  ASSERT_NE(IDOS->SetVar(IDOS, "QX_TEST_GLOBAL", "everywhere", -1, GVF_GLOBAL_ONLY), DOSFALSE);
  char *got = rt_getenv("QX_TEST_GLOBAL");
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "everywhere");
  IDOS->DeleteVar(IDOS, "QX_TEST_GLOBAL", GVF_GLOBAL_ONLY);
}

TEST_F(EnvironmentTest, ShortMemoryGivesNull) {
  set(std::string(3000, 'm'));
  // Each round fails the next fallible step, until a round ends with no fault fired and the value
  // must be whole.
  for (long n = 0;; ++n) {
    qx_fault_arm(n);
    char *got = rt_getenv("QX_TEST_VAR");
    bool fired = qx_fault_fired();
    qx_fault_disarm();
    if (!fired) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(std::string(got), std::string(3000, 'm'));
      break;
    }
    EXPECT_EQ(got, nullptr) << n;
    EXPECT_EQ(record_->env_buffer, nullptr) << n;
  }
}

TEST_F(EnvironmentTest, UnregisteredTaskGetsNothing) {
  set("value");
  // Removes the task's record while the variable itself stays set.
  frame_task_cleanup(nullptr);
  EXPECT_EQ(rt_getenv("QX_TEST_VAR"), nullptr);
}

}  // namespace
