// Seed files and the default seed-file name: no file is ever opened on
// this system, but each call checks what it can first.
#include <gtest/gtest.h>

#include <string>

#include "tests/conf/conf_fixture.h"
#include "include/korvane/rand.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"

namespace {

// Calls the seed-file functions on paths in the test's own file tree and checks how far each gets
// before it gives up. Loading and writing end in an error even for good paths, so the tests watch
// the return value, the one queued error and the number of random draws. The fixed source counts
// those draws and can be told to fail.
class SeedFiles : public qtest::ConfTest {
 protected:
  qtest::FixedRand fixed_rand_;
  // The single error queued since the last check.
  static void expect_error(int reason, const char *func, const std::string &data) {
    // Draining leaves the queue empty, so the next check sees only errors of its own call.
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_RAND, 0, reason));
    EXPECT_EQ(errs[0].func, func);
    EXPECT_EQ(errs[0].file, "crypto/rand/randfile");
    EXPECT_EQ(errs[0].data, data);
  }
};

TEST_F(SeedFiles, LoadingReadsNothing) {
  // A count of zero succeeds before the path is looked at, so the absent file does not matter.
  EXPECT_EQ(RAND_load_file("Quorix:seed", 0), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  for (long count : {1L, 1024L, -1L}) {
    SCOPED_TRACE(count);
    // The file exists and holds 2048 bytes, so the failure below is not due to a missing file. A
    // count of -1 fares no better.
    put("seed", std::string(2048, 'x'));
    EXPECT_EQ(RAND_load_file("Quorix:seed", count), -1);
    expect_error(RAND_R_CANNOT_OPEN_FILE, "RAND_load_file", "Filename=Quorix:seed");
  }
  EXPECT_EQ(qtest::fixed_rand::draws(), 0u);
}

TEST_F(SeedFiles, WritingChecksThePathThenDrawsAndFails) {
  // Creating a file inside it makes "dir" a directory.
  put("dir/inner", "");
  EXPECT_EQ(RAND_write_file("Quorix:dir"), -1);
  expect_error(RAND_R_NOT_A_REGULAR_FILE, "RAND_write_file", "Filename=Quorix:dir");
  EXPECT_EQ(qtest::fixed_rand::draws(), 0u) << "nothing is drawn for a path that cannot be a seed file";

  EXPECT_EQ(RAND_write_file("Quorix:new.rnd"), -1);
  expect_error(RAND_R_CANNOT_OPEN_FILE, "RAND_write_file", "Filename=Quorix:new.rnd");
  // The path passed the check, so the bytes were drawn before the open failed.
  EXPECT_EQ(qtest::fixed_rand::draws(), 1u);

  // A failed draw ends the call with the draw's own errors.
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(RAND_write_file("Quorix:new.rnd"), -1);
  // The fixed source queues no error when it fails, and the call adds none, so only the -1 tells.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SeedFiles, TheDefaultNameComesFromTheEnvironment) {
  char buf[64];
  setenv("HOME", "Quorix:hom");  // 10 characters
  // The name takes 10 + 5 characters and a terminator, 16 bytes in all, yet the call wants one
  // byte more and accepts 17.
  EXPECT_EQ(RAND_file_name(buf, 16), nullptr);
  ASSERT_EQ(RAND_file_name(buf, 17), buf);
  EXPECT_STREQ(buf, "Quorix:hom/.rnd");
  // RANDFILE wins over HOME, which is still set, and is used as it stands without "/.rnd". The
  // same spare byte applies: 10 + 1 = 11 is refused, 12 accepted.
  setenv("RANDFILE", "Quorix:rnd");
  EXPECT_EQ(RAND_file_name(buf, 11), nullptr);
  ASSERT_EQ(RAND_file_name(buf, 12), buf);
  EXPECT_STREQ(buf, "Quorix:rnd");
  setenv("RANDFILE", "");
  setenv("HOME", "");
  EXPECT_EQ(RAND_file_name(buf, sizeof buf), nullptr) << "empty variables count as unset";
}

}  // namespace
