// The packet writer over growable, fixed and counting sinks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "platform/common/fault.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Holds the growable sink and one writer for the tests below. A test that needs another writer, or
// a fresh one per table row, declares its own and must release it itself.
class GrowableWriter : public ::testing::Test {
 protected:
  void SetUp() override { buf_ = BUF_MEM_new(); ASSERT_NE(buf_, nullptr); }
  void TearDown() override {
    // Runs even when a test stopped with sub-packets still open or never initialised pkt_, which
    // is zeroed from the start. The writer is cleaned up before its sink is freed.
    wpacket_cleanup(&pkt_);
    BUF_MEM_free(buf_);
    qx_fault_disarm();
  }
  // Closes the outermost packet and returns a copy of the bytes, so the result outlives later use
  // of the sink. The count, outer prefix included, is read before finishing, because a finished
  // writer refuses length queries such as wpacket_get_length.
  Bytes finished(size_t *written = nullptr) {
    size_t n = 0;
    EXPECT_TRUE(wpacket_get_total_written(&pkt_, &n));
    EXPECT_TRUE(wpacket_finish(&pkt_));
    if (written != nullptr) *written = n;
    return Bytes(buf_->data, buf_->data + n);
  }
  BUF_MEM *buf_ = nullptr;
  WPACKET pkt_{};
};

TEST_F(GrowableWriter, OuterPrefixIsFilledAtFinish) {
  ASSERT_TRUE(wpacket_init_len(&pkt_, buf_, 2));
  ASSERT_TRUE(wpacket_memcpy(&pkt_, "abc", 3));
  size_t written = 0;
  // The two-byte prefix 00 03 counts the content only, while the written count of 5 takes in the
  // prefix too.
  EXPECT_EQ(finished(&written), (Bytes{0x00, 0x03, 'a', 'b', 'c'}));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(pkt_.subs, nullptr);
}

TEST_F(GrowableWriter, SubPacketPrefixesOfEverySize) {
  // Lengths are stored big-endian and padded to the prefix width: 258 is 0x0102, 70000 is
  // 0x011170, and 5 in four bytes is 00 00 00 05. One byte reaches to 255.
  struct Case {
    size_t lenbytes, content;
    Bytes prefix;
  } cases[] = {
      {1, 0, {0x00}}, {1, 255, {0xFF}}, {2, 258, {0x01, 0x02}}, {3, 70000, {0x01, 0x11, 0x70}},
      {4, 5, {0, 0, 0, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lenbytes);
    WPACKET pkt;
    BUF_MEM *buf = BUF_MEM_new();
    ASSERT_TRUE(wpacket_init(&pkt, buf));
    ASSERT_TRUE(wpacket_put_bytes(&pkt, 0xEE, 1));
    Bytes content(c.content, 0x5A);
    ASSERT_TRUE(wpacket_sub_memcpy(&pkt, content.data(), content.size(), c.lenbytes));
    size_t n = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt, &n));
    ASSERT_TRUE(wpacket_finish(&pkt));
    ASSERT_EQ(n, 1 + c.lenbytes + c.content);
    const unsigned char *out = reinterpret_cast<unsigned char *>(buf->data);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(Bytes(out + 1, out + 1 + c.lenbytes), c.prefix);
    EXPECT_EQ(Bytes(out + 1 + c.lenbytes, out + n), content);
    BUF_MEM_free(buf);
  }
}

TEST_F(GrowableWriter, ContentTooLongForItsPrefixFailsToClose) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  // One byte counts to 255 and two to 65535. The 256th byte is still accepted here, because a
  // sub-packet's prefix is checked on closing and does not limit appends, unlike the outer prefix
  // of a fixed writer.
  ASSERT_TRUE(wpacket_memset(&pkt_, 0x11, 256));
  EXPECT_FALSE(wpacket_close(&pkt_));

  WPACKET two;
  BUF_MEM *b = BUF_MEM_new();
  ASSERT_TRUE(wpacket_init(&two, b));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&two, 2));
  ASSERT_TRUE(wpacket_memset(&two, 0x11, 65536));
  EXPECT_FALSE(wpacket_close(&two));
  wpacket_cleanup(&two);
  BUF_MEM_free(b);
}

