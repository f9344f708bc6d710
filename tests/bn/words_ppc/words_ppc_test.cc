// The PowerPC word-vector products against their portable twins: every
// length from 0 to 64 (the four-word passes and each tail), random words
// and the carry-heavy extremes, with r separate from a and r equal to a.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "tests/bn/bn_support.h"

namespace {

constexpr int kMaxWords = 64;
// Guard words after every output catch a routine writing past its length.
constexpr int kGuard = 4;
constexpr BN_ULONG kGuardWord = 0xA5A5A5A5u;

enum class Shape { random, ones, zeros, alternate };

struct Case {
  // One row of inputs; the test runs a row at all 65 lengths from 0 to 64.
  const char *name;
  Shape a, r;  // the input words and the words already in r
  BN_ULONG w;  // 0: random
};

// The all-ones rows push the carry chain to its limit. With a, r and w all 0xFFFFFFFF the first
// step gives 0xFFFFFFFE00000001 + 0xFFFFFFFF = 0xFFFFFFFF00000000, so the low word is 0 and the
// carry 0xFFFFFFFF. The next step adds that carry as well and reaches 0xFFFFFFFFFFFFFFFF, the
// largest value two words can hold.
const Case kCases[] = {
    {"random", Shape::random, Shape::random, 0},
    {"all ones", Shape::ones, Shape::ones, 0xFFFFFFFFu},
    {"all ones, random w", Shape::ones, Shape::ones, 0},
    {"ones times ones into zeros", Shape::ones, Shape::zeros, 0xFFFFFFFFu},
    {"random times ones into ones", Shape::random, Shape::ones, 0xFFFFFFFFu},
    {"alternating", Shape::alternate, Shape::ones, 0xFFFFFFFFu},
    {"zero multiplier", Shape::random, Shape::random, 1},
};

BN_ULONG fill_word(Shape s, bntest::Gen &g, int i) {
  switch (s) {
    case Shape::ones:
      return 0xFFFFFFFFu;
    case Shape::zeros:
      return 0;
    case Shape::alternate:
      return i % 2 == 0 ? 0xFFFFFFFFu : 0;
    default:
      return g.word();
  }
}

// Fills the first n words by shape and leaves the extra ones at kGuardWord. The tests compare
// whole vectors, so a changed guard word shows up as a mismatch.
std::vector<BN_ULONG> words(Shape s, bntest::Gen &g, int n, int extra) {
  std::vector<BN_ULONG> v(static_cast<size_t>(n + extra), kGuardWord);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = fill_word(s, g, i);
  return v;
}

TEST(BnWordsPpc, ProductsMatchThePortableRoutines) {
  // One seeded generator serves the whole table, so adding or moving a row changes the random
  // words of the rows after it.
  bntest::Gen g(0x7450);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n <= kMaxWords; ++n) {
      SCOPED_TRACE(n);
      const std::vector<BN_ULONG> a = words(c.a, g, n, 0);
      // Since 0 in the table asks for a random word, a multiplier of zero is written as 1 and
      // turned into 0 here.
      const BN_ULONG w = c.w == 0 ? g.word() : c.w == 1 ? 0 : c.w;
      const std::vector<BN_ULONG> r0 = words(c.r, g, n, kGuard);

      // Both routines start from the same r0, because the multiply-and-add reads r as well as
      // writing it.
      std::vector<BN_ULONG> got = r0, want = r0;
      EXPECT_EQ(bn_mul_add_words_ppc(got.data(), a.data(), n, w),
                bn_mul_add_words_portable(want.data(), a.data(), n, w));
      EXPECT_EQ(got, want) << "mul_add";

      got = r0;
      want = r0;
      EXPECT_EQ(bn_mul_words_ppc(got.data(), a.data(), n, w),
                bn_mul_words_portable(want.data(), a.data(), n, w));
      EXPECT_EQ(got, want) << "mul";

      // In place: r is a.
      std::vector<BN_ULONG> in_got = a, in_want = a;
      // a was built without guard words, so the in-place copies get theirs here, and again after
      // assign() has cut them back to n words.
      in_got.resize(static_cast<size_t>(n + kGuard), kGuardWord);
      in_want.resize(static_cast<size_t>(n + kGuard), kGuardWord);
      EXPECT_EQ(bn_mul_add_words_ppc(in_got.data(), in_got.data(), n, w),
                bn_mul_add_words_portable(in_want.data(), in_want.data(), n, w));
      EXPECT_EQ(in_got, in_want) << "mul_add in place";
      in_got.assign(a.begin(), a.end());
      in_want.assign(a.begin(), a.end());
      in_got.resize(static_cast<size_t>(n + kGuard), kGuardWord);
      in_want.resize(static_cast<size_t>(n + kGuard), kGuardWord);
      EXPECT_EQ(bn_mul_words_ppc(in_got.data(), in_got.data(), n, w),
                bn_mul_words_portable(in_want.data(), in_want.data(), n, w));
      EXPECT_EQ(in_got, in_want) << "mul in place";

      // A square takes two words for each input word: n = 64 writes 128 words, with the 4 guards
      // behind them.
      std::vector<BN_ULONG> sq_got(static_cast<size_t>(2 * n + kGuard), kGuardWord);
      std::vector<BN_ULONG> sq_want = sq_got;
      bn_sqr_words_ppc(sq_got.data(), a.data(), n);
      bn_sqr_words_portable(sq_want.data(), a.data(), n);
      EXPECT_EQ(sq_got, sq_want) << "sqr";
    }
  }
}

TEST(BnWordsPpc, NegativeLengthsLeaveTheOutputAlone) {
  BN_ULONG a[4] = {1, 2, 3, 4};
  BN_ULONG r[4] = {5, 6, 7, 8};
  const BN_ULONG before[4] = {5, 6, 7, 8};
  // The length is signed. A negative one has to act like zero: carry 0 and not one word written.
  EXPECT_EQ(bn_mul_add_words_ppc(r, a, -1, 9), 0u);
  EXPECT_EQ(bn_mul_words_ppc(r, a, -4, 9), 0u);
  bn_sqr_words_ppc(r, a, -2);
  EXPECT_EQ(std::vector<BN_ULONG>(r, r + 4), std::vector<BN_ULONG>(before, before + 4));
}

}  // namespace
