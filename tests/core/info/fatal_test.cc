/*
 * Checks what UI_show_requester, KORVANE_showfatal and KORVANE_die put on the screen. A test
 * scripts the user's answer before the call, then reads the title, text, buttons and image back by
 * requester number. The death test cannot read them back, because its requester appears in a
 * forked child; it matches the echoed line instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "include/internal/fatal.h"
#include "include/korvane/fatal.h"
#include "include/korvane/ui_requester.h"
#include "platform/exec/exec.h"
#include "platform/intuition/intuition.h"
#include "tests/support/with_intuition.h"

namespace {

using qtest::WithIntuition;

using Requester = WithIntuition;
using Fatal = WithIntuition;

TEST_F(Requester, DefaultsTheTitleAndTheButton) {
  qx_intuition_script_answer(1);
  // Null for the title and for the buttons selects the two default texts checked below; the
  // scripted answer 1 comes back as the result.
  EXPECT_EQ(UI_show_requester(1, nullptr, "hello", nullptr), 1);
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix/Korvane internal error");
  EXPECT_STREQ(qx_intuition_text(0), "hello");
  EXPECT_STREQ(qx_intuition_buttons(0), "Ok");
  EXPECT_EQ(qx_intuition_form(0), QX_REQ_MESSAGE);
  EXPECT_EQ(qx_intuition_image(0), 2u) << "type 1 shows image 2";
}

TEST_F(Requester, PassesTitleButtonsAndTheAnswerOn) {
  qx_intuition_script_answer(2);
  EXPECT_EQ(UI_show_requester(3, "Mine", "text", "Yes|No|Cancel"), 2);
  EXPECT_STREQ(qx_intuition_title(0), "Mine");
  EXPECT_STREQ(qx_intuition_buttons(0), "Yes|No|Cancel");
  EXPECT_EQ(qx_intuition_image(0), 4u) << "a question";
}

TEST(RequesterWithoutIntuition, ShowsNothingAndAnswersZero) {
  IntuitionIFace *saved = KRVN_G(IIntuition);
  KRVN_G(IIntuition) = nullptr;
  // EXPECT rather than ASSERT lets a failing check still reach the line that puts the interface
  // pointer back.
  EXPECT_EQ(UI_show_requester(2, nullptr, "text", nullptr), 0);
  KRVN_G(IIntuition) = saved;
}

TEST_F(Fatal, ShowfatalShowsTheFormattedTextWithTheSuspendButton) {
  KORVANE_showfatal("%s:%d: %s", "where", 42, "what");
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qx_intuition_image(0), 3u) << "an error";
  EXPECT_STREQ(qx_intuition_title(0), "Quorix/Korvane internal error");
  EXPECT_STREQ(qx_intuition_text(0), "where:42: what");
  EXPECT_STREQ(qx_intuition_buttons(0), "Suspend");
}

TEST_F(Fatal, ShowfatalCutsTheTextAt511Characters) {
  std::string longer(600, 'x');
  KORVANE_showfatal("%s", longer.c_str());
  ASSERT_EQ(qx_intuition_count(), 1);
  // 600 characters go in and 511 come out. Comparing whole strings checks the length as well as
  // the content, and the requester still appears once.
  EXPECT_EQ(std::string(qx_intuition_text(0)), std::string(511, 'x'));
}

TEST(Service, TheToolkitIsNeverAService) { EXPECT_EQ(KORVANE_isservice(), 0); }

using FatalDeathTest = WithIntuition;

// Googletest runs suites whose names end in DeathTest before the others.
TEST_F(FatalDeathTest, DieShowsTheErrorAndStops) {
  // Forked, not re-executed: under the PowerPC emulator the test program
  // cannot be started again directly.
  testing::GTEST_FLAG(death_test_style) = "fast";
  // Must be set before the fork, so that the child inherits it and writes its requester to stderr,
  // where EXPECT_DEATH looks for the pattern. The brackets there are escaped because a bare pair
  // would be a character set.
  qx_intuition_echo(1);
  qx_intuition_script_answer(1);  // even "Suspend" chosen: the task must not come back
  EXPECT_DEATH(KORVANE_die("lost the thread", "crypto/where", 321),
               "title=\\[Quorix/Korvane internal error\\] buttons=\\[Suspend\\] "
               "text=\\[crypto/where:321: Korvane internal error: lost the thread\n\\] image=3");
  // Runs in the parent, whose own echo setting the child's end does not change.
  qx_intuition_echo(0);
}

}  // namespace