TEST_F(GrowableWriter, NestedLengthsSurviveTheBufferMoving) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 3));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 2));
  ASSERT_TRUE(wpacket_memset(&pkt_, 0x42, 5000));  // several growths
  ASSERT_TRUE(wpacket_close(&pkt_));
  ASSERT_TRUE(wpacket_close(&pkt_));
  Bytes out = finished();
  ASSERT_EQ(out.size(), 5005u);
  // The inner length is 5000, 0x1388. The outer one also counts the inner two-byte prefix: 5002,
  // 0x138A. Both fields were set aside before the memory grew, so their places must be found again
  // in the moved buffer.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0x00, 0x13, 0x8A, 0x13, 0x88}));
}

TEST_F(GrowableWriter, GrowsToTwiceTheNeedAndNeverBelow256) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_memset(&pkt_, 1, 10));
  EXPECT_EQ(buf_->length, 256u);
  ASSERT_TRUE(wpacket_memset(&pkt_, 2, 300));
  // The larger of the new run and the present size is doubled: 300 against 256 gives 600, not
  // twice the total of 310. Above, twice 10 fell under the floor of 256.
  EXPECT_EQ(buf_->length, 600u);
  ASSERT_TRUE(wpacket_memset(&pkt_, 3, 290));  // fits exactly: no growth
  EXPECT_EQ(buf_->length, 600u);
  ASSERT_TRUE(wpacket_memset(&pkt_, 4, 1));
  EXPECT_EQ(buf_->length, 1200u);
}

TEST_F(GrowableWriter, FailedGrowthFailsTheAppend) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  qx_fault_set("alloc", 1);
  EXPECT_FALSE(wpacket_memset(&pkt_, 1, 10));
  qx_fault_set("alloc", 0);
  size_t n = 1;
  ASSERT_TRUE(wpacket_get_total_written(&pkt_, &n));
  EXPECT_EQ(n, 0u);
}

TEST_F(GrowableWriter, NullBufferIsRefused) {
  WPACKET pkt{};
  EXPECT_FALSE(wpacket_init(&pkt, nullptr));
  EXPECT_FALSE(wpacket_init_len(&pkt, nullptr, 2));
}

TEST_F(GrowableWriter, InitialisationFailsCleanlyWithoutMemory) {
  // The outer record is the writer's own: only the sink's growth for the
  // prefix can fail.
  qx_fault_set("alloc", 1);
  EXPECT_FALSE(wpacket_init_len(&pkt_, buf_, 2));
  qx_fault_set("alloc", 0);
  EXPECT_EQ(pkt_.subs, nullptr);
}

// Sub-packets nested past the records the writer keeps in itself are
// allocated: one that cannot be fails to open, and what is open still
// closes with its lengths.
TEST_F(GrowableWriter, NestingPastTheWritersOwnRecordsAllocates) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_memset(&pkt_, 0, 1));
  // The outermost record is the first kept one.
  for (int i = 1; i < WPACKET_POOLED_SUBS; ++i) ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1)) << i;
  qx_fault_set("alloc", 1);
  // The refused opening must leave the nesting as it was, or the number of closes below would no
  // longer match what was opened.
  EXPECT_FALSE(wpacket_start_sub_packet_len(&pkt_, 1));
  qx_fault_set("alloc", 0);
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_memcpy(&pkt_, "x", 1));
  const int open = WPACKET_POOLED_SUBS + 1;
  for (int i = 0; i < open; ++i) ASSERT_TRUE(wpacket_close(&pkt_));
  EXPECT_FALSE(wpacket_close(&pkt_)) << "the outer packet closes by finishing";
  Bytes want{0};
  // Each one-byte prefix counts the prefixes nested inside it as well as the x: the innermost is
  // 1, the next 2, and so on out to the value of open.
  for (int i = open; i > 0; --i) want.push_back(static_cast<unsigned char>(i));
  want.push_back('x');
  EXPECT_EQ(finished(), want);
  // Finished, the writer starts again with its own records.
  ASSERT_TRUE(wpacket_init_len(&pkt_, buf_, 1));
  ASSERT_TRUE(wpacket_sub_memcpy(&pkt_, "ab", 2, 1));
  EXPECT_EQ(finished(), (Bytes{3, 2, 'a', 'b'}));
}

