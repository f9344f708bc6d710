// The initialisation stages of one opener: each runs once, a failed one
// keeps failing, fork handlers are refused, and clean-up ends everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/err/reasons.h"
#include "include/internal/cpuid.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

// A reason text that only loading the error texts puts in.
bool rsa_texts_loaded() { return ERR_reason_error_string(krvn_err_RSA_reasons[0].error) != nullptr; }

// Exit handlers take no argument, so they append through this pointer. It must point to a live
// vector whenever a clean-up may run them.
std::vector<std::string> *g_order = nullptr;
void exit_a() { g_order->push_back("A"); }
void exit_b() { g_order->push_back("B"); }

class InitStages : public ::testing::Test {
 protected:
  void TearDown() override { qx_fault_disarm(); }
  qtest::FreshOpener opener;
};

TEST_F(InitStages, LoadingTextsRunsOnceEvenWhenAskedAgain) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  ASSERT_TRUE(rsa_texts_loaded());
  // Removing the texts by hand makes a repeated load visible: if the stage ran again, they would
  // be back.
  ERR_unload_strings(ERR_LIB_RSA, const_cast<ERR_STRING_DATA *>(krvn_err_RSA_reasons));
  ASSERT_FALSE(rsa_texts_loaded());
  // Already done, and (with a new bit beside it) its flag has run.
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS | KORVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  EXPECT_FALSE(rsa_texts_loaded());
}

TEST_F(InitStages, NotLoadingTextsFirstDecidesForLaterLoads) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr), 1);
  // Loading and not loading share one decision, and the first call makes it. The later load
  // answers 1 although it loads nothing, so success does not prove that the texts are there.
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_FALSE(rsa_texts_loaded());
}

TEST_F(InitStages, EveryStageWithoutAFailureSucceeds) {
  // KORVANE_INIT_ATFORK is left out because it fails. The calls share one opener, so each runs on
  // top of the stages before it.
  const uint64_t each[] = {KORVANE_INIT_ADD_ALL_CIPHERS,   KORVANE_INIT_NO_ADD_ALL_CIPHERS,
                           KORVANE_INIT_ADD_ALL_DIGESTS,   KORVANE_INIT_NO_ADD_ALL_DIGESTS,
                           KORVANE_INIT_LOAD_CONFIG,       KORVANE_INIT_NO_LOAD_CONFIG,
                           KORVANE_INIT_ASYNC,             KORVANE_INIT_ENGINE_RDRAND,
                           KORVANE_INIT_ENGINE_DYNAMIC,    KORVANE_INIT_ENGINE_KORVANE,
                           KORVANE_INIT_ENGINE_PADLOCK,    0x1000,
                           0x2000,                         0x8000,
                           KORVANE_INIT_NO_ATEXIT,         KORVANE_INIT_BASE_ONLY,
                           0};
  for (uint64_t opts : each) EXPECT_EQ(KORVANE_init_crypto(opts, nullptr), 1) << std::hex << opts;
}

TEST_F(InitStages, ForkHandlersFailAfterTheStagesBeforeThem) {
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS | KORVANE_INIT_ATFORK, nullptr), 0);
  // The failure does not undo stages that ran earlier in the same call.
  EXPECT_TRUE(rsa_texts_loaded());
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_ATFORK, nullptr), 0) << "and keep failing";
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1)
      << "the options of the failed call were not recorded, the stage itself was";
}

TEST_F(InitStages, AfterCleanupNothingInitialisesAndNoErrorIsQueued) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  // Shows that the default context existed, so the null after the clean-up is a real change.
  ASSERT_NE(KRVN_LIB_CTX_get0_global_default(), nullptr);
  KORVANE_cleanup();
  const uint64_t each[] = {KORVANE_INIT_BASE_ONLY, KORVANE_INIT_LOAD_CRYPTO_STRINGS, 0,
                           KORVANE_INIT_ASYNC | KORVANE_INIT_NO_LOAD_CONFIG};
  for (uint64_t opts : each) {
    EXPECT_EQ(KORVANE_init_crypto(opts, nullptr), 0) << std::hex << opts;
    // The return value is the sole sign of the refusal; a caller that reads the error queue finds
    // it empty.
    EXPECT_EQ(ERR_peek_error(), 0u) << std::hex << opts;
  }
  EXPECT_EQ(KRVN_LIB_CTX_get0_global_default(), nullptr);
  KORVANE_cleanup();  // a second clean-up does nothing
}

