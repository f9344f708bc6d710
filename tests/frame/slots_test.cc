#include "platform/exec/exec_control.h"
#include "support/library_fixture.h"

namespace {

using namespace qtest;

using Slot0 = ULONG (*)(Interface *);
using AnySlot = QX_WORD (*)(Interface *, QX_WORD, QX_WORD, QX_WORD);

TEST_F(LibraryTest, FrameSlotsAndPlaceholdersReturnZeroAndCountNothing) {
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Interface *m = main_of(a);
  ASSERT_EQ(m->Data.NumVectors, 6791u);
  ULONG refs = m->Data.RefCount;
  EXPECT_EQ(QUORIX_SLOT(m, 0, Slot0)(m), 0u);
  EXPECT_EQ(QUORIX_SLOT(m, 1, Slot0)(m), 0u);
  EXPECT_EQ(m->Data.RefCount, refs);
  EXPECT_EQ(qx_iface_vectors(m)[2], nullptr);
  EXPECT_EQ(qx_iface_vectors(m)[3], nullptr);
  QUORIX_SLOT(m, 4, void (*)(Interface *))(m);
  for (unsigned s : {9u, 13u, 17u, 4524u, 4525u})
    EXPECT_EQ(QUORIX_SLOT(m, s, AnySlot)(m, 1, 2, 3), 0u) << "slot " << s;
  EXPECT_EQ(m->Data.RefCount, refs);
  close(a);
}

TEST_F(LibraryTest, SixtyEightKCallersReachTheSlotsThroughBothVectorTables) {
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Library *ext = fb(a)->ext_base;
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(qx_emul_vector_count(a), 5461u);
  EXPECT_EQ(qx_emul_vector_count(ext), 1325u);
  const QX_WORD none[3] = {0, 0, 0};
  EXPECT_EQ(qx_emul_call_vector(a, 2, 0, none), 0u) << "Expunge";
  EXPECT_EQ(qx_emul_call_vector(a, 3, 0, none), 0u) << "reserved";
  qx_emul_call_vector(a, 4, 0, none);  // slot 4: nothing happens, D0 means nothing
  EXPECT_EQ(qx_emul_call_vector(a, 9, 3, none), 0u) << "a placeholder";
  EXPECT_EQ(qx_emul_call_vector(ext, 0, 0, none), 0u) << "the extension table starts empty";
  // Vector 0 opens through the manager interface, vector 1 closes.
  auto *b = reinterpret_cast<Library *>(qx_emul_call_vector(a, 0, 0, none));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(fb(a)->master->lib.lib_OpenCnt, 2);
  EXPECT_EQ(qx_emul_call_vector(b, 1, 0, none), 0u);
  EXPECT_EQ(fb(a)->master->lib.lib_OpenCnt, 1);
  close(a);
}

}  // namespace