TEST_F(GrowableWriter, AbandonedEmptySubPacketTakesItsPrefixAlong) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_put_bytes(&pkt_, 0x0102, 2));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 2));
  ASSERT_TRUE(wpacket_set_flags(&pkt_, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH));
  // Closing with nothing inside takes the two prefix bytes back, so the next sub-packet starts
  // right after 01 02. That one holds a byte and keeps its prefix despite the flag.
  ASSERT_TRUE(wpacket_close(&pkt_));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_set_flags(&pkt_, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH));
  ASSERT_TRUE(wpacket_put_bytes(&pkt_, 9, 1));
  ASSERT_TRUE(wpacket_close(&pkt_));
  EXPECT_EQ(finished(), (Bytes{0x01, 0x02, 0x01, 0x09}));
}

TEST_F(GrowableWriter, NonZeroLengthFlagRefusesAnEmptySubPacket) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_set_flags(&pkt_, WPACKET_FLAGS_NON_ZERO_LENGTH));
  // A refused close keeps the sub-packet open, so content can still be added and the close tried
  // again.
  EXPECT_FALSE(wpacket_close(&pkt_));
  ASSERT_TRUE(wpacket_put_bytes(&pkt_, 7, 1));
  EXPECT_TRUE(wpacket_close(&pkt_));
  EXPECT_EQ(finished(), (Bytes{0x01, 0x07}));
}

TEST_F(GrowableWriter, CloseAndFinishKeepTheirOrder) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  EXPECT_FALSE(wpacket_close(&pkt_));  // only the outermost is open
  ASSERT_TRUE(wpacket_start_sub_packet(&pkt_));
  EXPECT_FALSE(wpacket_finish(&pkt_));  // an inner one is still open
  ASSERT_TRUE(wpacket_close(&pkt_));
  ASSERT_TRUE(wpacket_finish(&pkt_));
  // A finished writer takes nothing more.
  EXPECT_FALSE(wpacket_put_bytes(&pkt_, 1, 1));
  EXPECT_FALSE(wpacket_start_sub_packet(&pkt_));
  EXPECT_FALSE(wpacket_set_flags(&pkt_, 0));
  EXPECT_FALSE(wpacket_close(&pkt_));
  EXPECT_FALSE(wpacket_finish(&pkt_));
  EXPECT_FALSE(wpacket_fill_lengths(&pkt_));
  size_t n;
  EXPECT_FALSE(wpacket_get_length(&pkt_, &n));
}

TEST_F(GrowableWriter, FillLengthsWritesEveryOpenPrefix) {
  ASSERT_TRUE(wpacket_init_len(&pkt_, buf_, 2));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_memcpy(&pkt_, "xy", 2));
  // Writes the lengths as they stand, without closing: 2 for the inner packet and 3 for the outer,
  // which counts the inner prefix. The later close and finish overwrite the fields with 3 and 4.
  ASSERT_TRUE(wpacket_fill_lengths(&pkt_));
  EXPECT_EQ(Bytes(buf_->data, buf_->data + 5), (Bytes{0x00, 0x03, 0x02, 'x', 'y'}));
  size_t len = 0;
  ASSERT_TRUE(wpacket_get_length(&pkt_, &len));
  EXPECT_EQ(len, 2u);
  ASSERT_TRUE(wpacket_memcpy(&pkt_, "z", 1));
  ASSERT_TRUE(wpacket_close(&pkt_));
  EXPECT_EQ(finished(), (Bytes{0x00, 0x04, 0x03, 'x', 'y', 'z'}));
}

