// Word-vector routines and the product methods, each against the plain
// schoolbook product on the same words.
#include <gtest/gtest.h>

#include <vector>

#include "bn_support.h"

namespace {

using W = std::vector<BN_ULONG>;
using bntest::Gen;

// Checks the routines that work on bare word arrays, least significant word first, and the
// multiplication and squaring built on them. Hand-worked cases pin down carries, borrows and
// return values; random operands are then compared with bn_mul_normal, which serves as the
// reference throughout. Lengths are passed separately from the arrays, so every vector must be
// sized for what the routine writes.
TEST(BnWords, CarryChains) {
  W r(2);
  EXPECT_EQ(bn_add_words(r.data(), W{0xFFFFFFFF, 0xFFFFFFFF}.data(), W{1, 0}.data(), 2), 1u);
  EXPECT_EQ(r, (W{0, 0}));
  EXPECT_EQ(bn_sub_words(r.data(), W{0, 0}.data(), W{1, 0}.data(), 2), 1u);
  EXPECT_EQ(r, (W{0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(bn_sub_words(r.data(), nullptr, nullptr, 0), 0u);
  W one{0xFFFFFFFF};
  // (2^32 - 1)^2 is FFFFFFFE 00000001: the low word stays in the array and the high word is
  // returned.
  EXPECT_EQ(bn_mul_words(one.data(), one.data(), 1, 0xFFFFFFFF), 0xFFFFFFFEu) << "in place";
  EXPECT_EQ(one, W{1});
  W acc{0xFFFFFFFF};
  // Adding FFFFFFFF to that same product gives FFFFFFFF 00000000, the largest result a single step
  // can produce, and it still fits in two words.
  EXPECT_EQ(bn_mul_add_words(acc.data(), W{0xFFFFFFFF}.data(), 1, 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(acc, W{0});
  W sq(2);
  bn_sqr_words(sq.data(), W{0xFFFFFFFF}.data(), 1);
  EXPECT_EQ(sq, (W{1, 0xFFFFFFFE}));
  W dbl{0x80000000u, 1};
  // All three arguments are the same array. The low words add up to 2^32, leaving 0 and a carry,
  // and the high word becomes 1 + 1 + 1 = 3.
  EXPECT_EQ(bn_add_words(dbl.data(), dbl.data(), dbl.data(), 2), 0u);
  EXPECT_EQ(dbl, (W{0, 3}));
}

TEST(BnWords, DoubleWordDivision) {
  EXPECT_EQ(bn_div_words(0, 10, 3), 3u);
  EXPECT_EQ(bn_div_words(1, 0, 2), 0x80000000u);
  // Division by zero does not trap but returns all ones.
  EXPECT_EQ(bn_div_words(5, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(bn_div_words(0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
  Gen g(11);
  for (int i = 0; i < 2000; ++i) {
    // Setting the low bit keeps the divisor from being zero, and reducing the high word below it
    // keeps the quotient within one word.
    const BN_ULONG d = g.word() | 1;
    const BN_ULONG h = g.word() % d, l = g.word();
    const uint64_t n = (static_cast<uint64_t>(h) << 32) | l;
    EXPECT_EQ(bn_div_words(h, l, d), static_cast<BN_ULONG>(n / d));
  }
}

TEST(BnWords, CombaMatchesSchoolbook) {
  W ones(8, 0xFFFFFFFF), r(16);
  bn_mul_comba8(r.data(), ones.data(), ones.data());
  // The square of 2^256 - 1 is 1 in word 0, zeros in words 1 to 7, FFFFFFFE in word 8 and all ones
  // above.
  W want(16, 0xFFFFFFFF);
  want[0] = 1;
  for (int i = 1; i < 8; ++i) want[static_cast<size_t>(i)] = 0;
  want[8] = 0xFFFFFFFE;
  EXPECT_EQ(r, want) << "2^512 - 2^257 + 1";
  Gen g(12);
  for (int n = 0; n < 500; ++n) {
    W a(8), b(8), c(16), s(16), t(16);
    for (int i = 0; i < 8; ++i) {
      a[static_cast<size_t>(i)] = n % 5 == 0 ? 0xFFFFFFFF : g.word();
      b[static_cast<size_t>(i)] = g.word();
    }
    bn_mul_normal(s.data(), a.data(), 8, b.data(), 8);
    bn_mul_comba8(c.data(), a.data(), b.data());
    EXPECT_EQ(c, s);
    bn_mul_normal(s.data(), a.data(), 4, b.data(), 4);
    bn_mul_comba4(c.data(), a.data(), b.data());
    // A four-word product fills eight words. The rest of both arrays is left over from the
    // eight-word round, so only the first half is compared.
    EXPECT_EQ(W(c.begin(), c.begin() + 8), W(s.begin(), s.begin() + 8));
    bn_mul_normal(s.data(), a.data(), 8, a.data(), 8);
    bn_sqr_comba8(c.data(), a.data());
    EXPECT_EQ(c, s);
    bn_sqr_normal(t.data(), a.data(), 8, W(16).data());
    EXPECT_EQ(t, s);
    bn_mul_normal(s.data(), a.data(), 4, a.data(), 4);
    bn_sqr_comba4(c.data(), a.data());
    EXPECT_EQ(W(c.begin(), c.begin() + 8), W(s.begin(), s.begin() + 8));
  }
}

// Operand shapes from the method table: each must give the schoolbook product.
TEST(BnWords, ProductShapesAgreeWithSchoolbook) {
  // The pairs sit on and around multiples of 16, with lengths equal, one apart or two apart.
  const struct {
    int al, bl;
  } shapes[] = {{8, 8}, {7, 8}, {16, 16}, {16, 17}, {17, 16}, {31, 32}, {32, 31}, {16, 18},
                {15, 15}, {32, 32}, {33, 32}, {63, 64}, {64, 65}, {100, 101}, {48, 47}};
  Gen g(13);
  bntest::Ctx ctx(BN_CTX_new());
  bntest::Bn a = bntest::make(), b = bntest::make(), r = bntest::make();
  for (const auto &s : shapes) {
    for (int pattern = 0; pattern < 40; ++pattern) {
      g.fill(a.get(), s.al);
      g.fill(b.get(), s.bl);
      // All-ones words give the longest carries; the lengths and signs drawn by fill stay as they
      // are.
      if (pattern == 0) {
        for (int i = 0; i < s.al; ++i) a->d[i] = 0xFFFFFFFF;
        for (int i = 0; i < s.bl; ++i) b->d[i] = 0xFFFFFFFF;
      }
      ASSERT_EQ(bn_mul_fixed_top(r.get(), a.get(), b.get(), ctx.get()), 1);
      // The fixed-top product keeps every word, even a zero one at the top, so its length depends
      // on the operand lengths alone.
      EXPECT_EQ(r->top, s.al + s.bl);
      W want(static_cast<size_t>(s.al + s.bl));
      bn_mul_normal(want.data(), a->d, s.al, b->d, s.bl);
      EXPECT_EQ(W(r->d, r->d + r->top), want) << s.al << "x" << s.bl << " pattern " << pattern;
      EXPECT_EQ(r->neg, a->neg ^ b->neg);
    }
  }
  for (int n : {4, 8, 16, 17, 32, 64}) {
    for (int pattern = 0; pattern < 20; ++pattern) {
      g.fill(a.get(), n);
      if (pattern == 0)
        for (int i = 0; i < n; ++i) a->d[i] = 0xFFFFFFFF;
      ASSERT_EQ(bn_sqr_fixed_top(r.get(), a.get(), ctx.get()), 1);
      EXPECT_EQ(r->top, 2 * n);
      W want(static_cast<size_t>(2 * n));
      bn_mul_normal(want.data(), a->d, n, a->d, n);
      EXPECT_EQ(W(r->d, r->d + r->top), want) << "square of " << n;
      // The operand may be negative, but its square never is.
      EXPECT_EQ(r->neg, 0);
    }
  }
}

TEST(BnWords, LowHalfProducts) {
  Gen g(14);
  for (int n : {16, 32, 64, 128}) {
    W a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), full(static_cast<size_t>(2 * n)), low(static_cast<size_t>(n)),
        t(static_cast<size_t>(8 * n));
    for (auto &w : a) w = g.word();
    for (auto &w : b) w = g.word();
    bn_mul_normal(full.data(), a.data(), n, b.data(), n);
    bn_mul_low_normal(low.data(), a.data(), b.data(), n);
    EXPECT_EQ(low, W(full.begin(), full.begin() + n)) << n;
    std::fill(low.begin(), low.end(), 0);
    // The recursive form gets 2n words for the result and 8n for scratch, though only the low n
    // words are defined by this test.
    W rr(static_cast<size_t>(2 * n));
    bn_mul_low_recursive(rr.data(), a.data(), b.data(), n, t.data());
    EXPECT_EQ(W(rr.begin(), rr.begin() + n), W(full.begin(), full.begin() + n)) << "recursive " << n;
  }
}

TEST(BnWords, PartWords) {
  // a - b over cl + |dl| words with the longer operand's extra words.
  W r(4);
  // A positive last argument means that the first operand is longer. 5 - 6 borrows, and the borrow
  // runs through its two zero words; the 7s are not part of the sum.
  EXPECT_EQ(bn_sub_part_words(r.data(), W{5, 0, 0}.data(), W{6, 7, 7}.data(), 1, 2), 1u);
  EXPECT_EQ(W(r.begin(), r.begin() + 3), (W{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
  // With -2 the second operand is longer and missing words count as zero: 5 - 4 = 1, then 0 - 9 =
  // FFFFFFF7 and 0 - 9 - 1 = FFFFFFF6.
  EXPECT_EQ(bn_sub_part_words(r.data(), W{5}.data(), W{4, 9, 9}.data(), 1, -2), 1u);
  EXPECT_EQ(W(r.begin(), r.begin() + 3), (W{1, 0xFFFFFFF7, 0xFFFFFFF6}));
  // The extra words decide first: the 5 outweighs 1 < 2 in the common word. In the next line they
  // are all zero, so 3 against 2 settles it.
  EXPECT_EQ(bn_cmp_part_words(W{1, 0, 5}.data(), W{2}.data(), 1, 2), 1);
  EXPECT_EQ(bn_cmp_part_words(W{3}.data(), W{2, 0, 0}.data(), 1, -2), 1);
  EXPECT_EQ(bn_cmp_part_words(W{1}.data(), W{2, 0, 1}.data(), 1, -2), -1);
  EXPECT_EQ(bn_cmp_words(W{1, 2}.data(), W{2, 1}.data(), 2), 1);
  EXPECT_EQ(bn_cmp_words(nullptr, nullptr, 0), 0);
}

}  // namespace
