/*
 * Runs file streams on real files in a temporary host folder that stands in for a volume, checking
 * results, error records and the contents left behind. Tests lay out input with put_host, work
 * through volume paths, and read the outcome with host. SetUp notes how many DOS objects are open
 * and TearDown expects the same number, so a handle left open fails the test. The descriptor
 * streams at the end need neither files nor the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/dos/dos.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A host folder reached as the volume "Quorix:".
class BioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would map the volume to "/", the root of the host, so the set-up stops first.
    ASSERT_FALSE(root_.empty());
    qx_dos_set_volumes(("Quorix=" + root_.string() + "/").c_str());
    ERR_clear_error();
    live_ = qx_dos_open_objects();
  }
  // The objects are counted before the volume mapping is taken away, so the check sees the state
  // the test body left.
  void TearDown() override {
    EXPECT_EQ(qx_dos_open_objects(), live_);
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
  }
  // The temporary stream is destroyed at the end of the statement, so the file is complete on disk
  // before a test opens it. Binary mode keeps line ends as written.
  void put_host(const std::string &name, const std::string &text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  // A file that is absent reads as an empty string, just like an empty one.
  std::string host(const std::string &name) {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  qtest::TempFolder folder_{"qx_bio_file"};
  // Refers into folder_, so it must be declared after it: members are built in the order of
  // declaration.
  const fs::path &root_ = folder_.path();
  long live_ = 0;
};

TEST_F(BioFile, AMissingFileGivesTheSystemErrorThenNoSuchFile) {
  EXPECT_EQ(BIO_new_file("Quorix:absent.txt", "r"), nullptr);
  auto errs = qtest::drain_errors();
  // The cause comes first and its meaning second. A missing file gets a reason of its own here,
  // while other failed opens get the general ERR_R_SYS_LIB.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_SYS, 0, 2));  // ENOENT
  EXPECT_EQ(errs[0].data, "FOpenFromMode('Quorix:absent.txt','r')");
  EXPECT_EQ(errs[1].code, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_NO_SUCH_FILE));
}

TEST_F(BioFile, AnUnknownModeLetterFailsWithoutOpening) {
  put_host("there.txt", "x");
  // The file exists, so only the mode can be at fault, and its contents are compared afterwards to
  // show that nothing was written.
  EXPECT_EQ(BIO_new_file("Quorix:there.txt", "x"), nullptr);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_TRUE(ERR_SYSTEM_ERROR(errs[0].code));
  EXPECT_EQ(errs[0].data, "FOpenFromMode('Quorix:there.txt','x')");
  EXPECT_EQ(errs[1].code, ERR_PACK(ERR_LIB_BIO, 0, ERR_R_SYS_LIB));
  EXPECT_EQ(host("there.txt"), "x");
}

TEST_F(BioFile, WriteEmptiesAndAppendWritesBehind) {
  put_host("f.txt", "old contents\n");
  BIO *w = BIO_new_file("Quorix:f.txt", "w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(BIO_get_close(w), 1);
  EXPECT_EQ(BIO_write(w, "first\n", 6), 6);
  EXPECT_EQ(BIO_puts(w, "second\n"), 7);
  // The stream is freed before the host reads the file, so whatever it still held has been
  // written.
  BIO_free(w);
  EXPECT_EQ(host("f.txt"), "first\nsecond\n");

  // Each mode string doubles as the text written: "a" and then "ab" leave "aab" behind the old
  // lines.
  for (const char *mode : {"a", "ab"}) {
    BIO *a = BIO_new_file("Quorix:f.txt", mode);
    ASSERT_NE(a, nullptr) << mode;
    EXPECT_EQ(BIO_puts(a, mode), static_cast<int>(std::string(mode).size()));
    BIO_free(a);
  }
  EXPECT_EQ(host("f.txt"), "first\nsecond\naab");

  // Append also makes a new file.
  BIO *fresh = BIO_new_file("Quorix:new.txt", "a");
  ASSERT_NE(fresh, nullptr);
  BIO_puts(fresh, "n");
  BIO_free(fresh);
  EXPECT_EQ(host("new.txt"), "n");
}

// An append open that cannot read its position or reach the end fails like
// any other failed open, and closes what it opened: its first write would
// have gone over the start of the file.
TEST_F(BioFile, AnAppendOpenThatCannotReachTheEndFails) {
  put_host("f.txt", "keep me\n");
  // Reaching the end takes two steps, and each is made to fail in turn.
  for (const char *step : {"dos.GetFilePosition", "dos.ChangeFilePosition"}) {
    // The null entry stands for "a+", which is opened through mode bits and not a mode string. Two
    // steps by three modes make six runs.
    for (const char *mode : std::initializer_list<const char *>{"a", "ab", nullptr}) {
      const std::string shown = mode != nullptr ? mode : "a+";
      SCOPED_TRACE(std::string(step) + " " + shown);
      qx_fault_set(step, 1);
      if (mode != nullptr) {
        EXPECT_EQ(BIO_new_file("Quorix:f.txt", mode), nullptr);
      } else {
        BIO *b = BIO_new(BIO_s_file());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_APPEND | BIO_FP_READ,
                           const_cast<char *>("Quorix:f.txt")),
                  0);
        BIO_free(b);
      }
      // Switched off before the next round, so each run starts without the fault of the last.
      qx_fault_set(step, 0);
      auto errs = qtest::drain_errors();
      ASSERT_EQ(errs.size(), 2u);
      EXPECT_TRUE(ERR_SYSTEM_ERROR(errs[0].code));
      EXPECT_EQ(errs[0].data, "FOpenFromMode('Quorix:f.txt','" + shown + "')");
      EXPECT_EQ(errs[1].code, ERR_PACK(ERR_LIB_BIO, 0, ERR_R_SYS_LIB));
      EXPECT_EQ(host("f.txt"), "keep me\n");
    }
  }
}

TEST_F(BioFile, SeekAnswersTheOldPositionAndEndOfFileLeavesItAlone) {
  // 110 bytes in all, with digit d at offset 100 + d, so a read from 105 starts with "5".
  put_host("data.bin", std::string(100, 'a') + "0123456789");
  BIO *b = BIO_new_file("Quorix:data.bin", "rb");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_seek(b, 0), 0);
  char buf[200];
  EXPECT_EQ(BIO_read(b, buf, 100), 100);
  EXPECT_EQ(BIO_tell(b), 100);
  EXPECT_EQ(BIO_eof(b), 0);
  // Looking for the end at 100 of 110 bytes must not move the position.
  EXPECT_EQ(BIO_tell(b), 100);
  // The answer is where the stream stood, 100, and not the new position of 105.
  EXPECT_EQ(BIO_seek(b, 105), 100);
  ASSERT_EQ(BIO_read(b, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "567");
  // Reports the position as BIO_tell does: 105 + 3 = 108.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_INFO, 0, nullptr), 108);
  // A read larger than the rest returns what is left, here 2 bytes, and the end is reported after
  // it.
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 2);
  EXPECT_EQ(BIO_eof(b), 1);
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);  // end of file is not an error
  // Like a seek, a reset answers the old position, here the end at 110, and only then stands at 0.
  EXPECT_EQ(BIO_reset(b), 110);
  EXPECT_EQ(BIO_tell(b), 0);
  EXPECT_EQ(BIO_flush(b), 1);
  EXPECT_EQ(BIO_ctrl_pending(b), 0u);
  BIO_free(b);
}

TEST_F(BioFile, LinesAreReadOneAtATime) {
  put_host("lines.txt", "one\ntwo\nthree");
  BIO *b = BIO_new_file("Quorix:lines.txt", "r");
  ASSERT_NE(b, nullptr);
  char buf[16];
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "one\n");
  // A size of 3 leaves room for two characters and the terminator, so "two\n" comes in two parts:
  // "tw" here, then "o\n" from the next call.
  EXPECT_EQ(BIO_gets(b, buf, 3), 2);
  EXPECT_STREQ(buf, "tw");
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 2);
  // The last line has no newline and is still returned whole.
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "three");
  // At the end of the file the result is 0 and the buffer is made empty, so the last line does not
  // linger in it.
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  BIO_free(b);
}

TEST_F(BioFile, OpenModeBitsChooseTheAccess) {
  put_host("m.txt", "abc");
  struct Case {
    long bits;
    int result;
  };
  // The close flag alone names no access, so that case fails and leaves the single record checked
  // below.
  const Case cases[] = {
      {BIO_CLOSE | BIO_FP_READ, 1},
      {BIO_CLOSE | BIO_FP_READ | BIO_FP_WRITE, 1},  // "r+": the file stays
      {BIO_CLOSE | BIO_FP_APPEND, 1},
      {BIO_CLOSE | BIO_FP_APPEND | BIO_FP_READ, 1},
      {BIO_CLOSE, 0},
  };
  for (const Case &c : cases) {
    BIO *b = BIO_new(BIO_s_file());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_FILENAME, c.bits, const_cast<char *>("Quorix:m.txt")), c.result)
        << c.bits;
    BIO_free(b);
  }
  // None of the opens above emptied the file, not even the one for reading and writing.
  EXPECT_EQ(host("m.txt"), "abc");
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_BAD_FOPEN_MODE));

  BIO *b = BIO_new(BIO_s_file());
  // Opening by name for writing does empty it, unlike the mode bits tried above.
  EXPECT_EQ(BIO_write_filename(b, "Quorix:m.txt"), 1);
  BIO_free(b);
  EXPECT_EQ(host("m.txt"), "");

  b = BIO_new(BIO_s_file());
  EXPECT_EQ(BIO_read_filename(b, "Quorix:gone.txt"), 0);
  BIO_free(b);
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].data, "FOpenFromMode('Quorix:gone.txt','r')");
  // The missing file that gave BIO_R_NO_SUCH_FILE through BIO_new_file gives the general reason
  // when the name is set on an existing stream.
  EXPECT_EQ(errs[1].code, ERR_PACK(ERR_LIB_BIO, 0, ERR_R_SYS_LIB));
}

TEST_F(BioFile, ACallersHandleIsClosedOnlyWhenAsked) {
  put_host("h.txt", "xyz");
  BIO *owner = BIO_new_file("Quorix:h.txt", "r");
  ASSERT_NE(owner, nullptr);
  void *handle = nullptr;
  EXPECT_EQ(BIO_get_fp(owner, &handle), 1);
  ASSERT_NE(handle, nullptr);
  // From here no stream owns the handle: freeing the borrower and then the owner leaves it open.
  // The last stream takes it over with BIO_CLOSE, which brings the count back to what TearDown
  // expects.
  EXPECT_EQ(BIO_set_close(owner, BIO_NOCLOSE), 1);

  BIO *borrower = BIO_new_fp(handle, BIO_NOCLOSE);
  char buf[4];
  EXPECT_EQ(BIO_read(borrower, buf, 3), 3);
  BIO_free(borrower);
  const long open_now = qx_dos_open_objects();
  BIO_free(owner);  // no close: the handle is still open
  EXPECT_EQ(qx_dos_open_objects(), open_now);
  BIO *closer = BIO_new_fp(handle, BIO_CLOSE);
  BIO_free(closer);
  EXPECT_EQ(qx_dos_open_objects(), open_now - 1);
}

TEST_F(BioFile, AStreamWithoutAFileDoesNothing) {
  BIO *b = BIO_new(BIO_s_file());
  ASSERT_NE(b, nullptr);
  char buf[4] = "abc";
  EXPECT_EQ(BIO_read(b, buf, 3), -1);  // not initialised
  ERR_clear_error();
  // Marked ready by hand, so the calls get past the check that failed the read above and meet a
  // stream with no file behind it.
  BIO_set_init(b, 1);
  EXPECT_EQ(BIO_read(b, buf, 3), 0);
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 0);
  // The buffer held "abc"; a line read that finds nothing still empties it.
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(BIO_tell(b), -1);
  EXPECT_EQ(BIO_eof(b), 0);
  BIO_free(b);
  EXPECT_EQ(BIO_s_log(), nullptr);
}

TEST(BioFd, DescriptorsFailWithoutRetryOrEndOfFile) {
  // The descriptor is only stored and handed back; the transfers and seeks below fail whatever it
  // refers to.
  BIO *b = BIO_new_fd(3, BIO_NOCLOSE);
  ASSERT_NE(b, nullptr);
  int fd = -5;
  EXPECT_EQ(BIO_get_fd(b, &fd), 3);
  EXPECT_EQ(fd, 3);
  char buf[8];
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), -1);
  EXPECT_FALSE(BIO_should_retry(b));
  EXPECT_EQ(BIO_eof(b), 0);
  EXPECT_EQ(BIO_write(b, "abc", 3), -1);
  EXPECT_EQ(BIO_seek(b, 10), -1);
  EXPECT_EQ(BIO_tell(b), -1);
  // A line read answers 0 where a plain read answers -1, and a flush still succeeds.
  EXPECT_EQ(BIO_gets(b, buf, sizeof buf), 0);
  EXPECT_EQ(BIO_flush(b), 1);
  EXPECT_EQ(BIO_get_close(b), BIO_NOCLOSE);
  BIO_free(b);

  BIO *none = BIO_new(BIO_s_fd());
  // Without a descriptor the answer is -1, since 0 would be a valid one.
  EXPECT_EQ(BIO_get_fd(none, nullptr), -1);
  BIO_free(none);
}

TEST(BioFd, NonFatalErrorNumbers) {
  for (int e = 0; e < 100; ++e) {
    // Five numbers count as temporary; the other 95, zero included, do not.
    const bool expected = e == 4 || e == 35 || e == 36 || e == 37 || e == 57;
    EXPECT_EQ(BIO_fd_non_fatal_error(e), expected ? 1 : 0) << e;
  }
  // A positive result is a byte count, so no retry is asked for.
  EXPECT_EQ(BIO_fd_should_retry(5), 0);
}

}  // namespace
