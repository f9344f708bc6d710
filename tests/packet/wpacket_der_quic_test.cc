// The packet writer's end-first (DER) mode and its QUIC length fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The finished bytes of an end-first writer: they end where its buffer ends.
Bytes der_result(WPACKET *pkt) {
  size_t n = 0;
  EXPECT_TRUE(wpacket_get_total_written(pkt, &n));
  // Taken before wpacket_finish, as is the length. The pointer leads into the caller's own array,
  // so the bytes can still be copied after the writer is finished.
  const unsigned char *start = wpacket_get_curr(pkt);
  EXPECT_EQ(start + n, pkt->staticbuf + pkt->maxsize);
  EXPECT_TRUE(wpacket_finish(pkt));
  return Bytes(start, start + n);
}

// Lengths up to 127 take one byte. Longer ones take 80 plus the number of length bytes, then the
// length itself: 300 is 0x012C and becomes 82 01 2C.
TEST(EndFirstWriter, InnerSubPacketsGetShortOrLongDerLengths) {
  const struct {
    size_t content;
    Bytes length;
  } cases[] = {
      {0, {0x00}},          {2, {0x02}},          {127, {0x7F}},
      {128, {0x81, 0x80}},  {200, {0x81, 0xC8}},  {255, {0x81, 0xFF}},
      {256, {0x82, 0x01, 0x00}}, {300, {0x82, 0x01, 0x2C}}, {65536, {0x83, 0x01, 0x00, 0x00}},
  };
  // Has room for the largest case, 65536 bytes and a four-byte length, and is reused by every
  // case.
  std::vector<unsigned char> area(70000);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content);
    WPACKET pkt;
    ASSERT_TRUE(wpacket_init_der(&pkt, area.data(), area.size()));
    ASSERT_TRUE(wpacket_start_sub_packet(&pkt));
    ASSERT_TRUE(wpacket_memset(&pkt, 0x77, c.content));
    // The length is written at this point, in front of the content, once its size is known. No tag
    // is added, so the result is just length and content.
    ASSERT_TRUE(wpacket_close(&pkt));
    Bytes out = der_result(&pkt);
    ASSERT_EQ(out.size(), c.length.size() + c.content);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.length.size()), c.length);
    EXPECT_EQ(Bytes(out.begin() + c.length.size(), out.end()), Bytes(c.content, 0x77));

    // The same calls without a buffer must count the length bytes as well as the content.
    WPACKET counting;
    ASSERT_TRUE(wpacket_init_null_der(&counting));
    ASSERT_TRUE(wpacket_start_sub_packet(&counting));
    ASSERT_TRUE(wpacket_memset(&counting, 0x77, c.content));
    ASSERT_TRUE(wpacket_close(&counting));
    size_t n = 0;
    ASSERT_TRUE(wpacket_get_total_written(&counting, &n));
    EXPECT_EQ(n, out.size());
    ASSERT_TRUE(wpacket_finish(&counting));
  }
}

// Successive writes go towards the front of the area, but the bytes within one write keep their
// order.
TEST(EndFirstWriter, WritesLastElementFirst) {
  unsigned char area[16];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  unsigned char *p = nullptr;
  ASSERT_TRUE(wpacket_memcpy(&pkt, "cd", 2));
  ASSERT_TRUE(wpacket_allocate_bytes(&pkt, 2, &p));
  // Two bytes are already in place and two more are claimed, so the block starts four before the
  // end. It is filled forwards like an ordinary array.
  EXPECT_EQ(p, area + sizeof area - 4);
  std::memcpy(p, "ab", 2);
  ASSERT_TRUE(wpacket_put_bytes(&pkt, 0x30, 1));
  EXPECT_EQ(der_result(&pkt), (Bytes{0x30, 'a', 'b', 'c', 'd'}));
}

TEST(EndFirstWriter, AbandonedEmptyInnerGetsNoLength) {
  unsigned char area[8];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  ASSERT_TRUE(wpacket_put_bytes(&pkt, 0x05, 1));
  ASSERT_TRUE(wpacket_start_sub_packet(&pkt));
  // Without this flag the empty inner packet would put a 00 length in front of the 05.
  ASSERT_TRUE(wpacket_set_flags(&pkt, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH));
  ASSERT_TRUE(wpacket_close(&pkt));
  EXPECT_EQ(der_result(&pkt), (Bytes{0x05}));
}

// An end-first writer puts a length in front after the content, so there is no place to set aside
// for one beforehand.
TEST(EndFirstWriter, RefusesLengthPrefixes) {
  unsigned char area[8];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  EXPECT_FALSE(wpacket_start_sub_packet_len(&pkt, 1));
  unsigned char *p;
  EXPECT_FALSE(wpacket_sub_reserve_bytes(&pkt, 1, &p, 1));
  // With no prefix asked for, reserving works and points at the last byte of the area, where a
  // one-byte write would go.
  EXPECT_TRUE(wpacket_sub_reserve_bytes(&pkt, 1, &p, 0));
  EXPECT_EQ(p, area + sizeof area - 1);
  wpacket_cleanup(&pkt);
}

TEST(EndFirstWriter, FullBufferFailsTheLength) {
  // The content fills all three bytes, so the writes succeed and the failure first shows when
  // closing needs a byte for the length.
  unsigned char area[3];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  ASSERT_TRUE(wpacket_start_sub_packet(&pkt));
  ASSERT_TRUE(wpacket_memset(&pkt, 1, 3));
  EXPECT_FALSE(wpacket_close(&pkt));
  wpacket_cleanup(&pkt);
}

