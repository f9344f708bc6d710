/*
 * Drives the memory stream and the null stream through the public stream calls and checks results,
 * retry flags and the error queue. Memory streams come in two kinds here: read-only views over
 * bytes the caller keeps, and writable ones that hold their own buffer. What a read on a drained
 * stream returns depends on the kind, so many tests read to the end and then look at the flags.
 * Error checks read the last queued error, so the queue is cleared around them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"

namespace {

// Folds end of file, a retry request and an error into an empty string, so tests that must tell
// them apart call BIO_read directly. n must not exceed 64, the size of buf.
std::string read_all(BIO *b, int n) {
  char buf[64];
  int got = BIO_read(b, buf, n);
  return got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string();
}

TEST(BioMem, ReadOnlyBytesEndWithEndOfFile) {
  BIO *b = BIO_new_mem_buf("abc", -1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(read_all(b, 10), "abc");
  char c;
  EXPECT_EQ(BIO_read(b, &c, 1), 0);
  EXPECT_FALSE(BIO_should_retry(b));
  EXPECT_EQ(BIO_eof(b), 1);
  ERR_clear_error();
  EXPECT_EQ(BIO_write(b, "x", 1), -1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_WRITE_TO_READ_ONLY_BIO));
  ERR_clear_error();
  // Reset rewinds to all of the caller's bytes.
  EXPECT_EQ(BIO_reset(b), 1);
  EXPECT_EQ(read_all(b, 2), "ab");
  BIO_free(b);

  EXPECT_EQ(BIO_new_mem_buf(nullptr, 3), nullptr);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
}

// The view's record describes the caller's bytes, and neither closing nor
// keeping them frees or leaks anything.
TEST(BioMem, ReadOnlyStreamDescribesTheCallersBytesAndOwnsNone) {
  static const char text[] = "abcd";
  for (long close : {BIO_CLOSE, BIO_NOCLOSE}) {
    BIO *b = BIO_new_mem_buf(text, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(read_all(b, 1), "a");
    BUF_MEM *bm = nullptr;
    BIO_get_mem_ptr(b, &bm);
    ASSERT_NE(bm, nullptr);
    // One byte has been read, so the record starts at the second byte of text itself, with 4 - 1 =
    // 3 left: the view points into the caller's array.
    EXPECT_EQ(bm->data, text + 1);
    EXPECT_EQ(bm->length, 3u);
    EXPECT_EQ(BIO_set_close(b, close), 1);
    EXPECT_EQ(BIO_reset(b), 1);
    EXPECT_EQ(read_all(b, 10), "abcd") << close;
    BIO_free(b);
  }
  EXPECT_STREQ(text, "abcd");
  // Each allocation a view makes can fail, leaving nothing behind.
  for (long n = 0; n < 3; ++n) {
    qx_fault_arm(n);
    BIO *b = BIO_new_mem_buf(text, 4);
    // fired tells whether the armed failure was reached, so the check holds for whatever number of
    // allocations the constructor makes. Disarming comes before the reads and the free, which
    // keeps the fault out of them.
    const bool fired = qx_fault_fired();
    qx_fault_disarm();
    EXPECT_EQ(b == nullptr, fired) << n;
    if (b != nullptr) {
      EXPECT_EQ(read_all(b, 10), "abcd") << n;
    }
    BIO_free(b);
  }
  ERR_clear_error();
}

TEST(BioMem, EmptyWritableStreamAsksForRetry) {
  BIO *b = BIO_new(BIO_s_mem());
  char c;
  EXPECT_EQ(BIO_read(b, &c, 1), -1);
  EXPECT_TRUE(BIO_should_retry(b));
  EXPECT_TRUE(BIO_should_read(b));
  // Changes what an empty stream answers: 0 now means a plain end of file, where the default of -1
  // came with the retry flags.
  EXPECT_EQ(BIO_set_mem_eof_return(b, 0), 1);
  EXPECT_EQ(BIO_read(b, &c, 1), 0);
  EXPECT_FALSE(BIO_should_retry(b));
  BIO_free(b);
}

TEST(BioMem, SeekAndTellMoveTheReadPosition) {
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_write(b, "abcdef", 6), 6);
  EXPECT_EQ(read_all(b, 3), "abc");
  EXPECT_EQ(BIO_tell(b), 3);
  // Bytes already read can be reached again. Position 6, just past the last of six bytes, is valid
  // and leaves nothing pending; 7 and -1 are refused.
  EXPECT_EQ(BIO_seek(b, 1), 1);
  EXPECT_EQ(read_all(b, 10), "bcdef");
  EXPECT_EQ(BIO_seek(b, 7), -1);
  EXPECT_EQ(BIO_seek(b, -1), -1);
  EXPECT_EQ(BIO_seek(b, 6), 6);
  EXPECT_EQ(BIO_pending(b), 0);
  BIO_free(b);
}

TEST(BioMem, WritesAfterReadsKeepTheUnreadBytes) {
  for (const BIO_METHOD *m : {BIO_s_mem(), BIO_s_secmem()}) {
    BIO *b = BIO_new(m);
    BIO_write(b, "hello ", 6);
    EXPECT_EQ(read_all(b, 2), "he");
    BIO_puts(b, "world");
    // 6 written, 2 read and 5 added leave 9 unread bytes, which the record must show as one
    // contiguous run.
    EXPECT_EQ(BIO_ctrl_pending(b), 9u);
    BUF_MEM *bm = nullptr;
    BIO_get_mem_ptr(b, &bm);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(std::string(bm->data, bm->length), "llo world");
    EXPECT_EQ(read_all(b, 64), "llo world");
    BIO_free(b);
  }
}

TEST(BioMem, ResetEmptiesUnlessTheDataAreKept) {
  for (bool keep : {false, true}) {
    BIO *b = BIO_new(BIO_s_mem());
    if (keep) BIO_set_flags(b, BIO_FLAGS_NONCLEAR_RST);
    BIO_write(b, "abcd", 4);
    EXPECT_EQ(read_all(b, 4), "abcd");
    EXPECT_EQ(BIO_reset(b), 1);
    EXPECT_EQ(read_all(b, 10), keep ? "abcd" : "") << keep;
    BIO_free(b);
  }
}

TEST(BioMem, GetsStopsAfterTheLineFeedOrTheLimit) {
  static const char five[] = {'a', 'b', '\n', 'c', 'd'};
  struct {
    int size;
    int result;
    const char *line;
  } cases[] = {{10, 3, "ab\n"}, {2, 1, "a"}, {1, 0, ""}};
  for (const auto &c : cases) {
    BIO *b = BIO_new_mem_buf(five, sizeof five);
    char buf[16];
    // The filler makes a missing terminator visible, above all for size 1, where the terminator is
    // all that gets written. The size counts it: size 2 leaves room for "a" alone.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(BIO_gets(b, buf, c.size), c.result) << c.size;
    EXPECT_STREQ(buf, c.line) << c.size;
    BIO_free(b);
  }
}

TEST(BioMem, SetBufferHandsOwnershipToTheStream) {
  BUF_MEM *bm = BUF_MEM_new();
  ASSERT_EQ(BUF_MEM_grow(bm, 3), 3u);
  std::memcpy(bm->data, "xyz", 3);
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_set_mem_buf(b, bm, BIO_CLOSE), 1);
  char *data = nullptr;
  EXPECT_EQ(BIO_get_mem_data(b, &data), 3);
  EXPECT_EQ(std::string(data, 3), "xyz");
  BIO_free(b);  // frees bm as well
}

TEST(BioNull, SwallowsWritesAndReadsNothing) {
  BIO *b = BIO_new(BIO_s_null());
  ASSERT_NE(b, nullptr);
  char buf[4] = {'k', 0, 0, 0};
  EXPECT_EQ(BIO_write(b, "hello", 5), 5);
  EXPECT_EQ(BIO_read(b, buf, 4), 0);
  EXPECT_EQ(BIO_puts(b, "abc"), 3);
  EXPECT_EQ(BIO_gets(b, buf, 4), 0);
  EXPECT_EQ(buf[0], 'k');
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_FLUSH, 0, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr), 0);
  // 5 bytes from the write and 3 from the puts: discarded data still count as written.
  EXPECT_EQ(BIO_number_written(b), 8u);
  BIO_free(b);
}

}  // namespace
