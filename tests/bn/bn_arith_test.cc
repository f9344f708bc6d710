// Known answers of the arithmetic: signs, edge lengths, in-place use and
// the recorded failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "bn_support.h"
#include "include/internal/bignum.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::hex;
using bntest::last_reason;
using bntest::sword;
using bntest::text;
using bntest::word;

// Gives each test a fresh context and two result numbers, r and q, all freed with the fixture. The
// error queue is cleared first because several tests look at the last or the first queued error
// and must not see one left by another test.
class BnArith : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  Ctx ctx{BN_CTX_new()};
  Bn r{BN_new()}, q{BN_new()};
};

TEST_F(BnArith, SignedAdditionAndSubtraction) {
  // The last row crosses the 32-bit word border both ways: from -2^32, adding 1 shrinks the result
  // to one word, and subtracting 1 keeps it at two.
  const struct {
    int64_t a, b, sum, diff;
  } cases[] = {{5, -5, 0, 10},  {-5, -5, -10, 0}, {3, 5, 8, -2},     {-3, -5, -8, 2},
               {-3, 5, 2, -8},  {0, -7, -7, 7},   {0, 0, 0, 0},      {-4294967296, 1, -4294967295, -4294967297}};
  for (const auto &c : cases) {
    Bn a = sword(c.a), b = sword(c.b);
    ASSERT_EQ(BN_add(r.get(), a.get(), b.get()), 1);
    EXPECT_EQ(BN_cmp(r.get(), sword(c.sum).get()), 0) << c.a << "+" << c.b;
    ASSERT_EQ(BN_sub(r.get(), a.get(), b.get()), 1);
    EXPECT_EQ(BN_cmp(r.get(), sword(c.diff).get()), 0) << c.a << "-" << c.b;
    // Zero has no sign: a result such as -5 - -5 must not be left marked negative.
    if (BN_is_zero(r.get())) {
      EXPECT_EQ(r->neg, 0);
    }
  }
}

TEST_F(BnArith, UnsignedFormsAndTheirFailure) {
  // The carry out of a full word needs a second one, so the sum has top 2.
  Bn a = word(0xFFFFFFFF), one = word(1), two32 = hex("0100000000");
  ASSERT_EQ(BN_uadd(r.get(), a.get(), one.get()), 1);
  EXPECT_EQ(r->top, 2);
  EXPECT_EQ(text(r.get()), "0100000000");
  // The unsigned form can't give a negative result, so 1 - 2^32 is refused, and the error must
  // name the function and the source it came from.
  EXPECT_EQ(BN_usub(r.get(), one.get(), two32.get()), 0);
  const uint32_t e = ERR_peek_last_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_BN);
  const char *func = nullptr;
  const char *file = nullptr;
  int line = 0;
  ERR_peek_last_error_all(&file, &line, &func, nullptr, nullptr);
  EXPECT_STREQ(func, "BN_usub");
  EXPECT_STREQ(file, "crypto/bn/bn_add");
  EXPECT_EQ(last_reason(), BN_R_ARG2_LT_ARG3);
  // The borrow empties the upper word, and top must drop to 1 so that no zero word is left on top.
  ASSERT_EQ(BN_usub(r.get(), two32.get(), one.get()), 1);
  EXPECT_EQ(r->top, 1);
  EXPECT_EQ(text(r.get()), "FFFFFFFF");
}