TEST_F(GrowableWriter, FillLengthsRefusesAnEmptyAbandonableSubPacket) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  ASSERT_TRUE(wpacket_start_sub_packet_len(&pkt_, 1));
  ASSERT_TRUE(wpacket_set_flags(&pkt_, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH));
  // Closing now would remove the prefix altogether, so there is no settled length to fill in.
  EXPECT_FALSE(wpacket_fill_lengths(&pkt_));
}

TEST_F(GrowableWriter, PutBytesStoresBigEndianAndChecksTheFit) {
  // When a value is too wide, ok is 0 but its low bytes are stored all the same: 0x1FF in one byte
  // leaves FF, and eight bytes put into seven lose the leading 01.
  struct Case {
    uint64_t value;
    size_t size;
    int ok;
    Bytes out;
  } cases[] = {
      {0xFF, 1, 1, {0xFF}},
      {0x1FF, 1, 0, {0xFF}},
      {0x0102, 2, 1, {0x01, 0x02}},
      {0x010203, 3, 1, {0x01, 0x02, 0x03}},
      {0x01020304, 4, 1, {0x01, 0x02, 0x03, 0x04}},
      {0x0102030405060708ull, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0x0102030405060708ull, 7, 0, {2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    WPACKET pkt;
    BUF_MEM *buf = BUF_MEM_new();
    ASSERT_TRUE(wpacket_init(&pkt, buf));
    EXPECT_EQ(wpacket_put_bytes(&pkt, c.value, c.size), c.ok);
    size_t n = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt, &n));
    EXPECT_EQ(n, c.size);  // counted even when the value did not fit
    EXPECT_EQ(Bytes(buf->data, buf->data + n), c.out);
    wpacket_cleanup(&pkt);
    BUF_MEM_free(buf);
  }
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  EXPECT_FALSE(wpacket_put_bytes(&pkt_, 1, 9));
  EXPECT_FALSE(wpacket_put_bytes(&pkt_, 1, 0));
}

TEST_F(GrowableWriter, ReserveDoesNotCountAllocateDoes) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  unsigned char *p = nullptr;
  EXPECT_FALSE(wpacket_reserve_bytes(&pkt_, 0, &p));
  ASSERT_TRUE(wpacket_reserve_bytes(&pkt_, 4, &p));
  // Reserving makes room but leaves the write position alone. The bytes are written first and then
  // claimed by allocating the same count, which does not clear them.
  ASSERT_EQ(p, wpacket_get_curr(&pkt_));
  std::memcpy(p, "abcd", 4);
  ASSERT_TRUE(wpacket_allocate_bytes(&pkt_, 4, nullptr));
  // No prefix exists yet: p merely skips the two bytes it will need. The sub-allocation below must
  // name the same length and prefix width to land on the same bytes and fill in 00 03.
  ASSERT_TRUE(wpacket_sub_reserve_bytes(&pkt_, 3, &p, 2));
  EXPECT_EQ(p, wpacket_get_curr(&pkt_) + 2);  // past the prefix
  std::memcpy(p, "xyz", 3);
  ASSERT_TRUE(wpacket_sub_allocate_bytes(&pkt_, 3, &p, 2));
  EXPECT_EQ(finished(), (Bytes{'a', 'b', 'c', 'd', 0x00, 0x03, 'x', 'y', 'z'}));
}

TEST_F(GrowableWriter, EmptyRunsSucceedWithoutWriting) {
  ASSERT_TRUE(wpacket_init(&pkt_, buf_));
  EXPECT_TRUE(wpacket_memcpy(&pkt_, nullptr, 0));
  EXPECT_TRUE(wpacket_memset(&pkt_, 0, 0));
  EXPECT_TRUE(finished().empty());
}

// ---- fixed buffer ----

