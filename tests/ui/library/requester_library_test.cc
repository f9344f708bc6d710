// The requester method in the library file: a registered task's prompts
// reach the requester operations through the interface the task obtained,
// also from a method the program builds from the built-in one's operations.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/ui.h"
#include "platform/common/tags.h"
#include "platform/intuition/intuition.h"
#include "tests/support/slot_calls.h"

namespace {

using namespace qtest;

using InitFn = ULONG (*)(Interface *, const TagItem *);
using CleanupFn = ULONG (*)(Interface *);

class RequesterLibrary : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    TagItem none[] = {{TAG_END, 0}};
    ASSERT_EQ(QUORIX_SLOT(main_, QUORIX_SLOT_TASK_INIT, InitFn)(main_, none), 0u);
    qx_intuition_reset();
  }
  void TearDown() override {
    QUORIX_SLOT(main_, QUORIX_SLOT_TASK_CLEANUP, CleanupFn)(main_);
    qx_intuition_reset();
    SlotTest::TearDown();
  }

  // Asks for one answer through `method`; the processing result.
  int ask(const UI_METHOD *method, char *buf, int size) {
    UI *ui = NATIVE(UI_new_method, method);
    if (ui == nullptr) return 99;
    NATIVE(UI_add_input_string, ui, "Enter PEM pass phrase:", 0, buf, 0, size - 1);
    const int r = NATIVE(UI_process, ui);
    NATIVE(UI_free, ui);
    return r;
  }
};

TEST_F(RequesterLibrary, TheDefaultMethodShowsTheStringRequester) {
  const UI_METHOD *m = NATIVE(UI_get_default_method);
  ASSERT_EQ(m, NATIVE(UI_Korvane));
  char buf[32] = {};
  qx_intuition_script_typed(1, "through the slot");
  EXPECT_EQ(ask(m, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "through the slot");
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qx_intuition_form(0), QX_REQ_STRING);
  EXPECT_EQ(qx_intuition_hidden(0), 1);
}

TEST_F(RequesterLibrary, AProgramsMethodBorrowsTheRequesterOperations) {
  const UI_METHOD *korvane = NATIVE(UI_Korvane);
  UI_METHOD *mine = NATIVE(UI_create_method, "mine");
  ASSERT_NE(mine, nullptr);
  NATIVE(UI_method_set_reader, mine, NATIVE(UI_method_get_reader, korvane));
  char buf[32] = {};
  qx_intuition_script_typed(1, "borrowed");
  EXPECT_EQ(ask(mine, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "borrowed");
  qx_intuition_script_typed(0, "");
  EXPECT_EQ(ask(mine, buf, sizeof(buf)), -1) << "Cancel";
  NATIVE(UI_destroy_method, mine);
}

}  // namespace
