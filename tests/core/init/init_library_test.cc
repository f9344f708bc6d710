// Initialisation and application-data indexes through the library file:
// the macro-form slots, per opener, with a task registered and cleaned up
// through slots 5 and 7.
#include <gtest/gtest.h>

#include <cstdint>

#include "include/korvane/ex_data.h"
#include "platform/common/tags.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using InitFn = ULONG (*)(Interface *, const TagItem *);
using CleanupFn = ULONG (*)(Interface *);
using InitCryptoFn = int (*)(Interface *);
using ExNewIndexFn = int (*)(Interface *, int32_t, void *, CRYPTO_EX_new *, CRYPTO_EX_dup *, CRYPTO_EX_free *);

// Slots of KORVANE_init_crypto with fixed options.
constexpr unsigned kInitNoLoadConfig = 491;   // 0x80
constexpr unsigned kInitLoadStrings = 685;    // 0x2
constexpr unsigned kInitEngineOnly = 2825;    // 0x1000
// CRYPTO_get_ex_new_index for the TLS connection and the BIO classes.
constexpr unsigned kExIndexSsl = 1544;
constexpr unsigned kExIndexBio = 283;

int init_crypto(Interface *main, unsigned slot) { return QUORIX_SLOT(main, slot, InitCryptoFn)(main); }
int ex_new_index(Interface *main, unsigned slot) {
  return QUORIX_SLOT(main, slot, ExNewIndexFn)(main, 0, nullptr, nullptr, nullptr, nullptr);
}

class InitLibrary : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The master base stays loaded after the first Open; counts taken
    // after this see only what an opener leaves.
    Library *warm = open();
    ASSERT_NE(warm, nullptr);
    close(warm);
  }
};

TEST_F(InitLibrary, ARegisteredTaskInitialisesAndCleansUpLeavingNothing) {
  long before = qx_exec_live_objects();
  Library *lib = open();
  ASSERT_NE(lib, nullptr);
  Interface *main = main_of(lib);
  TagItem none[] = {{TAG_END, 0}};
  ASSERT_EQ(QUORIX_SLOT(main, QUORIX_SLOT_TASK_INIT, InitFn)(main, none), 0u);
  for (unsigned slot : {kInitNoLoadConfig, kInitLoadStrings, kInitEngineOnly, kInitLoadStrings})
    EXPECT_EQ(init_crypto(main, slot), 1) << slot;
  EXPECT_EQ(ex_new_index(main, kExIndexSsl), 1);
  EXPECT_EQ(ex_new_index(main, kExIndexSsl), 2);
  EXPECT_EQ(ex_new_index(main, kExIndexBio), 1);
  EXPECT_EQ(QUORIX_SLOT(main, QUORIX_SLOT_TASK_CLEANUP, CleanupFn)(main), 0u);
  close(lib);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

TEST_F(InitLibrary, EachOpenerHasItsOwnStagesAndIndexes) {
  long before = qx_exec_live_objects();
  Library *a = open();
  Library *b = open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Interface *ma = main_of(a);
  Interface *mb = main_of(b);
  EXPECT_EQ(init_crypto(ma, kInitLoadStrings), 1);
  EXPECT_EQ(ex_new_index(ma, kExIndexSsl), 1);
  EXPECT_EQ(ex_new_index(ma, kExIndexSsl), 2);
  EXPECT_EQ(ex_new_index(mb, kExIndexSsl), 1);
  close(a);  // the last Close of a cleans its toolkit up
  EXPECT_EQ(init_crypto(mb, kInitLoadStrings), 1);
  EXPECT_EQ(ex_new_index(mb, kExIndexSsl), 2);
  close(b);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

}  // namespace
