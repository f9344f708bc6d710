#include <gtest/gtest.h>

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

APTR make_pool(ULONG puddle, ULONG threshold) {
  TagItem t[] = {{ASOPOOL_Puddle, puddle},
                 {ASOPOOL_Threshold, threshold},
                 {ASOPOOL_Name, reinterpret_cast<QX_WORD>("Quorix test")},
                 {ASOPOOL_Protected, 1},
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
  void *big = X()->AllocPooled(X(), pool, 5000);
  void *gone = X()->AllocPooled(X(), pool, 40);
  ASSERT_TRUE(small && big && gone);
  EXPECT_EQ(qx_exec_live_objects(), before + 4);
  X()->FreePooled(X(), pool, gone, 40);
  qx_exec_set_pool_leaks_fatal(0);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  qx_exec_set_pool_leaks_fatal(QX_EXEC_SEPARATE_BLOCKS);
  EXPECT_EQ(qx_exec_live_objects(), before);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks + 2);

  pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  X()->FreePooled(X(), pool, X()->AllocPooled(X(), pool, 16), 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_pool_leaks(), leaks + 2) << "an emptied pool leaves nothing";
}

TEST(ExecPool, BlocksStartClearedAndFailuresAreInjected) {
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  for (ULONG size : {1u, 16u, 100u, 4096u, 4097u, 9000u}) {
    auto *m = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, size));
    ASSERT_NE(m, nullptr) << size;
    for (ULONG i = 0; i < size; ++i) ASSERT_EQ(m[i], 0) << size << " at " << i;
    std::memset(m, 0xEE, size);
    X()->FreePooled(X(), pool, m, size);
    m = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, size));
    ASSERT_NE(m, nullptr) << size;
    for (ULONG i = 0; i < size; ++i) ASSERT_EQ(m[i], 0) << "again, " << size << " at " << i;
    X()->FreePooled(X(), pool, m, size);
  }
  EXPECT_EQ(X()->AllocPooled(X(), pool, 0), nullptr);
  EXPECT_EQ(X()->AllocPooled(X(), nullptr, 16), nullptr);

  long live = qx_exec_live_objects();
  qx_fault_arm(1);
  void *first = X()->AllocPooled(X(), pool, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(X()->AllocPooled(X(), pool, 16), nullptr);
  EXPECT_TRUE(qx_fault_fired());
  EXPECT_STREQ(qx_fault_last(), "exec.AllocPooled");
  qx_fault_disarm();
  qx_fault_set("alloc", 1);
  EXPECT_EQ(X()->AllocPooled(X(), pool, 16), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(qx_exec_live_objects(), live + 1) << "a refused block is not counted";
  X()->FreePooled(X(), pool, first, 16);
  X()->FreePooled(X(), pool, nullptr, 16);
  EXPECT_EQ(qx_exec_live_objects(), live);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);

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
  EXPECT_TRUE(__asan_address_is_poisoned(a + 16));
  EXPECT_TRUE(__asan_address_is_poisoned(b + 16));
  X()->FreePooled(X(), pool, a, 16);
  EXPECT_TRUE(__asan_address_is_poisoned(a));
  auto *c = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  EXPECT_NE(c, a);
  X()->FreePooled(X(), pool, b, 16);
  X()->FreePooled(X(), pool, c, 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
}

// Misuse that corrupts a puddle pool on the real system stops the program.
TEST(ExecSeparatePoolDeathTest, ForeignBlocksWrongSizesAndLeftBlocksAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  APTR pool = make_pool(8192, 4096);
  APTR other = make_pool(8192, 4096);
  ASSERT_TRUE(pool && other);
  void *m = X()->AllocPooled(X(), pool, 48);
  ASSERT_NE(m, nullptr);
  EXPECT_DEATH(X()->FreePooled(X(), other, m, 48), "did not hand out");
  EXPECT_DEATH(X()->FreePooled(X(), pool, m, 32), "a size other than the one allocated");
  EXPECT_DEATH(X()->FreeSysObject(X(), ASOT_MEMPOOL, pool),
               "pool \"Quorix test\" deleted with 1 blocks \\(48 bytes\\) still allocated"
               ".*48-byte region.*leak of its owner");
  X()->FreePooled(X(), pool, m, 48);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, other);
}

