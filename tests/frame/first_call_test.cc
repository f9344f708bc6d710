#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "include/korvane/bio.h"

// Each case must be the program's first toolkit call, so that nothing has
// made the implicit opener before it; ctest runs every case as a process of
// its own.
namespace {

TEST(FirstCall, OpensAFileBeforeAnyOtherCall) {
  const std::string path = std::string(QUORIX_VECTORS_DIR) + "/aes/fips197_appendix_c.txt";
  BIO *in = BIO_new_file(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char buffer[8];
  EXPECT_GT(BIO_read(in, buffer, sizeof buffer), 0);
  BIO_free(in);
}

TEST(FirstCall, ReportsAMissingFileBeforeAnyOtherCall) {
  EXPECT_EQ(BIO_new_file("no-such-directory/no-such-file", "r"), nullptr);
}

}  // namespace
