/*
 * Checks what becomes of a task's error queue when it is saved, restored, deleted, shelved or
 * ended by a clean-up. The fixture tests start from an empty queue, raise numbered errors and
 * drain them again, so the reason numbers tell which errors survived and in what order. Where a
 * test starts a second thread, that thread deletes or frees its own state before it ends. The two
 * key tests use a fresh opener of their own, because they end or starve something that the whole
 * opener shares.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "include/internal/err_state.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "platform/common/fault.h"
#include "runtime/per_opener.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

using Record = qtest::ErrRecord;
std::vector<Record> drain() { return qtest::drain_errors(); }

void raise(int reason, const char *text = nullptr) {
  ERR_new();
  ERR_set_debug("state/test", 100 + reason, "raiser");
  if (text != nullptr)
    ERR_set_error(ERR_LIB_RAND, reason, "%s", text);
  else
    ERR_set_error(ERR_LIB_RAND, reason, nullptr);
}

class ErrState : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(ErrState, SaveAndRestoreRoundTrip) {
  raise(1, "one");
  raise(2);
  raise(3, "three");
  ERR_set_mark();
  ERR_STATE *saved = KRVN_ERR_STATE_new();
  ASSERT_NE(saved, nullptr);
  KRVN_ERR_STATE_save(saved);
  EXPECT_EQ(ERR_peek_error(), 0u) << "the task's queue is left empty";
  raise(9);
  KRVN_ERR_STATE_restore(saved);
  KRVN_ERR_STATE_restore(saved);  // the record keeps its errors: a second copy
  std::vector<Record> got = drain();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(ERR_GET_REASON(got[0].code), 9);
  for (int copy = 0; copy < 2; ++copy) {
    for (int i = 0; i < 3; ++i) {
      // Index 0 is error 9, queued before both restores, and each restore appends three more. Copy
      // 1 with i = 2 is got[6], the last of the seven.
      const Record &r = got[1 + copy * 3 + i];
      EXPECT_EQ(r.code, ERR_PACK(ERR_LIB_RAND, 0, i + 1));
      EXPECT_EQ(r.file, "state/test");
      EXPECT_EQ(r.line, 101 + i);
      EXPECT_EQ(r.func, "raiser");
      EXPECT_EQ(r.data, i == 0 ? "one" : i == 2 ? "three" : "");
    }
  }
  KRVN_ERR_STATE_free(saved);
  KRVN_ERR_STATE_free(nullptr);
  KRVN_ERR_STATE_restore(nullptr);
}

TEST_F(ErrState, SaveToMarkMovesOnlyTheNewerErrors) {
  raise(1);
  raise(2, "two");
  ERR_set_mark();
  raise(3, "three");
  raise(4);
  ERR_STATE *saved = KRVN_ERR_STATE_new();
  ASSERT_NE(saved, nullptr);
  // Errors 3 and 4 move into the record while 1 and 2 stay queued with the mark on 2. The restore
  // appends 3 and 4 again, which gives back the order 1 to 4.
  KRVN_ERR_STATE_save_to_mark(saved);
  EXPECT_EQ(ERR_count_to_mark(), 0);
  EXPECT_EQ(ERR_pop_to_mark(), 1) << "the mark stays with the older errors";
  KRVN_ERR_STATE_restore(saved);
  std::vector<Record> got = drain();
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ERR_GET_REASON(got[i].code), i + 1);
  EXPECT_EQ(got[1].data, "two");
  EXPECT_EQ(got[2].data, "three");
  EXPECT_EQ(got[2].line, 103);

  // Nothing newer than the mark: the record comes out empty.
  raise(5);
  ERR_set_mark();
  raise(6);
  KRVN_ERR_STATE_save_to_mark(saved);
  raise(7);
  // The mark still sits on 5, and this save replaces the 6 held by the record. The drain then
  // drops 5, so the restore brings back 7 alone.
  KRVN_ERR_STATE_save_to_mark(saved);  // only 7 now
  drain();
  KRVN_ERR_STATE_restore(saved);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(got[0].code), 7);
  KRVN_ERR_STATE_free(saved);
}

TEST_F(ErrState, ErrorsOfTwoTasksAreSeparate) {
  raise(1);
  // Both start values differ from the expected ones, so the checks fail if the thread never writes
  // them.
  uint32_t seen_by_other = 1, own_of_other = 0;
  ERR_STATE *other_state = nullptr;
  std::thread([&] {
    seen_by_other = ERR_peek_error();
    raise(2);
    own_of_other = ERR_peek_error();
    other_state = ERR_get_state();
    err_delete_thread_state(nullptr);  // what the task's stop handlers do
  }).join();
  EXPECT_EQ(seen_by_other, 0u);
  EXPECT_EQ(own_of_other, ERR_PACK(ERR_LIB_RAND, 0, 2));
  EXPECT_NE(other_state, nullptr);
  EXPECT_NE(other_state, ERR_get_state());
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_RAND, 0, 1));
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(ErrState, AStoppedTaskStartsAgainWithAnEmptyQueue) {
  std::thread([] {
    raise(1);
    ERR_STATE *first = ERR_get_state();
    EXPECT_NE(first, nullptr);
    err_delete_thread_state(nullptr);
    err_delete_thread_state(nullptr);  // nothing left to delete
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Releases whatever state the peek may have made.
    err_delete_thread_state(nullptr);
  }).join();
}

TEST_F(ErrState, AShelvedStateIsHiddenAndComesBack) {
  raise(1);
  ERR_STATE *mine = ERR_get_state();
  void *saved = nullptr;
  ASSERT_EQ(krvn_err_shelve_state(&saved), 1);
  EXPECT_EQ(saved, mine);
  EXPECT_EQ(ERR_get_state(), nullptr) << "hidden while shelved, and none is made";
  raise(2);  // goes nowhere
  EXPECT_EQ(ERR_peek_error(), 0u);
  krvn_err_unshelve_state(saved);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_RAND, 0, 1));
  EXPECT_EQ(ERR_get_error(), 0u);

  // A task without a state yet: shelving and back leaves it without one.
  std::thread([] {
    // The non-null start value shows that the call itself writes the null.
    void *none = reinterpret_cast<void *>(1);
    ASSERT_EQ(krvn_err_shelve_state(&none), 1);
    EXPECT_EQ(none, nullptr);
    krvn_err_unshelve_state(none);
    raise(3);
    EXPECT_EQ(ERR_peek_error(), ERR_PACK(ERR_LIB_RAND, 0, 3)) << "a state is made afresh";
    err_delete_thread_state(nullptr);
  }).join();
}

// An opener's clean-up ends the queues of every task: one that queued an
// error before it, in another task, queues nothing after it.
TEST(ErrStateKey, AnOpenersCleanUpEndsTheQueueOfEveryTask) {
  qtest::FreshOpener opener;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
  raise(1);
  ASSERT_EQ(ERR_GET_REASON(ERR_peek_error()), 1);
  // Step 1 says that the other task has queued its error, step 2 that the clean-up is over. This
  // puts the two peeks of that task on either side of the clean-up.
  std::atomic<int> step{0};
  uint32_t before = 0, after = 1;
  std::thread other([&] {
    krvn::data::Scope scope(opener.base());
    raise(2);
    before = ERR_peek_error();
    // Fetched before the clean-up, since the task cannot reach its state through the key
    // afterwards.
    ERR_STATE *mine = ERR_get_state();
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    raise(3);
    after = ERR_peek_error();
    // The clean-up ended the key: what the task's stop handler would free.
    KRVN_ERR_STATE_free(mine);
  });
  while (step.load() != 1) std::this_thread::yield();
  KORVANE_cleanup();
  step = 2;
  other.join();
  EXPECT_EQ(ERR_GET_REASON(before), 2);
  EXPECT_EQ(after, 0u) << "no queue after the clean-up";
  raise(4);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Memory that runs short at the first error of an opener must not disable
// its queue for good: the next error, with memory back, is recorded.
TEST(ErrStateKey, AKeyThatCouldNotBeMadeIsMadeAtTheNextUse) {
  qtest::FreshOpener opener;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr), 1);
  qx_fault_set("alloc", 1);
  raise(7);
  qx_fault_set("alloc", 0);
  // Memory is back by now, so a zero here means that error 7 was dropped and not kept for later.
  EXPECT_EQ(ERR_peek_error(), 0u) << "no queue could be made while memory was short";
  raise(8);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), 8);
  ERR_clear_error();
}

}  // namespace
