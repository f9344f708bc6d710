// The send stream buffer: appending into a fixed ring, frames to send in
// at most two pieces, the lost, sent and acknowledged ranges, the FIN's
// states, and the room acknowledged bytes give back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/quic_sstream.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte depends only on its offset in the stream, so pattern(100, 200) equals bytes 200 to 299
// of pattern(300) and a frame can be checked without keeping the original. The values repeat every
// 256 bytes, so comparing contents cannot tell apart two blocks that lie 4096 bytes apart; the
// ring test compares piece pointers for that.
Bytes pattern(size_t n, uint64_t from = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((from + i) * 7 + 1);
  return b;
}

// The pieces in iov point into the stream's ring rather than to copies, so a Frame must be read
// before its bytes are acknowledged, the buffer is resized or the stream is freed.
struct Frame {
  int ok;
  uint64_t offset, len;
  bool fin;
  std::vector<QUIC_QTX_IOVEC> iov;
  Bytes bytes() const {
    Bytes out;
    for (const auto &v : iov) out.insert(out.end(), v.buf, v.buf + v.buf_len);
    return out;
  }
};

// Asks for the frame after passing over skip ranges still to send. It marks nothing as
// transmitted; a test does that itself with the offsets it got back.
Frame next_frame(QUIC_SSTREAM *s, size_t skip = 0) {
  KRVN_QUIC_FRAME_STREAM hdr{};
  hdr.stream_id = 77;
  QUIC_QTX_IOVEC iov[2] = {};
  // Goes in as the number of pieces offered and comes back as the number filled, which is 0 for a
  // frame that carries only a FIN.
  size_t n = 2;
  Frame f{};
  f.ok = krvn_quic_sstream_get_stream_frame(s, skip, &hdr, iov, &n);
  EXPECT_EQ(hdr.stream_id, 77u) << "the caller's fields stay";
  // On failure the offset, length, FIN flag and pieces keep the zeroes of the initialiser, so only
  // ok means anything.
  if (!f.ok) return f;
  f.offset = hdr.offset;
  f.len = hdr.len;
  f.fin = hdr.is_fin;
  f.iov.assign(iov, iov + n);
  return f;
}

// A short append still counts as success, so callers compare the returned count with what they
// offered. The 99 shows up if the call leaves consumed unwritten.
size_t append(QUIC_SSTREAM *s, const Bytes &b) {
  size_t consumed = 99;
  EXPECT_TRUE(krvn_quic_sstream_append(s, b.data(), b.size(), &consumed));
  return consumed;
}

class SendStream : public ::testing::Test {
 protected:
  void TearDown() override { krvn_quic_sstream_free(s_); }
  // GoogleTest builds a new fixture object for each test, so every test starts with an empty
  // stream and an 8192-byte ring.
  QUIC_SSTREAM *s_ = krvn_quic_sstream_new(8192);
};

TEST_F(SendStream, AckedRoomIsReusedAndLostDataComesInTwoPieces) {
  ASSERT_NE(s_, nullptr);
  const Bytes data = pattern(12288);
  // The ring takes what fits, 8192 of the 10000 bytes, and the caller has to offer the rest again
  // later.
  EXPECT_EQ(append(s_, Bytes(data.begin(), data.begin() + 10000)), 8192u);
  EXPECT_EQ(krvn_quic_sstream_get_buffer_avail(s_), 0u);
  // With a full ring the append succeeds and consumes nothing; it is not an error.
  EXPECT_EQ(append(s_, data), 0u);

  Frame f = next_frame(s_);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.offset, 0u);
  EXPECT_EQ(f.len, 8192u);
  EXPECT_FALSE(f.fin);
  // Both ends of a range are inclusive: 0 to 8191 is 8192 bytes.
  ASSERT_TRUE(krvn_quic_sstream_mark_transmitted(s_, 0, 8191));
  EXPECT_FALSE(krvn_quic_sstream_has_pending(s_));

  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 0, 4095));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s_), 4096u);
  // Stream offsets 8192 to 12287 land at ring positions 0 to 4095, the room the acknowledgement
  // just gave back.
  EXPECT_EQ(append(s_, Bytes(data.begin() + 8192, data.end())), 4096u);
  // The current size counts every byte ever appended, 8192 + 4096, and acknowledgements do not
  // lower it as they lower the bytes used.
  EXPECT_EQ(krvn_quic_sstream_get_cur_size(s_), 12288u);

  // The lost range 4096 to 8191 touches the unsent range 8192 to 12287, so both come back as one
  // frame of 8192 bytes that crosses the end of the ring.
  ASSERT_TRUE(krvn_quic_sstream_mark_lost(s_, 4096, 8191));
  f = next_frame(s_);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.offset, 4096u);
  EXPECT_EQ(f.len, 8192u);
  ASSERT_EQ(f.iov.size(), 2u);
  EXPECT_EQ(f.iov[0].buf, s_->ring.start + 4096);  // to the end of the ring
  EXPECT_EQ(f.iov[0].buf_len, 4096u);
  EXPECT_EQ(f.iov[1].buf, s_->ring.start);  // then from its start
  EXPECT_EQ(f.iov[1].buf_len, 4096u);
  EXPECT_EQ(f.bytes(), Bytes(data.begin() + 4096, data.end()));
}

