/*
 * Exercises the exec interface that qx_exec_iface() returns: memory pools, vectors, mutexes,
 * tasks, CPU queries, injected faults and a small 68k emulator. The pool tests differ by build:
 * with QX_EXEC_SEPARATE_BLOCKS they ask the address checker about block ends, otherwise they check
 * where blocks lie inside puddles. Object counts, fault switches and the process kind outlast a
 * single test, so tests compare counts with a value read at the start and turn the switches off
 * again. The emulation tests spell out 68k opcodes as words and run them through EmulateTags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>

#include "platform/common/fault.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec_control.h"

#if QX_EXEC_SEPARATE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace {

ExecIFace *X() { return qx_exec_iface(); }

// In puddle builds small blocks are cut from a puddle and blocks over the threshold stand alone,
// so these two numbers decide which path a test takes. The pool's name matters too: the death test
// matches it in the deletion message.
APTR make_pool(ULONG puddle, ULONG threshold, ULONG flags = MEMF_SHARED, ULONG protect = 1) {
  TagItem t[] = {{ASOPOOL_MFlags, flags},
                 {ASOPOOL_Puddle, puddle},
                 {ASOPOOL_Threshold, threshold},
                 {ASOPOOL_Name, reinterpret_cast<QX_WORD>("Quorix test")},
                 {ASOPOOL_Protected, protect},
                 {TAG_END, 0}};
  return X()->AllocSysObject(X(), ASOT_MEMPOOL, t);
}

// Deleting a pool frees what is left in it in every build; what was left is
// counted (and in the address-checking builds fatal unless turned off).
TEST(ExecPool, DeletionFreesAndCountsTheBlocksLeftInIt) {
  long before = qx_exec_live_objects();
  long leaks = qx_exec_pool_leaks();
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  void *small = X()->AllocPooled(X(), pool, 100);
  // 5000 is over the threshold of 4096 and 100 is under it, so one block of either kind is left
  // for the deletion to find.
  void *big = X()->AllocPooled(X(), pool, 5000);
  void *gone = X()->AllocPooled(X(), pool, 40);
  ASSERT_TRUE(small && big && gone);
  // The pool itself counts as an object: one pool and three blocks make four.
  EXPECT_EQ(qx_exec_live_objects(), before + 4);
  X()->FreePooled(X(), pool, gone, 40);
  // Two blocks are still allocated, so in address-checking builds the deletion would end the
  // program without this. The setting is put back right after it for the tests that follow.
  qx_exec_set_pool_leaks_fatal(0);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  qx_exec_set_pool_leaks_fatal(QX_EXEC_SEPARATE_BLOCKS);
  EXPECT_EQ(qx_exec_live_objects(), before);
  // The leak count only grows by what was left: small and big, but not gone, which was freed. The
  // live count above still returns to its start, as the leftovers are freed too.
  EXPECT_EQ(qx_exec_pool_leaks(), leaks + 2);

  pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  X()->FreePooled(X(), pool, X()->AllocPooled(X(), pool, 16), 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks + 2) << "an emptied pool leaves nothing";
}

// Each task counts its own objects; what a task left when it ended, and
// what another task freed, stay in the count, however many tasks came and went.
TEST(ExecPool, TheLiveCountHoldsAcrossTasksThatComeAndGo) {
  const long before = qx_exec_live_objects();
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  constexpr int kTasks = 40;
  void *left[kTasks] = {};
  for (int round = 0; round < 2; ++round) {
    std::thread batch[kTasks / 2];
    for (int i = 0; i < kTasks / 2; ++i) {
      // Each thread gets its own element, so the array needs no lock. Round 1 with i = 3 writes
      // left[23]. The pointer is captured by value because i has moved on by the time the thread
      // runs.
      void **slot = &left[round * (kTasks / 2) + i];
      batch[i] = std::thread([pool, slot] {
        X()->FreePooled(X(), pool, X()->AllocPooled(X(), pool, 24), 24);
        *slot = X()->AllocPooled(X(), pool, 32);
      });
    }
    // The first twenty tasks have ended before the second round starts, so new tasks follow dead
    // ones. Joining also makes the slots readable here.
    for (std::thread &t : batch) t.join();
  }
  EXPECT_EQ(qx_exec_live_objects(), before + 1 + kTasks) << "the pool and one block per ended task";
  for (void *m : left) {
    ASSERT_NE(m, nullptr);
    // These blocks are freed by a task that allocated none of them, and the total must still fall
    // by all 40.
    X()->FreePooled(X(), pool, m, 32);
  }
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

// Only a pool made with MEMF_CLEAR clears its blocks, reused ones too; the
// address-checking builds fill the others, so no caller relies on zeros.
TEST(ExecPool, BlocksStartClearedAndFailuresAreInjected) {
#if QX_EXEC_SEPARATE_BLOCKS
  APTR plain = make_pool(8192, 4096);
  ASSERT_NE(plain, nullptr);
  for (ULONG size : {16u, 9000u}) {
    auto *m = static_cast<unsigned char *>(X()->AllocPooled(X(), plain, size));
    ASSERT_NE(m, nullptr) << size;
    // Checking both ends shows that the fill covers the whole block, for a size under the
    // threshold and one over it.
    EXPECT_TRUE(m[0] != 0 && m[size - 1] != 0) << size;
    X()->FreePooled(X(), plain, m, size);
  }
  X()->FreeSysObject(X(), ASOT_MEMPOOL, plain);
#endif
  // A pool without its lock takes the same path through its blocks.
  for (ULONG protect : {1u, 0u}) {
    APTR pool = make_pool(8192, 4096, MEMF_SHARED | MEMF_CLEAR, protect);
    ASSERT_NE(pool, nullptr);
    // 4096 is exactly the threshold and 4097 is one past it; 9000 is larger than a whole puddle.
    for (ULONG size : {1u, 16u, 100u, 4096u, 4097u, 9000u}) {
      auto *m = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, size));
      ASSERT_NE(m, nullptr) << size << (protect ? "" : ", unprotected");
      for (ULONG i = 0; i < size; ++i) ASSERT_EQ(m[i], 0) << size << " at " << i;
      // The block goes back dirty, so if the next one of this size reuses it without clearing,
      // 0xEE shows up in the second check.
      std::memset(m, 0xEE, size);
      X()->FreePooled(X(), pool, m, size);
      m = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, size));
      ASSERT_NE(m, nullptr) << size << (protect ? "" : ", unprotected");
      for (ULONG i = 0; i < size; ++i) ASSERT_EQ(m[i], 0) << "again, " << size << " at " << i;
      X()->FreePooled(X(), pool, m, size);
    }
    // A size of zero and a null pool both give null instead of a block.
    EXPECT_EQ(X()->AllocPooled(X(), pool, 0), nullptr);
    EXPECT_EQ(X()->AllocPooled(X(), nullptr, 16), nullptr);

    long live = qx_exec_live_objects();
    // The armed number is how many operations still succeed: with 1, the first allocation passes
    // and the second fails.
    qx_fault_arm(1);
    void *first = X()->AllocPooled(X(), pool, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(X()->AllocPooled(X(), pool, 16), nullptr);
    EXPECT_TRUE(qx_fault_fired());
    EXPECT_STREQ(qx_fault_last(), "exec.AllocPooled");
    qx_fault_disarm();
    // The named switch is a second way to refuse allocations. It has no countdown and is turned
    // off by hand.
    qx_fault_set("alloc", 1);
    EXPECT_EQ(X()->AllocPooled(X(), pool, 16), nullptr);
    qx_fault_set("alloc", 0);
    // Three allocations were tried since live was read, and only first was granted.
    EXPECT_EQ(qx_exec_live_objects(), live + 1) << "a refused block is not counted";
    X()->FreePooled(X(), pool, first, 16);
    // Freeing null is allowed and must not lower the count.
    X()->FreePooled(X(), pool, nullptr, 16);
    EXPECT_EQ(qx_exec_live_objects(), live);
    X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  }

  qx_fault_set("pool", 1);
  EXPECT_EQ(make_pool(8192, 4096), nullptr);
  qx_fault_set("pool", 0);
}

#if QX_EXEC_SEPARATE_BLOCKS

// Each block is the C library's own, so the address checker guards its end
// and keeps freed blocks from being handed out again at once.
TEST(ExecSeparatePool, EveryBlockIsAllocatedOnItsOwn) {
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  auto *a = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  auto *b = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  ASSERT_TRUE(a && b);
  // The block is 16 bytes long, so a + 16 is the first byte past it. If both blocks were cut from
  // one puddle, that byte could belong to a neighbour and be readable.
  EXPECT_TRUE(__asan_address_is_poisoned(a + 16));
  EXPECT_TRUE(__asan_address_is_poisoned(b + 16));
  X()->FreePooled(X(), pool, a, 16);
  EXPECT_TRUE(__asan_address_is_poisoned(a));
  auto *c = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  // The address checker holds freed memory back for a while, so a block of the same size must come
  // from elsewhere.
  EXPECT_NE(c, a);
  X()->FreePooled(X(), pool, b, 16);
  X()->FreePooled(X(), pool, c, 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
}

// Misuse that corrupts a puddle pool on the real system stops the program.
TEST(ExecSeparatePoolDeathTest, ForeignBlocksWrongSizesAndLeftBlocksAreFatal) {
  // In this style each death check starts the test program afresh in a child process instead of
  // only forking, which suits a program that also runs threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  APTR pool = make_pool(8192, 4096);
  APTR other = make_pool(8192, 4096);
  ASSERT_TRUE(pool && other);
  void *m = X()->AllocPooled(X(), pool, 48);
  ASSERT_NE(m, nullptr);
  // The fatal call happens in the child, so m and both pools are untouched here. That is why the
  // same block serves all three checks and is freed normally at the end.
  EXPECT_DEATH(X()->FreePooled(X(), other, m, 48), "did not hand out");
  EXPECT_DEATH(X()->FreePooled(X(), pool, m, 32), "a size other than the one allocated");
  // Only m is left, hence 1 block of 48 bytes. The text is a regular expression, so the literal
  // parentheses are escaped.
  EXPECT_DEATH(X()->FreeSysObject(X(), ASOT_MEMPOOL, pool),
               "pool \"Quorix test\" deleted with 1 blocks \\(48 bytes\\) still allocated"
               ".*48-byte region.*leak of its owner");
  X()->FreePooled(X(), pool, m, 48);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, other);
}

#else

// Piece sizes are requests rounded up to a multiple of 16, and a freed piece is found again by
// that rounded size. The requests 100, 120 and 97 become 112, 128 and 112.
TEST(ExecPuddlePool, SmallBlocksShareAPuddleAndAreReusedBySize) {
  long before = qx_exec_live_objects();
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  auto *a = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 100));
  auto *b = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 100));
  auto *big = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 5000));
  ASSERT_TRUE(a && b && big);
  EXPECT_EQ(b, a + 112) << "pieces are rounded to 16 bytes and laid end to end";
  std::memset(a, 1, 100);
  std::memset(big, 2, 5000);
  EXPECT_EQ(b[0], 0);
  X()->FreePooled(X(), pool, a, 100);
  // 120 rounds to 128, which does not fit the freed piece of 112.
  auto *other = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 120));
  EXPECT_NE(other, a) << "a freed piece serves only its own rounded size";
  auto *c = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 97));
  EXPECT_EQ(c, a) << "a freed piece of the same rounded size is used again";
  EXPECT_EQ(c[0], 0);
  // A block is freed with the size asked for, here 97, although the piece was first handed out for
  // 100; both round to 112.
  X()->FreePooled(X(), pool, c, 97);
  X()->FreePooled(X(), pool, other, 120);
  X()->FreePooled(X(), pool, b, 100);
  X()->FreePooled(X(), pool, big, 5000);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

// A 256-byte puddle holds 256 / 16 = 16 pieces of 16 bytes, so the seventeenth request needs
// another puddle.
TEST(ExecPuddlePool, AFullPuddleStartsAnotherAndLargeBlocksStandAlone) {
  APTR pool = make_pool(256, 128);
  ASSERT_NE(pool, nullptr);
  unsigned char *m[17];
  for (auto &p : m) {
    p = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
    ASSERT_NE(p, nullptr);
  }
  for (int i = 1; i < 16; ++i) EXPECT_EQ(m[i], m[0] + 16 * i) << i;
  // Either side will do, as nothing fixes the order in which two puddles lie in memory.
  EXPECT_TRUE(m[16] < m[0] || m[16] >= m[0] + 256) << "the seventeenth piece is in a new puddle";
  // 129 is one byte over the threshold, the smallest size that must stand alone.
  auto *large = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 129));
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(large + 129 <= m[16] || large >= m[16] + 16);
  auto *next = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  // Had the large block been cut from the current puddle, this piece would not follow m[16]
  // directly.
  EXPECT_EQ(next, m[16] + 16) << "a large block takes nothing from the puddle";
  X()->FreePooled(X(), pool, large, 129);
  X()->FreePooled(X(), pool, next, 16);
  for (auto *p : m) X()->FreePooled(X(), pool, p, 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
}

// Large blocks are freed in any order, and the pool's deletion frees and
// counts the ones left, whatever was freed around them.
TEST(ExecPuddlePool, LargeBlocksAreFreedInAnyOrder) {
  long leaks = qx_exec_pool_leaks();
  APTR pool = make_pool(256, 128, MEMF_CLEAR);
  ASSERT_NE(pool, nullptr);
  unsigned char *big[4];
  for (size_t i = 0; i < 4; ++i) {
    // The sizes 1000 to 1003 are all over the threshold of 128, and the odd ones show that
    // alignment does not depend on the size.
    big[i] = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 1000 + i));
    ASSERT_NE(big[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big[i]) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(std::all_of(big[i], big[i] + 1000 + i, [](unsigned char c) { return c == 0; }));
    std::memset(big[i], 0x5A, 1000 + i);
  }
  // The second, the last and then the first block go, which leaves big[2] with every neighbour
  // already freed when the pool is deleted.
  X()->FreePooled(X(), pool, big[1], 1001);
  X()->FreePooled(X(), pool, big[3], 1003);
  X()->FreePooled(X(), pool, big[0], 1000);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks + 1) << "the one large block left";
}

#endif

TEST(ExecMemory, VectorsCanBeClearedAndFreedNull) {
  TagItem t[] = {{AVT_Type, MEMF_SHARED}, {AVT_ClearWithValue, 0xAB}, {TAG_END, 0}};
  // The bytes are read as unsigned char, because 0xAB in a signed char would be negative and never
  // equal 0xAB.
  auto *m = static_cast<unsigned char *>(X()->AllocVecTags(X(), 32, t));
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(m[i], 0xAB);
  X()->FreeVec(X(), m);
  X()->FreeVec(X(), nullptr);
}

TEST(ExecMutex, IsRecursiveAndAttemptFailsForOtherTasks) {
  APTR m = X()->AllocSysObject(X(), ASOT_MUTEX, nullptr);
  ASSERT_NE(m, nullptr);
  X()->MutexObtain(X(), m);
  EXPECT_TRUE(X()->MutexAttempt(X(), m)) << "the owner may obtain it again";
  BOOL other = 1;
  // The attempt has to come from another thread, since the owner's own would succeed. Joining
  // before the check makes the result readable.
  std::thread([&] { other = X()->MutexAttempt(X(), m); }).join();
  EXPECT_FALSE(other);
  // Obtain and the successful attempt each took the mutex once, so it needs two releases before it
  // can be deleted.
  X()->MutexRelease(X(), m);
  X()->MutexRelease(X(), m);
  X()->FreeSysObject(X(), ASOT_MUTEX, m);
}

TEST(ExecTasks, EachThreadIsItsOwnTask) {
  Task *mine = X()->FindTask(X(), nullptr);
  EXPECT_EQ(mine, X()->FindTask(X(), nullptr));
  Task *other = nullptr;
  std::thread([&] { other = X()->FindTask(X(), nullptr); }).join();
  EXPECT_NE(other, mine);
  // Rules out 0 and 1 as task addresses.
  EXPECT_GT(reinterpret_cast<uintptr_t>(mine), 1u);
}

// A task becomes a dos process in place, numbered once; processes of two
// tasks never share a number.
TEST(ExecTasks, ATaskBecomesAProcessWhenAsked) {
  // The test expects to start as a plain task, which is why it turns the process back into one at
  // the end.
  Task *mine = X()->FindTask(X(), nullptr);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_TASK);
  const ULONG id = qx_exec_set_process(1);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(X()->FindTask(X(), nullptr), mine);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_PROCESS);
  // The task's address did not change, so the same pointer can be read as a Process that begins
  // with its Task.
  EXPECT_EQ(reinterpret_cast<const Process *>(mine)->pr_ProcessID, id);
  // Asking again must return the same number, not hand out a new one.
  EXPECT_EQ(qx_exec_set_process(1), id);
  ULONG other = 0;
  std::thread([&] { other = qx_exec_set_process(1); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, id);
  // Zero undoes the change: there is no process number to return, and the node type goes back to
  // NT_TASK.
  EXPECT_EQ(qx_exec_set_process(0), 0u);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_TASK);
}

TEST(ExecCpu, ReportsWhatTestsSet) {
  qx_exec_set_cpu(CPUFAMILY_74XX, CPUTYPE_MPC7450, VECTORTYPE_ALTIVEC);
  ULONG family = 0, model = 0, vector = 9;
  // Each tag carries the address of a variable that GetCPUInfo fills in, so the same list can be
  // used again after the CPU is changed.
  TagItem q[] = {{GCIT_Family, reinterpret_cast<QX_WORD>(&family)},
                 {GCIT_Model, reinterpret_cast<QX_WORD>(&model)},
                 {GCIT_VectorUnit, reinterpret_cast<QX_WORD>(&vector)},
                 {TAG_END, 0}};
  X()->GetCPUInfo(X(), q);
  EXPECT_EQ(family, static_cast<ULONG>(CPUFAMILY_74XX));
  EXPECT_EQ(model, static_cast<ULONG>(CPUTYPE_MPC7450));
  EXPECT_EQ(vector, static_cast<ULONG>(VECTORTYPE_ALTIVEC));
  qx_exec_set_cpu(CPUFAMILY_4XX, CPUTYPE_PPC440, VECTORTYPE_NONE);
  X()->GetCPUInfo(X(), q);
  EXPECT_EQ(vector, static_cast<ULONG>(VECTORTYPE_NONE));
  EXPECT_EQ(model, static_cast<ULONG>(CPUTYPE_PPC440));
}

TEST(ExecFault, CountdownFailsExactlyTheArmedOperation) {
  // Armed with 2, two hits pass and the third fails. The name given to the failing hit is what
  // qx_fault_last() reports afterwards.
  qx_fault_arm(2);
  EXPECT_EQ(qx_fault_hit("a"), 0);
  EXPECT_EQ(qx_fault_hit("b"), 0);
  EXPECT_EQ(qx_fault_hit("c"), 1);
  EXPECT_STREQ(qx_fault_last(), "c");
  EXPECT_EQ(qx_fault_hit("d"), 0) << "it fires once";
  EXPECT_EQ(qx_fault_fired(), 1);
  // The switch that refuses pool blocks refuses vectors as well.
  qx_fault_set("alloc", 1);
  EXPECT_EQ(X()->AllocVecTags(X(), 8, nullptr), nullptr);
  qx_fault_set("alloc", 0);
  APTR m = X()->AllocVecTags(X(), 8, nullptr);
  EXPECT_NE(m, nullptr);
  X()->FreeVec(X(), m);
}

// Folds the first n stack longwords into hex digits. The user pointer is no address but the count
// n itself; with 1, 2, 3 on the stack the result is 0x123.
QX_WORD sum_routine(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto n = reinterpret_cast<uintptr_t>(user);
  QX_WORD v = 0;
  for (uintptr_t i = 0; i < n; ++i) v = v * 16 + stack[i];  // order shows in the digits
  return v;
}

TEST(ExecEmulation, RunsPushCallAdjustReturn) {
  APTR code = qx_emul_register(sum_routine, reinterpret_cast<void *>(3));
  EXPECT_FALSE(X()->IsNative(X(), code));
  EXPECT_TRUE(X()->IsNative(X(), reinterpret_cast<const void *>(&sum_routine)));
  // move.l d2,-(a7); move.l d1,-(a7); move.l d0,-(a7); jsr (a5); lea 12(a7),a7; rts
  const UWORD seq[] = {0x2F02, 0x2F01, 0x2F00, 0x4E95, 0x4FEF, 12, 0x4E75};
  // Registers are numbered upwards from ET_RegisterD0, so D0, D1 and D2 start as 1, 2 and 3.
  TagItem t[] = {{ET_RegisterA5, reinterpret_cast<QX_WORD>(code)}, {ET_RegisterD0, 1},
                 {ET_RegisterD0 + 1, 2}, {ET_RegisterD0 + 2, 3}, {TAG_END, 0}};
  // D2 is pushed first and D0 last, so the routine sees D0 as stack[0]. The LEA then drops the 12
  // bytes of arguments so that RTS finds the right longword.
  EXPECT_EQ(X()->EmulateTags(X(), seq, t), 0x123u);
  qx_emul_unregister(code);
}

// Runs code with the given registers and returns D0 as it stands at the end. Code the emulator
// will not run gives 0, which several tests below rely on.
QX_WORD run(const UWORD *code, QX_WORD a5 = 0, QX_WORD a6 = 0, QX_WORD d0 = 0, QX_WORD d1 = 0) {
  TagItem t[] = {{ET_RegisterA5, a5}, {ET_RegisterA0 + 6, a6}, {ET_RegisterD0, d0}, {ET_RegisterD0 + 1, d1},
                 {TAG_END, 0}};
  return X()->EmulateTags(X(), code, t);
}

TEST(ExecEmulation, MoveqSignExtendsItsByteToALongword) {
  struct Case {
    UWORD op;
    QX_WORD d0;
  } cases[] = {{0x7000, 0}, {0x7001, 1}, {0x707F, 0x7F}, {0x7080, 0xFFFFFF80u}, {0x70FF, 0xFFFFFFFFu}};
  for (const Case &c : cases) {
    const UWORD code[] = {c.op, 0x4E75};
    // D0 starts with all its upper bytes in use, so a MOVEQ that wrote only the low byte would
    // show.
    EXPECT_EQ(run(code, 0, 0, 0x12345678), c.d0) << std::hex << c.op;
  }
  // MOVEQ #-2,D3 leaves D0 alone; the register field is bits 9-11.
  const UWORD d3[] = {0x76FE, 0x4E75};
  EXPECT_EQ(run(d3, 0, 0, 0x55), 0x55u);
}

TEST(ExecEmulation, BeqFollowsTheZeroOfMoveqAndTst) {
  // moveq #v,d1; moveq #9,d0; tst.l d1; beq.s +2; moveq #5,d0; rts
  for (UWORD v : {UWORD{0}, UWORD{1}, UWORD{0xFF}}) {
    // The MOVEQ to D0 clears the zero flag, so the branch depends on TST alone. With v = 0 it
    // skips the MOVEQ #5 and D0 stays 9; with 1 or 0xFF it falls through to 5.
    const UWORD code[] = {static_cast<UWORD>(0x7200 | v), 0x7009, 0x4A81, 0x6702, 0x7005, 0x4E75};
    EXPECT_EQ(run(code), v == 0 ? 9u : 5u) << v;
  }
  const UWORD word_form[] = {0x6700, 2, 0x4E75};  // BEQ.W is not emulated
  // D0 starts as 7, so a result of 0 means the run was given up, not that it reached RTS.
  EXPECT_EQ(run(word_form, 0, 0, 7), 0u);
}

struct VectorCall {
  // 99 is no index of the ten-entry table, so an unrecorded call cannot pass for vector 0.
  ULONG vector = 99;
  QX_WORD d0 = 0, d1 = 0, a6 = 0;
  int calls = 0;
};
VectorCall g_vector_call;
QX_WORD record_vector(QxEmulRegs *r, ULONG vector) {
  // The old call count is read before the assignment replaces the struct, so the count goes on
  // while the other fields are overwritten.
  g_vector_call = {vector, r->d[0], r->d[1], r->a[6], g_vector_call.calls + 1};
  return 77;
}
const Qx68kVectors kTestVectors = {10, record_vector};

TEST(ExecEmulation, JsrThroughA6CallsTheVectorAtItsNegativeOffset) {
  TagItem lt[] = {{CLT_Vector68K, reinterpret_cast<QX_WORD>(&kTestVectors)}, {TAG_END, 0}};
  Library *lib = X()->CreateLibrary(X(), lt);
  ASSERT_NE(lib, nullptr);
  const auto a6 = reinterpret_cast<QX_WORD>(lib);
  // moveq #5,d0; jsr d16(a6); rts
  struct Case {
    // Vector n lies at -6 * (n + 1): -6 is vector 0, -30 is 4 and -60 is 9, the last of ten. The
    // refused cases are one past the table, an offset that is no multiple of 6, zero or positive
    // offsets, and no library in A6.
    int16_t d;
    QX_WORD a6;
    bool called;
    ULONG vector;
  } cases[] = {{-6, a6, true, 0},  {-30, a6, true, 4}, {-60, a6, true, 9}, {-66, a6, false, 0},
               {-31, a6, false, 0}, {6, a6, false, 0},  {0, a6, false, 0},   {-30, 0, false, 0}};
  for (const Case &c : cases) {
    g_vector_call = {};
    // The cast keeps the two's complement bits of the displacement, so -6 becomes 0xFFFA.
    const UWORD code[] = {0x7005, 0x4EAE, static_cast<UWORD>(c.d), 0x4E75};
    EXPECT_EQ(run(code, 0, c.a6), c.called ? 77u : 0u) << c.d;
    EXPECT_EQ(g_vector_call.calls, c.called ? 1 : 0) << c.d;
    if (c.called) {
      EXPECT_EQ(g_vector_call.vector, c.vector);
      EXPECT_EQ(g_vector_call.d0, 5u);
      EXPECT_EQ(g_vector_call.a6, a6);
    }
  }
  X()->DeleteLibrary(X(), lib);
}

// A 68k C function in memory: it saves A6, loads its two stack arguments
// into D0 and D1 past the return address, hands them to native code
// through the trap, and restores A6.
struct TrapCode {
  // The displacements 8 and 12 skip the saved A6 and the return address, four bytes each, to reach
  // the two arguments.
  UWORD head[7];
  QxEmulNative trap;
  UWORD tail[3];
};
// 3 and 4 give 0x34, and the extra 0x100 appears only if A6 still holds the caller's 0x66.
QX_WORD combine(QxEmulRegs *r) { return r->d[0] * 16 + r->d[1] + (r->a[6] == 0x66 ? 0x100 : 0); }
constexpr TrapCode kTrapCode = {{0x2F0E, 0x202F, 8, 0x222F, 12, EMUL_TRAP_NATIVE, 0},
                                &combine,
                                {0x2C5F, 0x4E75, 0}};

TEST(ExecEmulation, CodeInMemoryRunsWithItsArgumentsBelowTheReturnAddress) {
  EXPECT_TRUE(X()->IsNative(X(), &kTrapCode));
  // Until it is registered, the address counts as native code; registering is what lets JSR enter
  // it as 68k code.
  qx_emul_register_code(&kTrapCode);
  EXPECT_FALSE(X()->IsNative(X(), &kTrapCode));
  // The bridge's form: move.l d1,-(a7); move.l d0,-(a7); jsr (a5); lea 8(a7),a7; rts
  const UWORD call[] = {0x2F01, 0x2F00, 0x4E95, 0x4FEF, 8, 0x4E75};
  EXPECT_EQ(run(call, reinterpret_cast<QX_WORD>(&kTrapCode), 0x66, 3, 4), 0x134u);
  // JMP pushes nothing, so everything lies four bytes nearer: 8(a7) finds the second argument and
  // 12(a7) is past the end.
  const UWORD jump[] = {0x2F01, 0x2F00, 0x4ED5};
  EXPECT_EQ(run(jump, reinterpret_cast<QX_WORD>(&kTrapCode), 0, 3, 4), 0u)
      << "a jump leaves no return address: the second load falls off the stack";
  qx_emul_unregister_code(&kTrapCode);
  EXPECT_EQ(run(call, reinterpret_cast<QX_WORD>(&kTrapCode), 0x66, 3, 4), 0u) << "no longer 68k code";
}

TEST(ExecEmulation, StackLoadsStayOnLongwordsInsideTheStack) {
  // move.l d1,-(a7); move.l d0,-(a7); moveq #0,d0; lea 4(a7),a7; move.l d16(a7),d0; rts
  struct Case {
    // D1 = 7 and then D0 = 42 are pushed, and the LEA steps over the 42. So 0 reads 7, -4 still
    // reads the 42 below the pointer, 2 would straddle two longwords and 4 is past the end.
    int16_t d;
    QX_WORD d0;
  } cases[] = {{0, 7}, {-4, 42}, {2, 0}, {4, 0}};
  for (const Case &c : cases) {
    const UWORD code[] = {0x2F01, 0x2F00, 0x7000, 0x4FEF, 4, 0x202F, static_cast<UWORD>(c.d), 0x4E75};
    EXPECT_EQ(run(code, 0, 0, 42, 7), c.d0) << c.d;
  }
}

}  // namespace
