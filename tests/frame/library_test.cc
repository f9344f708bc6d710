/*
 * Drives the library's Open, Close and expunge cycle through the fixture's open() and close(). A
 * successful open hands back a base of its own with a private data copy, and the bases point to
 * one shared master that holds the open count and the delayed-expunge flag. The master outlives
 * single openers, so tests that need a fresh one ask for its removal with RemLibrary and then
 * close the last base. Fault injection and absent system libraries cover the paths on which
 * opening fails.
 */
#include <cstring>

#include "platform/elf/elf.h"
#include "platform/locale/locale.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

// Looks for the bytes of p at every offset of the opener's data copy, so alignment does not
// matter. The copy's length comes from the ELF handle kept in the master.
bool copy_holds_pointer(Library *opener, const void *p) {
  rt_library_base *b = fb(opener);
  size_t n = qx_elf_data_size(b->master->elf_handle);
  auto *bytes = static_cast<const unsigned char *>(b->data_copy);
  // Adding on the left keeps the bound right when n is smaller than a pointer; n - sizeof p would
  // wrap.
  for (size_t i = 0; i + sizeof p <= n; ++i)
    if (std::memcmp(bytes + i, &p, sizeof p) == 0) return true;
  return false;
}

TEST_F(LibraryTest, TwoOpensGiveTwoBasesWithTheirOwnData) {
  Library *a = open();
  Library *b = open();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a->lib_Node.ln_Name, "quorix_v341.library");
  EXPECT_EQ(a->lib_Version, 5);
  EXPECT_EQ(a->lib_Revision, 19);
  EXPECT_STREQ(a->lib_IdString, "quorix_v341.library 5.19 (11.2.2025) os4 version\r\n");
  EXPECT_EQ(fb(a)->master, fb(b)->master);
  EXPECT_EQ(fb(a)->master->lib.lib_OpenCnt, 2) << "the master counts living openers";
  EXPECT_NE(fb(a)->data_copy, fb(b)->data_copy);
  EXPECT_NE(main_of(a)->Data.EnvironmentPointer, main_of(b)->Data.EnvironmentPointer);
  // Each opener's data copy knows its own base and not the other's.
  EXPECT_TRUE(copy_holds_pointer(a, a));
  EXPECT_FALSE(copy_holds_pointer(a, b));
  EXPECT_TRUE(copy_holds_pointer(b, b));
  EXPECT_FALSE(copy_holds_pointer(b, a));
  close(b);
  close(a);
}

TEST_F(LibraryTest, OpenerNumbersAreNeverReused) {
  Library *keep = open();  // holds the master for the whole test
  ASSERT_NE(keep, nullptr);
  Library *a = open();
  uint32_t first = fb(a)->opener_number;
  close(a);
  Library *b = open();
  // With a numbered 2, b gets 3 although a is closed.
  EXPECT_EQ(fb(b)->opener_number, first + 1);
  close(b);
  APTR seg = close(keep);
  EXPECT_EQ(seg, nullptr) << "no expunge was asked for";
  // A fresh master counts from 1 again.
  Library *m = open();
  APTR gone = X()->RemLibrary(X(), &fb(m)->master->lib);
  EXPECT_EQ(gone, nullptr);
  EXPECT_NE(close(m), nullptr) << "the delayed expunge runs at the last Close";
  Library *first_again = open();
  ASSERT_NE(first_again, nullptr);
  EXPECT_EQ(fb(first_again)->opener_number, 1u);
  close(first_again);
}

TEST_F(LibraryTest, ExpungeWhileOpenIsDelayedAndTheNextOpenClearsTheFlag) {
  Library *a = open();
  ASSERT_NE(a, nullptr);
  rt_library_base *master = fb(a)->master;
  EXPECT_EQ(X()->RemLibrary(X(), &master->lib), nullptr);
  EXPECT_NE(master->lib.lib_Flags & LIBF_DELEXP, 0);
  Library *b = open();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(master->lib.lib_Flags & LIBF_DELEXP, 0) << "Open clears the request";
  EXPECT_EQ(X()->RemLibrary(X(), &master->lib), nullptr);
  EXPECT_EQ(close(b), nullptr) << "an opener is still there";
  EXPECT_NE(master->lib.lib_Flags & LIBF_DELEXP, 0);
  EXPECT_NE(close(a), nullptr) << "the last Close expunges and gives back the segment list";
}

TEST_F(LibraryTest, AFailureAtEveryStepOfOpenUndoesItAndTheNextOpenWorks) {
  Library *keep = open();
  ASSERT_NE(keep, nullptr);
  rt_library_base *master = fb(keep)->master;
  // Counted with keep open, so the master's own objects are in the baseline and only the second
  // opener's can differ.
  const long live = qx_exec_live_objects();
  const int locales = qx_locale_open_count();
  int failures = 0;
  // Each pass fails one later step; 200 is only a cap.
  for (long step = 0; step < 200; ++step) {
    qx_fault_arm(step);
    Library *b = open();
    bool fired = qx_fault_fired() != 0;
    // Disarmed before close(b), so a fault that has not fired cannot hit the close.
    qx_fault_disarm();
    if (b != nullptr) {
      close(b);
      if (!fired) break;  // every fallible step has been failed once
      continue;           // a failure that Open tolerates (no locale, no time zone)
    }
    ++failures;
    EXPECT_TRUE(fired);
    EXPECT_EQ(qx_exec_live_objects(), live) << "failing at " << qx_fault_last();
    EXPECT_EQ(qx_locale_open_count(), locales);
    EXPECT_EQ(master->lib.lib_OpenCnt, 1) << "failing at " << qx_fault_last();
    EXPECT_EQ(master->lib.lib_Flags & LIBF_DELEXP, 0);
  }
  // A floor, so a sweep that injected nothing cannot pass.
  EXPECT_GE(failures, 8);
  Library *b = open();
  ASSERT_NE(b, nullptr);
  close(b);
  close(keep);
}

TEST_F(LibraryTest, MissingSystemLibrariesFailTheInitRoutine) {
  Library *probe = open();  // make sure no master is around from earlier tests
  ASSERT_NE(probe, nullptr);
  X()->RemLibrary(X(), &fb(probe)->master->lib);
  ASSERT_NE(close(probe), nullptr);
  const long live = qx_exec_live_objects();
  // With no master left, each open here has to build one.
  for (const char *lib : {"dos.library", "elf.library"}) {
    qx_library_set_present(lib, 0);
    EXPECT_EQ(open(), nullptr) << lib;
    qx_library_set_present(lib, 1);
    EXPECT_EQ(qx_exec_live_objects(), live) << lib;
  }
  for (const char *lib : {"intuition.library", "utility.library"}) {
    // keep holds the master, so the failure comes from the opener's own part of Open.
    Library *keep = open();
    qx_library_set_present(lib, 0);
    EXPECT_EQ(open(), nullptr) << lib << " is needed by every opener";
    qx_library_set_present(lib, 1);
    close(keep);
  }
}

}  // namespace
