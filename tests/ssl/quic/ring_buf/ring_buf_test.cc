// The byte ring addressed by 64-bit stream offsets: where bytes sit, what
// it refuses, wiping on pop, and resizing a wrapped ring.
//
// The ring's inline functions allocate as the code that includes them: as
// a file of ssl/quic/ here, so the allocation failures below can pick them.
#define KRVN_FILE "ssl/quic/ring_buf_test"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"
#include "include/internal/ring_buf.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes seq(unsigned char first, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(first + i);
  return b;
}

// A ring of 8 bytes whose tail has reached offset 6 and that holds the
// bytes of offsets 6 to 9 (values 6 to 9): the last two wrap to the start.
class WrappedRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ring_buf_resize(&r_, 8, 0));
    Bytes first = seq(0, 6);
    ASSERT_EQ(ring_buf_push(&r_, first.data(), first.size()), 6u);
    ring_buf_cpop_range(&r_, 0, 5, 0);
    Bytes held = seq(6, 4);
    ASSERT_EQ(ring_buf_push(&r_, held.data(), held.size()), 4u);
  }
  void TearDown() override { ring_buf_destroy(&r_, 1); }

  // The byte held at each offset from the tail to the head, read back
  // through the pieces the ring hands out.
  Bytes held() const {
    Bytes out;
    for (uint64_t at = r_.ctail_offset; at < r_.head_offset;) {
      const unsigned char *p = nullptr;
      size_t len = 0;
      EXPECT_TRUE(ring_buf_get_buf_at(&r_, at, &p, &len));
      if (len == 0) break;
      out.insert(out.end(), p, p + len);
      at += len;
    }
    return out;
  }

  RING_BUF r_{};
};

TEST_F(WrappedRing, OffsetsSitAtTheirPositionModuloTheSize) {
  EXPECT_EQ(r_.ctail_offset, 6u);
  EXPECT_EQ(r_.head_offset, 10u);
  size_t max_len = 0;
  EXPECT_EQ(ring_buf_get_ptr(&r_, 8, &max_len), r_.start);
  EXPECT_EQ(r_.start[0], 8);
  EXPECT_EQ(max_len, 8u);
  // The room to the end of the storage, past the head: the caller limits.
  EXPECT_EQ(ring_buf_get_ptr(&r_, 9, &max_len), r_.start + 1);
  EXPECT_EQ(max_len, 7u);
  EXPECT_EQ(ring_buf_get_ptr(&r_, 10, &max_len), nullptr);
  EXPECT_EQ(ring_buf_get_ptr(&r_, 5, &max_len), nullptr);

  const unsigned char *p = nullptr;
  size_t len = 0;
  ASSERT_TRUE(ring_buf_get_buf_at(&r_, 6, &p, &len));
  EXPECT_EQ(p, r_.start + 6);
  EXPECT_EQ(len, 2u);  // to the end of the storage
  ASSERT_TRUE(ring_buf_get_buf_at(&r_, 8, &p, &len));
  EXPECT_EQ(len, 2u);  // to the head
  ASSERT_TRUE(ring_buf_get_buf_at(&r_, 10, &p, &len));
  EXPECT_EQ(len, 0u);
  EXPECT_FALSE(ring_buf_get_buf_at(&r_, 11, &p, &len));
  EXPECT_FALSE(ring_buf_get_buf_at(&r_, 5, &p, &len));
  EXPECT_EQ(held(), seq(6, 4));
}

TEST_F(WrappedRing, PushTakesTheFreeRoom) {
  Bytes more = seq(10, 5);
  EXPECT_EQ(ring_buf_push(&r_, more.data(), more.size()), 4u);
  EXPECT_EQ(r_.head_offset, 14u);
  EXPECT_EQ(ring_buf_avail(&r_), 0u);
  EXPECT_EQ(ring_buf_push(&r_, more.data(), more.size()), 0u);
  EXPECT_EQ(held(), seq(6, 8));
}