TEST_F(SendStream, SkipPassesRangesStillToSend) {
  ASSERT_EQ(append(s_, pattern(300)), 300u);
  // Sending the middle leaves two ranges, 0 to 99 and 200 to 299. Skipping one gives the second,
  // and skipping two leaves nothing to offer.
  ASSERT_TRUE(krvn_quic_sstream_mark_transmitted(s_, 100, 199));
  Frame f = next_frame(s_, 1);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.offset, 200u);
  EXPECT_EQ(f.len, 100u);
  EXPECT_EQ(f.bytes(), pattern(100, 200));
  EXPECT_FALSE(next_frame(s_, 2).ok);
  // Fewer than two pieces offered is refused.
  KRVN_QUIC_FRAME_STREAM hdr{};
  QUIC_QTX_IOVEC iov[1];
  size_t n = 1;
  EXPECT_FALSE(krvn_quic_sstream_get_stream_frame(s_, 0, &hdr, iov, &n));
}

TEST_F(SendStream, FinEndsAppendingAndFixesTheFinalSize) {
  uint64_t final_size = 99;
  EXPECT_FALSE(krvn_quic_sstream_get_final_size(s_, &final_size));
  ASSERT_EQ(append(s_, pattern(10)), 10u);
  krvn_quic_sstream_fin(s_);
  ASSERT_TRUE(krvn_quic_sstream_get_final_size(s_, &final_size));
  EXPECT_EQ(final_size, 10u);
  EXPECT_TRUE(krvn_quic_sstream_get_final_size(s_, nullptr));
  size_t consumed = 99;
  EXPECT_FALSE(krvn_quic_sstream_append(s_, pattern(1).data(), 1, &consumed));
  EXPECT_EQ(consumed, 0u);
  // The frame that reaches the end carries the FIN.
  Frame f = next_frame(s_);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.len, 10u);
  EXPECT_TRUE(f.fin);
  // The FIN's position has to equal the final size: 9 is refused for a stream of 10 bytes.
  EXPECT_FALSE(krvn_quic_sstream_mark_transmitted_fin(s_, 9));
  EXPECT_TRUE(krvn_quic_sstream_mark_transmitted_fin(s_, 10));
}

// Takes the FIN of an empty stream through its states: set, sent, lost, sent again, acknowledged.
// A lost FIN is pending again, but once acknowledged it can no longer be declared lost.
TEST_F(SendStream, FinOnlyStreamOffersItsFinUntilSent) {
  krvn_quic_sstream_fin(s_);
  Frame f = next_frame(s_);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.offset, 0u);
  EXPECT_EQ(f.len, 0u);
  EXPECT_TRUE(f.fin);
  EXPECT_TRUE(f.iov.empty());
  ASSERT_TRUE(krvn_quic_sstream_mark_transmitted_fin(s_, 0));
  EXPECT_FALSE(next_frame(s_).ok);
  EXPECT_FALSE(krvn_quic_sstream_has_pending(s_));
  ASSERT_TRUE(krvn_quic_sstream_mark_lost_fin(s_));
  EXPECT_TRUE(krvn_quic_sstream_has_pending(s_));
  ASSERT_TRUE(krvn_quic_sstream_mark_transmitted_fin(s_, 0));
  ASSERT_TRUE(krvn_quic_sstream_mark_acked_fin(s_));
  EXPECT_FALSE(krvn_quic_sstream_mark_lost_fin(s_));
}

// Room comes back only from the front of the stream. Acknowledging 0 to 9 joins the earlier 10 to
// 20, which pops 21 bytes and leaves 79; 21 to 49 then closes the gap before 50 to 99 and empties
// the ring.
TEST_F(SendStream, OutOfOrderAcksPopNothingUntilTheTail) {
  ASSERT_EQ(append(s_, pattern(100)), 100u);
  ASSERT_TRUE(krvn_quic_sstream_mark_transmitted(s_, 0, 99));
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 50, 99));
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 10, 20));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s_), 100u);
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 0, 9));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s_), 79u);
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 21, 49));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s_), 0u);
  EXPECT_EQ(krvn_quic_sstream_get_buffer_avail(s_), 8192u);
  // A repeated acknowledgement of popped bytes changes nothing.
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 0, 10));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s_), 0u);
  EXPECT_EQ(krvn_quic_sstream_get_buffer_avail(s_), 8192u);
}

TEST_F(SendStream, CleansedStreamWipesWhatAcknowledgementPops) {
  krvn_quic_sstream_set_cleanse(s_, 1);
  ASSERT_EQ(append(s_, Bytes(64, 0xEE)), 64u);
  // Half of the 64 bytes are popped, so the test sees wiped and untouched bytes side by side in
  // the ring.
  ASSERT_TRUE(krvn_quic_sstream_mark_acked(s_, 0, 31));
  EXPECT_EQ(Bytes(s_->ring.start, s_->ring.start + 32), Bytes(32, 0));
  EXPECT_EQ(Bytes(s_->ring.start + 32, s_->ring.start + 64), Bytes(32, 0xEE));
}

