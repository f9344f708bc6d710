// Thread-stop handlers: who runs them, for which context, on which task,
// and what clean-up and per-task clean-up do with them.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/init.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "platform/common/fault.h"
#include "platform/common/tags.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

// Registers stop handlers and records which of them run, in what order and with what argument. A
// handler appends its letter and argument to the vector that g_ran points at, and each test sets
// that pointer before it registers anything. Handlers are then set off by freeing a context, by a
// stop, by clean-up or by the frame's per-task clean-up. The vector has no lock, so tests with a
// second thread use joins and promises to keep its appends apart from the first task's reads and
// writes.
struct Ran {
  std::string name;
  void *arg;
};
// Handlers receive only a context pointer, so they find the record through this global. It is null
// between tests, and a handler run then would write through null.
std::vector<Ran> *g_ran = nullptr;
void handler_a(void *arg) { g_ran->push_back({"A", arg}); }
void handler_b(void *arg) { g_ran->push_back({"B", arg}); }
void handler_c(void *arg) { g_ran->push_back({"C", arg}); }
// Only the addresses of these two are passed, to tell one registrant from another.
const int kOwner = 1;
const int kOtherOwner = 2;

class ThreadStop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ran = &ran;
    // Registration returns 0 until the base stage is up, as the test without this fixture shows.
    ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
  }
  void TearDown() override {
    qx_fault_disarm();
    g_ran = nullptr;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Ran &r : ran) out.push_back(r.name);
    return out;
  }
  qtest::FreshOpener opener;
  std::vector<Ran> ran;
};

TEST_F(ThreadStop, AContextsHandlerRunsWhenTheContextGoesAndOnlyThen) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(krvn_init_thread_start(&kOwner, ctx, handler_a), 1);
  // Registered with no context, this handler is untouched by the free below and waits for the
  // task's full stop.
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_b), 1);
  KRVN_LIB_CTX_free(ctx);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].name, "A");
  // The handler is given the context it was registered for. Only the address is compared, as the
  // record is gone by now.
  EXPECT_EQ(ran[0].arg, ctx);
  KORVANE_thread_stop();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  KORVANE_thread_stop();
  EXPECT_EQ(ran.size(), 2u) << "the list went with the first stop";
}

// Freeing a context runs the calling task's handlers for it and drops the
// other tasks' handlers for it unrun: they would hold the freed record.
TEST_F(ThreadStop, FreeingAContextDropsOtherTasksHandlersForIt) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(krvn_init_thread_start(&kOwner, ctx, handler_a), 1);
  uintptr_t base = opener.base();
  std::promise<void> registered, freed;
  // The context must be freed after both of the other task's registrations and before its stop.
  // One promise holds back the free, the other the stop.
  std::future<void> freed_seen = freed.get_future();
  std::thread other([&] {
    krvn::data::Scope scope(base);
    krvn_init_thread_start(&kOwner, ctx, handler_c);
    krvn_init_thread_start(&kOwner, nullptr, handler_b);
    registered.set_value();
    freed_seen.wait();
    KORVANE_thread_stop();
  });
  registered.get_future().wait();
  KRVN_LIB_CTX_free(ctx);
  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  freed.set_value();
  other.join();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"})) << "the other task's handler for the context is gone";
  KORVANE_thread_stop();
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(ThreadStop, StopExSelectsTheDefaultContextForNull) {
  KRVN_LIB_CTX *global = KRVN_LIB_CTX_get0_global_default();
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(krvn_init_thread_start(&kOwner, global, handler_a), 1);
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_b), 1);
  // Null means different things here: a stop for null picks the default context, so A runs, while
  // B was registered for no context and waits for the full stop.
  KORVANE_thread_stop_ex(nullptr);
  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  KORVANE_thread_stop();
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ThreadStop, DeregisteredHandlersNeverRun) {
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 1);
  ASSERT_EQ(krvn_init_thread_start(&kOtherOwner, nullptr, handler_b), 1);
  std::thread other([] { krvn_init_thread_start(&kOwner, nullptr, handler_a); });
  other.join();
  // Removal goes by owner, so handler_b, registered under the other address, still runs. The cast
  // is there because the call takes a non-const pointer.
  EXPECT_EQ(krvn_init_thread_deregister(const_cast<int *>(&kOwner)), 1);
  KORVANE_thread_stop();
  EXPECT_EQ(names(), std::vector<std::string>{"B"});
}

