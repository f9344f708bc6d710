// Random values: the shape of drawn numbers, range draws and their bounds,
// the private fixed-length forms and the derived nonces, all driven by the
// fixed random method so that every run sees the same draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "tests/support/fixed_rand.h"
#include "include/internal/bignum.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "tests/support/err_records.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::make;
namespace fixed = qtest::fixed_rand;

// Each test starts from the same seed, with a new context and an empty error queue, so results do
// not depend on which tests ran before.
class RandTest : public ::testing::Test {
 protected:
  qtest::FixedRand fixed_rand_;
  void SetUp() override {
    fixed::reseed(0x5EEDu);
    ctx_.reset(BN_CTX_new());
    ERR_clear_error();
  }
  // The single error recorded since the last check.
  static void expect_error(int reason, const char *func) {
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_BN);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), reason);
    EXPECT_EQ(errs[0].func, func);
    EXPECT_EQ(errs[0].file, "crypto/bn/bn_rand");
  }
  Ctx ctx_;
};

using RandFn = int (*)(BIGNUM *, int, int, int);
// These two wrappers fix the strength (128 and 0) and pass no context, so that the longer forms
// fit the common signature of the table.
int rand_ex(BIGNUM *r, int bits, int top, int bottom) {
  return BN_rand_ex(r, bits, top, bottom, 128, nullptr);
}
int priv_rand_ex(BIGNUM *r, int bits, int top, int bottom) {
  return BN_priv_rand_ex(r, bits, top, bottom, 0, nullptr);
}
struct NamedRand {
  const char *name;
  RandFn fn;
} const kRandFns[] = {
    {"BN_rand", BN_rand},           {"BN_pseudo_rand", BN_pseudo_rand},
    {"BN_priv_rand", BN_priv_rand}, {"BN_pattern_rand", BN_pattern_rand},
    {"BN_rand_ex", rand_ex},        {"BN_priv_rand_ex", priv_rand_ex},
};

TEST_F(RandTest, LengthAndTopAndBottomBits) {
  for (const auto &fn : kRandFns) {
    for (int bits : {1, 2, 7, 8, 9, 31, 32, 33, 64, 65, 521}) {
      for (int top : {-1, 0, 1}) {
        // A single bit has no second-highest bit to set. ZeroAndTooSmallLengths checks that this
        // pair is refused.
        if (bits == 1 && top == 1) continue;
        for (int bottom : {0, 1}) {
          SCOPED_TRACE(std::string(fn.name) + " bits " + std::to_string(bits) + " top " +
                       std::to_string(top) + " bottom " + std::to_string(bottom));
          Bn r = make();
          bool saw_short = false;
          for (int i = 0; i < 24; ++i) {
            ASSERT_EQ(fn.fn(r.get(), bits, top, bottom), 1);
            EXPECT_FALSE(BN_is_negative(r.get()));
            EXPECT_LE(BN_num_bits(r.get()), bits);
            // top -1 leaves the leading bits free, 0 sets the highest and 1 the two highest, so
            // from 0 upwards the length is exact.
            if (top >= 0) {
              EXPECT_EQ(BN_num_bits(r.get()), bits);
            }
            if (top == 1) {
              EXPECT_TRUE(BN_is_bit_set(r.get(), bits - 2));
            }
            if (bottom != 0) {
              EXPECT_TRUE(BN_is_odd(r.get()));
            }
            // A uniform draw is short about half the time, so 24 full-length draws in a row would
            // have a chance of about 1 in 16 million.
            saw_short |= BN_num_bits(r.get()) < bits;
          }
          // Without a top constraint shorter values do turn up.
          if (top == -1 && bits > 2 && bits < 64) {
            EXPECT_TRUE(saw_short);
          }
        }
      }
    }
  }
}

