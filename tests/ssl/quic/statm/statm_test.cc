// Round-trip estimates and the saturating time arithmetic under them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "include/internal/quic_statm.h"
#include "tests/support/kat_file.h"

namespace {

// One millisecond is a million units, so a KRVN_TIME counts nanoseconds.
constexpr KRVN_TIME kMs = 1000000;
constexpr KRVN_TIME kInf = UINT64_MAX;

// Sums and products that pass 64 bits stop at kInf, and differences below zero stop at 0. The rows
// sit on both sides of the edge: 2^32 times 2^32 is 2^64 and saturates, while (2^32 - 1) times
// 2^32 still fits; (2^62 - 1) times 4 is 2^64 - 4, which is kInf - 3.
TEST(TimeArithmetic, SaturatesAtInfiniteAndZero) {
  struct Row {
    KRVN_TIME a, b, sum, diff, product;
  } rows[] = {
      {5, 3, 8, 2, 15},
      {3, 5, 8, 0, 15},
      {kInf, 0, kInf, kInf, 0},
      {kInf, 1, kInf, kInf - 1, kInf},
      {kInf - 1, 1, kInf, kInf - 2, kInf - 1},
      {kInf - 1, 2, kInf, kInf - 3, kInf},
      {UINT64_C(1) << 32, UINT64_C(1) << 32, UINT64_C(1) << 33, 0, kInf},
      {(UINT64_C(1) << 32) - 1, UINT64_C(1) << 32, (UINT64_C(1) << 33) - 1, 0, UINT64_C(0xffffffff00000000)},
      {UINT64_C(1) << 62, 4, (UINT64_C(1) << 62) + 4, (UINT64_C(1) << 62) - 4, kInf},
      {(UINT64_C(1) << 62) - 1, 4, (UINT64_C(1) << 62) + 3, (UINT64_C(1) << 62) - 5, kInf - 3},
      {0, 0, 0, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " and " << r.b);
    EXPECT_EQ(krvn_time_add(r.a, r.b), r.sum);
    EXPECT_EQ(krvn_time_add(r.b, r.a), r.sum);
    EXPECT_EQ(krvn_time_subtract(r.a, r.b), r.diff);
    EXPECT_EQ(krvn_time_multiply(r.a, r.b), r.product);
    EXPECT_EQ(krvn_time_multiply(r.b, r.a), r.product);
  }
  EXPECT_TRUE(krvn_time_is_infinite(krvn_time_infinite()));
  EXPECT_FALSE(krvn_time_is_infinite(kInf - 1));
}

// Builds an estimator in mid-course. Without have_first_sample the next sample would replace the
// smoothed value and variance instead of being folded into them.
KRVN_STATM at(KRVN_TIME smoothed, KRVN_TIME variance, KRVN_TIME min) {
  KRVN_STATM s;
  krvn_statm_init(&s);
  s.smoothed_rtt = smoothed;
  s.rtt_variance = variance;
  s.min_rtt = min;
  s.latest_rtt = min;
  s.have_first_sample = 1;
  return s;
}

// Before any sample the variance is half the initial 333 ms. The first sample of 100 ms then sets
// smoothed, minimum and latest to 100 ms and the variance to 50 ms; taking off the 40 ms delay
// would have given 60 ms.
TEST(RttEstimates, StartFromTheInitialRttAndTakeTheFirstSampleWhole) {
  KRVN_STATM s;
  ASSERT_EQ(krvn_statm_init(&s), 1);
  KRVN_RTT_INFO info;
  krvn_statm_get_rtt_info(&s, &info);
  EXPECT_EQ(info.smoothed_rtt, 333 * kMs);
  EXPECT_EQ(info.latest_rtt, 0u);
  EXPECT_EQ(info.min_rtt, kInf);
  EXPECT_EQ(info.rtt_variance, UINT64_C(166500000));

  // The ACK delay of the first sample is not taken off.
  krvn_statm_update_rtt(&s, 40 * kMs, 100 * kMs);
  krvn_statm_get_rtt_info(&s, &info);
  EXPECT_EQ(info.smoothed_rtt, 100 * kMs);
  EXPECT_EQ(info.min_rtt, 100 * kMs);
  EXPECT_EQ(info.rtt_variance, 50 * kMs);
  EXPECT_EQ(info.latest_rtt, 100 * kMs);
  krvn_statm_destroy(&s);
}

// Smoothed becomes (7 x smoothed + sample) / 8 and variance (3 x variance + |smoothed - sample|) /
// 4, with the old smoothed value in the difference. The delay is taken off only if the result
// stays at or above the minimum. In the first row 120 - 10 = 110 ms, so smoothed is (700 + 110) /
// 8 = 101.25 ms and variance (150 + 10) / 4 = 40 ms. In the second, 120 - 30 falls below 100 ms,
// so the full 120 ms counts.
TEST(RttEstimates, LaterSamples) {
  struct Row {
    const char *what;
    KRVN_TIME smoothed, variance, min, ack_delay, sample;
    KRVN_TIME want_smoothed, want_variance, want_min;
  } rows[] = {
      {"delay taken off", 100 * kMs, 50 * kMs, 100 * kMs, 10 * kMs, 120 * kMs, 101250000, 40 * kMs, 100 * kMs},
      {"delay below the minimum is not", 100 * kMs, 50 * kMs, 100 * kMs, 30 * kMs, 120 * kMs, 102500000, 42500000,
       100 * kMs},
      // Against the new minimum of 80 ms no delay can be taken off.
      {"new minimum first", 100 * kMs, 50 * kMs, 100 * kMs, 5 * kMs, 80 * kMs, 97500000, 42500000, 80 * kMs},
      {"delay of all ones", 100 * kMs, 50 * kMs, 100 * kMs, kInf, 200 * kMs, 112500000, 62500000, 100 * kMs},
      {"7 x smoothed saturates", UINT64_C(1) << 62, 0, 100 * kMs, 0, 100 * kMs, kInf / 8, 0x0ffffffffe8287c0u,
       100 * kMs},
      {"3 x variance saturates", 100 * kMs, UINT64_C(1) << 63, 100 * kMs, 0, 100 * kMs, 100 * kMs, kInf / 4,
       100 * kMs},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    KRVN_STATM s = at(r.smoothed, r.variance, r.min);
    krvn_statm_update_rtt(&s, r.ack_delay, r.sample);
    EXPECT_EQ(s.smoothed_rtt, r.want_smoothed);
    EXPECT_EQ(s.rtt_variance, r.want_variance);
    EXPECT_EQ(s.min_rtt, r.want_min);
    // The latest value is the raw sample, even where a delay was taken off for the averages.
    EXPECT_EQ(s.latest_rtt, r.sample);
  }
}

TEST(RttEstimates, ASampleOfZeroFoldsTheLatestInAgain) {
  KRVN_STATM twice = at(100 * kMs, 50 * kMs, 100 * kMs), again = twice;
  krvn_statm_update_rtt(&twice, 0, 140 * kMs);
  krvn_statm_update_rtt(&twice, 0, 140 * kMs);
  krvn_statm_update_rtt(&again, 0, 140 * kMs);
  // A sample of 0 stands for the latest one, here 140 ms, so both estimators fold in the same two
  // samples.
  krvn_statm_update_rtt(&again, 0, 0);
  EXPECT_EQ(again.smoothed_rtt, twice.smoothed_rtt);
  EXPECT_EQ(again.rtt_variance, twice.rtt_variance);
  EXPECT_EQ(again.latest_rtt, 140 * kMs);
}

// Base 0 accepts decimal and 0x forms, but it also reads a leading 0 as octal, so values in the
// vector file must not be padded with zeroes.
uint64_t number(const qtest::KatCase &c, const char *key) { return std::strtoull(c[key].c_str(), nullptr, 0); }

// The sequence's expected values are checked against RFC 9002's procedure
// by rtt_reference.py beside this file.
TEST(RttEstimates, RecordedSequenceMatchesTheReferenceStepByStep) {
  // One estimator runs through all the cases, so their order in the file matters. The checks in
  // the loop are ASSERTs because a wrong step would carry over into every later one.
  KRVN_STATM s;
  krvn_statm_init(&s);
  const auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/quic/rtt_samples.txt");
  // Keeps an empty or cut-short file from passing without any comparison.
  ASSERT_GT(cases.size(), 20u);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where());
    krvn_statm_update_rtt(&s, number(c, "AckDelay"), number(c, "Sample"));
    KRVN_RTT_INFO info;
    krvn_statm_get_rtt_info(&s, &info);
    ASSERT_EQ(info.smoothed_rtt, number(c, "Smoothed"));
    ASSERT_EQ(info.rtt_variance, number(c, "Variance"));
    ASSERT_EQ(info.min_rtt, number(c, "Min"));
    ASSERT_EQ(info.latest_rtt, number(c, "Latest"));
  }
}

}  // namespace
