// Uniform numbers below a bound and within a range, over the fixed stream.
#include <gtest/gtest.h>

#include <cstdint>

#include "include/internal/rand.h"
#include "tests/support/fixed_rand.h"

namespace {

class Uniform : public ::testing::Test {
 protected:
  qtest::FixedRand fixed_rand_;
};

TEST_F(Uniform, SmallBoundsAndEmptyRanges) {
  int err = 0;
  EXPECT_EQ(krvn_rand_uniform_uint32(nullptr, 1, &err), 0u);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(krvn_rand_uniform_uint32(nullptr, 0, &err), 0u);
  EXPECT_EQ(err, 1) << "an empty range is an error";
  err = 0;
  EXPECT_EQ(krvn_rand_range_uint32(nullptr, 7, 7, &err), 0u);
  EXPECT_EQ(err, 1);
  err = 0;
  EXPECT_EQ(krvn_rand_range_uint32(nullptr, 9, 3, &err), 0u);
  EXPECT_EQ(err, 1);
  err = 0;
  EXPECT_EQ(krvn_rand_range_uint32(nullptr, 5, 6, &err), 5u);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(qtest::fixed_rand::draws(), 0u) << "none of these needs a random word";
}

// Each case: the constant byte of every draw, the bound, the result and
// the number of words drawn; 0x80 gives the fraction 0x80808080 / 2^32.
TEST_F(Uniform, TheFractionTimesTheBound) {
  struct Case {
    int byte;
    uint32_t upper, result, draws;
  } const kCases[] = {
      {0x80, 2, 1, 1},           {0x80, 3, 1, 1},         {0x00, 1000, 0, 1},
      {0xFF, 3, 2, 1},           {0x40, 0x10000, 0x4040, 1},
      // The discarded fraction is -upper exactly, which cannot carry.
      {0xFF, 0xFFFFFFFFu, 0xFFFFFFFEu, 1},
      // It is above -upper, and every further word leaves it all ones:
      // the routine gives up after ten of them.
      {0x55, 3, 0, 11},          {0xAA, 3, 1, 11},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.upper);
    qtest::fixed_rand::set_constant(c.byte);
    qtest::fixed_rand::reset_draws();
    int err = 0;
    EXPECT_EQ(krvn_rand_uniform_uint32(nullptr, c.upper, &err), c.result);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(qtest::fixed_rand::draws(), c.draws);
  }
}

TEST_F(Uniform, ResultsStayBelowTheBound) {
  for (uint32_t upper : {2u, 3u, 7u, 1000u, 0x80000001u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 200; ++i) {
      int err = 0;
      ASSERT_LT(krvn_rand_uniform_uint32(nullptr, upper, &err), upper);
      ASSERT_EQ(err, 0);
      ASSERT_LT(krvn_rand_range_uint32(nullptr, 10, 10 + upper / 2 + 1, &err) - 10, upper / 2 + 1);
    }
  }
}

TEST_F(Uniform, AFailedDrawSetsTheFlag) {
  for (int call : {1, 2}) {
    SCOPED_TRACE(call);
    qtest::fixed_rand::set_constant(0xAA);  // a second word is needed
    qtest::fixed_rand::fail_call(call);
    int err = 0;
    EXPECT_EQ(krvn_rand_uniform_uint32(nullptr, 3, &err), 0u);
    EXPECT_EQ(err, 1);
    qtest::fixed_rand::fail_call(call);
    err = 0;
    EXPECT_EQ(krvn_rand_range_uint32(nullptr, 4, 7, &err), 4u);
    EXPECT_EQ(err, 1);
  }
}

}  // namespace