TEST_F(WrappedRing, WritesStayInsideTheWindow) {
  const unsigned char b[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  EXPECT_FALSE(ring_buf_write_at(&r_, 5, b, 1));  // below the tail
  EXPECT_FALSE(ring_buf_write_at(&r_, 11, b, 4));  // 11 + 4 > 6 + 8
  EXPECT_TRUE(ring_buf_write_at(&r_, 14, b, 0));  // nothing to write
  EXPECT_EQ(r_.head_offset, 10u);
  // Out of order past the head: the head follows, the gap keeps old bytes.
  ASSERT_TRUE(ring_buf_write_at(&r_, 12, b, 2));
  EXPECT_EQ(r_.head_offset, 14u);
  ASSERT_TRUE(ring_buf_write_at(&r_, 7, b + 2, 2));
  EXPECT_EQ(r_.head_offset, 14u);
  Bytes want = {6, 0xA2, 0xA3, 9, 2, 3, 0xA0, 0xA1};  // offsets 10, 11 hold what positions 2, 3 held
  EXPECT_EQ(held(), want);
}

TEST_F(WrappedRing, PopWipesWhatItDrops) {
  ring_buf_cpop_range(&r_, 6, 6, 1);
  EXPECT_EQ(r_.ctail_offset, 7u);
  EXPECT_EQ(r_.start[6], 0);
  EXPECT_EQ(r_.start[7], 7);
  // Across the wrap, and past the head: the head follows the tail.
  ring_buf_cpop_range(&r_, 7, 11, 1);
  EXPECT_EQ(r_.ctail_offset, 12u);
  EXPECT_EQ(r_.head_offset, 12u);
  // Positions 2 to 5 still hold offsets 2 to 5, popped without wiping.
  EXPECT_EQ(Bytes(r_.start, r_.start + 8), Bytes({0, 0, 2, 3, 4, 5, 0, 0}));
}

TEST_F(WrappedRing, PopRefusesRangesItCannotTake) {
  ring_buf_cpop_range(&r_, 7, 8, 1);  // starts above the tail
  ring_buf_cpop_range(&r_, 0, KRVN_RING_BUF_MAX_OFFSET, 1);
  EXPECT_EQ(r_.ctail_offset, 6u);
  // A range already gone does not move the tail back over dropped bytes.
  ring_buf_cpop_range(&r_, 0, 3, 1);
  EXPECT_EQ(r_.ctail_offset, 6u);
  EXPECT_EQ(ring_buf_avail(&r_), 4u);
  EXPECT_EQ(held(), seq(6, 4));
}

TEST_F(WrappedRing, ResizeKeepsEveryByteAtItsOffset) {
  EXPECT_FALSE(ring_buf_resize(&r_, 3, 1));
  ASSERT_TRUE(ring_buf_resize(&r_, 16, 1));
  EXPECT_EQ(r_.alloc, 16u);
  EXPECT_EQ(Bytes(r_.start + 6, r_.start + 10), seq(6, 4));
  EXPECT_EQ(held(), seq(6, 4));
  // Down to a size where the bytes wrap again.
  ASSERT_TRUE(ring_buf_resize(&r_, 5, 1));
  EXPECT_EQ(held(), seq(6, 4));
  EXPECT_EQ(Bytes(r_.start + 1, r_.start + 5), seq(6, 4));  // 6 mod 5 = 1
}

TEST_F(WrappedRing, ResizeToTheSameSizeAllocatesNothing) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  qtest::failing::after = 0;
  RING_BUF r{};
  EXPECT_TRUE(ring_buf_resize(&r, 0, 0));
  EXPECT_FALSE(ring_buf_resize(&r, 8, 0));
  EXPECT_EQ(r.start, nullptr);
  EXPECT_EQ(r.alloc, 0u);
  qtest::failing::after = -1;
  ASSERT_TRUE(ring_buf_resize(&r, 8, 0));
  qtest::failing::after = 0;
  EXPECT_TRUE(ring_buf_resize(&r, 8, 0));
  EXPECT_FALSE(ring_buf_resize(&r, 9, 0));
  EXPECT_EQ(r.alloc, 8u);
  qtest::failing::after = -1;
  ring_buf_destroy(&r, 0);
}

// Offsets beyond 32 bits: positions come from the whole 64-bit offset.
TEST(RingBuf, PositionsOfOffsetsAbove32Bits) {
  RING_BUF r{};
  ASSERT_TRUE(ring_buf_resize(&r, 6, 0));
  const uint64_t base = (uint64_t{1} << 40) + 5;  // 2^40 + 5 = 3 mod 6
  ring_buf_cpop_range(&r, 0, base - 1, 0);
  Bytes b = seq(1, 4);
  ASSERT_EQ(ring_buf_push(&r, b.data(), b.size()), 4u);
  size_t max_len = 0;
  EXPECT_EQ(ring_buf_get_ptr(&r, base, &max_len), r.start + (base % 6));
  EXPECT_EQ(r.start[base % 6], 1);
  EXPECT_EQ(r.start[(base + 3) % 6], 4);
  // Nothing goes beyond 2^62.
  ring_buf_cpop_range(&r, 0, KRVN_RING_BUF_MAX_OFFSET - 3, 0);
  EXPECT_EQ(ring_buf_push(&r, b.data(), b.size()), 2u);
  EXPECT_EQ(r.head_offset, KRVN_RING_BUF_MAX_OFFSET);
  EXPECT_FALSE(ring_buf_write_at(&r, KRVN_RING_BUF_MAX_OFFSET - 1, b.data(), 1));
  ring_buf_destroy(&r, 0);
}

}  // namespace
