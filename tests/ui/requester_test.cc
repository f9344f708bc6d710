// The requester method over the intuition and requester.class stand-ins:
// what each requester is shown with, how its buttons and typed answers
// become results, and the basic requester where the class is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/err.h"
#include "include/korvane/ui.h"
#include "include/korvane/ui_requester.h"
#include "tests/support/err_records.h"
#include "tests/support/with_intuition.h"

namespace {

using qtest::drain_errors;

// Gives each test a UI on the built-in requester method and two 64-byte buffers, used with a
// maximum of 63 so that the NUL fits. The error queue is emptied last in SetUp, so drain_errors()
// returns just what the test caused.
class Requesters : public qtest::WithIntuition {
 protected:
  void SetUp() override {
    qtest::WithIntuition::SetUp();
    ui_ = UI_new_method(UI_Korvane());
    ASSERT_NE(ui_, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    UI_free(ui_);
    // Checked after UI_free and before the base class tears down, so it covers all requesters the
    // test showed, failed and cancelled ones included.
    EXPECT_EQ(qx_intuition_screens_locked(), 0) << "every screen lock is given back";
    qtest::WithIntuition::TearDown();
  }
  UI *ui_ = nullptr;
  char buf_[64] = {};
  char verify_[64] = {};
};

TEST_F(Requesters, AStringRequesterTakesTheTypedAnswer) {
  const struct {
    int flags;
    int hidden;
  } cases[] = {{0, 1}, {UI_INPUT_FLAG_ECHO, 0}};
  for (const auto &c : cases) {
    // A new UI per case, because an added string stays in its UI and would be asked again by the
    // next UI_process.
    UI *ui = UI_new_method(UI_Korvane());
    char buf[64];
    UI_add_input_string(ui, "Enter PEM pass phrase:", c.flags, buf, 0, 63);
    // Restarts the record, so index 0 is the requester of this case. It must come before the
    // scripting, which belongs to the new record.
    qx_intuition_reset();
    qx_intuition_script_typed(1, "typed");
    EXPECT_EQ(UI_process(ui), 0);
    EXPECT_STREQ(buf, "typed");
    ASSERT_EQ(qx_intuition_count(), 1);
    EXPECT_EQ(qx_intuition_form(0), QX_REQ_STRING);
    EXPECT_STREQ(qx_intuition_title(0), "Please enter a string");
    EXPECT_STREQ(qx_intuition_text(0), "Enter PEM pass phrase:");
    EXPECT_STREQ(qx_intuition_buttons(0), "_OK|_Cancel");
    EXPECT_EQ(qx_intuition_image(0), 4u);
    // The requester's own limit is not the 63 of this string. The string's bounds are applied when
    // the answer is stored, as AnAnswerOutsideTheBoundsIsRefused shows for the minimum.
    EXPECT_EQ(qx_intuition_max_chars(0), 8191);
    EXPECT_EQ(qx_intuition_hidden(0), c.hidden) << "flags " << c.flags;
    UI_free(ui);
  }
}

TEST_F(Requesters, CancelFailsWhileReadingStrings) {
  UI_add_input_string(ui_, "pass", 0, buf_, 0, 63);
  // Text typed before pressing button 0 is dropped. The reader fails without trying to store it,
  // so the queue holds a single error, the one that names the state.
  qx_intuition_script_typed(0, "ignored");
  EXPECT_EQ(UI_process(ui_), -1);
  const auto errs = drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_UI, 0, UI_R_PROCESSING_ERROR)));
  EXPECT_EQ(errs[0].data, "while reading strings");
  EXPECT_STREQ(buf_, "") << "nothing stored";
}

TEST_F(Requesters, AVerifyPromptShowsASecondRequesterAndMustMatch) {
  UI_add_input_string(ui_, "Enter PEM pass phrase:", 0, buf_, 4, 63);
  // The last argument is the buffer that the second answer is compared with, so the first question
  // must be answered and stored before this one.
  UI_add_verify_string(ui_, "Enter PEM pass phrase:", 0, verify_, 4, 63, buf_);
  qx_intuition_script_typed(1, "secret");
  qx_intuition_script_typed(1, "secret");
  EXPECT_EQ(UI_process(ui_), 0);
  ASSERT_EQ(qx_intuition_count(), 2);
  EXPECT_STREQ(qx_intuition_title(0), "Please enter a string");
  EXPECT_STREQ(qx_intuition_title(1), "Verifying input");
  EXPECT_STREQ(qx_intuition_text(1), "Enter PEM pass phrase:");

  // The same two strings are processed again. After the reset the question is requester 0, the
  // verification 1 and the error message 2.
  qx_intuition_reset();
  qx_intuition_script_typed(1, "secret");
  // Differs from the first answer only in the case of its last letter, so the comparison has to be
  // exact.
  qx_intuition_script_typed(1, "secreT");
  EXPECT_EQ(UI_process(ui_), -1);
  ASSERT_EQ(qx_intuition_count(), 3);
  EXPECT_STREQ(qx_intuition_title(2), "Error");
  EXPECT_STREQ(qx_intuition_text(2), "Verify error!");
  EXPECT_STREQ(qx_intuition_buttons(2), "Cancel");
  EXPECT_EQ(qx_intuition_image(2), 3u);
  ERR_clear_error();
}

