// Library contexts: the per-context objects by index, the defaults of the
// opener and of the task, and undoing a context that cannot be finished.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "crypto/context_local.h"
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

// Covers how a context is made, looked up, chosen as a default and freed, and what stays behind
// when making one fails. The tests read members of the record directly to check that a lookup
// reaches the right object. A test that makes its own context the default puts the global one back
// before its last free, because a free leaves a default in place. The failure tests arm one fault
// at a time and compare counts of live objects, so teardown disarms whatever is still set.
class LibCtx : public ::testing::Test {
 protected:
  void TearDown() override { qx_fault_disarm(); }
  qtest::FreshOpener opener;
};

TEST_F(LibCtx, DataIndexesNameTheirObjects) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  // Numbers that name no object, -1 among them, must give null and not a neighbouring member.
  for (int unused : {7, 8, 9, 13, 19, 23, -1})
    EXPECT_EQ(krvn_lib_ctx_get_data(ctx, unused), nullptr) << unused;
  // This index gives the address of the member itself, while the indicator index below gives the
  // pointer the member holds.
  EXPECT_EQ(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_COMP_METHODS), &ctx->comp_methods);
  EXPECT_EQ(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_INDICATOR_CB_INDEX), ctx->indicator_cb);
  EXPECT_NE(ctx->indicator_cb, nullptr);
  EXPECT_EQ(KRVN_LIB_CTX_get_data(ctx, KRVN_LIB_CTX_INDICATOR_CB_INDEX), ctx->indicator_cb);
  EXPECT_EQ(krvn_lib_ctx_get_ex_data_global(ctx), &ctx->global);
  EXPECT_EQ(krvn_lib_ctx_get_rcukey(ctx), &ctx->rcu_local_key);
  EXPECT_EQ(krvn_lib_ctx_is_child(ctx), 0);
  EXPECT_EQ(krvn_lib_ctx_write_lock(ctx), 1);
  EXPECT_EQ(krvn_lib_ctx_unlock(ctx), 1);
  KRVN_LIB_CTX_free(ctx);
}

TEST_F(LibCtx, TheDefaultsAreLeftAloneByFree) {
  KRVN_LIB_CTX *global = KRVN_LIB_CTX_get0_global_default();
  ASSERT_NE(global, nullptr);
  // Had this free gone through, the read of the lock below would reach released memory.
  KRVN_LIB_CTX_free(global);
  KRVN_LIB_CTX_free(nullptr);
  EXPECT_NE(global->lock, nullptr);
  EXPECT_EQ(krvn_lib_ctx_get_concrete(nullptr), global);

  KRVN_LIB_CTX *mine = KRVN_LIB_CTX_new();
  ASSERT_NE(mine, nullptr);
  // The call returns the default it replaces: global here, and mine when global is put back below.
  EXPECT_EQ(KRVN_LIB_CTX_set0_default(mine), global);
  KRVN_LIB_CTX_free(mine);  // the task's default: kept
  EXPECT_EQ(krvn_lib_ctx_get_concrete(nullptr), mine);
  EXPECT_NE(mine->lock, nullptr);
  // Once global is back, mine is an ordinary context again and the last free can release it.
  EXPECT_EQ(KRVN_LIB_CTX_set0_default(global), mine);
  KRVN_LIB_CTX_free(mine);
}

// A task's own default is its alone: another task of the opener, before
// and after the first chose one, still finds the global default.
TEST_F(LibCtx, OneTasksOwnDefaultLeavesOtherTasksOnTheGlobal) {
  KRVN_LIB_CTX *global = KRVN_LIB_CTX_get0_global_default();
  KRVN_LIB_CTX *mine = KRVN_LIB_CTX_new();
  ASSERT_NE(mine, nullptr);
  // The other task enters this base through a Scope, so its null lookups resolve in the same
  // opener as this task's.
  uintptr_t base = opener.base();
  // The first promise holds the second lookup until this task has made its choice. The second
  // keeps this task from putting global back before that lookup is done.
  std::promise<void> chosen, seen;
  KRVN_LIB_CTX *other_before = nullptr, *other_after = nullptr;
  std::thread other([&] {
    krvn::data::Scope scope(base);
    other_before = krvn_lib_ctx_get_concrete(nullptr);
    chosen.get_future().wait();
    other_after = krvn_lib_ctx_get_concrete(nullptr);
    seen.set_value();
  });
  EXPECT_EQ(KRVN_LIB_CTX_set0_default(mine), global);
  EXPECT_EQ(krvn_lib_ctx_get_concrete(nullptr), mine);
  EXPECT_EQ(krvn_lib_ctx_get_ex_data_global(nullptr), &mine->global);
  chosen.set_value();
  seen.get_future().wait();
  other.join();
  EXPECT_EQ(other_before, global);
  EXPECT_EQ(other_after, global);
  EXPECT_EQ(KRVN_LIB_CTX_set0_default(global), mine);
  EXPECT_EQ(krvn_lib_ctx_get_concrete(nullptr), global);
  KRVN_LIB_CTX_free(mine);
}