TEST_F(InitStages, ExitHandlersRunNewestFirstOnce) {
  std::vector<std::string> order;
  g_order = &order;
  // Needed first: without any initialisation KORVANE_cleanup does nothing and the handlers would
  // not run.
  ASSERT_EQ(KORVANE_init_crypto(0, nullptr), 1);
  ASSERT_EQ(KORVANE_atexit(exit_a), 1);
  ASSERT_EQ(KORVANE_atexit(exit_b), 1);
  KORVANE_cleanup();
  // A second run of the handlers would leave four entries in the list instead of two.
  KORVANE_cleanup();
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
  // order is a local vector, so the pointer must not outlive the test.
  g_order = nullptr;
}

TEST_F(InitStages, CleanupBeforeAnyInitialisationDoesNothing) {
  std::vector<std::string> order;
  g_order = &order;
  ASSERT_EQ(KORVANE_atexit(exit_a), 1);
  // This early call neither runs nor drops the handler and does not mark the opener as stopped:
  // the initialisation below succeeds, and the clean-up after it runs exit_a once.
  KORVANE_cleanup();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1) << "not stopped";
  KORVANE_cleanup();
  EXPECT_EQ(order, std::vector<std::string>{"A"});
  g_order = nullptr;
}

// The base stage makes two locks, a key record and its mutex, and another
// key: a failure of any of them fails it for good and leaves nothing.
TEST(InitBaseStage, AFailureAtEveryStepLeavesNothingAndIsRemembered) {
  // Each round lets the fault strike one step later, until a round finishes without it firing;
  // that round must succeed and ends the loop.
  for (long step = 0;; ++step) {
    // A failed base stage is remembered by its opener, so each step needs a new one.
    qtest::FreshOpener fresh;
    // Counted after the opener is made, so the comparison sees what the stage itself left behind.
    long before = qx_exec_live_objects();
    qx_fault_arm(step);
    int result = KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr);
    bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    if (!fired) {
      EXPECT_EQ(result, 1);
      // Two locks, a key record, its mutex and another key make five steps, 0 to 4, so the first
      // round without a fault is 5 or later. A smaller number would mean that some of them were
      // not reached.
      EXPECT_GE(step, 5);
      break;
    }
    EXPECT_EQ(result, 0) << step;
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << qx_fault_last() << ")";
    // The fault is disarmed by now, so this 0 comes from the remembered failure.
    EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 0) << step;
  }
}

TEST(InitOpeners, TwoOpenersInitialiseAndStopIndependently) {
  qtest::FreshOpener a;
  qtest::FreshOpener b;
  {
    // Makes a's data current until the closing brace, so the calls in this block act on a alone.
    krvn::data::Scope in_a(a.base());
    ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  }
  {
    krvn::data::Scope in_b(b.base());
    ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr), 1);
    EXPECT_FALSE(rsa_texts_loaded());
  }
  {
    krvn::data::Scope in_a(a.base());
    EXPECT_TRUE(rsa_texts_loaded());
    KORVANE_cleanup();
    // a is stopped for good, while b below still initialises and has its default context.
    EXPECT_EQ(KORVANE_init_crypto(0, nullptr), 0);
  }
  // Declared after both openers, so it is destroyed before them and b is still alive when the
  // scope ends.
  krvn::data::Scope in_b(b.base());
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_NE(KRVN_LIB_CTX_get0_global_default(), nullptr);
}

TEST_F(InitStages, InfoTexts) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
  struct Case {
    int type;
    const char *text;
  };
  const Case cases[] = {{KORVANE_INFO_CONFIG_DIR, "Quorix:"},
                        {KORVANE_INFO_ENGINES_DIR, "Quorix:engines"},
                        {KORVANE_INFO_MODULES_DIR, "Quorix:modules"},
                        {KORVANE_INFO_DSO_EXTENSION, ".so"},
                        {KORVANE_INFO_DIR_FILENAME_SEPARATOR, "/"},
                        {KORVANE_INFO_LIST_SEPARATOR, ";"},
                        {KORVANE_INFO_SEED_SOURCE, "os-specific"},
                        {KORVANE_INFO_WINDOWS_CONTEXT, "Undefined"}};
  for (const Case &c : cases) EXPECT_STREQ(KORVANE_info(c.type), c.text) << c.type;
  char expected[64];
  // Built from the current capability word, because its value depends on the machine the test runs
  // on.
  std::snprintf(expected, sizeof expected, "KORVANE_ppccap=0x%x", static_cast<unsigned>(KRVN_G(KORVANE_ppccap)));
  EXPECT_STREQ(KORVANE_info(KORVANE_INFO_CPU_SETTINGS), expected);
  // Unknown types give null here, whereas Korvane_version answers them with a text, so callers
  // must check before printing.
  for (int other : {0, 1000, 1010, -1}) EXPECT_EQ(KORVANE_info(other), nullptr) << other;
}

}  // namespace