TEST(FixedWriter, OneBytePrefixLimitsThePacketTo256Bytes) {
  unsigned char buf[1000];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_static_len(&pkt, buf, sizeof buf, 1));
  // The limit is the prefix byte plus the 255 bytes it can count. After that the next byte is
  // refused, although the buffer itself has 744 left.
  EXPECT_EQ(pkt.maxsize, 256u);
  ASSERT_TRUE(wpacket_memset(&pkt, 0x33, 255));
  EXPECT_FALSE(wpacket_put_bytes(&pkt, 0, 1));
  ASSERT_TRUE(wpacket_finish(&pkt));
  EXPECT_EQ(buf[0], 0xFF);
}

TEST(FixedWriter, LimitOfEachOuterPrefixSize) {
  unsigned char buf[4];
  // The limit is the prefix width plus the largest length it can hold: 2 + 65535 = 65537, and 3 +
  // 16777215 = 16777218. For four bytes the sum would pass 32 bits, so it stays at 0xFFFFFFFF.
  const struct {
    size_t lenbytes;
    uint32_t limit;
  } cases[] = {{0, 0xFFFFFFFFu}, {1, 256}, {2, 65537}, {3, 16777218}, {4, 0xFFFFFFFFu}, {5, 0xFFFFFFFFu}};
  for (const auto &c : cases) {
    WPACKET pkt;
    ASSERT_TRUE(wpacket_init_null(&pkt, c.lenbytes));
    EXPECT_EQ(pkt.maxsize, c.limit) << c.lenbytes;
    wpacket_cleanup(&pkt);
    // A fixed buffer lowers the limit to its own size. Four bytes cannot hold a five-byte prefix,
    // so that row runs without one.
    ASSERT_TRUE(wpacket_init_static_len(&pkt, buf, sizeof buf, c.lenbytes > 4 ? 0 : c.lenbytes));
    EXPECT_EQ(pkt.maxsize, 4u);
    wpacket_cleanup(&pkt);
  }
}

TEST(FixedWriter, TooLongContentFailsAndNothingLandsPastTheBuffer) {
  // The writer is told of 8 bytes; the other four are guards that must keep their 0xCC.
  unsigned char area[12];
  std::memset(area, 0xCC, sizeof area);
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_static_len(&pkt, area, 8, 0));
  ASSERT_TRUE(wpacket_memcpy(&pkt, "123456", 6));
  EXPECT_FALSE(wpacket_memcpy(&pkt, "abc", 3));
  EXPECT_FALSE(wpacket_quic_write_vlint(&pkt, 1u << 20));
  // A prefix that cannot be allocated leaves a sub-packet open without
  // its field; closing it must not write a length anywhere.
  ASSERT_TRUE(wpacket_memcpy(&pkt, "7", 1));
  EXPECT_FALSE(wpacket_start_sub_packet_len(&pkt, 4));
  EXPECT_FALSE(wpacket_close(&pkt));
  EXPECT_FALSE(wpacket_fill_lengths(&pkt));
  wpacket_cleanup(&pkt);
  EXPECT_EQ(std::memcmp(area, "1234567", 7), 0);
  for (size_t i = 8; i < sizeof area; ++i) EXPECT_EQ(area[i], 0xCC) << i;
}

TEST(FixedWriter, BadBuffersAreRefused) {
  unsigned char buf[4];
  WPACKET pkt{};
  EXPECT_FALSE(wpacket_init_static_len(&pkt, nullptr, 4, 0));
  EXPECT_FALSE(wpacket_init_static_len(&pkt, buf, 0, 0));
  EXPECT_FALSE(wpacket_init_der(&pkt, nullptr, 4));
  EXPECT_FALSE(wpacket_init_der(&pkt, buf, 0));
}