TEST_F(BnArith, Shifts) {
  // The highest bit of the word moves into a new second word.
  Bn a = word(0x80000000u);
  ASSERT_EQ(BN_lshift1(r.get(), a.get()), 1);
  EXPECT_EQ(r->top, 2);
  EXPECT_EQ(text(r.get()), "0100000000");
  Bn one = word(1), m3 = sword(-3);
  ASSERT_EQ(BN_rshift1(r.get(), one.get()), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  EXPECT_EQ(r->neg, 0);
  // The shift works on the magnitude: 3 >> 1 is 1, so -3 gives -1, not the -2 of a rounding-down
  // shift.
  ASSERT_EQ(BN_rshift1(r.get(), m3.get()), 1);
  EXPECT_EQ(text(r.get()), "-01");
  Bn v = hex("123456789ABCDEF0123456789");
  // The value has 97 bits, so 200 shifts all of it out, which is zero and not an error. Shifting
  // by 64 drops the low 16 hex digits and leaves 123456789.
  ASSERT_EQ(BN_rshift(r.get(), v.get(), 200), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  ASSERT_EQ(BN_rshift(r.get(), v.get(), 64), 1);
  EXPECT_EQ(text(r.get()), "0123456789");
  ASSERT_EQ(BN_lshift(r.get(), v.get(), 0), 1);
  EXPECT_EQ(BN_cmp(r.get(), v.get()), 0);
  // The fixed-top forms size their result by the operand's word count and the shift, not by the
  // value, so they may leave zero words on top.
  ASSERT_EQ(bn_lshift_fixed_top(r.get(), v.get(), 0), 1);
  EXPECT_EQ(r->top, v->top + 1);
  EXPECT_EQ(r->d[v->top], 0u) << "one extra zero word on top";
  // 40 bits are one whole word and 8 bits, and the length drops by the whole word alone: 4 words
  // become 3, although the 57 bits left would fit in 2.
  ASSERT_EQ(bn_rshift_fixed_top(r.get(), v.get(), 40), 1);
  EXPECT_EQ(r->top, v->top - 1);

  EXPECT_EQ(BN_lshift(r.get(), v.get(), -1), 0);
  const char *func = nullptr;
  ERR_peek_last_error_func(&func);
  EXPECT_STREQ(func, "BN_lshift");
  EXPECT_EQ(last_reason(), BN_R_INVALID_SHIFT);
  EXPECT_EQ(BN_rshift(r.get(), v.get(), -1), 0);
  EXPECT_EQ(last_reason(), BN_R_INVALID_SHIFT);
}

TEST_F(BnArith, SingleWords) {
  // Adding 7 to -5 crosses zero, so the code has to subtract magnitudes and flip the sign.
  Bn a = sword(-5);
  ASSERT_EQ(BN_add_word(a.get(), 7), 1);
  EXPECT_EQ(text(a.get()), "02");
  a = sword(-5);
  ASSERT_EQ(BN_add_word(a.get(), 5), 1);
  EXPECT_TRUE(BN_is_zero(a.get()));
  EXPECT_EQ(a->neg, 0);
  // Subtracting from zero has to set the sign as well as the word.
  a = word(0);
  ASSERT_EQ(BN_sub_word(a.get(), 3), 1);
  EXPECT_EQ(text(a.get()), "-03");
  a = sword(-5);
  ASSERT_EQ(BN_sub_word(a.get(), 3), 1);
  EXPECT_EQ(text(a.get()), "-08");
  a = hex("0100000000");
  ASSERT_EQ(BN_sub_word(a.get(), 1), 1);
  EXPECT_EQ(a->top, 1);
  EXPECT_EQ(text(a.get()), "FFFFFFFF");
  // The largest single-word product: (2^32 - 1)^2 = 2^64 - 2^33 + 1, which fills both words
  // through the carry.
  a = word(0xFFFFFFFF);
  ASSERT_EQ(BN_mul_word(a.get(), 0xFFFFFFFF), 1);
  EXPECT_EQ(text(a.get()), "FFFFFFFE00000001");
  ASSERT_EQ(BN_mul_word(a.get(), 0), 1);
  EXPECT_TRUE(BN_is_zero(a.get()));
  // The quotient is cut toward zero and keeps its sign, while the returned remainder is that of
  // the magnitude: 7 = 3 * 2 + 1.
  a = sword(-7);
  EXPECT_EQ(BN_div_word(a.get(), 2), 1u);
  EXPECT_EQ(text(a.get()), "-03");
  a = word(10);
  // Division by zero is reported by an all-ones word and leaves the number as it was. No real
  // remainder can equal it, since a remainder is smaller than its 32-bit divisor.
  EXPECT_EQ(BN_div_word(a.get(), 0), 0xFFFFFFFFu);
  EXPECT_EQ(text(a.get()), "0A");
  a = sword(-7);
  // Also the remainder of the magnitude, 7 mod 3 = 1, and not the non-negative residue 2 that
  // BN_nnmod gives.
  EXPECT_EQ(BN_mod_word(a.get(), 3), 1u);
  EXPECT_EQ(BN_mod_word(a.get(), 0), 0xFFFFFFFFu);
  // The zero divisors above queue no error, so a caller has to check the return value.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(BnArith, ProductsOfSignsAndZero) {
  Bn zero = word(0), big = hex("123456789ABCDEF");
  ASSERT_EQ(BN_mul(r.get(), zero.get(), big.get(), nullptr), 1) << "a zero operand needs no pool";
  EXPECT_TRUE(BN_is_zero(r.get()));
  ASSERT_EQ(BN_sqr(r.get(), zero.get(), nullptr), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  Bn m3 = sword(-3), p5 = word(5), m5 = sword(-5);
  ASSERT_EQ(BN_mul(r.get(), m3.get(), p5.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "-0F");
  ASSERT_EQ(BN_mul(r.get(), m3.get(), m5.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "0F");
  ASSERT_EQ(BN_sqr(r.get(), m3.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "09");
  // The result may be one of the operands; m3 becomes -15 here, and its square in place is 225, or
  // E1.
  ASSERT_EQ(BN_mul(m3.get(), m3.get(), p5.get(), ctx.get()), 1);
  EXPECT_EQ(text(m3.get()), "-0F");
  ASSERT_EQ(BN_sqr(m3.get(), m3.get(), ctx.get()), 1);
  EXPECT_EQ(text(m3.get()), "E1");
}

TEST_F(BnArith, DivisionSigns) {
  // Quotients are cut toward zero and the remainder takes the sign of the dividend, so n = q * d +
  // r holds: -7 = -3 * 2 - 1, and 7 = -3 * -2 + 1.
  const struct {
    int64_t n, d, q, r;
  } cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {3, 10, 0, 3}, {0, 5, 0, 0}};
  for (const auto &c : cases) {
    Bn n = sword(c.n), d = sword(c.d);
    ASSERT_EQ(BN_div(q.get(), r.get(), n.get(), d.get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(q.get(), sword(c.q).get()), 0) << c.n << "/" << c.d;
    EXPECT_EQ(BN_cmp(r.get(), sword(c.r).get()), 0) << c.n << "%" << c.d;
    // Either result may be left out by passing null.
    ASSERT_EQ(BN_div(q.get(), nullptr, n.get(), d.get(), ctx.get()), 1);
    ASSERT_EQ(BN_div(nullptr, r.get(), n.get(), d.get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(r.get(), sword(c.r).get()), 0);
  }
}

TEST_F(BnArith, DivisionFailures) {
  Bn n = word(7), zero = word(0);
  EXPECT_EQ(BN_div(q.get(), r.get(), n.get(), zero.get(), ctx.get()), 0);
  const char *file = nullptr, *func = nullptr;
  int line = 0;
  ERR_peek_last_error_all(&file, &line, &func, nullptr, nullptr);
  EXPECT_STREQ(file, "crypto/bn/bn_div");
  EXPECT_STREQ(func, "BN_div");
  char buf[256];
  ERR_error_string_n(ERR_peek_last_error(), buf, sizeof buf);
  EXPECT_NE(std::string(buf).find("div by zero"), std::string::npos) << buf;
  EXPECT_EQ(last_reason(), BN_R_DIV_BY_ZERO);
  // Builds by hand a number that breaks the rule of no zero word on top. The space is grown first
  // so that d[1] exists; BN_div must refuse such a divisor instead of working from its top word.
  Bn bad = word(3);
  ASSERT_NE(bn_expand_words(bad.get(), 2), nullptr);
  bad->d[1] = 0;
  bad->top = 2;
  EXPECT_EQ(BN_div(q.get(), r.get(), n.get(), bad.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), BN_R_NOT_INITIALIZED);
}

TEST_F(BnArith, ModularKnownAnswers) {
  Bn m7 = sword(-7), p3 = word(3), n3 = sword(-3), p5 = word(5), seven = word(7);
  // -7 leaves -1 after division by 3, and adding the modulus gives 2. For the modulus -3 its
  // magnitude is added, so the result is 2 again.
  ASSERT_EQ(BN_nnmod(r.get(), m7.get(), p3.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "02");
  ASSERT_EQ(BN_nnmod(r.get(), m7.get(), n3.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "02");
  // The result may not be the modulus, which is still needed after the first step has written the
  // result.
  EXPECT_EQ(BN_nnmod(r.get(), m7.get(), r.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  // 3 - 5 = -2, brought back into range by adding 7; the quick form must agree for reduced
  // operands.
  ASSERT_EQ(BN_mod_sub(r.get(), p3.get(), p5.get(), seven.get(), ctx.get()), 1);
  EXPECT_EQ(text(r.get()), "05");
  ASSERT_EQ(BN_mod_sub_quick(r.get(), p3.get(), p5.get(), seven.get()), 1);
  EXPECT_EQ(text(r.get()), "05");
  Bn m = word(7);
  EXPECT_EQ(BN_mod_sub_quick(m.get(), p3.get(), p5.get(), m.get()), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));

  // 5 * 8 = 40 = 5 * 7 + 5. The quick form wants its input below the modulus, so 9 is refused
  // below.
  ASSERT_EQ(BN_mod_lshift_quick(r.get(), p5.get(), 3, seven.get()), 1);
  EXPECT_EQ(text(r.get()), "05");
  Bn nine = word(9);
  EXPECT_EQ(BN_mod_lshift_quick(r.get(), nine.get(), 3, seven.get()), 0);
  EXPECT_EQ(last_reason(), BN_R_INPUT_NOT_REDUCED);
  ASSERT_EQ(BN_mod_lshift(r.get(), p5.get(), 3, m7.get(), ctx.get()), 1) << "negative modulus";
  EXPECT_EQ(text(r.get()), "05");
}

TEST_F(BnArith, ConstantTimeModularAdditionAndSubtraction) {
  // 40 words take the heap scratch; a + b = m gives zero at m's length.
  Bn m = bntest::make(), a = bntest::make(), b = bntest::make();
  bntest::Gen g(21);
  g.fill(m.get(), 40, false);
  // a is half of m rounded down and b is the rest, so both are below m and their sum is exactly m.
  ASSERT_EQ(BN_rshift1(a.get(), m.get()), 1);
  ASSERT_EQ(BN_sub(b.get(), m.get(), a.get()), 1);
  ASSERT_EQ(bn_mod_add_fixed_top(r.get(), a.get(), b.get(), m.get()), 1);
  // The sum is zero but keeps all 40 words, so that its length does not tell its value;
  // bn_correct_top has to trim it before the zero test.
  EXPECT_EQ(r->top, 40);
  bn_correct_top(r.get());
  EXPECT_TRUE(BN_is_zero(r.get()));
  Bn small_m = word(7), three = word(3), four = word(4);
  ASSERT_EQ(bn_mod_add_fixed_top(r.get(), three.get(), four.get(), small_m.get()), 1);
  EXPECT_EQ(r->top, 1);
  EXPECT_EQ(r->d[0], 0u);

  // m < b < 2m needs both additions: 0 - b + 2m.
  Bn zero = word(0), b2 = word(11), bm = word(7);
  // 0 - 11 + 14 = 3: one addition of 7 would still leave -4. With b equal to m, the next case, one
  // addition is enough and gives 0.
  ASSERT_EQ(bn_mod_sub_fixed_top(r.get(), zero.get(), b2.get(), small_m.get()), 1);
  EXPECT_EQ(r->d[0], 3u);
  ASSERT_EQ(bn_mod_sub_fixed_top(r.get(), zero.get(), bm.get(), small_m.get()), 1);
  EXPECT_EQ(r->d[0], 0u);
}

// The stack-word sums of reduced residues against the quick forms they
// stand in for: every word count up to P-521's and one past it (which
// takes the quick forms), moduli of every shape, the operands 0, 1, m − 1
// and random ones below m, shorter operands among them, and results
// written over an operand.
struct TwoOperands {
  const char *name;
  // The form under test, which takes operands already below the modulus; the next member is the
  // reference that must give the same value and length.
  int (*reduced)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *);
  int (*quick)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *);
};
const TwoOperands kTwoOperands[] = {{"sum", krvn_bn_mod_add_reduced, BN_mod_add_quick},
                                    {"difference", krvn_bn_mod_sub_reduced, BN_mod_sub_quick}};

// |a - b| at the wider operand's width with the mask of a < b: operands of
// other word counts, equal values, borrows through zero words, and the
// result written over either operand.
TEST_F(BnArith, FixedWidthDistance) {
  // The rows with 1 followed by 24 zeros borrow through three zero words, once for each order of
  // the operands. The last row pairs three words with two, with a borrow from the middle word.
  const struct {
    const char *a, *b, *dist;
    bool below;
  } cases[] = {
      {"5", "3", "2", false},
      {"3", "5", "2", true},
      {"1000000000000000000000000", "1", "FFFFFFFFFFFFFFFFFFFFFFFF", false},
      {"1", "1000000000000000000000000", "FFFFFFFFFFFFFFFFFFFFFFFF", true},
      {"ABCDEF0123456789", "ABCDEF0123456789", "0", false},
      {"FFFFFFFF00000000FFFFFFFF", "FFFFFFFF00000001", "FFFFFFFE00000001FFFFFFFE", false},
  };
  for (const auto &c : cases) {
    Bn a = hex(c.a), b = hex(c.b);
    const int width = std::max(a->top, b->top);
    for (int into = 0; into < 3; ++into) {
      // Made again on each pass because the call overwrites x when into is 1 and y when it is 2.
      Bn x = hex(c.a), y = hex(c.b);
      BIGNUM *out = into == 0 ? r.get() : into == 1 ? x.get() : y.get();
      // Starts at a value that is neither of the two valid masks, so a call that forgets to write
      // it is noticed.
      BN_ULONG below = 7;
      ASSERT_EQ(krvn_bn_abs_sub_fixed_top(out, x.get(), y.get(), &below), 1) << c.a << " " << c.b;
      EXPECT_EQ(below, c.below ? ~BN_ULONG{0} : 0u) << c.a << " " << c.b;
      // The length stays that of the wider operand even when the distance is short or zero, so it
      // is checked before the trim.
      EXPECT_EQ(out->top, width) << c.a << " " << c.b;
      bn_correct_top(out);
      EXPECT_EQ(BN_cmp(out, hex(c.dist).get()), 0) << c.a << " " << c.b << " into " << into;
    }
  }
}

TEST_F(BnArith, ReducedSumsMatchTheQuickForms) {
  bntest::Gen g(37);
  Bn m = bntest::make(), want = bntest::make(), got = bntest::make(), inplace = bntest::make();
  // P-521 needs 521 bits, which is 17 words of 32 bits, so 18 is the first size past the
  // stack-word path.
  for (int n = 1; n <= 18; ++n) {
    for (int round = 0; round < 6; ++round) {
      g.fill(m.get(), n, false);
      // Modulus 1 has no residue but 0 and modulus 0 has none, so the operand 1 below would not be
      // reduced.
      if (BN_is_one(m.get()) || BN_is_zero(m.get())) continue;
      std::vector<Bn> ops;
      ops.push_back(word(0));
      ops.push_back(word(1));
      ops.push_back(bntest::make());
      ASSERT_EQ(BN_sub(ops.back().get(), m.get(), BN_value_one()), 1);
      for (int k = 0; k < 3; ++k) {
        ops.push_back(bntest::make());
        // Draws an operand of possibly fewer words than m, then reduces it in place, since the
        // forms under test need it below m.
        g.fill(ops.back().get(), 1 + static_cast<int>(g.below(static_cast<uint32_t>(n))), false);
        ASSERT_EQ(BN_nnmod(ops.back().get(), ops.back().get(), m.get(), ctx.get()), 1);
      }
      for (const Bn &a : ops) {
        for (int shift = 0; shift <= 4; ++shift) {
          ASSERT_EQ(BN_mod_lshift_quick(want.get(), a.get(), shift, m.get()), 1);
          ASSERT_EQ(krvn_bn_mod_lshift_reduced(got.get(), a.get(), shift, m.get()), 1);
          EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << n << " words, shift " << shift;
          // Equal lengths show that the reduced form returns a trimmed result, which BN_cmp alone
          // would not state.
          EXPECT_EQ(got->top, want->top);
        }
        for (const Bn &b : ops) {
          for (const TwoOperands &f : kTwoOperands) {
            ASSERT_EQ(f.quick(want.get(), a.get(), b.get(), m.get()), 1);
            ASSERT_EQ(f.reduced(got.get(), a.get(), b.get(), m.get()), 1);
            EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << n << " words, " << f.name;
            EXPECT_EQ(got->top, want->top);
            // Written over either operand.
            for (int over = 0; over < 2; ++over) {
              // Works on a copy, so the shared operand list stays intact for the pairs that
              // follow.
              ASSERT_NE(BN_copy(inplace.get(), over == 0 ? a.get() : b.get()), nullptr);
              ASSERT_EQ(f.reduced(inplace.get(), over == 0 ? inplace.get() : a.get(),
                                  over == 0 ? b.get() : inplace.get(), m.get()),
                        1);
              EXPECT_EQ(BN_cmp(inplace.get(), want.get()), 0) << n << " words, " << f.name;
            }
          }
        }
      }
    }
  }
}

TEST_F(BnArith, ReciprocalDivision) {
  Bn three = word(3);
  // The reciprocal is 2^4 / 3 rounded down, which is 5, and the call returns the shift it used.
  EXPECT_EQ(BN_reciprocal(r.get(), three.get(), 4, ctx.get()), 4);
  EXPECT_EQ(text(r.get()), "05");
  BN_RECP_CTX *recp = BN_RECP_CTX_new();
  ASSERT_NE(recp, nullptr);
  Bn zero = word(0);
  // A zero divisor is refused by the return value alone, with no error queued.
  EXPECT_EQ(BN_RECP_CTX_set(recp, zero.get(), ctx.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  Bn n = hex("FEDCBA9876543210F");
  ASSERT_EQ(BN_RECP_CTX_set(recp, n.get(), ctx.get()), 1);
  Bn small = hex("1234");
  ASSERT_EQ(BN_div_recp(q.get(), r.get(), small.get(), recp, ctx.get()), 1);
  EXPECT_TRUE(BN_is_zero(q.get()));
  EXPECT_EQ(BN_cmp(r.get(), small.get()), 0);
  ASSERT_EQ(BN_div_recp(q.get(), r.get(), n.get(), recp, ctx.get()), 1);
  EXPECT_TRUE(BN_is_one(q.get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  // Saved to compare after the longer division below, which needs more bits than the reciprocal
  // cached so far has.
  const int shift = recp->shift;
  Bn longer = hex("123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
  ASSERT_EQ(BN_div_recp(q.get(), r.get(), longer.get(), recp, ctx.get()), 1);
  EXPECT_GT(recp->shift, shift) << "a longer dividend recomputes the reciprocal";
  Bn check = bntest::make();
  // Puts the dividend back together as q * n + r, which checks both results without a second
  // division routine.
  ASSERT_EQ(BN_mul(check.get(), q.get(), n.get(), ctx.get()), 1);
  ASSERT_EQ(BN_add(check.get(), check.get(), r.get()), 1);
  EXPECT_EQ(BN_cmp(check.get(), longer.get()), 0);
  ASSERT_EQ(BN_mod_mul_reciprocal(r.get(), longer.get(), longer.get(), recp, ctx.get()), 1);
  Bn want = bntest::make();
  ASSERT_EQ(BN_mod_mul(want.get(), longer.get(), longer.get(), n.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(r.get(), want.get()), 0);
  // With no second factor the call just reduces the first one, so it must match BN_nnmod.
  ASSERT_EQ(BN_mod_mul_reciprocal(r.get(), longer.get(), nullptr, recp, ctx.get()), 1);
  ASSERT_EQ(BN_nnmod(want.get(), longer.get(), n.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(r.get(), want.get()), 0);
  BN_RECP_CTX_free(recp);
  BN_RECP_CTX_free(nullptr);

  // A reciprocal too imprecise for the dividend is refused after three
  // corrections.
  BN_RECP_CTX bad;
  // This record lives on the stack, so it is set up by init instead of new, and the free at the
  // end releases the numbers inside it.
  BN_RECP_CTX_init(&bad);
  ASSERT_EQ(BN_RECP_CTX_set(&bad, three.get(), ctx.get()), 1);
  Bn dividend = hex("FFFFFFFFFFFF");
  const int bits = BN_num_bits(dividend.get());
  // A good division first, to show that the same divisor and dividend work until the reciprocal is
  // spoiled.
  ASSERT_EQ(BN_div_recp(q.get(), r.get(), dividend.get(), &bad, ctx.get()), 1);
  BN_zero(&bad.Nr);  // a stale, wrong reciprocal at the cached precision
  // A shift equal to the one this 48-bit dividend calls for makes the cached reciprocal look
  // current, so it is not computed again. With Nr at zero the estimated quotient is 0, and taking
  // 3 away three times can't bring the remainder below 3.
  bad.shift = bits;
  EXPECT_EQ(BN_div_recp(q.get(), r.get(), dividend.get(), &bad, ctx.get()), 0);
  EXPECT_EQ(last_reason(), BN_R_BAD_RECIPROCAL);
  BN_RECP_CTX_free(&bad);
}

}  // namespace