TEST_F(ThreadStop, EachTaskRunsOnlyItsOwnHandlers) {
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 1);
  uintptr_t base = opener.base();
  std::thread other([&] {
    krvn::data::Scope scope(base);
    krvn_init_thread_start(&kOwner, nullptr, handler_b);
    KORVANE_thread_stop();
  });
  other.join();
  EXPECT_EQ(names(), std::vector<std::string>{"B"});
  KORVANE_thread_stop();
  // A was registered first but comes second, because the other task stopped and was joined before
  // this one stopped.
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(ThreadStop, CleanupDropsOtherTasksHandlersWithoutRunningThem) {
  long before = qx_exec_live_objects();
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 1);
  uintptr_t base = opener.base();
  std::thread other([&] {
    krvn::data::Scope scope(base);
    krvn_init_thread_start(&kOwner, nullptr, handler_b);
  });
  other.join();
  // The other thread ended without a stop, so clean-up has its registration to deal with as well
  // as this task's.
  EXPECT_GT(qx_exec_live_objects(), before);
  KORVANE_cleanup();
  EXPECT_EQ(names(), std::vector<std::string>{"A"}) << "the calling task stops; the other is dropped";
  EXPECT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 0) << "no registration after clean-up";
  EXPECT_EQ(krvn_init_thread_deregister(const_cast<int *>(&kOwner)), 0);
}

TEST_F(ThreadStop, AFailedRegistrationLeavesNothing) {
  ERR_clear_error();  // the first queue of an opener loads its error texts
  for (long step = 0; step < 16; ++step) {
    // The failure is recorded in the task's error queue, which is itself
    // per-task state that the task's stop frees: count from a stopped task.
    KORVANE_thread_stop();
    long before = qx_exec_live_objects();
    // The fault covers the registration alone: it is armed after the count, and disarmed before
    // anything else runs.
    qx_fault_arm(step);
    int result = krvn_init_thread_start(&kOwner, nullptr, handler_a);
    bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    if (!fired) {
      // Past the last allocation the registration is made: taken back unrun.
      EXPECT_EQ(result, 1) << step;
      EXPECT_EQ(krvn_init_thread_deregister(const_cast<int *>(&kOwner)), 1);
      break;
    }
    // No failure is tolerated here, unlike in making a context: a fault that fired must give 0.
    EXPECT_EQ(result, 0) << step;
    // This stop frees the error queue that the failure filled, which would otherwise raise the
    // second count.
    KORVANE_thread_stop();
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << qx_fault_last() << ")";
  }
  EXPECT_TRUE(ran.empty());
}

TEST(ThreadStopBeforeBase, NothingCanBeRegistered) {
  qtest::FreshOpener fresh;
  std::vector<Ran> ran;
  // Nothing should run, but if a handler did, it would be recorded and fail the test instead of
  // writing through null.
  g_ran = &ran;
  EXPECT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 0);
  KORVANE_thread_stop();
  KORVANE_thread_stop_ex(nullptr);
  EXPECT_TRUE(ran.empty());
  g_ran = nullptr;
}

// Per-task clean-up of the frame stops the task's toolkit use; an
// unregistered task has nothing to stop.
TEST(ThreadStopTaskCleanup, RunsTheTasksHandlers) {
  std::vector<Ran> ran;
  g_ran = &ran;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
  TagItem none[] = {{TAG_END, 0}};
  // The frame's calls report success as 0, while the toolkit's own report it as 1.
  ASSERT_EQ(frame_task_init(nullptr, none), 0);
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_a), 1);
  EXPECT_EQ(frame_task_cleanup(nullptr), 0);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].name, "A");

  // The first clean-up ended the frame's registration of the task, yet the toolkit still accepts a
  // handler from it.
  ASSERT_EQ(krvn_init_thread_start(&kOwner, nullptr, handler_b), 1);
  EXPECT_EQ(frame_task_cleanup(nullptr), 0);
  EXPECT_EQ(ran.size(), 1u) << "not registered: per-task clean-up does nothing";
  // B is run here, while g_ran still points at the vector.
  KORVANE_thread_stop();
  EXPECT_EQ(ran.size(), 2u);
  g_ran = nullptr;
}

}  // namespace