TEST_F(SendStream, BufferGrowsOnlyWhenAsked) {
  EXPECT_EQ(krvn_quic_sstream_get_buffer_size(s_), 8192u);
  ASSERT_EQ(append(s_, pattern(8000)), 8000u);
  // 4096 is below both the present size and the 8000 bytes held.
  EXPECT_FALSE(krvn_quic_sstream_set_buffer_size(s_, 4096));
  ASSERT_TRUE(krvn_quic_sstream_set_buffer_size(s_, 16384));
  EXPECT_EQ(krvn_quic_sstream_get_buffer_avail(s_), 16384u - 8000u);
  Frame f = next_frame(s_);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.bytes(), pattern(8000));
}

// Without a FIN it is enough that every appended byte is acknowledged, which holds trivially for
// an empty stream. Once a FIN is set, its own acknowledgement is needed too.
TEST(SendStreamAcked, WhenEverythingIsAcknowledged) {
  const struct {
    const char *what;
    size_t appended;
    bool fin, fin_acked;
    uint64_t acked_to;  // 0: nothing acknowledged
    int want;
  } cases[] = {
      {"never appended", 0, false, false, 0, 1},
      {"appended, nothing acknowledged", 10, false, false, 0, 0},
      {"appended, part acknowledged", 10, false, false, 5, 0},
      {"appended and all acknowledged", 10, false, false, 10, 1},
      {"FIN set, not acknowledged", 10, true, false, 10, 0},
      {"FIN acknowledged", 10, true, true, 10, 1},
      {"FIN only, not acknowledged", 0, true, false, 0, 0},
      {"FIN only, acknowledged", 0, true, true, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QUIC_SSTREAM *s = krvn_quic_sstream_new(64);
    ASSERT_NE(s, nullptr);
    if (c.appended > 0) {
      ASSERT_EQ(append(s, pattern(c.appended)), c.appended);
    }
    if (c.acked_to > 0) {
      // acked_to is one past the last byte while the call takes an inclusive end, so 10 becomes 0
      // to 9. The check for 0 keeps the subtraction from wrapping.
      ASSERT_TRUE(krvn_quic_sstream_mark_acked(s, 0, c.acked_to - 1));
    }
    if (c.fin) krvn_quic_sstream_fin(s);
    if (c.fin_acked) {
      ASSERT_TRUE(krvn_quic_sstream_mark_acked_fin(s));
    }
    EXPECT_EQ(krvn_quic_sstream_is_totally_acked(s), c.want);
    krvn_quic_sstream_free(s);
  }
  // The FIN cannot be acknowledged before it is set.
  QUIC_SSTREAM *s = krvn_quic_sstream_new(0);
  EXPECT_FALSE(krvn_quic_sstream_mark_acked_fin(s));
  krvn_quic_sstream_free(s);
}

TEST(SendStreamIov, AdjustCutsThePiecesToALength) {
  unsigned char a[3], b[4], c[2];
  QUIC_QTX_IOVEC iov[3] = {{a, 3}, {b, 4}, {c, 2}};
  // The length is spent from the first piece on: 5 takes all 3 bytes of a, 2 of b and none of c.
  krvn_quic_sstream_adjust_iov(5, iov, 3);
  EXPECT_EQ(iov[0].buf_len, 3u);
  EXPECT_EQ(iov[1].buf_len, 2u);
  EXPECT_EQ(iov[2].buf_len, 0u);
  // A length beyond the total only leaves the pieces as they are; the second does not grow back to
  // 4.
  krvn_quic_sstream_adjust_iov(100, iov, 3);
  EXPECT_EQ(iov[1].buf_len, 2u);
}

// An append whose range cannot be recorded takes nothing back from the
// ring either: the bytes are not there to be sent.
TEST(SendStreamAlloc, FailedRecordOfAnAppendLeavesTheStreamAsItWas) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  QUIC_SSTREAM *s = krvn_quic_sstream_new(64);
  ASSERT_NE(s, nullptr);
  // Set only after the stream and its ring exist, so the allocation that fails is the one made
  // during the append.
  qtest::failing::after = 0;
  size_t consumed = 99;
  EXPECT_FALSE(krvn_quic_sstream_append(s, pattern(10).data(), 10, &consumed));
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(krvn_quic_sstream_get_cur_size(s), 0u);
  EXPECT_EQ(krvn_quic_sstream_get_buffer_used(s), 0u);
  EXPECT_FALSE(krvn_quic_sstream_has_pending(s));
  // Allocation is still failing at this point, so a new stream cannot be made either.
  EXPECT_EQ(krvn_quic_sstream_new(64), nullptr);
  qtest::failing::after = -1;
  // The same stream takes the same bytes once memory is back, so the failed append left nothing
  // that blocks a later one.
  EXPECT_EQ(append(s, pattern(10)), 10u);
  krvn_quic_sstream_free(s);
}

}  // namespace
