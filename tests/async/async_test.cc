// Async jobs on a system without fibres, and wait contexts.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/async.h"
#include "include/korvane/async.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

// Empties the queue as it reads, so a later call reports just the errors raised since this one.
std::vector<int> reasons() {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

// Would show a run in two ways: by raising the counter behind arg and by returning 7, which
// differs from the -1 the first test puts in ret. The wait-context test uses just its address.
int never_run(void *arg) {
  ++*static_cast<int *>(arg);
  return 7;
}

// Each test runs in a task of its own, so it starts without a pool.
template <class Body>
void in_fresh_task(Body body) {
  // The lambda captures by reference, which holds because the thread is joined before this
  // function returns.
  std::thread t([&] {
    // A failed ASSERT leaves the enclosing lambda alone: here it skips the body and the clean-up,
    // while one inside the body still lets the clean-up below run.
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    body();
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  });
  t.join();
}

TEST(AsyncJobs, NoJobCanStartSoTheCallerWorksSynchronously) {
  in_fresh_task([] {
    // Both start at 1 so that the zeros expected later must have been written by the call.
    size_t curr = 1, max = 1;
    EXPECT_EQ(krvn_async_pool_info(&curr, &max), 0);
    ASYNC_JOB *job = nullptr;
    int ret = -1, ran = 0;
    // ASYNC_NO_JOBS is an answer, not an error: job, ret and the counter stay as they were and the
    // queue stays empty, so the caller can do the work itself.
    EXPECT_EQ(ASYNC_start_job(&job, nullptr, &ret, never_run, &ran, sizeof ran), ASYNC_NO_JOBS);
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(ret, -1);
    ASSERT_EQ(krvn_async_pool_info(&curr, &max), 1) << "the task got a pool";
    EXPECT_EQ(curr, 0u);
    EXPECT_EQ(max, 0u) << "of unlimited size";
    EXPECT_EQ(ASYNC_get_current_job(), nullptr);
    EXPECT_EQ(ASYNC_pause_job(), 1) << "outside a job a pause does nothing";
    ASYNC_block_pause();
    ASYNC_unblock_pause();
    EXPECT_EQ(ASYNC_is_capable(), 0);
    // Non-null dummies, never called, so that the nulls below prove that the getter stored
    // something.
    ASYNC_stack_alloc_fn a = reinterpret_cast<ASYNC_stack_alloc_fn>(1);
    ASYNC_stack_free_fn f = reinterpret_cast<ASYNC_stack_free_fn>(1);
    EXPECT_EQ(ASYNC_set_mem_functions(nullptr, nullptr), 0);
    ASYNC_get_mem_functions(&a, &f);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(reasons().empty());
    ASYNC_cleanup_thread();
    EXPECT_EQ(krvn_async_pool_info(&curr, &max), 0) << "clean-up frees the task's pool";
  });
}

TEST(AsyncJobs, APoolIsMadeWithinItsLimit) {
  in_fresh_task([] {
    size_t curr = 1, max = 1;
    // The arguments are the maximum and the initial size: 5 jobs cannot fit in a pool of 2, and
    // the refused call leaves no pool behind.
    EXPECT_EQ(ASYNC_init_thread(2, 5), 0);
    EXPECT_EQ(reasons(), std::vector<int>{ASYNC_R_INVALID_POOL_SIZE});
    EXPECT_EQ(krvn_async_pool_info(&curr, &max), 0);
    EXPECT_EQ(ASYNC_init_thread(5, 2), 1);
    ASSERT_EQ(krvn_async_pool_info(&curr, &max), 1);
    EXPECT_EQ(curr, 0u) << "no job can be made in advance";
    EXPECT_EQ(max, 5u);
    // A second call on the same task succeeds and the limit drops from 5 to 3.
    EXPECT_EQ(ASYNC_init_thread(3, 0), 1);
    ASSERT_EQ(krvn_async_pool_info(&curr, &max), 1);
    EXPECT_EQ(max, 3u);
    ASYNC_JOB *job = nullptr;
    int ret = 0;
    EXPECT_EQ(ASYNC_start_job(&job, nullptr, &ret, never_run, nullptr, 0), ASYNC_NO_JOBS);
    EXPECT_TRUE(reasons().empty());
    // The pool goes with the task's stop, without ASYNC_cleanup_thread.
  });
}

struct Cleanups {
  std::vector<std::string> seen;
  // Static, so it can be passed as a plain function pointer; the recorder arrives through custom.
  // The key is read as text, giving entries such as "k3:13".
  static void note(ASYNC_WAIT_CTX *, const void *key, int fd, void *custom) {
    static_cast<Cleanups *>(custom)->seen.push_back(static_cast<const char *>(key) + std::string(":") +
                                                    std::to_string(fd));
  }
};

TEST(WaitContexts, EntriesAreListedWithTheirChanges) {
  // The clean-up reads the keys when the context is freed, so they and the recorder must live
  // until then.
  static const char k1[] = "k1", k2[] = "k2", k3[] = "k3";
  Cleanups cleanups;
  ASYNC_WAIT_CTX *ctx = ASYNC_WAIT_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, k1, 11, &cleanups, Cleanups::note), 1);
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, k2, 12, &cleanups, Cleanups::note), 1);
  // A cleared entry still marked added goes at once.
  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, k1), 1);
  // The entry is already gone, so a second clear finds nothing and returns 0.
  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, k1), 0);
  size_t n = 0, added = 0, deleted = 0;
  int fds[4] = {}, add[4] = {}, del[4] = {};
  EXPECT_EQ(ASYNC_WAIT_CTX_get_all_fds(ctx, fds, &n), 1);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(fds[0], 12);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_changed_fds(ctx, add, &added, del, &deleted), 1);
  // Only k2 counts as added. The set and clear of k1 cancel out, so it is not listed as deleted
  // either.
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(deleted, 0u);
  EXPECT_EQ(add[0], 12);

  int fd = 0;
  void *custom = nullptr;
  EXPECT_EQ(ASYNC_WAIT_CTX_get_fd(ctx, k2, &fd, &custom), 1);
  EXPECT_EQ(fd, 12);
  EXPECT_EQ(custom, &cleanups);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_fd(ctx, k1, &fd, &custom), 0);

  // Keys may repeat; the newest entry comes first.
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, k3, 13, &cleanups, Cleanups::note), 1);
  // This entry has no clean-up function, which is why 14 is missing from the final list.
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, k3, 14, &cleanups, nullptr), 1);
  // With a null array the call gives just the count, so a caller can size its buffer before asking
  // again.
  EXPECT_EQ(ASYNC_WAIT_CTX_get_all_fds(ctx, nullptr, &n), 1);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_all_fds(ctx, fds, &n), 1);
  EXPECT_EQ(std::vector<int>(fds, fds + 3), (std::vector<int>{14, 13, 12}));
  // Of two entries with the same key the lookup gives the newest, and custom may be null if it is
  // not wanted.
  EXPECT_EQ(ASYNC_WAIT_CTX_get_fd(ctx, k3, &fd, nullptr), 1);
  EXPECT_EQ(fd, 14);

  EXPECT_EQ(ASYNC_WAIT_CTX_set_status(ctx, 3), 1);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_status(ctx), 3);
  ASYNC_callback_fn cb = nullptr;
  void *arg = nullptr;
  EXPECT_EQ(ASYNC_WAIT_CTX_get_callback(ctx, &cb, &arg), 0);
  EXPECT_EQ(ASYNC_WAIT_CTX_set_callback(ctx, never_run, &n), 1);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_callback(ctx, &cb, &arg), 1);
  EXPECT_EQ(cb, never_run);
  EXPECT_EQ(arg, &n);
  EXPECT_EQ(ASYNC_WAIT_CTX_set_callback(nullptr, never_run, &n), 0);

  ASYNC_WAIT_CTX_free(ctx);
  EXPECT_EQ(cleanups.seen, (std::vector<std::string>{"k3:13", "k2:12"}))
      << "each live entry's clean-up once, none for the cleared one";
  // Freeing a null context is allowed.
  ASYNC_WAIT_CTX_free(nullptr);
}

}  // namespace
