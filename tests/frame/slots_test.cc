/*
 * Calls the opened library through its slots, as a program would, and checks what comes back. Each
 * test opens its own base and closes it at the end; those that use interface main cast a slot to
 * the function's type and pass the interface as first argument. The 68k test goes through the
 * emulated vector tables instead. Objects made through slots are freed through slots before the
 * base is closed.
 */
#include <ctime>

#include "include/korvane/bio.h"
#include "include/korvane/crypto_str.h"
#include "include/quorix/slots.h"
#include "platform/exec/exec_control.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using Slot0 = ULONG (*)(Interface *);
using AnySlot = QX_WORD (*)(Interface *, QX_WORD, QX_WORD, QX_WORD);

TEST_F(LibraryTest, FrameSlotsAndPlaceholdersReturnZeroAndCountNothing) {
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Interface *m = main_of(a);
  ASSERT_EQ(m->Data.NumVectors, 6791u);
  // Taken once the interface is held, so the later comparisons see only what the slot calls
  // themselves do to the count.
  ULONG refs = m->Data.RefCount;
  EXPECT_EQ(QUORIX_SLOT(m, 0, Slot0)(m), 0u);
  EXPECT_EQ(QUORIX_SLOT(m, 1, Slot0)(m), 0u);
  EXPECT_EQ(m->Data.RefCount, refs);
  // These two entries are null, so they are only read here; calling one would jump to address
  // zero.
  EXPECT_EQ(qx_iface_vectors(m)[2], nullptr);
  EXPECT_EQ(qx_iface_vectors(m)[3], nullptr);
  QUORIX_SLOT(m, 4, void (*)(Interface *))(m);
  // The arguments are not zero, so a result of 0 cannot be one of them handed back.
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
  // A 68k library vector takes six bytes below the base and is reached by a signed 16-bit offset.
  // 5461 vectors take 32766 bytes, and one more would pass the limit of 32768, so the remaining
  // functions need a second base.
  EXPECT_EQ(qx_emul_vector_count(a), 5461u);
  EXPECT_EQ(qx_emul_vector_count(ext), 1325u);
  const QX_WORD none[3] = {0, 0, 0};
  EXPECT_EQ(qx_emul_call_vector(a, 2, 0, none), 0u) << "Expunge";
  EXPECT_EQ(qx_emul_call_vector(a, 3, 0, none), 0u) << "reserved";
  qx_emul_call_vector(a, 4, 0, none);  // slot 4: nothing happens, D0 means nothing
  // Vector 9 is not slot 9: slots 6 and 8 have no vector, so it lands on a later slot of the
  // placeholder run 9 to 17.
  EXPECT_EQ(qx_emul_call_vector(a, 9, 3, none), 0u) << "a placeholder";
  EXPECT_EQ(qx_emul_call_vector(ext, 0, 0, none), 0u) << "the extension table starts empty";
  // Vector 0 opens through the manager interface, vector 1 closes.
  auto *b = reinterpret_cast<Library *>(qx_emul_call_vector(a, 0, 0, none));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  // Each opener has a base of its own, but the opens are counted on the shared master: 2 with a
  // and b, then 1 after b closes. The count is read through a, since b must not be used once
  // closed.
  EXPECT_EQ(fb(a)->master->lib.lib_OpenCnt, 2);
  EXPECT_EQ(qx_emul_call_vector(b, 1, 0, none), 0u);
  EXPECT_EQ(fb(a)->master->lib.lib_OpenCnt, 1);
  close(a);
}

// Claims all n bytes as written and keeps none, so a write of "hello" with length 5 returns 5.
int user_write(BIO *, const char *, int n) { return n; }

