// Each task's own pool: blocks that cross tasks come back to the pool that
// made them, stopped tasks' pools are reused, tasks beyond the pools share
// one, an opener's end returns and deletes everything, and the stand-ins'
// failures and counts still reach every block.
#include <gtest/gtest.h>

#include <cstring>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

#include "runtime/library_base.h"
#include "runtime/memory.h"
#include "runtime/opener_globals.h"
#include "runtime/per_opener.h"
#include "include/korvane/init.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"

namespace {

void in_task(const std::function<void()> &body) { std::thread(body).join(); }

// Blocks that other tests left waiting in pools no task holds go back, so
// that the counts a test reads are its own: as many tasks as there are
// pools each take one at once, which gives back what waited there.
void settle_pools() {
  rt_free(rt_malloc(8));  // the implicit opener is made before the tasks start
  std::barrier all_hold(RT_TASK_POOLS);
  std::vector<std::thread> tasks;
  for (int i = 0; i < RT_TASK_POOLS; ++i) {
    tasks.emplace_back([&] {
      rt_free(rt_malloc(8));
      all_hold.arrive_and_wait();
      KORVANE_thread_stop();
    });
  }
  for (std::thread &t : tasks) t.join();
}

TEST(TaskHeaps, ABlockFreedByAnotherTaskGoesBackToItsOwnersPool) {
  KORVANE_thread_stop();  // what earlier tests kept goes back
  rt_free(rt_malloc(8));  // this task has its pool
  const long live = qx_exec_live_objects();
  std::vector<void *> blocks;
  for (size_t size : {1, 24, 200, 5000}) {
    blocks.push_back(rt_malloc(size));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 0x5A, size);
  }
  in_task([&] {
    for (void *b : blocks) rt_free(b);
  });
  EXPECT_EQ(qx_exec_live_objects(), live + 4) << "a block another task freed waits for its owner";
  void *next = rt_malloc(16);
  EXPECT_EQ(qx_exec_live_objects(), live + 1) << "the owner's next allocation gave them back";
  rt_free(next);
  EXPECT_EQ(qx_exec_live_objects(), live);
  qx_fault_set("alloc", 1);
  EXPECT_EQ(rt_malloc(16), nullptr) << "a task pool's allocation fails as the shared pool's does";
  qx_fault_set("alloc", 0);
}

// A block freed by another task waits in the pool it came from until a
// task holds that pool again, so the count shows which pool served a task.
TEST(TaskHeaps, AStoppedTasksPoolIsTakenOverByTheNext) {
  settle_pools();
  const long live = qx_exec_live_objects();
  for (int i = 0; i < RT_TASK_POOLS + 2; ++i) {
    void *b = nullptr;
    in_task([&] {
      b = rt_malloc(64);
      KORVANE_thread_stop();
    });
    ASSERT_NE(b, nullptr);
    rt_free(b);
    EXPECT_EQ(qx_exec_live_objects(), live + 1) << i << ": each task took the pool the last one let go, and what waited there";
  }
  in_task([] {
    rt_free(rt_malloc(8));
    KORVANE_thread_stop();
  });
  EXPECT_EQ(qx_exec_live_objects(), live);
}

// A block kept past its task's stop stays good and can be freed anywhere.
TEST(TaskHeaps, BlocksOutliveTheirTasksStop) {
  char *kept = nullptr;
  in_task([&] {
    kept = static_cast<char *>(rt_malloc(40));
    ASSERT_NE(kept, nullptr);
    std::memcpy(kept, "kept", 5);
    KORVANE_thread_stop();
  });
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept, "kept");
  char *grown = static_cast<char *>(rt_realloc(kept, 4000));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "kept");
  in_task([&] { rt_free(grown); });
}

TEST(TaskHeaps, AnOpenersEndReturnsPendingBlocksAndDeletesEveryPool) {
  const uintptr_t ready = krvn::data::implicit_base();
  ASSERT_NE(ready, 0u);
  const long live = qx_exec_live_objects();
  const long leaks = qx_exec_pool_leaks();
  const uintptr_t base = krvn::data::new_copy();
  ASSERT_NE(base, 0u);
  {
    krvn::data::Scope s(base);
    ASSERT_EQ(rt_runtime_init(), 1);
    void *from_task = nullptr;
    in_task([&] {
      krvn::data::Scope t(base);
      from_task = rt_malloc(100);
    });
    ASSERT_NE(from_task, nullptr);
    rt_free(from_task);  // left with the ended task's pool
    rt_runtime_exit();
  }
  krvn::data::free_copy(base);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks);
  EXPECT_EQ(qx_exec_live_objects(), live);
}

