// Word access and the windowed non-adjacent form.
#include <gtest/gtest.h>

#include <vector>

#include "bn_support.h"

namespace {

using bntest::Bn;
using bntest::hex;
using bntest::sword;

// Checks the recoding of a scalar into signed digits, and the calls that copy, borrow, install and
// wipe the words of a number. The digit test goes through a wrapper that moves the library's array
// into a vector and frees it, so a failed call shows up as an empty vector. Random scalars are
// rebuilt from their digits, while the word tests compare against fixed arrays.
std::vector<int> wnaf(const BIGNUM *k, int w) {
  uint32_t len = 0;
  signed char *r = bn_compute_wNAF(k, w, &len);
  if (r == nullptr) return {};
  std::vector<int> out(r, r + len);
  CRYPTO_free(r, __FILE__, __LINE__);
  return out;
}

TEST(BnIntern, WindowedNonAdjacentForm) {
  // Digits come least significant first: {1, 1} is 1 + 2 = 3, and {-1, 0, 0, 1} on the next line
  // is -1 + 8 = 7.
  EXPECT_EQ(wnaf(sword(3).get(), 1), (std::vector<int>{1, 1}));
  EXPECT_EQ(wnaf(sword(7).get(), 1), (std::vector<int>{-1, 0, 0, 1}));
  EXPECT_EQ(wnaf(sword(-7).get(), 1), (std::vector<int>{1, 0, 0, -1}));
  EXPECT_EQ(wnaf(sword(0).get(), 9), (std::vector<int>{0}));
  // Every digit form sums back to the scalar and keeps its digits in range.
  bntest::Gen g(31);
  Bn k = bntest::make();
  for (int n = 0; n < 300; ++n) {
    g.fill(k.get(), 1 + static_cast<int>(g.below(9)));
    const int w = 1 + static_cast<int>(g.below(7));
    const std::vector<int> d = wnaf(k.get(), w);
    ASSERT_FALSE(d.empty());
    EXPECT_LE(d.size(), static_cast<size_t>(BN_num_bits(k.get()) + 1));
    Bn sum = bntest::make(), term = bntest::make();
    // Horner's rule from the top digit: double the sum, then add the digit. For {-1, 0, 0, 1} the
    // sum runs 1, 2, 4, 8 - 1 = 7.
    for (size_t j = d.size(); j-- > 0;) {
      ASSERT_EQ(BN_lshift1(sum.get(), sum.get()), 1);
      EXPECT_TRUE(d[j] == 0 || (d[j] % 2 != 0 && d[j] < (1 << w) && d[j] > -(1 << w)));
      // A word holds no sign, so the magnitude is loaded here and the digit's sign picks
      // subtraction or addition.
      ASSERT_EQ(BN_set_word(term.get(), static_cast<BN_ULONG>(d[j] < 0 ? -d[j] : d[j])), 1);
      ASSERT_EQ((d[j] < 0 ? BN_sub : BN_add)(sum.get(), sum.get(), term.get()), 1);
    }
    EXPECT_EQ(BN_cmp(sum.get(), k.get()), 0) << "w " << w;
  }
  ERR_clear_error();
  EXPECT_EQ(bn_compute_wNAF(sword(5).get(), 8, nullptr), nullptr);
  EXPECT_EQ(bntest::last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

TEST(BnIntern, WordAccess) {
  Bn a = hex("300000002");
  std::vector<BN_ULONG> out(5, 0xAA);
  // The value has two words, {2, 3}, so room for one is refused before any word is stored.
  EXPECT_EQ(bn_copy_words(out.data(), a.get(), 1), 0);
  EXPECT_EQ(out[0], 0xAAu) << "nothing written";
  Bn three = hex("010000000200000003");
  EXPECT_EQ(bn_copy_words(out.data(), three.get(), 2), 0);
  EXPECT_EQ(bn_copy_words(out.data(), three.get(), 5), 1);
  EXPECT_EQ(out, (std::vector<BN_ULONG>{3, 2, 1, 0, 0}));
  EXPECT_EQ(bn_get_top(three.get()), 3);
  EXPECT_EQ(bn_get_words(three.get()), three->d);

  const BN_ULONG fixed[4] = {9, 0, 0, 0};
  Bn s = bntest::make();
  // The number borrows the array instead of copying it; the array is declared first and so
  // outlives it. The top skips the three zero words, while dmax still counts all four.
  bn_set_static_words(s.get(), fixed, 4);
  EXPECT_EQ(s->top, 1);
  EXPECT_EQ(bn_get_dmax(s.get()), 4);
  ERR_clear_error();
  EXPECT_EQ(bn_expand_words(s.get(), 8), nullptr) << "borrowed words never grow";
  EXPECT_EQ(bntest::last_reason(), BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);

  Bn w = bntest::make();
  const BN_ULONG src[3] = {1, 2, 0};
  EXPECT_EQ(bn_set_words(w.get(), src, 3), 1);
  EXPECT_EQ(w->top, 2);
  ASSERT_NE(bn_expand_words(w.get(), 6), nullptr);
  // A stale word is planted above the top of 2. The call below must wipe it and leave the words in
  // use alone.
  w->d[4] = 77;
  bn_set_all_zero(w.get());
  EXPECT_EQ(w->d[4], 0u);
  EXPECT_EQ(w->d[1], 2u);
}

}  // namespace
