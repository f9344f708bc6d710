// Printing a value in hexadecimal to a stream, and what happens when the
// stream stops taking characters part way through.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "tests/support/bio_sink.h"
#include "bn_support.h"

namespace {

using bntest::hex;

// Prints numbers into a test sink that records the characters it accepts and can be given a budget
// after which writes fail. One test compares the recorded text with the expected digits, the other
// cuts the output short and expects a return of 0.
class BnPrint : public qtest::SinkTest {};

TEST_F(BnPrint, WritesUpperCaseDigitsWithoutLeadingZeros) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"0F", "F"},
      {"-1", "-1"},
      {"0", "0"},
      {"-0", "0"},
      {"100000000", "100000000"},
      {"00000001FFFFFFFF", "1FFFFFFFF"},
      {"abcdef0123456789", "ABCDEF0123456789"},
      {"-10000000000000000000000000", "-10000000000000000000000000"},
  };
  for (const auto &c : cases) {
    sink_.got.clear();
    EXPECT_EQ(BN_print(bio_, hex(c.in).get()), 1) << c.in;
    EXPECT_EQ(sink_.got, c.out) << c.in;
  }
  EXPECT_TRUE(only_single_bytes());
}

TEST_F(BnPrint, AFailedWriteEndsThePrint) {
  bntest::Bn v = hex("-ABC");
  // The full text has four characters, so each budget from 0 to 3 fails at a different one. With a
  // budget of 2 the sink holds "-A" and the print still reports 0.
  for (int budget = 0; budget < 4; ++budget) {
    sink_.got.clear();
    sink_.budget = budget;
    EXPECT_EQ(BN_print(bio_, v.get()), 0) << budget;
    EXPECT_EQ(sink_.got, std::string("-ABC").substr(0, static_cast<size_t>(budget)));
  }
  sink_.budget = 0;
  EXPECT_EQ(BN_print(bio_, hex("0").get()), 0);
}

}  // namespace
