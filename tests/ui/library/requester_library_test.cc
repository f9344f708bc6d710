// The requester method in the library file: a registered task's prompts
// reach the requester operations through the interface the task obtained,
// also from a method the program builds from the built-in one's operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/interface_main.h"
#include "include/korvane/ui.h"
#include "platform/exec/exec_control.h"
#include "platform/common/tags.h"
#include "platform/intuition/intuition.h"
#include "tests/support/slot_calls.h"

namespace {

using namespace qtest;

using InitFn = ULONG (*)(Interface *, const TagItem *);
using CleanupFn = ULONG (*)(Interface *);

// Runs every test as a registered task: SetUp calls the task-init slot with an empty tag list and
// TearDown the cleanup slot. The requester record is reset on both sides, so counts, indexes and
// scripted answers start afresh in each test.
class RequesterLibrary : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    TagItem none[] = {{TAG_END, 0}};
    // Zero is success. A failed init stops SetUp here, and gtest then skips the test body, so no
    // prompt runs for a task that was not registered.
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
    // 99 is none of the results that the tests expect from processing (0 or -1), so a UI that
    // could not be created is not mistaken for a refused prompt.
    UI *ui = NATIVE(UI_new_method, method);
    if (ui == nullptr) return 99;
    // The maximum leaves room for the ending NUL: a buffer of 32 accepts 31 characters. Flags of 0
    // leave out UI_INPUT_FLAG_ECHO, so the typed text is hidden.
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
  // The answer has to be queued before ask(), which returns only after the requester has been
  // shown and answered.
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
  // The reader is the only operation set here. Processing still succeeds without an opener,
  // writer, flusher or closer, so the reader alone brings up the requester.
  NATIVE(UI_method_set_reader, mine, NATIVE(UI_method_get_reader, korvane));
  char buf[32] = {};
  qx_intuition_script_typed(1, "borrowed");
  EXPECT_EQ(ask(mine, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "borrowed");
  // Button 0 is Cancel. It makes the reader fail, which processing reports as -1.
  qx_intuition_script_typed(0, "");
  EXPECT_EQ(ask(mine, buf, sizeof(buf)), -1) << "Cancel";
  NATIVE(UI_destroy_method, mine);
}

// A 68k program's view: the method that the 68k vectors answer with, and
// its operations run by the emulation, as the system runs 68k code.
class RequesterLibrary68k : public RequesterLibrary {
 protected:
  void SetUp() override {
    // The base class goes first, so the task is registered before the 68k vector is called for its
    // method.
    RequesterLibrary::SetUp();
    method_ = reinterpret_cast<const UI_METHOD *>(qx_emul_call_vector(base_, frame::kVectorUiKorvane, 0, nullptr));
    ASSERT_NE(method_, nullptr);
    ops_ = {reinterpret_cast<const void *>(NATIVE(UI_method_get_opener, method_)),
            reinterpret_cast<const void *>(NATIVE(UI_method_get_writer, method_)),
            reinterpret_cast<const void *>(NATIVE(UI_method_get_flusher, method_)),
            reinterpret_cast<const void *>(NATIVE(UI_method_get_reader, method_)),
            reinterpret_cast<const void *>(NATIVE(UI_method_get_closer, method_))};
    // The operations must be known to the emulation before a test processes a UI with this method.
    // TearDown takes them out again.
    for (const void *op : ops_) qx_emul_register_code(op);
  }
  void TearDown() override {
    for (const void *op : ops_) qx_emul_unregister_code(op);
    RequesterLibrary::TearDown();
  }
  const UI_METHOD *method_ = nullptr;
  std::vector<const void *> ops_;
};

TEST_F(RequesterLibrary68k, The68kEntriesAnswerWithTheCopy) {
  const UI_METHOD *native = NATIVE(UI_Korvane);
  // The 68k side gets its own method object instead of the native one, and both vectors answer
  // with that same object while the built-in method is the default.
  EXPECT_NE(method_, native);
  EXPECT_EQ(qx_emul_call_vector(base_, frame::kVectorUiGetDefaultMethod, 0, nullptr),
            reinterpret_cast<QX_WORD>(method_));
  for (const void *op : ops_) EXPECT_NE(op, nullptr);
  EXPECT_EQ(NATIVE(UI_method_get_prompt_constructor, method_), nullptr);
  // A default the program chose is its own and comes back as it is.
  const UI_METHOD *null_method = NATIVE(UI_null);
  NATIVE(UI_set_default_method, null_method);
  EXPECT_EQ(qx_emul_call_vector(base_, frame::kVectorUiGetDefaultMethod, 0, nullptr),
            reinterpret_cast<QX_WORD>(null_method));
  // Puts back the default that TheDefaultMethodShowsTheStringRequester asserts.
  NATIVE(UI_set_default_method, native);
}

TEST_F(RequesterLibrary68k, ItsRoutinesReachTheRequesterWithTheUiAndTheString) {
  char buf[32] = {};
  UI *ui = NATIVE(UI_new_method, method_);
  ASSERT_NE(ui, nullptr);
  NATIVE(UI_add_info_string, ui, "About to ask");
  NATIVE(UI_add_input_string, ui, "Enter PEM pass phrase:", UI_INPUT_FLAG_ECHO, buf, 0, sizeof(buf) - 1);
  // One scripted button for the information requester, then a button with text for the question.
  // They become requesters 0 and 1 below.
  qx_intuition_script_answer(1);
  qx_intuition_script_typed(1, "emulated");
  EXPECT_EQ(NATIVE(UI_process, ui), 0);
  EXPECT_STREQ(buf, "emulated");
  ASSERT_EQ(qx_intuition_count(), 2);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix caller information");
  EXPECT_STREQ(qx_intuition_text(0), "About to ask");
  EXPECT_STREQ(qx_intuition_buttons(0), "Continue");
  EXPECT_EQ(qx_intuition_form(1), QX_REQ_STRING);
  EXPECT_STREQ(qx_intuition_text(1), "Enter PEM pass phrase:");
  EXPECT_EQ(qx_intuition_hidden(1), 0);
  // Cancel fails the read, as in the native method.
  qx_intuition_script_typed(0, "");
  EXPECT_EQ(NATIVE(UI_process, ui), -1);
  NATIVE(UI_free, ui);
}

TEST_F(RequesterLibrary68k, ATaskWithoutARecordIsRefusedWithoutARequester) {
  // Takes away the registration that SetUp made. The method and its operations stay at hand, so
  // the refusal has to come from the operations themselves.
  QUORIX_SLOT(main_, QUORIX_SLOT_TASK_CLEANUP, CleanupFn)(main_);
  char buf[32] = {};
  // Queued as a trap: if a requester did appear, this text would land in buf and the count would
  // be 1. The result of -1, and not 99, shows that the UI itself was still created.
  qx_intuition_script_typed(1, "never asked");
  EXPECT_EQ(ask(method_, buf, sizeof(buf)), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(qx_intuition_count(), 0);
}

}  // namespace
