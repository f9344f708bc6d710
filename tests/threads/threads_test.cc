/*
 * Checks run-once flags, locks, atomic operations under a lock, thread-local keys and
 * read-copy-update locks, mostly from several threads joined before the results are read. The
 * tests share a fixture that sets up the implicit opener; two of them make a fresh opener of their
 * own to watch what it allocates or frees. Failure paths are reached by switching a named fault on
 * and off around the calls, and leaks are found by comparing live-object or block counts.
 * Initialisers take no arguments, so the run-once tests mostly count through file globals, which
 * each test resets before use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "include/internal/rcu.h"
#include "include/internal/threads.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

// The implicit opener brings exec; the task's error queue is made up front
// so that counts of live system objects only see what a test does.
class WithOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    krvn::data::implicit_base();
    ERR_clear_error();
  }
};
using RunOnce = WithOpener;
using Locks = WithOpener;
using Threads = WithOpener;
using Atomics = WithOpener;
using ThreadLocal = WithOpener;
using Rcu = WithOpener;

// ---- run-once ----

int g_runs;
// These flags are globals because a nesting initialiser has no argument through which a test could
// hand it a local flag.
CRYPTO_ONCE g_once_a, g_once_b;
int g_b_runs;

// An initialiser that "fails": it has no way to say so, and must not be retried.
void failing_init() { ++g_runs; }

void init_b() { ++g_b_runs; }
// Runs while g_once_a is still being served. The call for g_once_b must run init_b, and the call
// for g_once_a must return 1 without entering this function again, which needs the flag to be set
// before the initialiser starts. Otherwise the function would recurse.
void init_a_nesting() {
  ++g_runs;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_b, init_b), 1);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_a, init_a_nesting), 1) << "its own flag: not again";
}

TEST_F(RunOnce, RunsTheInitialiserOnceEvenWhenItFails) {
  g_runs = 0;
  CRYPTO_ONCE once = CRYPTO_ONCE_STATIC_INIT;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&once, failing_init), 1);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&once, failing_init), 1);
  EXPECT_EQ(g_runs, 1);
  // A finished flag reads 1, so callers can tell done from not done by the flag's value alone.
  EXPECT_EQ(once, 1u);
}

CRYPTO_ONCE g_once_retry;
// An initialiser that asks to be tried again by clearing its own flag.
void clearing_init() {
  ++g_runs;
  // Only the first run clears the flag. The clearing lasts only if run-once sets the flag before
  // calling the initialiser and does not write it afterwards.
  if (g_runs == 1) g_once_retry = 0;
}

// The first call leaves g_runs at 1 and the flag at 0. The second finds 0, runs again and leaves 2
// and 1. The third finds 1 and skips, so the count stays at 2. All three calls return 1, so the
// return value does not tell whether the initialiser ran.
TEST_F(RunOnce, AnInitialiserThatClearsItsFlagRunsAgain) {
  g_runs = 0;
  g_once_retry = 0;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_retry, clearing_init), 1);
  EXPECT_EQ(g_once_retry, 0u);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_retry, clearing_init), 1);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_retry, clearing_init), 1);
  EXPECT_EQ(g_runs, 2);
  EXPECT_EQ(g_once_retry, 1u);
}

TEST_F(RunOnce, NestedFlagsOfOneOpenerDoNotDeadlock) {
  g_runs = g_b_runs = 0;
  // Both flags are cleared along with the counters, since a flag left at 1 by an earlier run would
  // make the initialisers be skipped and the counts stay at 0.
  g_once_a = g_once_b = 0;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&g_once_a, init_a_nesting), 1);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(g_b_runs, 1);
}

// g_runs is a plain int, which is enough here: just one of the eight tasks may increment it, and
// the main task reads it after the joins. A second run of the initialiser would show as a count
// above 1.
TEST_F(RunOnce, ManyTasksRaceForOneFlag) {
  g_runs = 0;
  CRYPTO_ONCE once = 0;
  std::vector<std::thread> tasks;
  for (int i = 0; i < 8; ++i)
    tasks.emplace_back([&once] { EXPECT_EQ(CRYPTO_THREAD_run_once(&once, failing_init), 1); });
  for (auto &t : tasks) t.join();
  EXPECT_EQ(g_runs, 1);
}

// The user pointer is the one given at registration, here the test's local counter, so this
// initialiser needs no global.
QX_WORD emulated_init(const QX_WORD *, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  return 0;
}

TEST_F(RunOnce, A68kInitialiserRunsThroughTheEmulation) {
  int runs = 0;
  // Registration yields an address that stands for 68k code. It is cast to a function pointer so
  // that it passes through the same run-once call as a native initialiser, and it must stay
  // registered until the last such call.
  APTR code = qx_emul_register(emulated_init, &runs);
  CRYPTO_ONCE once = 0;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&once, reinterpret_cast<void (*)(void)>(code)), 1);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&once, reinterpret_cast<void (*)(void)>(code)), 1);
  EXPECT_EQ(runs, 1);
  qx_emul_unregister(code);
}

TEST_F(RunOnce, EachOpenerHasItsOwnMutexAndFreesIt) {
  // The count is taken before the opener exists and compared after the inner block has destroyed
  // it, so whatever the opener created for its run-once work must be gone by then.
  long live = qx_exec_live_objects();
  {
    qtest::FreshOpener opener;
    g_runs = 0;
    CRYPTO_ONCE once = 0;
    EXPECT_EQ(CRYPTO_THREAD_run_once(&once, failing_init), 1);
    EXPECT_EQ(g_runs, 1);
  }
  EXPECT_EQ(qx_exec_live_objects(), live);
}

// ---- locks ----

TEST_F(Locks, AreOneMutexThatItsOwnerMayTakeAgain) {
  CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(CRYPTO_THREAD_read_lock(lock), 1);
  EXPECT_EQ(CRYPTO_THREAD_write_lock(lock), 1);
  bool other_got_it = true;
  // The attempt has to come from another thread, because the owner itself would be let in again.
  // It uses try-lock, as a blocking lock would wait for ever on a mutex that the main task holds
  // until after the join.
  std::thread([&] {
    auto *m = static_cast<CRYPTO_MUTEX *>(lock);
    other_got_it = krvn_crypto_mutex_try_lock(m) != 0;
    // Releases the mutex if it was taken after all, so that a failed expectation does not leave it
    // held by a thread that has ended.
    if (other_got_it) krvn_crypto_mutex_unlock(m);
  }).join();
  EXPECT_FALSE(other_got_it) << "a read lock excludes other tasks, readers included";
  // Two unlocks match the read lock and the write lock above; each acquisition by the owner counts
  // separately.
  EXPECT_EQ(CRYPTO_THREAD_unlock(lock), 1);
  EXPECT_EQ(CRYPTO_THREAD_unlock(lock), 1);
  CRYPTO_THREAD_lock_free(lock);
  CRYPTO_THREAD_lock_free(nullptr);
}

TEST_F(Locks, CreationFailsWhenExecHasNoMutex) {
  // The fault stays on until it is set back to 0, so the checks between use EXPECT, not ASSERT: an
  // early return would leave later tests unable to create a mutex.
  qx_fault_set("mutex", 1);
  EXPECT_EQ(CRYPTO_THREAD_lock_new(), nullptr);
  EXPECT_EQ(krvn_crypto_mutex_new(), nullptr);
  EXPECT_EQ(krvn_rcu_lock_new(1, nullptr), nullptr);
  // Starts as null so that the check below can show that a failed init leaves no half-made key
  // behind.
  CRYPTO_THREAD_LOCAL key = nullptr;
  EXPECT_EQ(CRYPTO_THREAD_init_local(&key, nullptr), 0);
  EXPECT_EQ(key, nullptr);
  qx_fault_set("mutex", 0);
}

TEST_F(Locks, MutexFreeNullsTheHandle) {
  CRYPTO_MUTEX *m = krvn_crypto_mutex_new();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(krvn_crypto_mutex_try_lock(m), 1);
  krvn_crypto_mutex_unlock(m);
  krvn_crypto_mutex_lock(m);
  krvn_crypto_mutex_unlock(m);
  krvn_crypto_mutex_free(&m);
  EXPECT_EQ(m, nullptr);
  // The handle is already null here, so freeing twice through the same variable is harmless, as is
  // passing no handle at all.
  krvn_crypto_mutex_free(&m);
  krvn_crypto_mutex_free(nullptr);
}

TEST_F(Threads, TaskIdentityAndThePlatformsAnswers) {
  CRYPTO_THREAD_ID me = CRYPTO_THREAD_get_current_id();
  CRYPTO_THREAD_ID other = nullptr;
  // The id is written before the join and read after it, so the variable needs no lock.
  std::thread([&] { other = CRYPTO_THREAD_get_current_id(); }).join();
  EXPECT_EQ(CRYPTO_THREAD_compare_id(me, CRYPTO_THREAD_get_current_id()), 1);
  EXPECT_EQ(CRYPTO_THREAD_compare_id(me, other), 0);
  EXPECT_EQ(krvn_init_fork_handlers(), 0);
  EXPECT_EQ(krvn_get_fork_id(), 0);
  EXPECT_EQ(KRVN_get_thread_support_flags(), 0u);
  EXPECT_EQ(KRVN_set_max_threads(nullptr, 4), 0);
  EXPECT_EQ(KRVN_get_max_threads(nullptr), 0u);
}

// ---- atomics ----

// Each case runs its operation on a 64-bit and a 32-bit variable; the
// operation touches one of them.
struct AtomicCase {
  const char *name;
  // A plain function pointer, so the lambdas in the table capture nothing and get their variables,
  // result slots and lock as arguments. The return value is 1 on success and 0 when refused.
  int (*op)(uint64_t *v64, uint64_t *r64, int32_t *v32, int32_t *r32, CRYPTO_RWLOCK *lock);
  uint64_t v64, want_v64, want_r64;
  int32_t v32, want_v32, want_r32;
};

using U = uint64_t *;
using I = int32_t *;
using L = CRYPTO_RWLOCK *;
// The expected result is the value after the operation, not before: 3 plus -5 gives -2 in both the
// variable and the result. The store has no result argument, so its result slot is expected to
// keep its initial 0.
const AtomicCase kAtomics[] = {
    {"add64 carries into the high half",
     [](U v, U r, I, I, L l) { return CRYPTO_atomic_add64(v, 1, r, l); },
     0xFFFFFFFFu, 0x100000000u, 0x100000000u, 0, 0, 0},
    {"and", [](U v, U r, I, I, L l) { return CRYPTO_atomic_and(v, 0xF0F0F0F0F0F0F0F0u, r, l); },
     0xFF00FF00FF00FF00u, 0xF000F000F000F000u, 0xF000F000F000F000u, 0, 0, 0},
    {"or", [](U v, U r, I, I, L l) { return CRYPTO_atomic_or(v, 0x8000000000000001u, r, l); },
     0x10u, 0x8000000000000011u, 0x8000000000000011u, 0, 0, 0},
    {"load", [](U v, U r, I, I, L l) { return CRYPTO_atomic_load(v, r, l); },
     0x123456789ABCDEF0u, 0x123456789ABCDEF0u, 0x123456789ABCDEF0u, 0, 0, 0},
    {"store", [](U v, U, I, I, L l) { return CRYPTO_atomic_store(v, 0xFEDCBA9876543210u, l); },
     7, 0xFEDCBA9876543210u, 0, 0, 0, 0},
    {"add goes negative", [](U, U, I v, I r, L l) { return CRYPTO_atomic_add(v, -5, r, l); },
     0, 0, 0, 3, -2, -2},
    {"add wraps", [](U, U, I v, I r, L l) { return CRYPTO_atomic_add(v, 1, r, l); },
     0, 0, 0, INT32_MAX, INT32_MIN, INT32_MIN},
    {"load_int", [](U, U, I v, I r, L l) { return CRYPTO_atomic_load_int(v, r, l); },
     0, 0, 0, -9, -9, -9},
};

TEST_F(Atomics, OperateUnderTheLockAndRefuseANullOne) {
  CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
  ASSERT_NE(lock, nullptr);
  for (const AtomicCase &c : kAtomics) {
    uint64_t v64 = c.v64, r64 = 0;
    int32_t v32 = c.v32, r32 = 0;
    // The refused call comes first, on the initial values. As it must change nothing, the same
    // variables then serve for the locked call without being set again.
    EXPECT_EQ(c.op(&v64, &r64, &v32, &r32, nullptr), 0) << c.name;
    EXPECT_EQ(v64, c.v64) << c.name << ": untouched without a lock";
    EXPECT_EQ(v32, c.v32) << c.name << ": untouched without a lock";
    EXPECT_EQ(r64, 0u) << c.name;
    EXPECT_EQ(r32, 0) << c.name;

    EXPECT_EQ(c.op(&v64, &r64, &v32, &r32, lock), 1) << c.name;
    EXPECT_EQ(v64, c.want_v64) << c.name;
    EXPECT_EQ(r64, c.want_r64) << c.name;
    EXPECT_EQ(v32, c.want_v32) << c.name;
    EXPECT_EQ(r32, c.want_r32) << c.name;
  }
  CRYPTO_THREAD_lock_free(lock);
}

TEST_F(Atomics, AddsFromManyTasksAllCount) {
  CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
  ASSERT_NE(lock, nullptr);
  int32_t counter = 0;
  std::vector<std::thread> tasks;
  for (int i = 0; i < 4; ++i)
    tasks.emplace_back([&] {
      // Each task has its own result slot; only the counter is shared. Four tasks of 1000 adds
      // must give 4000, and a lost update would make the total smaller.
      int32_t r;
      for (int k = 0; k < 1000; ++k) CRYPTO_atomic_add(&counter, 1, &r, lock);
    });
  for (auto &t : tasks) t.join();
  EXPECT_EQ(counter, 4000);
  CRYPTO_THREAD_lock_free(lock);
}

// ---- thread-local keys ----

TEST_F(ThreadLocal, ValuesOfTasksStayApart) {
  CRYPTO_THREAD_LOCAL key = nullptr;
  ASSERT_EQ(CRYPTO_THREAD_init_local(&key, nullptr), 1);
  int mine = 0, theirs = 0;
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, nullptr), 0) << "nothing to clear";
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &mine), 1);
  std::thread([&] {
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &theirs), 1);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), &theirs);
    // This third task runs while the first two both hold values under the key, so a null here
    // shows that neither value leaks to a newcomer.
    std::thread([&] { EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr) << "a third task"; }).join();
  }).join();
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), &mine);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &theirs), 1) << "a second set replaces";
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), &theirs);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, nullptr), 1);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&key), 1) << "with the other task's entry still there";
  EXPECT_EQ(key, nullptr);
  // After cleanup the key is null, and the calls below treat it like a key never made: reads give
  // null, while set and cleanup return 0.
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&key), 0);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &mine), 0);
  EXPECT_EQ(CRYPTO_THREAD_get_local(nullptr), nullptr);
  EXPECT_EQ(CRYPTO_THREAD_set_local(nullptr, &mine), 0);
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(nullptr), 0);
}

// Counting hooks, installed in an opener of its own before its first
// allocation: they show what the key holds.
long g_blocks;
// Counts successful allocations only, and the matching free ignores null, so g_blocks is the
// number of blocks currently held. It needs no atomic, as the main task waits in join while
// another task allocates.
void *counting_malloc(uint32_t n, const char *, int) {
  void *p = rt_malloc(n);
  if (p != nullptr) ++g_blocks;
  return p;
}
void counting_free(void *p, const char *, int) {
  if (p != nullptr) --g_blocks;
  rt_free(p);
}

// The block count goes 1 for the record, 3 with table and first entry, 4 with the second task's
// entry. The first clearing keeps its entry as the spare, so it stays 4; the second frees its
// entry, leaving 3: record, table and one spare.
TEST_F(ThreadLocal, TheTableAndOneGivenUpEntryStayForTheNextValues) {
  qtest::FreshOpener opener;
  ASSERT_EQ(CRYPTO_set_mem_functions(counting_malloc, nullptr, counting_free), 1);
  g_blocks = 0;
  CRYPTO_THREAD_LOCAL key = nullptr;
  ASSERT_EQ(CRYPTO_THREAD_init_local(&key, nullptr), 1);
  EXPECT_EQ(g_blocks, 1) << "the key's record";
  int a = 0, b = 0;
  ASSERT_EQ(CRYPTO_THREAD_set_local(&key, &a), 1);
  EXPECT_EQ(g_blocks, 3) << "table and entry";
  uintptr_t base = opener.base();
  std::thread([&] {
    // The new task enters the fresh opener through its base, since the key and the counting hooks
    // were set up under that opener.
    krvn::data::Scope s(base);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &b), 1);
    EXPECT_EQ(g_blocks, 4);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, nullptr), 1);
    EXPECT_EQ(g_blocks, 4) << "the entry given up is kept";
  }).join();
  EXPECT_EQ(CRYPTO_THREAD_set_local(&key, nullptr), 1);
  EXPECT_EQ(g_blocks, 3) << "a second entry given up is freed";
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);

  // A value set and cleared around each call takes the kept entry, even
  // with allocation failing.
  qx_fault_set("alloc", 1);
  // Repeating the round shows that each clearing puts the entry back as the spare; if it were
  // freed, the next set would have to allocate and fail.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &a), 1);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), &a);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, nullptr), 1);
  }
  // An entry that cannot be had: 0, and nothing left behind.
  ASSERT_EQ(CRYPTO_THREAD_set_local(&key, &a), 1);
  // The main task's value now occupies the only spare entry, so this task needs a new one and the
  // allocation fault makes its set return 0.
  std::thread([&] {
    krvn::data::Scope s(base);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&key, &b), 0);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr);
  }).join();
  qx_fault_set("alloc", 0);
  EXPECT_EQ(g_blocks, 3);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&key), &a);
  // Cleanup happens with a value still set; it must release the record, the table and the entry in
  // use, bringing the count from 3 to 0.
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&key), 1);
  EXPECT_EQ(g_blocks, 0);
}

// A task reads its values without the key's lock from what it remembers;
// a key made after another ended, at the same address or not, starts empty
// however the task knew the one before.
TEST_F(ThreadLocal, AKeyMadeAfterAnotherEndedStartsEmpty) {
  int a = 0, b = 0;
  for (int round = 0; round < 3; ++round) {
    CRYPTO_THREAD_LOCAL key = nullptr;
    ASSERT_EQ(CRYPTO_THREAD_init_local(&key, nullptr), 1);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), nullptr) << round;
    // The values alternate between a and b, so a value remembered from the previous round would
    // differ from the one expected now.
    ASSERT_EQ(CRYPTO_THREAD_set_local(&key, round % 2 == 0 ? &a : &b), 1);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&key), round % 2 == 0 ? &a : &b);
    EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&key), 1);
  }
  // More keys than a task remembers, each read in turn, keep their values.
  constexpr int kKeys = 9;
  CRYPTO_THREAD_LOCAL keys[kKeys] = {};
  int values[kKeys] = {};
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(CRYPTO_THREAD_init_local(&keys[i], nullptr), 1);
    ASSERT_EQ(CRYPTO_THREAD_set_local(&keys[i], &values[i]), 1);
  }
  // The second pass returns to key 0 after the eight others have been read, so a value pushed out
  // of the task's memory must be found again through the key.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kKeys; ++i) EXPECT_EQ(CRYPTO_THREAD_get_local(&keys[i]), &values[i]) << i;
  for (CRYPTO_THREAD_LOCAL &k : keys) EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&k), 1);
}

// ---- read-copy-update ----

struct Trace {
  // Callbacks append here without a bounds check, so a test may let at most four run on one trace.
  int order[4];
  int n;
};
// The data is a pair of the trace and the number to record. The pairs are locals of the test, so
// they must outlive the synchronize call that runs the callbacks.
void record_cb(void *data) {
  auto *p = static_cast<std::pair<Trace *, int> *>(data);
  p->first->order[p->first->n++] = p->second;
}

TEST_F(Rcu, DeferredCallbacksRunAtSynchronizeNewestFirst) {
  CRYPTO_RCU_LOCK *lock = krvn_rcu_lock_new(1, nullptr);
  ASSERT_NE(lock, nullptr);
  Trace t{};
  std::pair<Trace *, int> one{&t, 1}, two{&t, 2}, three{&t, 3};
  krvn_rcu_write_lock(lock);
  EXPECT_EQ(krvn_rcu_call(lock, record_cb, &one), 1);
  EXPECT_EQ(krvn_rcu_call(lock, record_cb, &two), 1);
  krvn_rcu_write_unlock(lock);
  // Queued outside the write lock, and still accepted. Being the newest, it is expected to run
  // first, giving the order 3, 2, 1.
  EXPECT_EQ(krvn_rcu_call(lock, record_cb, &three), 1);
  EXPECT_EQ(t.n, 0) << "nothing before synchronize";
  krvn_synchronize_rcu(lock);
  ASSERT_EQ(t.n, 3);
  EXPECT_EQ(t.order[0], 3);
  EXPECT_EQ(t.order[1], 2);
  EXPECT_EQ(t.order[2], 1);
  krvn_synchronize_rcu(lock);
  EXPECT_EQ(t.n, 3) << "each callback runs once";

  void *shared = &one;
  void *fresh = &two;
  krvn_rcu_read_lock(lock);
  EXPECT_EQ(krvn_rcu_uptr_deref(&shared), &one);
  krvn_rcu_read_unlock(lock);
  // The new value is passed by the address of the variable that holds it, so after the call shared
  // points to two. The pairs serve here merely as distinct addresses.
  krvn_rcu_assign_uptr(&shared, &fresh);
  EXPECT_EQ(shared, &two);
  krvn_rcu_lock_free(lock);
  krvn_rcu_lock_free(nullptr);
}

TEST_F(Rcu, FailedAllocationsLeaveNothing) {
  long live = qx_exec_live_objects();
  qx_fault_set("alloc", 1);
  EXPECT_EQ(krvn_rcu_lock_new(1, nullptr), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(qx_exec_live_objects(), live);

  CRYPTO_RCU_LOCK *lock = krvn_rcu_lock_new(1, nullptr);
  ASSERT_NE(lock, nullptr);
  Trace t{};
  std::pair<Trace *, int> one{&t, 1};
  // Switched on only after the lock exists, so that the allocation that fails is the one for
  // queuing the callback.
  qx_fault_set("alloc", 1);
  EXPECT_EQ(krvn_rcu_call(lock, record_cb, &one), 0);
  qx_fault_set("alloc", 0);
  // Synchronizing shows that the refused callback was not queued: the trace stays empty.
  krvn_synchronize_rcu(lock);
  EXPECT_EQ(t.n, 0);
  EXPECT_EQ(krvn_rcu_call(lock, record_cb, &one), 1);
  krvn_rcu_lock_free(lock);  // a callback never synchronized goes with the lock
  // The pending callback was discarded, not run, so code that relies on a callback's effect must
  // synchronize before freeing the lock.
  EXPECT_EQ(t.n, 0);
  EXPECT_EQ(qx_exec_live_objects(), live);
}

}  // namespace
