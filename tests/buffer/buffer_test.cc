/*
 * Checks how a BUF_MEM grows, shrinks, refuses and is freed, along with BUF_reverse. The
 * parameterised tests run once with plain and once with secure storage. They follow length, max
 * and the bytes between the two, since those bytes hold old contents that a later growth may
 * expose. Allocation failures are forced through the "alloc" fault, which is switched off again
 * after the call under test. The block's address is compared to tell growth in place from a move.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/buf_mem.h"
#include "include/korvane/buffer.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

bool all_zero(const char *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

class BufferTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void TearDown() override {
    // Disarms the fault even if a test ended early, so that it cannot fail an allocation in a
    // later test.
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

TEST_P(BufferTest, GrowthZeroesWhatItExposes) {
  BUF_MEM *b = BUF_MEM_new_ex(GetParam());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flags, GetParam());
  EXPECT_EQ(BUF_MEM_grow(b, 10), 10u);
  EXPECT_EQ(b->max, 16u) << "(10 + 3) / 3 * 4";
  EXPECT_TRUE(all_zero(b->data, 10));
  std::memset(b->data, 'x', 10);
  EXPECT_EQ(BUF_MEM_grow(b, 100), 100u);
  // The division drops the remainder: (100 + 3) / 3 = 34, times 4 is 136.
  EXPECT_EQ(b->max, 136u);
  EXPECT_EQ(std::string(b->data, 10), "xxxxxxxxxx") << "contents survive a move";
  EXPECT_TRUE(all_zero(b->data + 10, 90));

  // Shrinking leaves the cut-off bytes; a regrowth within max zeroes them.
  std::memset(b->data, 'y', 100);
  EXPECT_EQ(BUF_MEM_grow(b, 4), 4u);
  EXPECT_EQ(b->data[50], 'y');
  // 60 fits within max = 136, so the old 'y' bytes are still in the block and must be zeroed
  // before they count as contents again.
  EXPECT_EQ(BUF_MEM_grow(b, 60), 60u);
  EXPECT_TRUE(all_zero(b->data + 4, 56));
  EXPECT_EQ(BUF_MEM_grow(b, 0), 0u);
  EXPECT_EQ(b->length, 0u);
  BUF_MEM_free(b);
}

TEST_P(BufferTest, CleanGrowthZeroesWhatItCuts) {
  BUF_MEM *b = BUF_MEM_new_ex(GetParam());
  EXPECT_EQ(BUF_MEM_grow_clean(b, 30), 30u);
  std::memset(b->data, 'z', 30);
  EXPECT_EQ(BUF_MEM_grow_clean(b, 10), 10u);
  // Reads beyond length but inside the block: the bytes cut off are zeroed at once, not at the
  // next growth.
  EXPECT_TRUE(all_zero(b->data + 10, 20));
  EXPECT_EQ(std::string(b->data, 10), "zzzzzzzzzz");
  EXPECT_EQ(BUF_MEM_grow_clean(b, 1000), 1000u);
  EXPECT_EQ(std::string(b->data, 10), "zzzzzzzzzz");
  EXPECT_TRUE(all_zero(b->data + 10, 990));
  BUF_MEM_free(b);
}

TEST_P(BufferTest, LimitAndFailedAllocations) {
  BUF_MEM *b = BUF_MEM_new_ex(GetParam());
  ERR_clear_error();
  // One above the limit. 0x5FFFFFFC gives a size of 0x7FFFFFFC, but 0x5FFFFFFD would give
  // 0x80000000, which no longer fits a signed 32-bit integer.
  EXPECT_EQ(BUF_MEM_grow(b, 0x5FFFFFFDu), 0u);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BUF, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(BUF_MEM_grow_clean(b, 0x5FFFFFFDu), 0u);
  ERR_clear_error();
  EXPECT_EQ(b->data, nullptr);

  EXPECT_EQ(BUF_MEM_grow(b, 8), 8u);
  std::memcpy(b->data, "abcdefgh", 8);
  char *const old = b->data;
  // Both growth routines must leave length, max, address and contents as they were when the
  // allocation fails.
  for (auto grow : {BUF_MEM_grow, BUF_MEM_grow_clean}) {
    qx_fault_set("alloc", 1);
    EXPECT_EQ(grow(b, 4096), 0u);
    qx_fault_set("alloc", 0);
    EXPECT_EQ(b->length, 8u);
    EXPECT_EQ(b->max, 12u);
    EXPECT_EQ(b->data, old);
    EXPECT_EQ(std::string(b->data, 8), "abcdefgh");
  }
  BUF_MEM_free(b);
  BUF_MEM_free(nullptr);
}

// The handshake's growth: never shorter, contents kept across a move, the
// same limit and the same state after a failed allocation.
TEST_P(BufferTest, ReserveNeverShrinksAndKeepsContents) {
  // The task's error queue is made before any allocation is made to fail,
  // so that the failure below is the buffer's own.
  ERR_raise(ERR_LIB_BUF, ERR_R_PASSED_NULL_PARAMETER);
  ERR_clear_error();
  BUF_MEM *b = BUF_MEM_new_ex(GetParam());
  EXPECT_EQ(krvn_buf_mem_reserve(b, 10), 10u);
  EXPECT_EQ(b->max, 16u);
  std::memcpy(b->data, "0123456789", 10);
  // A smaller request returns the present length, 10, and cuts nothing off.
  EXPECT_EQ(krvn_buf_mem_reserve(b, 4), 10u);
  EXPECT_EQ(b->length, 10u);
  char *const first = b->data;
  // Exactly max, so the block is filled to its end without a move.
  EXPECT_EQ(krvn_buf_mem_reserve(b, 16), 16u);
  EXPECT_EQ(b->data, first) << "within the block";
  EXPECT_EQ(krvn_buf_mem_reserve(b, 100), 100u);
  EXPECT_EQ(b->max, 136u);
  EXPECT_EQ(std::string(b->data, 10), "0123456789");

  qx_fault_set("alloc", 1);
  EXPECT_EQ(krvn_buf_mem_reserve(b, 4096), 0u);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(b->length, 100u);
  EXPECT_EQ(std::string(b->data, 10), "0123456789");
  ERR_clear_error();
  EXPECT_EQ(krvn_buf_mem_reserve(b, 0x5FFFFFFDu), 0u);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BUF, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(b->length, 100u);
  BUF_MEM_free(b);
}

// The handshake's buffer: room made ahead leaves the length alone and
// spares later growth a move; a free wipes every byte the length ever
// covered (a shorter reserve on the way down leaves it as long as it was).
TEST(BufferUsed, RoomAheadAndAFreeThatWipesWhatWasUsed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  BUF_MEM *b = BUF_MEM_new();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(krvn_buf_mem_reserve(b, 12), 12u);
  EXPECT_EQ(krvn_buf_mem_make_room(b, 4096), 4096u);
  EXPECT_EQ(b->length, 12u);
  EXPECT_GE(b->max, 4096u);
  char *const block = b->data;
  EXPECT_EQ(krvn_buf_mem_reserve(b, 3000), 3000u);
  EXPECT_EQ(b->data, block) << "within the room";
  // The pattern lies in bytes 2000 to 2999, far beyond the 100 requested next. Had that request
  // shortened the length, a free that wipes up to length would miss them.
  std::memset(b->data + 2000, 0x5c, 1000);
  EXPECT_EQ(krvn_buf_mem_reserve(b, 100), 3000u);
  // The pattern to look for in freed memory, set just before the free; leaks must then stay at 0.
  qtest::freed::secret.assign(1000, 0x5c);
  krvn_buf_mem_free_used(b);
  EXPECT_EQ(qtest::freed::leaks, 0);
  qtest::freed::secret.clear();
}

INSTANTIATE_TEST_SUITE_P(PlainAndSecure, BufferTest, ::testing::Values(0u, BUF_MEM_FLAG_SECURE));

TEST(BufferLimit, ExactlyTheLimitIsAttempted) {
  // Only the argument check matters here: the allocation is made to fail.
  BUF_MEM *b = BUF_MEM_new();
  ERR_clear_error();
  qx_fault_set("alloc", 1);
  // The size passes the argument check and goes on to the allocation, so the call still returns 0
  // but must not record an invalid argument.
  EXPECT_EQ(BUF_MEM_grow(b, 0x5FFFFFFCu), 0u);
  qx_fault_set("alloc", 0);
  const uint32_t e = ERR_peek_last_error();
  EXPECT_NE(e, ERR_PACK(ERR_LIB_BUF, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  ERR_clear_error();
  BUF_MEM_free(b);
}

TEST(BufferReverse, CopyAndInPlace) {
  unsigned char out[5];
  const unsigned char in[5] = {'a', 'b', 'c', 'd', 'e'};
  BUF_reverse(out, in, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 5), "edcba");
  unsigned char odd[] = {'a', 'b', 'c', 'd', 'e'};
  // A null source means reversal in place. Five bytes leave a middle one that stays put, four have
  // none, and a length of zero must be accepted too.
  BUF_reverse(odd, nullptr, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(odd), 5), "edcba");
  unsigned char even[] = {'1', '2', '3', '4'};
  BUF_reverse(even, nullptr, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(even), 4), "4321");
  BUF_reverse(even, nullptr, 0);
}

}  // namespace