TEST_F(RandTest, TwoTopBitsAcrossAByteBoundary) {
  Bn r = make();
  for (int i = 0; i < 64; ++i) {
    // Eight bits fill one byte, and both forced bits lie in it: 11xxxxxx runs from 0xC0 to 0xFF.
    ASSERT_EQ(BN_rand(r.get(), 8, 1, 0), 1);
    EXPECT_GE(BN_get_word(r.get()), 0xC0u);
    EXPECT_LE(BN_get_word(r.get()), 0xFFu);
    // With nine bits the highest one stands alone in the leading byte and the second is the top
    // bit of the next: 1 1xxxxxxx runs from 0x180 to 0x1FF.
    ASSERT_EQ(BN_rand(r.get(), 9, 1, 0), 1);
    EXPECT_GE(BN_get_word(r.get()), 0x180u);
    EXPECT_LE(BN_get_word(r.get()), 0x1FFu);
  }
  ASSERT_EQ(BN_rand(r.get(), 1, 0, 0), 1);
  EXPECT_TRUE(BN_is_one(r.get()));
}

TEST_F(RandTest, ZeroAndTooSmallLengths) {
  struct Case {
    int bits, top, bottom;
    bool ok;
  } const cases[] = {
      {0, -1, 0, true}, {0, 0, 0, false}, {0, 1, 0, false}, {0, -1, 1, false},
      {-1, -1, 0, false}, {1, 1, 0, false}, {1, 0, 1, true},
  };
  for (const auto &c : cases) {
    for (const auto &fn : kRandFns) {
      SCOPED_TRACE(std::string(fn.name) + " bits " + std::to_string(c.bits) + " top " +
                   std::to_string(c.top));
      // Starting from 77 shows that a successful call for zero bits really writes a 0.
      Bn r = bntest::word(77);
      EXPECT_EQ(fn.fn(r.get(), c.bits, c.top, c.bottom), c.ok ? 1 : 0);
      if (c.ok) {
        EXPECT_EQ(BN_get_word(r.get()), c.bits == 0 ? 0u : 1u);
        EXPECT_TRUE(qtest::drain_errors().empty());
      } else {
        // All six forms report the refusal under the name of the one internal function.
        expect_error(BN_R_BITS_TOO_SMALL, "bnrand");
      }
    }
  }
}

TEST_F(RandTest, PatternedValuesHaveRunsOfEqualBytes) {
  Bn r = make();
  int runs = 0;
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(BN_pattern_rand(r.get(), 256, -1, 0), 1);
    unsigned char b[32];
    // Padding to 32 bytes keeps the number of compared pairs at 31 even when the value has leading
    // zero bytes.
    ASSERT_EQ(BN_bn2binpad(r.get(), b, 32), 32);
    for (int k = 1; k < 32; ++k) runs += b[k] == b[k - 1];
  }
  // Independent bytes would repeat about twice in 16 * 31 pairs.
  EXPECT_GT(runs, 100);
}

TEST_F(RandTest, GeneratorFailureFailsTheDraw) {
  Bn r = make();
  fixed::fail_call(1);
  EXPECT_EQ(BN_priv_rand(r.get(), 100, 0, 0), 0);
  fixed::fail_call(1);
  Bn range = bntest::word(1000);
  // A generator failure has to come back as 0 and must not be taken for one more value outside the
  // range and drawn again.
  EXPECT_EQ(BN_rand_range(r.get(), range.get()), 0);
}

// ---- ranges ----

using RangeFn = int (*)(BIGNUM *, const BIGNUM *);
// Strength 0 and no context, to fit the two-argument signature of the table.
int rand_range_ex(BIGNUM *r, const BIGNUM *range) { return BN_rand_range_ex(r, range, 0, nullptr); }
int priv_rand_range_ex(BIGNUM *r, const BIGNUM *range) {
  return BN_priv_rand_range_ex(r, range, 0, nullptr);
}
struct NamedRange {
  const char *name;
  RangeFn fn;
} const kRangeFns[] = {
    {"BN_rand_range", BN_rand_range},
    {"BN_pseudo_rand_range", BN_pseudo_rand_range},
    {"BN_priv_rand_range", BN_priv_rand_range},
    {"BN_rand_range_ex", rand_range_ex},
    {"BN_priv_rand_range_ex", priv_rand_range_ex},
};

