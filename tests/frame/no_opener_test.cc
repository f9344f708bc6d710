// Toolkit code of the library file reached without a slot entry has no
// opener to run for: it stops with the fatal requester instead of working
// on data that every opener would share.
#include <thread>

#include "include/korvane/crypto.h"
#include "include/quorix/slots.h"
#include "platform/intuition/intuition.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using GetMemFunctions = void (*)(Interface *, CRYPTO_malloc_fn *, CRYPTO_realloc_fn *, CRYPTO_free_fn *);

constexpr char kRequester[] =
    "requester kind=2 title=\\[Quorix/Korvane internal error\\] buttons=\\[Suspend\\] "
    "text=\\[Korvane internal error: toolkit code was entered outside a library call; it has no "
    "opener's data \\(call the library only through its interface\\)\n\\]";

TEST_F(LibraryTest, ToolkitCodeEnteredWithoutASlotStopsWithTheFatalRequester) {
  // Forked, not re-executed: under the PowerPC emulator the test program
  // cannot be started again directly.
  testing::GTEST_FLAG(death_test_style) = "fast";
  Library *a = open();
  ASSERT_NE(a, nullptr);
  Interface *m = main_of(a);
  // The allocator the library hands out is its own code, which reads the
  // opener's hooks: called straight, no slot has installed an opener.
  CRYPTO_malloc_fn alloc = nullptr;
  QUORIX_SLOT(m, QUORIX_SLOT_CRYPTO_get_mem_functions, GetMemFunctions)(m, &alloc, nullptr, nullptr);
  ASSERT_NE(alloc, nullptr);
  EXPECT_DEATH(
      {
        qx_intuition_echo(1);
        alloc(16, "here", 1);
      },
      kRequester);
  EXPECT_DEATH(
      {
        qx_intuition_echo(1);
        std::thread([alloc] { alloc(16, "a thread of its own", 2); }).join();
      },
      kRequester);
  close(a);
}

}  // namespace
