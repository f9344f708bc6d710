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

namespace {

// The opener's intuition.library, as Open sets it up (the implicit opener
// of direct callers opens none).
class WithIntuition : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = KRVN_G(IIntuition);
    base_ = IExec->OpenLibrary(IExec, "intuition.library", 50);
    ASSERT_NE(base_, nullptr);
    iface_ = reinterpret_cast<IntuitionIFace *>(IExec->GetInterface(IExec, base_, "main", 1, nullptr));
    ASSERT_NE(iface_, nullptr);
    KRVN_G(IIntuition) = iface_;
    qx_intuition_reset();
  }
  void TearDown() override {
    KRVN_G(IIntuition) = saved_;
    if (iface_ != nullptr) IExec->DropInterface(IExec, reinterpret_cast<Interface *>(iface_));
    if (base_ != nullptr) IExec->CloseLibrary(IExec, base_);
    qx_intuition_reset();
  }

 private:
  IntuitionIFace *saved_ = nullptr;
  Library *base_ = nullptr;
  IntuitionIFace *iface_ = nullptr;
};

using Requester = WithIntuition;
using Fatal = WithIntuition;

TEST_F(Requester, DefaultsTheTitleAndTheButton) {
  qx_intuition_script_answer(1);
  EXPECT_EQ(UI_show_requester(1, nullptr, "hello", nullptr), 1);
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix/Korvane internal error");
  EXPECT_STREQ(qx_intuition_text(0), "hello");
  EXPECT_STREQ(qx_intuition_buttons(0), "Ok");
  EXPECT_EQ(qx_intuition_kind(0), 1u);
}

TEST_F(Requester, PassesTitleButtonsAndTheAnswerOn) {
  qx_intuition_script_answer(2);
  EXPECT_EQ(UI_show_requester(3, "Mine", "text", "Yes|No|Cancel"), 2);
  EXPECT_STREQ(qx_intuition_title(0), "Mine");
  EXPECT_STREQ(qx_intuition_buttons(0), "Yes|No|Cancel");
  EXPECT_EQ(qx_intuition_kind(0), 3u);
}

TEST(RequesterWithoutIntuition, ShowsNothingAndAnswersZero) {
  IntuitionIFace *saved = KRVN_G(IIntuition);
  KRVN_G(IIntuition) = nullptr;
  EXPECT_EQ(UI_show_requester(2, nullptr, "text", nullptr), 0);
  KRVN_G(IIntuition) = saved;
}

TEST_F(Fatal, ShowfatalShowsTheFormattedTextWithTheSuspendButton) {
  KORVANE_showfatal("%s:%d: %s", "where", 42, "what");
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qx_intuition_kind(0), 2u);
  EXPECT_STREQ(qx_intuition_title(0), "Quorix/Korvane internal error");
  EXPECT_STREQ(qx_intuition_text(0), "where:42: what");
  EXPECT_STREQ(qx_intuition_buttons(0), "Suspend");
}

TEST_F(Fatal, ShowfatalCutsTheTextAt511Characters) {
  std::string longer(600, 'x');
  KORVANE_showfatal("%s", longer.c_str());
  ASSERT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(std::string(qx_intuition_text(0)), std::string(511, 'x'));
}

TEST(Service, TheToolkitIsNeverAService) { EXPECT_EQ(KORVANE_isservice(), 0); }

// A requester that tells the death test's parent what it was asked to show.
LONG tell_requester(IntuitionIFace *, ULONG kind, CONST_STRPTR title, CONST_STRPTR text,
                    CONST_STRPTR buttons) {
  std::fprintf(stderr, "kind=%u title=[%s] buttons=[%s] text=[%s]\n", static_cast<unsigned>(kind),
               title ? title : "(none)", buttons ? buttons : "(none)", text ? text : "(none)");
  return 1;  // even "Suspend" chosen: the task must not come back
}

TEST(FatalDeathTest, DieShowsTheErrorAndStops) {
  // Forked, not re-executed: under the PowerPC emulator the test program
  // cannot be started again directly.
  testing::GTEST_FLAG(death_test_style) = "fast";
  static IntuitionIFace telling{};
  telling.ShowRequester = tell_requester;
  IntuitionIFace *saved = KRVN_G(IIntuition);
  KRVN_G(IIntuition) = &telling;
  EXPECT_DEATH(KORVANE_die("lost the thread", "crypto/where", 321),
               "kind=2 title=\\[Quorix/Korvane internal error\\] buttons=\\[Suspend\\] "
               "text=\\[crypto/where:321: Korvane internal error: lost the thread\n\\]");
  KRVN_G(IIntuition) = saved;
}

}  // namespace