TEST_F(RandTest, RangeDrawsStayBelowTheRange) {
  // The values lie on both sides of a word boundary: FFFFFFFF fills one 32-bit word, 100000000
  // needs a second.
  for (const char *text : {"2", "3", "80", "C0", "FF", "100000000", "100000001",
                           "FFFFFFFF", "8000000000000000000000000000000001",
                           "D2A5E4C1F03B99A7C1E5B0F1D2C3B4A5968778695A4B3C2D1E0F"}) {
    Bn range = bntest::hex(text);
    for (const auto &fn : kRangeFns) {
      SCOPED_TRACE(std::string(fn.name) + " " + text);
      Bn r = make();
      bool saw_high = false;
      for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(fn.fn(r.get(), range.get()), 1);
        EXPECT_FALSE(BN_is_negative(r.get()));
        EXPECT_LT(BN_cmp(r.get(), range.get()), 0);
        // For C0 the full-length values are 128 to 191, a third of the range. For 80 there are
        // none, as the largest value, 127, has only 7 bits, so the check below depends on the
        // second bit.
        saw_high |= BN_num_bits(r.get()) == BN_num_bits(range.get());
      }
      // With the second bit of the range set, full-length values are common.
      if (BN_is_bit_set(range.get(), BN_num_bits(range.get()) - 2)) {
        EXPECT_TRUE(saw_high);
      }
    }
  }
}

// The two forms (one extra bit with subtractions, and plain rejection) both
// give every value below the range about equally often.
TEST_F(RandTest, RangeDrawsAreUniform) {
  // Powers of two (4, 8, 16), numbers one above them (5, 9) and numbers with their two top bits
  // set (3, 6, 12).
  for (BN_ULONG n : {3u, 4u, 5u, 6u, 8u, 9u, 12u, 16u}) {
    Bn range = bntest::word(n), r = make();
    std::vector<int> seen(n, 0);
    // The expected count for each value. One standard deviation is then a little under sqrt(400) =
    // 20, which gives the margin of 120 below.
    const int per = 400;
    for (BN_ULONG i = 0; i < n * per; ++i) {
      ASSERT_EQ(BN_rand_range(r.get(), range.get()), 1);
      // This has to be an ASSERT, because the next line uses the value as an index into n
      // counters.
      ASSERT_LT(BN_get_word(r.get()), n);
      ++seen[BN_get_word(r.get())];
    }
    // Six standard deviations either side; the generator is fixed, so this
    // cannot fail at random.
    for (BN_ULONG v = 0; v < n; ++v) {
      EXPECT_GT(seen[v], per - 120) << n << " value " << v;
      EXPECT_LT(seen[v], per + 120) << n << " value " << v;
    }
  }
}

TEST_F(RandTest, RangeOfOneAndInvalidRanges) {
  Bn one = bntest::word(1), zero = bntest::word(0), neg = bntest::sword(-5), r = bntest::word(9);
  for (const auto &fn : kRangeFns) {
    SCOPED_TRACE(fn.name);
    // A range of one leaves only 0.
    ASSERT_EQ(fn.fn(r.get(), one.get()), 1);
    EXPECT_TRUE(BN_is_zero(r.get()));
    EXPECT_EQ(fn.fn(r.get(), zero.get()), 0);
    expect_error(BN_R_INVALID_RANGE, "bnrand_range");
    EXPECT_EQ(fn.fn(r.get(), neg.get()), 0);
    expect_error(BN_R_INVALID_RANGE, "bnrand_range");
    EXPECT_EQ(fn.fn(nullptr, one.get()), 0);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    // Only the reason is compared here, not the function name as in expect_error. The constant
    // goes through ERR_GET_REASON too, so any further bits it carries do not matter.
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  }
}

