#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"

namespace {

ExecIFace *X() { return qx_exec_iface(); }

APTR make_pool(ULONG puddle, ULONG threshold) {
  TagItem t[] = {{ASOPOOL_Puddle, puddle}, {ASOPOOL_Threshold, threshold}, {ASOPOOL_Protected, 1}, {TAG_END, 0}};
  return X()->AllocSysObject(X(), ASOT_MEMPOOL, t);
}

TEST(ExecPool, SmallBlocksComeFromPuddlesLargeOnesStandAlone) {
  long before = qx_exec_live_objects();
  APTR pool = make_pool(8192, 4096);
  ASSERT_NE(pool, nullptr);
  auto *a = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 100));
  auto *b = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 100));
  auto *big = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 5000));
  ASSERT_TRUE(a && b && big);
  EXPECT_NE(a, b);
  std::memset(a, 1, 100);
  std::memset(big, 2, 5000);
  EXPECT_EQ(b[0], 0) << "pooled memory starts cleared";
  X()->FreePooled(X(), pool, a, 100);
  auto *c = static_cast<unsigned char *>(X()->AllocPooled(X(), pool, 100));
  EXPECT_EQ(c, a) << "a freed piece of the same size is used again";
  EXPECT_EQ(c[0], 0);
  // Deleting the pool takes everything still allocated from it.
  X()->FreeSysObject(X(), ASOT_MEMPOOL, pool);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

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