// Results that are function pointers or record pointers come back through
// their slots as they left the function.
TEST_F(LibraryTest, PointerResultsOfEveryDeclarationFormComeBackThroughTheirSlots) {
  using WriteFn = int (*)(BIO *, const char *, int);
  using WriteExFn = int (*)(BIO *, const char *, size_t, size_t *);
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Interface *m = main_of(a);
  BIO_METHOD *meth =
      QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_new, BIO_METHOD *(*)(Interface *, int, const char *))(m, 0x55, "mine");
  ASSERT_NE(meth, nullptr);
  ASSERT_EQ(QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_set_write, int (*)(Interface *, BIO_METHOD *, WriteFn))(
                m, meth, user_write),
            1);
  EXPECT_EQ(QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_get_write, WriteFn (*)(Interface *, const BIO_METHOD *))(m, meth),
            &user_write);
  // Only the int form was set, so a pointer here shows that the getter supplies a converting
  // function. It is not called.
  WriteExFn conv = QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_get_write_ex, WriteExFn (*)(Interface *, const BIO_METHOD *))(m, meth);
  EXPECT_NE(conv, nullptr) << "the size_t form converts to the user's int form";
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_free, void (*)(Interface *, BIO_METHOD *))(m, meth);

  const time_t t = 951782400;  // 2000-02-29 00:00:00 UTC
  struct tm out {};
  EXPECT_EQ(QUORIX_SLOT(m, QUORIX_SLOT_KORVANE_gmtime, struct tm *(*)(Interface *, const time_t *, struct tm *))(
                m, &t, &out),
            &out);
  // struct tm counts years from 1900 and months from 0, so 2000 is 100 and February is 1.
  EXPECT_EQ(out.tm_year, 100);
  EXPECT_EQ(out.tm_mon, 1);
  EXPECT_EQ(out.tm_mday, 29);
  close(a);
}

// Inside the library file its own functions are native by their address;
// a program's function, outside it, is still the emulation's to decide.
TEST_F(LibraryTest, TheLibrarysOwnCallsAskTheEmulationNothing) {
  using NewFn = BIO *(*)(Interface *, const BIO_METHOD *);
  using WriteSlot = int (*)(Interface *, BIO *, const void *, int);
  using FreeFn = int (*)(Interface *, BIO *);
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Interface *m = main_of(a);
  const BIO_METHOD *mem = QUORIX_SLOT(m, QUORIX_SLOT_BIO_s_mem, const BIO_METHOD *(*)(Interface *))(m);
  BIO *b = QUORIX_SLOT(m, QUORIX_SLOT_BIO_new, NewFn)(m, mem);
  ASSERT_NE(b, nullptr);
  // Read after the stream is made, so that only the write lies between the two readings.
  ULONG asked = qx_exec_native_queries();
  EXPECT_EQ(QUORIX_SLOT(m, QUORIX_SLOT_BIO_write, WriteSlot)(m, b, "hello", 5), 5);
  EXPECT_EQ(qx_exec_native_queries(), asked) << "a memory-stream write";
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_free, FreeFn)(m, b);

  BIO_METHOD *meth =
      QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_new, BIO_METHOD *(*)(Interface *, int, const char *))(m, 0x55, "mine");
  ASSERT_NE(meth, nullptr);
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_set_write, int (*)(Interface *, BIO_METHOD *, int (*)(BIO *, const char *, int)))(
      m, meth, user_write);
  BIO *u = QUORIX_SLOT(m, QUORIX_SLOT_BIO_new, NewFn)(m, meth);
  ASSERT_NE(u, nullptr);
  // The method was given no create function that could mark the stream ready, so this is done by
  // hand before the write.
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_set_init, void (*)(Interface *, BIO *, int))(m, u, 1);
  // A fresh reading, as setting up the program's method may have raised the count by itself.
  asked = qx_exec_native_queries();
  EXPECT_EQ(QUORIX_SLOT(m, QUORIX_SLOT_BIO_write, WriteSlot)(m, u, "hello", 5), 5) << "the program's write ran";
  EXPECT_GT(qx_exec_native_queries(), asked) << "the program's function was asked about";
  // The stream goes first, because it still refers to its method.
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_free, FreeFn)(m, u);
  QUORIX_SLOT(m, QUORIX_SLOT_BIO_meth_free, void (*)(Interface *, BIO_METHOD *))(m, meth);
  close(a);
}

}  // namespace
