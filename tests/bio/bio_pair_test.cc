/*
 * Exercises two joined streams, where bytes written to one half are read from the other through a
 * ring of fixed size. The fixture joins a_ and b_ at the default capacity for each test. Tests
 * that need another size must first break the pair, resize, and join again, because paired halves
 * refuse both steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"

namespace {

class BioPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_clear_error();
    ASSERT_EQ(BIO_new_bio_pair(&a_, 0, &b_, 0), 1);
  }
  void TearDown() override {
    // a_ may be null here: the test that frees it early clears the pointer so that it is not freed
    // twice.
    BIO_free(a_);
    BIO_free(b_);
    ERR_clear_error();
  }
  BIO *a_ = nullptr, *b_ = nullptr;
};

TEST_F(BioPair, DefaultCapacityFillsThenAsksForRetry) {
  std::vector<char> big(20000, 'q');
  EXPECT_EQ(BIO_get_write_buf_size(a_, 0), 17408u);
  EXPECT_EQ(BIO_write(a_, big.data(), 20000), 17408);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a_), 0u);
  EXPECT_EQ(BIO_write(a_, big.data(), 1), -1);
  EXPECT_TRUE(BIO_should_retry(a_));
  EXPECT_TRUE(BIO_should_write(a_));
  EXPECT_EQ(BIO_ctrl_pending(b_), 17408u);
  std::vector<char> got(100);
  EXPECT_EQ(BIO_read(b_, got.data(), 100), 100);
  // Reading 100 bytes from the full ring opened exactly that much room, so only 100 of the 1000 go
  // in.
  EXPECT_EQ(BIO_write(a_, big.data(), 1000), 100);
}

TEST_F(BioPair, DataWrapAroundTheRingEnd) {
  ASSERT_EQ(BIO_destroy_bio_pair(a_), 1);
  ASSERT_EQ(BIO_set_write_buf_size(a_, 8), 1);
  ASSERT_EQ(BIO_make_bio_pair(a_, b_), 1);
  char buf[16];
  EXPECT_EQ(BIO_write(a_, "abcdef", 6), 6);
  EXPECT_EQ(BIO_read(b_, buf, 5), 5);
  // f sits in slot 5 of 8, so g and h fill slots 6 and 7 and i to m wrap into slots 0 to 4; n is
  // left out. The next read has to join both parts.
  EXPECT_EQ(BIO_write(a_, "ghijklmn", 8), 7);  // f stays, seven fit
  EXPECT_EQ(BIO_read(b_, buf, 16), 8);
  EXPECT_EQ(std::string(buf, 8), "fghijklm");
}

TEST_F(BioPair, ShutdownGivesEndOfFileToTheReaderAndBrokenPipeToTheWriter) {
  EXPECT_EQ(BIO_write(a_, "tail", 4), 4);
  EXPECT_EQ(BIO_shutdown_wr(a_), 1);
  char buf[8];
  EXPECT_EQ(BIO_eof(b_), 0);
  EXPECT_EQ(BIO_read(b_, buf, 8), 4);
  EXPECT_EQ(BIO_read(b_, buf, 8), 0);
  EXPECT_FALSE(BIO_should_retry(b_));
  EXPECT_EQ(BIO_eof(b_), 1);
  EXPECT_EQ(BIO_write(a_, "more", 4), -1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_BROKEN_PIPE));
  EXPECT_FALSE(BIO_should_retry(a_));
  // The other direction is still open.
  EXPECT_EQ(BIO_write(b_, "back", 4), 4);
  EXPECT_EQ(BIO_read(a_, buf, 8), 4);
}

TEST_F(BioPair, FailedReadIsRememberedAsARequest) {
  char buf[10];
  EXPECT_EQ(BIO_read(b_, buf, 10), -1);
  EXPECT_TRUE(BIO_should_read(b_));
  // The wish of the reading half, b_, is asked of the writing half, a_: it tells the writer how
  // many bytes its peer wanted.
  EXPECT_EQ(BIO_ctrl_get_read_request(a_), 10u);
  EXPECT_EQ(BIO_ctrl_reset_read_request(a_), 1);
  EXPECT_EQ(BIO_ctrl_get_read_request(a_), 0u);
}

TEST_F(BioPair, PairedHalvesRefuseResizeAndRepairing) {
  EXPECT_EQ(BIO_set_write_buf_size(a_, 100), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_IN_USE));
  EXPECT_EQ(BIO_make_bio_pair(a_, b_), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_IN_USE));
  BIO *mem = BIO_new(BIO_s_mem());
  BIO_destroy_bio_pair(a_);
  EXPECT_EQ(BIO_make_bio_pair(a_, mem), 0);  // only pair halves join
  // Zero picks the default size when a pair is created, but is an invalid argument here, even with
  // the halves apart.
  EXPECT_EQ(BIO_set_write_buf_size(a_, 0), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_INVALID_ARGUMENT));
  BIO_free(mem);
}

TEST_F(BioPair, FreeingOneHalfLeavesTheOtherUninitialised) {
  BIO_free(a_);
  a_ = nullptr;
  char buf[4];
  EXPECT_EQ(BIO_write(b_, "x", 1), -1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNINITIALIZED));
  EXPECT_EQ(BIO_nread0(b_, nullptr), -2);
  EXPECT_EQ(BIO_eof(b_), 1);
  (void)buf;
}

TEST_F(BioPair, NonCopyingAccessWorksInTheRing) {
  char *w = nullptr;
  // nwrite0 only reports the room and where it starts; nwrite then commits the 6 bytes placed
  // there. On the reading side nread0 peeks, and nread consumes, with -1 taking all 6.
  int space = BIO_nwrite0(a_, &w);
  ASSERT_EQ(space, 17408);
  std::memcpy(w, "direct", 6);
  EXPECT_EQ(BIO_nwrite(a_, &w, 6), 6);
  char *r = nullptr;
  EXPECT_EQ(BIO_nread0(b_, &r), 6);
  EXPECT_EQ(std::string(r, 6), "direct");
  EXPECT_EQ(BIO_nread(b_, &r, -1), 6);
  EXPECT_EQ(BIO_nread0(b_, &r), -1);
  EXPECT_TRUE(BIO_should_read(b_));
  // The failed peek counts as a request for one byte.
  EXPECT_EQ(BIO_ctrl_get_read_request(a_), 1u);
  EXPECT_EQ(BIO_number_read(b_), 6u);
  EXPECT_EQ(BIO_number_written(a_), 6u);
}

}  // namespace