TEST_F(Requesters, AnAnswerOutsideTheBoundsIsRefused) {
  UI_add_input_string(ui_, "pass", 0, buf_, 4, 63);
  qx_intuition_script_typed(1, "abc");
  EXPECT_EQ(UI_process(ui_), -1);
  const auto errs = drain_errors();
  // Three characters are below the minimum of 4. Storing the answer queues the reason first, then
  // processing adds the state it failed in, so there is one error more than after Cancel.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_UI, 0, UI_R_RESULT_TOO_SMALL)));
  EXPECT_EQ(errs[1].data, "while reading strings");
}

TEST_F(Requesters, InformationIsShownBeforeTheQuestion) {
  UI_add_info_string(ui_, "About to ask");
  UI_add_error_string(ui_, "Something went wrong");
  UI_add_input_string(ui_, "pass", 0, buf_, 0, 63);
  // Each message takes one button answer and the string takes a typed one, queued in the order in
  // which the strings were added.
  qx_intuition_script_answer(1);
  qx_intuition_script_answer(1);
  qx_intuition_script_typed(1, "x");
  EXPECT_EQ(UI_process(ui_), 0);
  ASSERT_EQ(qx_intuition_count(), 3);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix caller information");
  EXPECT_STREQ(qx_intuition_buttons(0), "Continue");
  EXPECT_EQ(qx_intuition_image(0), 1u);
  EXPECT_STREQ(qx_intuition_title(1), "Quorix caller error");
  EXPECT_EQ(qx_intuition_image(1), 3u);
  EXPECT_EQ(qx_intuition_form(2), QX_REQ_STRING);
}

// The labels follow the characters: "yY" with "nN" and "Y" with "n" give Yes|No, while "1" with
// "0" gives OK|Cancel. Button 0 stores the first cancel character and a nonzero button the first
// ok character, so button 2 in the last case stores '1'.
TEST_F(Requesters, BooleansAskWithYesNoOnlyForYAndN) {
  const struct {
    const char *ok, *cancel, *buttons;
    LONG button;
    char stored;
  } cases[] = {{"yY", "nN", "Yes|No", 1, 'y'}, {"Y", "n", "Yes|No", 0, 'n'}, {"1", "0", "OK|Cancel", 2, '1'}};
  for (const auto &c : cases) {
    UI *ui = UI_new_method(UI_Korvane());
    // No case expects '?', so a result that was never written would show.
    char result = '?';
    UI_add_input_boolean(ui, "Overwrite?", nullptr, c.ok, c.cancel, 0, &result);
    qx_intuition_reset();
    qx_intuition_script_answer(c.button);
    EXPECT_EQ(UI_process(ui), 0);
    EXPECT_EQ(result, c.stored);
    EXPECT_STREQ(qx_intuition_title(0), "Question");
    EXPECT_STREQ(qx_intuition_buttons(0), c.buttons);
    EXPECT_EQ(qx_intuition_image(0), 4u);
    UI_free(ui);
  }
}

TEST_F(Requesters, WithoutTheClassMessagesFallBackAndStringsFail) {
  qx_library_set_present("requester.class", 0);
  qx_intuition_script_answer(1);
  // The return value is the scripted button, as the basic requester reports it. The percent signs
  // would be altered or read missing arguments if the text were used as a format.
  EXPECT_EQ(UI_show_requester(0, "T", "100%s sure, %d%%", "Ok"), 1);
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qx_intuition_form(0), QX_REQ_BASIC);
  EXPECT_STREQ(qx_intuition_text(0), "100%s sure, %d%%") << "the text is never a format";
  EXPECT_STREQ(qx_intuition_title(0), "T");

  qx_intuition_reset();
  // The basic requester cannot take typed text, so the one requester recorded is the error message
  // and the prompt fails.
  UI_add_input_string(ui_, "pass", 0, buf_, 0, 63);
  EXPECT_EQ(UI_process(ui_), -1);
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qx_intuition_form(0), QX_REQ_BASIC);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix error");
  EXPECT_STREQ(qx_intuition_text(0), "Could not open string requester!");
  EXPECT_STREQ(qx_intuition_buttons(0), "Cancel");
  ERR_clear_error();
}

TEST_F(Requesters, AFailedRequesterObjectCountsAsAMissingClass) {
  // The class is present here but its object cannot be created. The outcome is the same error
  // message as with the class missing.
  qx_fault_set("requester.NewObject", 1);
  UI_add_input_string(ui_, "pass", 0, buf_, 0, 63);
  EXPECT_EQ(UI_process(ui_), -1);
  // Cleared right after the call under test, so the fault does not reach requesters shown later.
  qx_fault_set("requester.NewObject", 0);
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_STREQ(qx_intuition_text(0), "Could not open string requester!");
  ERR_clear_error();
}

TEST_F(Requesters, AMethodMadeFromTheRequesterOperationsAsksTheSame) {
  // Applications build their own method from the built-in one's parts.
  UI_METHOD *mine = UI_create_method("mine");
  // The reader asks for the string and the writer shows the information, so both are borrowed.
  // Opener, flusher and closer stay unset, and processing does without them.
  UI_method_set_reader(mine, UI_method_get_reader(UI_Korvane()));
  UI_method_set_writer(mine, UI_method_get_writer(UI_Korvane()));
  UI *ui = UI_new_method(mine);
  UI_add_info_string(ui, "hello");
  UI_add_input_string(ui, "pass", 0, buf_, 0, 63);
  qx_intuition_script_answer(1);
  qx_intuition_script_typed(1, "borrowed");
  EXPECT_EQ(UI_process(ui), 0);
  EXPECT_STREQ(buf_, "borrowed");
  EXPECT_EQ(qx_intuition_count(), 2);
  // The UI refers to the method, so it is freed before the method is destroyed.
  UI_free(ui);
  UI_destroy_method(mine);
}

}  // namespace