// A large block its task freed is kept for that task's next allocation of
// the same size, a few at a time; other sizes and small blocks are not.
// A task that stops gives its kept blocks back, and so does the opener's
// end. The address-checking builds keep none, so that a late use is
// still seen.
TEST(TaskHeaps, ALargeBlockIsKeptForTheNextOfItsSize) {
  const uintptr_t ready = krvn::data::implicit_base();
  ASSERT_NE(ready, 0u);
  const long live = qx_exec_live_objects();
  const long leaks = qx_exec_pool_leaks();
  const uintptr_t base = krvn::data::new_copy();
  ASSERT_NE(base, 0u);
  const long kept = QX_EXEC_SEPARATE_BLOCKS == 0 ? RT_TASK_SPARES : 0;
  {
    krvn::data::Scope s(base);
    ASSERT_EQ(rt_runtime_init(), 1);
    const long opened = qx_exec_live_objects();
    auto fill_and_free = [&](bool stop) {
      krvn::data::Scope t(base);
      rt_free(rt_malloc(8));
      std::vector<void *> many;
      for (int i = 0; i < RT_TASK_SPARES + 2; ++i) {
        many.push_back(rt_malloc(9000));
        ASSERT_NE(many.back(), nullptr);
      }
      for (void *b : many) rt_free(b);
      EXPECT_EQ(qx_exec_live_objects(), opened + kept) << "no more are kept than there are places";
      rt_free(rt_malloc(100));
      EXPECT_EQ(qx_exec_live_objects(), opened + kept) << "a small block is never kept";
      if (stop) KORVANE_thread_stop();
    };
    in_task([&] {
      krvn::data::Scope t(base);
      void *a = rt_malloc(20000);
      ASSERT_NE(a, nullptr);
      std::memset(a, 0x5A, 20000);
      rt_free(a);
      void *other = rt_malloc(20001);
      void *same = rt_malloc(20000);
      ASSERT_TRUE(other != nullptr && same != nullptr);
      if (QX_EXEC_SEPARATE_BLOCKS == 0) {
        EXPECT_NE(other, a) << "another size gets a block of its own";
        EXPECT_EQ(same, a) << "the kept block serves its own size";
      }
      rt_free(other);
      rt_free(same);
      KORVANE_thread_stop();
    });
    EXPECT_EQ(qx_exec_live_objects(), opened) << "a stopping task gave its kept blocks back";
    in_task([&] { fill_and_free(true); });
    EXPECT_EQ(qx_exec_live_objects(), opened);
    in_task([&] { fill_and_free(false); });
    EXPECT_EQ(qx_exec_live_objects(), opened + kept) << "an ended task's pool keeps them for the next";
    rt_runtime_exit();
  }
  krvn::data::free_copy(base);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks) << "the kept blocks went back before their pool was deleted";
  EXPECT_EQ(qx_exec_live_objects(), live);
}

// More tasks at once than there are task pools: the others allocate from
// the shared pool, and blocks cross between them all.
TEST(TaskHeaps, TasksBeyondThePoolsAllocateFromTheSharedOne) {
  constexpr size_t kTasks = RT_TASK_POOLS + 3;
  settle_pools();
  const long live = qx_exec_live_objects();
  std::vector<void *> blocks(kTasks, nullptr);
  std::barrier all_allocated(static_cast<std::ptrdiff_t>(kTasks));
  std::barrier all_freed(static_cast<std::ptrdiff_t>(kTasks));
  std::vector<std::thread> tasks;
  for (size_t i = 0; i < kTasks; ++i) {
    tasks.emplace_back([&, i] {
      blocks[i] = rt_malloc(48 + i);
      EXPECT_NE(blocks[i], nullptr) << i;
      all_allocated.arrive_and_wait();
      rt_free(blocks[(i + 1) % kTasks]);
      all_freed.arrive_and_wait();
      KORVANE_thread_stop();
    });
  }
  for (std::thread &t : tasks) t.join();
  EXPECT_EQ(qx_exec_live_objects(), live) << "a stopping task gave back what others returned to it";
}

}  // namespace