// A generator stuck on all-ones bytes never lands below these ranges: the
// draw gives up after a hundred tries.
TEST_F(RandTest, RangeDrawGivesUpAfterAHundredDraws) {
  // For C0 each 8-bit draw is 255, never below 192. For 80 an extra bit makes it 511, and even
  // with 128 taken off twice that leaves 255, still too large.
  fixed::set_constant(0xFF);
  struct Case {
    const char *range;
    uint32_t draws;
  } const cases[] = {{"C0", 100}, {"80", 100}, {"F0000000F", 100}};
  for (const auto &c : cases) {
    for (const auto &fn : kRangeFns) {
      SCOPED_TRACE(std::string(fn.name) + " " + c.range);
      Bn range = bntest::hex(c.range), r = make();
      // Set back right before the call, so that the count covers this one range draw: one request
      // to the generator per try.
      fixed::reset_draws();
      EXPECT_EQ(fn.fn(r.get(), range.get()), 0);
      EXPECT_EQ(fixed::draws(), c.draws);
      expect_error(BN_R_TOO_MANY_ITERATIONS, "bnrand_range");
    }
    // The fixed-top form is checked apart because it takes a strength and a context and reports
    // errors under its own name.
    Bn range = bntest::hex(c.range), r = make();
    EXPECT_EQ(krvn_bn_priv_rand_range_fixed_top(r.get(), range.get(), 0, nullptr), 0);
    expect_error(BN_R_TOO_MANY_ITERATIONS, "krvn_bn_priv_rand_range_fixed_top");
  }
}

TEST_F(RandTest, FixedTopPrivateRangeKeepsTheWordCount) {
  for (const char *text : {"3", "80000000", "100000000", "100000001",
                           "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141"}) {
    Bn range = bntest::hex(text), r = make();
    SCOPED_TRACE(text);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(krvn_bn_priv_rand_range_fixed_top(r.get(), range.get(), 0, ctx_.get()), 1);
      // The word count stays that of the range even when the leading words are zero, so it does
      // not give away a short value: below 100000001 a draw of 5 still occupies two words.
      EXPECT_EQ(bn_get_top(r.get()), bn_get_top(range.get()));
      EXPECT_NE(BN_get_flags(r.get(), BN_FLG_CONSTTIME), 0);
      EXPECT_LT(BN_ucmp(r.get(), range.get()), 0);
    }
  }
  Bn one = bntest::word(1), zero = bntest::word(0), r = make();
  ASSERT_EQ(krvn_bn_priv_rand_range_fixed_top(r.get(), one.get(), 0, nullptr), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  // The null context is no obstacle: the refusal is for the range of zero.
  EXPECT_EQ(krvn_bn_priv_rand_range_fixed_top(r.get(), zero.get(), 0, nullptr), 0);
  expect_error(BN_R_INVALID_RANGE, "krvn_bn_priv_rand_range_fixed_top");
}

// ---- nonces ----