#else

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
  auto *other = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 120));
  EXPECT_NE(other, a) << "a freed piece serves only its own rounded size";
  auto *c = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 97));
  EXPECT_EQ(c, a) << "a freed piece of the same rounded size is used again";
  EXPECT_EQ(c[0], 0);
  X()->FreePooled(X(), pool, c, 97);
  X()->FreePooled(X(), pool, other, 120);
  X()->FreePooled(X(), pool, b, 100);
  X()->FreePooled(X(), pool, big, 5000);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

TEST(ExecPuddlePool, AFullPuddleStartsAnotherAndLargeBlocksStandAlone) {
  APTR pool = make_pool(256, 128);
  ASSERT_NE(pool, nullptr);
  unsigned char *m[17];
  for (auto &p : m) {
    p = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
    ASSERT_NE(p, nullptr);
  }
  for (int i = 1; i < 16; ++i) EXPECT_EQ(m[i], m[0] + 16 * i) << i;
  EXPECT_TRUE(m[16] < m[0] || m[16] >= m[0] + 256) << "the seventeenth piece is in a new puddle";
  auto *large = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 129));
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(large + 129 <= m[16] || large >= m[16] + 16);
  auto *next = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 16));
  EXPECT_EQ(next, m[16] + 16) << "a large block takes nothing from the puddle";
  X()->FreePooled(X(), pool, large, 129);
  X()->FreePooled(X(), pool, next, 16);
  for (auto *p : m) X()->FreePooled(X(), pool, p, 16);
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
}

#endif

TEST(ExecMemory, VectorsCanBeClearedAndFreedNull) {
  TagItem t[] = {{AVT_Type, MEMF_SHARED}, {AVT_ClearWithValue, 0xAB}, {TAG_END, 0}};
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
  std::thread([&] { other = X()->MutexAttempt(X(), m); }).join();
  EXPECT_FALSE(other);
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
  EXPECT_GT(reinterpret_cast<uintptr_t>(mine), 1u);
}

// A task becomes a dos process in place, numbered once; processes of two
// tasks never share a number.
TEST(ExecTasks, ATaskBecomesAProcessWhenAsked) {
  Task *mine = X()->FindTask(X(), nullptr);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_TASK);
  const ULONG id = qx_exec_set_process(1);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(X()->FindTask(X(), nullptr), mine);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_PROCESS);
  EXPECT_EQ(reinterpret_cast<const Process *>(mine)->pr_ProcessID, id);
  EXPECT_EQ(qx_exec_set_process(1), id);
  ULONG other = 0;
  std::thread([&] { other = qx_exec_set_process(1); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, id);
  EXPECT_EQ(qx_exec_set_process(0), 0u);
  EXPECT_EQ(mine->tc_Node.ln_Type, NT_TASK);
}

TEST(ExecCpu, ReportsWhatTestsSet) {
  qx_exec_set_cpu(CPUFAMILY_74XX, CPUTYPE_MPC7450, VECTORTYPE_ALTIVEC);
  ULONG family = 0, model = 0, vector = 9;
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
  qx_fault_arm(2);
  EXPECT_EQ(qx_fault_hit("a"), 0);
  EXPECT_EQ(qx_fault_hit("b"), 0);
  EXPECT_EQ(qx_fault_hit("c"), 1);
  EXPECT_STREQ(qx_fault_last(), "c");
  EXPECT_EQ(qx_fault_hit("d"), 0) << "it fires once";
  EXPECT_EQ(qx_fault_fired(), 1);
  qx_fault_set("alloc", 1);
  EXPECT_EQ(X()->AllocVecTags(X(), 8, nullptr), nullptr);
  qx_fault_set("alloc", 0);
  APTR m = X()->AllocVecTags(X(), 8, nullptr);
  EXPECT_NE(m, nullptr);
  X()->FreeVec(X(), m);
}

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
  TagItem t[] = {{ET_RegisterA5, reinterpret_cast<QX_WORD>(code)}, {ET_RegisterD0, 1},
                 {ET_RegisterD0 + 1, 2}, {ET_RegisterD0 + 2, 3}, {TAG_END, 0}};
  EXPECT_EQ(X()->EmulateTags(X(), seq, t), 0x123u);
  qx_emul_unregister(code);
}

}  // namespace