TEST(FixedWriter, MaxSizeStaysBetweenWrittenAndThePrefixLimit) {
  unsigned char buf[64];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_static_len(&pkt, buf, sizeof buf, 1));
  ASSERT_TRUE(wpacket_memset(&pkt, 0, 10));
  EXPECT_FALSE(wpacket_set_max_size(&pkt, 10));   // 11 written, prefix included
  EXPECT_TRUE(wpacket_set_max_size(&pkt, 11));
  EXPECT_FALSE(wpacket_put_bytes(&pkt, 0, 1));
  // 257 is past the 256 that the one-byte prefix allows. Within the bounds the limit can go up
  // again, as the step to 40 shows.
  EXPECT_FALSE(wpacket_set_max_size(&pkt, 257));
  EXPECT_TRUE(wpacket_set_max_size(&pkt, 40));
  EXPECT_TRUE(wpacket_put_bytes(&pkt, 0, 1));
  wpacket_cleanup(&pkt);
  ASSERT_TRUE(wpacket_init_null(&pkt, 0));
  EXPECT_TRUE(wpacket_set_max_size(&pkt, 0xFFFFFFFFu));  // no prefix: counts as four bytes
  wpacket_cleanup(&pkt);
}

// ---- counting writer ----

TEST(CountingWriter, CountsWhatAGrowableWriterWrites) {
  auto build = [](WPACKET *pkt) {
    return wpacket_put_bytes(pkt, 0x1234, 2) && wpacket_start_sub_packet_len(pkt, 3) &&
           wpacket_memset(pkt, 0, 100) && wpacket_quic_write_vlint(pkt, 300) && wpacket_close(pkt) &&
           wpacket_start_quic_sub_packet(pkt) && wpacket_memcpy(pkt, "ab", 2) && wpacket_close(pkt);
  };
  WPACKET counting, real;
  BUF_MEM *buf = BUF_MEM_new();
  ASSERT_TRUE(wpacket_init_null(&counting, 0));
  ASSERT_TRUE(wpacket_init(&real, buf));
  EXPECT_TRUE(wpacket_is_null_buf(&counting));
  EXPECT_FALSE(wpacket_is_null_buf(&real));
  ASSERT_TRUE(build(&counting));
  ASSERT_TRUE(build(&real));
  size_t a = 0, b = 0;
  ASSERT_TRUE(wpacket_get_total_written(&counting, &a));
  ASSERT_TRUE(wpacket_get_total_written(&real, &b));
  EXPECT_EQ(a, b);
  // The parts are the two-byte value, the three-byte prefix, 100 zeros, two bytes for 300 as a
  // varint (one byte reaches to 63), the four-byte prefix of the QUIC sub-packet, and ab: 113.
  EXPECT_EQ(a, 2u + 3 + 100 + 2 + 4 + 2);
  EXPECT_EQ(wpacket_get_curr(&counting), nullptr);
  // Starts out non-null so that the check shows the call storing null: a counting writer has no
  // memory to hand out.
  unsigned char *p = reinterpret_cast<unsigned char *>(1);
  ASSERT_TRUE(wpacket_allocate_bytes(&counting, 1, &p));
  EXPECT_EQ(p, nullptr);
  ASSERT_TRUE(wpacket_finish(&counting));
  ASSERT_TRUE(wpacket_finish(&real));
  BUF_MEM_free(buf);
}

TEST(CountingWriter, SkipsTheFitCheckOfPutBytes) {
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_null(&pkt, 0));
  // The same call fails on a growable writer, so a counting pass that succeeds does not prove that
  // the real one will.
  EXPECT_TRUE(wpacket_put_bytes(&pkt, 0x1FF, 1));
  ASSERT_TRUE(wpacket_finish(&pkt));
}

TEST(CountingWriter, HonoursItsLimit) {
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_null(&pkt, 1));
  // The limit for a one-byte prefix is 256, and the content may use it whole here: no prefix byte
  // is counted at the start, whereas the fixed writer takes 255.
  EXPECT_TRUE(wpacket_memset(&pkt, 0, 256));
  EXPECT_FALSE(wpacket_memset(&pkt, 0, 1));
  wpacket_cleanup(&pkt);
}

}  // namespace