TEST_F(RandTest, NonceLengthsAndDigestRounds) {
  // digests is the range's byte length divided by 64, rounded up: 512 bits are 64 bytes and take
  // one, 520 bits are 65 bytes and take two, 1032 bits are 129 bytes and take three.
  struct Case {
    int range_bits;
    uint32_t digests;  // random draws per round
  } const cases[] = {{256, 1}, {512, 1}, {520, 2}, {1024, 2}, {1032, 3}, {160, 1}, {33, 1}};
  // After the leading byte come as many bytes as the range has, 64 a digest.
  const unsigned char msg[32] = {1, 2, 3};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.range_bits);
    Bn range = make(), priv = make(), out = make();
    // 2^(range_bits - 1) + 12345 has exactly range_bits bits in each case, the shortest, 33,
    // included.
    ASSERT_EQ(BN_set_bit(range.get(), c.range_bits - 1), 1);
    ASSERT_EQ(BN_add_word(range.get(), 12345), 1);
    ASSERT_EQ(BN_set_word(priv.get(), 0xC0FFEE), 1);
    fixed::reset_draws();
    ASSERT_EQ(krvn_bn_gen_dsa_nonce_fixed_top(out.get(), range.get(), priv.get(), msg,
                                              sizeof(msg), ctx_.get()),
              1);
    // A round whose value is not below the range is repeated, so the total is only known to be a
    // multiple of one round's draws.
    EXPECT_EQ(fixed::draws() % c.digests, 0u);
    EXPECT_GE(fixed::draws(), c.digests);
    EXPECT_EQ(bn_get_top(out.get()), bn_get_top(range.get()));
    EXPECT_NE(BN_get_flags(out.get(), BN_FLG_CONSTTIME), 0);
    EXPECT_LT(BN_ucmp(out.get(), range.get()), 0);

    ASSERT_EQ(BN_generate_dsa_nonce(out.get(), range.get(), priv.get(), msg, sizeof(msg),
                                    ctx_.get()),
              1);
    EXPECT_LT(BN_cmp(out.get(), range.get()), 0);
    // The public form drops leading zero words, so here the count follows the value and not the
    // range: 40 bits give (40 + 31) / 32 = 2 words.
    EXPECT_EQ(bn_get_top(out.get()), (BN_num_bits(out.get()) + 31) / 32);
  }
}

TEST_F(RandTest, NonceDependsOnKeyMessageAndFreshBytes) {
  Bn range = bntest::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");
  // The two keys differ only in their lowest bit, and that has to be enough to change the nonce.
  Bn priv = bntest::hex("1234"), other = bntest::hex("1235");
  const unsigned char m1[] = {'a'}, m2[] = {'b'};
  auto nonce = [&](const BIGNUM *key, const unsigned char *m) {
    Bn out = make();
    EXPECT_EQ(BN_generate_dsa_nonce(out.get(), range.get(), key, m, 1, nullptr), 1);
    return bntest::text(out.get());
  };
  // Constant random bytes leave key and message as the only inputs that vary, so equal inputs can
  // be expected to give equal nonces.
  fixed::set_constant(0x42);
  const std::string base = nonce(priv.get(), m1);
  EXPECT_EQ(nonce(priv.get(), m1), base);  // same inputs, same bytes
  EXPECT_NE(nonce(other.get(), m1), base);
  EXPECT_NE(nonce(priv.get(), m2), base);
  // Key and message are those of base again, so only the random bytes can account for the
  // difference.
  fixed::set_constant(0x43);
  EXPECT_NE(nonce(priv.get(), m1), base);
}

TEST_F(RandTest, NoncePrivateKeySizeLimit) {
  Bn range = bntest::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");
  Bn out = make(), key96 = make(), key97 = make();
  // Bit 767 is the highest of 96 bytes, and bit 768 needs a 97th. The limit is therefore
  // inclusive: 96 bytes pass and 97 are refused.
  ASSERT_EQ(BN_set_bit(key96.get(), 96 * 8 - 1), 1);
  ASSERT_EQ(BN_set_bit(key97.get(), 96 * 8), 1);
  // An empty message, null with length 0, is accepted.
  EXPECT_EQ(BN_generate_dsa_nonce(out.get(), range.get(), key96.get(), nullptr, 0, ctx_.get()), 1);
  EXPECT_EQ(BN_generate_dsa_nonce(out.get(), range.get(), key97.get(), nullptr, 0, ctx_.get()), 0);
  expect_error(BN_R_PRIVATE_KEY_TOO_LARGE, "krvn_bn_gen_dsa_nonce_fixed_top");
}

TEST_F(RandTest, NonceGeneratorFailure) {
  Bn range = bntest::hex("FFFFFFFFFFFFFFFF"), priv = bntest::word(5), out = make();
  fixed::fail_call(1);
  // Without random bytes the call has to fail and must not derive a nonce from key and message
  // alone.
  EXPECT_EQ(BN_generate_dsa_nonce(out.get(), range.get(), priv.get(), nullptr, 0, nullptr), 0);
}

}  // namespace