// Filling lengths while the sub-packet is open succeeds but writes nothing. The single length
// comes from the close and counts both bytes, where an early one would have ended up between BB
// and AA.
TEST(EndFirstWriter, FillingLengthsWritesNoDerLength) {
  unsigned char area[8];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  ASSERT_TRUE(wpacket_start_sub_packet(&pkt));
  ASSERT_TRUE(wpacket_put_bytes(&pkt, 0xAA, 1));
  ASSERT_TRUE(wpacket_fill_lengths(&pkt));
  ASSERT_TRUE(wpacket_put_bytes(&pkt, 0xBB, 1));
  ASSERT_TRUE(wpacket_close(&pkt));
  EXPECT_EQ(der_result(&pkt), (Bytes{0x02, 0xBB, 0xAA}));
}

// ---- QUIC ----

class QuicWriter : public ::testing::Test {
 protected:
  // Each test gets a fresh writer on a growing buffer, which the fixture owns.
  void SetUp() override {
    buf_ = BUF_MEM_new();
    ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  }
  // Also runs for tests that leave the writer open after a refused call. The writer goes first
  // because it still refers to the buffer.
  void TearDown() override {
    wpacket_cleanup(&pkt_);
    BUF_MEM_free(buf_);
  }
  // Asks for the length before finishing the writer and copies the bytes out, so the result does
  // not depend on the buffer that TearDown frees.
  Bytes finished() {
    size_t n = 0;
    EXPECT_TRUE(wpacket_get_total_written(&pkt_, &n));
    EXPECT_TRUE(wpacket_finish(&pkt_));
    return Bytes(buf_->data, buf_->data + n);
  }
  BUF_MEM *buf_ = nullptr;
  WPACKET pkt_{};
};

// The prefix size is fixed before the content is known, so 5 is stored in four bytes although one
// would do. The leading 80 marks the four-byte form.
TEST_F(QuicWriter, DefaultSubPacketHasAFourBytePrefix) {
  ASSERT_TRUE(wpacket_start_quic_sub_packet(&pkt_));
  ASSERT_TRUE(wpacket_memcpy(&pkt_, "hello", 5));
  ASSERT_TRUE(wpacket_close(&pkt_));
  EXPECT_EQ(finished(), (Bytes{0x80, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'}));
}

// The bound is the largest content the caller expects, and the prefix is the smallest that can
// express it.
TEST_F(QuicWriter, BoundChoosesThePrefixSize) {
  const struct {
    uint64_t bound;
    size_t prefix;
  } cases[] = {{0, 1}, {63, 1}, {64, 2}, {16383, 2}, {16384, 4}, {1073741823, 4}, {1073741824, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bound);
    // All cases share one writer, so the prefix is measured as the growth between two totals. The
    // sub-packets are empty and add nothing else.
    size_t before = 0, after = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt_, &before));
    ASSERT_TRUE(wpacket_start_quic_sub_packet_bound(&pkt_, c.bound));
    ASSERT_TRUE(wpacket_close(&pkt_));
    ASSERT_TRUE(wpacket_get_total_written(&pkt_, &after));
    EXPECT_EQ(after - before, c.prefix);
  }
  // 2^62 is one more than a QUIC integer can hold.
  EXPECT_FALSE(wpacket_start_quic_sub_packet_bound(&pkt_, uint64_t{1} << 62));
}

TEST_F(QuicWriter, ContentBeyondTheBoundFailsToClose) {
  // A bound of 63 sets aside one prefix byte. A length of 64 needs two, so the close has to fail.
  ASSERT_TRUE(wpacket_start_quic_sub_packet_bound(&pkt_, 63));
  ASSERT_TRUE(wpacket_memset(&pkt_, 0, 64));
  EXPECT_FALSE(wpacket_close(&pkt_));
}

TEST_F(QuicWriter, SubAllocateSizesThePrefixForItsLength) {
  unsigned char *p = nullptr;
  // An empty allocation is refused, and the 66 bytes counted below show that it left nothing
  // behind.
  EXPECT_FALSE(wpacket_quic_sub_allocate_bytes(&pkt_, 0, &p));
  // 64 takes the two-byte form 40 40, which with the content makes 66 bytes. The content is not
  // filled in, so the prefix alone is compared.
  ASSERT_TRUE(wpacket_quic_sub_allocate_bytes(&pkt_, 64, &p));
  Bytes out = finished();
  ASSERT_EQ(out.size(), 66u);
  EXPECT_EQ(out[0], 0x40);
  EXPECT_EQ(out[1], 0x40);
}

// 15293 is 0x3BBD, and the two-byte mark 0x4000 turns it into 7B BD. 37 stays a single 25, and
// 2^62 - 1 sets all bits of eight bytes. The refused value after it adds nothing to the output.
TEST_F(QuicWriter, IntegersTakeTheirMinimalSize) {
  ASSERT_TRUE(wpacket_quic_write_vlint(&pkt_, 15293));
  ASSERT_TRUE(wpacket_quic_write_vlint(&pkt_, 37));
  ASSERT_TRUE(wpacket_quic_write_vlint(&pkt_, (uint64_t{1} << 62) - 1));
  EXPECT_FALSE(wpacket_quic_write_vlint(&pkt_, uint64_t{1} << 62));
  EXPECT_EQ(finished(), (Bytes{0x7B, 0xBD, 0x25, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
