// In the address-checking builds the toolkit's blocks are the C library's
// own, so the sanitizers see a byte written past one, a use after it was
// freed and a block nobody frees, as they would in any program.
#include <gtest/gtest.h>

#include "platform/exec/exec_control.h"

#if QX_EXEC_SEPARATE_BLOCKS

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <thread>

#include "include/korvane/crypto.h"
#include "tests/support/fresh_opener.h"

namespace {

// Each case runs in a fresh copy of the program, which the fault ends.
class ToolkitBlockDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Accesses go through volatile pointers so that the compiler keeps them.
volatile unsigned char *block(uint32_t n) {
  return static_cast<unsigned char *>(CRYPTO_malloc(n, __FILE__, __LINE__));
}

TEST_F(ToolkitBlockDeathTest, AByteWrittenPastASixteenByteBlock) {
  EXPECT_DEATH(
      {
        volatile unsigned char *p = block(16);
        p[16] = 1;
      },
      "heap-buffer-overflow.*WRITE of size 1.*0 bytes to the right of 32-byte region");
}

TEST_F(ToolkitBlockDeathTest, AReadAfterFreeOnceTheSizeIsHandedOutAgain) {
  EXPECT_DEATH(
      {
        volatile unsigned char *p = block(16);
        CRYPTO_free(const_cast<unsigned char *>(p), __FILE__, __LINE__);
        // A puddle pool gives the freed piece to the next block of its size.
        volatile unsigned char *q = block(16);
        q[0] = p[0];
      },
      "heap-use-after-free.*READ of size 1");
}

TEST_F(ToolkitBlockDeathTest, ABlockNobodyFrees) {
  // Lost on a thread of its own, so no stale copy of the address on this
  // stack keeps it reachable.
  EXPECT_DEATH(
      {
        std::thread([] { block(1234); }).join();
        __lsan_do_leak_check();
      },
      "LeakSanitizer: detected memory leaks.*Direct leak of 1250 byte");
}

TEST_F(ToolkitBlockDeathTest, ABlockLeftWhenItsOpenerEnds) {
  EXPECT_DEATH(
      {
        qtest::FreshOpener opener;
        block(700);
      },
      "pool \"Quorix\" deleted with [0-9]+ blocks.*716-byte region.*leak of its owner");
}

}  // namespace

#endif