TEST_F(LibCtx, DescriptorsAndTheGlobalDefaultStoredAsNone) {
  KRVN_LIB_CTX *global = KRVN_LIB_CTX_get0_global_default();
  KRVN_LIB_CTX *mine = KRVN_LIB_CTX_new();
  ASSERT_NE(mine, nullptr);
  EXPECT_STREQ(krvn_lib_ctx_get_descriptor(nullptr), "Global default library context");
  EXPECT_STREQ(krvn_lib_ctx_get_descriptor(mine), "Non-default library context");
  EXPECT_EQ(krvn_lib_ctx_is_default(mine), 0);

  KRVN_LIB_CTX_set0_default(mine);
  // The text for null follows the default in force, while a context named outright is described
  // for what it is, so global keeps its text below.
  EXPECT_STREQ(krvn_lib_ctx_get_descriptor(nullptr), "Thread-local default library context");
  EXPECT_STREQ(krvn_lib_ctx_get_descriptor(global), "Global default library context");
  EXPECT_EQ(krvn_lib_ctx_is_default(mine), 1);
  // Null resolves to mine first, which is this task's default but not the global one.
  EXPECT_EQ(krvn_lib_ctx_is_global_default(nullptr), 0);

  EXPECT_EQ(KRVN_LIB_CTX_set0_default(global), mine);
  EXPECT_EQ(KRVN_LIB_CTX_set0_default(nullptr), global) << "a null only reports";
  EXPECT_EQ(krvn_lib_ctx_is_global_default(nullptr), 1);
  KRVN_LIB_CTX_free(mine);
}

TEST_F(LibCtx, ConfDiagnosticsBelongToTheConcreteContext) {
  KRVN_LIB_CTX *mine = KRVN_LIB_CTX_new();
  ASSERT_NE(mine, nullptr);
  // The task has chosen no default, so null sets the flag on the global context and mine must
  // still read 0.
  KRVN_LIB_CTX_set_conf_diagnostics(nullptr, 1);
  EXPECT_EQ(KRVN_LIB_CTX_get_conf_diagnostics(nullptr), 1);
  EXPECT_EQ(KRVN_LIB_CTX_get_conf_diagnostics(mine), 0);
  KRVN_LIB_CTX_free(mine);
}

TEST_F(LibCtx, IndicatorCallbackIsKeptPerContext) {
  KRVN_LIB_CTX *mine = KRVN_LIB_CTX_new();
  ASSERT_NE(mine, nullptr);
  KRVN_INDICATOR_CALLBACK *cb = nullptr;
  KRVN_INDICATOR_get_callback(mine, &cb);
  EXPECT_EQ(cb, nullptr);
  // Capturing nothing, the lambda converts to the plain function pointer that the callback type
  // needs.
  auto fn = [](const char *, const char *, const KRVN_PARAM *) { return 1; };
  KRVN_INDICATOR_set_callback(mine, fn);
  KRVN_INDICATOR_get_callback(mine, &cb);
  EXPECT_EQ(cb, fn);
  // The variable still holds fn from the call above, so a null afterwards shows that this call
  // wrote it.
  KRVN_INDICATOR_get_callback(nullptr, &cb);
  EXPECT_EQ(cb, nullptr) << "the default context has its own store";
  KRVN_INDICATOR_get_callback(mine, nullptr);
  KRVN_LIB_CTX_free(mine);
}

// Every fallible step of making a context fails in turn; each failure
// leaves nothing behind.
TEST_F(LibCtx, AFailureAtEveryStepLeavesNothingAllocated) {
  // What lives on regardless: the base stage, the global default (freeing
  // asks whether a context is the default) and the task's error queue.
  ASSERT_NE(KRVN_LIB_CTX_get0_global_default(), nullptr);
  ERR_clear_error();
  int failures = 0;
  // Faults count from 0, and the loop ends at the first step that is never reached. With six
  // fallible steps, 0 to 5 would fire and 6 would make a context undisturbed and break.
  for (long step = 0;; ++step) {
    long before = qx_exec_live_objects();
    qx_fault_arm(step);
    KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
    bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    // The queue is emptied before the objects are counted, so that a recorded error does not pass
    // for something left behind.
    ERR_clear_error();
    if (ctx != nullptr) {
      // Made without a failure, or with one it tolerates: its compression
      // methods may be missing.
      KRVN_LIB_CTX_free(ctx);
      EXPECT_EQ(qx_exec_live_objects(), before) << "step " << step;
      if (!fired) break;
      continue;
    }
    // A null context is only accepted as the work of the armed fault.
    EXPECT_TRUE(fired) << "step " << step;
    EXPECT_EQ(qx_exec_live_objects(), before) << "step " << step << " (" << qx_fault_last() << ")";
    ++failures;
  }
  EXPECT_GE(failures, 4) << "key, lock, index-table lock and indicator store can each fail";
}

TEST_F(LibCtx, AFailedGlobalDefaultLeavesNothingAndStaysAbsent) {
  for (long step = 0;; ++step) {
    // Each step needs an opener of its own, since one failure makes the global default stay null
    // for the rest of that opener's use.
    qtest::FreshOpener fresh;
    // The base stage comes up before the count and the fault, so the armed step falls in the
    // making of the global default and not in this call.
    ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
    ERR_clear_error();
    long before = qx_exec_live_objects();
    qx_fault_arm(step);
    KRVN_LIB_CTX *global = KRVN_LIB_CTX_get0_global_default();
    bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    ERR_clear_error();
    if (!fired) {
      EXPECT_NE(global, nullptr);
      break;
    }
    if (global != nullptr) continue;  // a failure the context tolerates
    EXPECT_EQ(qx_exec_live_objects(), before) << step;
    // The fault is disarmed by now, so this null comes from the remembered outcome and not from a
    // second failure.
    EXPECT_EQ(KRVN_LIB_CTX_get0_global_default(), nullptr) << "the failure is remembered";
    KRVN_LIB_CTX *other = KRVN_LIB_CTX_new();
    EXPECT_NE(other, nullptr) << "other contexts are unaffected";
    KRVN_LIB_CTX_free(other);
  }
}

}  // namespace
