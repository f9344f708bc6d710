// Randomised differential tests against GMP, an independent implementation
// of a different design: thousands of operands whose lengths cross every
// method threshold (Comba at 8 words, Karatsuba from 16, part-recursive
// shapes) in the shapes that stress carries.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bn_gmp_support.h"
#include "bn_support.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Gen;

using bntest::Mpz;
using bntest::same;

// Word counts that sit on and around every threshold of the product and
// square methods, plus a few long ones.
const int kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 23, 24, 31, 32, 33, 47, 48, 63, 64, 65, 100, 128};
// Used as the exclusive bound for random indexes, so it follows the table when sizes are added.
// The division test also relies on the zero length being the first entry and the only one.
constexpr int kNumSizes = sizeof(kSizes) / sizeof(kSizes[0]);

// Each test gets fresh numbers and a fresh pool, but its cases share them, so r and q enter a case
// still holding the size, sign and words of the last result. TearDown requires an empty error
// queue: a call that succeeds yet leaves a record behind fails the test.
class BnGmp : public ::testing::Test {
 protected:
  Ctx ctx{BN_CTX_new()};
  Bn a{BN_new()}, b{BN_new()}, r{BN_new()}, q{BN_new()};
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u); }
};

TEST_F(BnGmp, AddAndSubtractAcrossSignsAndLengths) {
  Gen g(1);
  for (int n = 0; n < 4000; ++n) {
    g.fill(a.get(), kSizes[g.below(kNumSizes)]);
    // About a third of the cases force equal lengths, where the order of the magnitudes is settled
    // by the words and not by the length, and where a difference can lose leading words.
    g.fill(b.get(), g.below(3) == 0 ? a->top : kSizes[g.below(kNumSizes)]);
    Mpz ma(a.get()), mb(b.get()), want;
    mpz_add(want.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_add(r.get(), a.get(), b.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "add case " << n;
    mpz_sub(want.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_sub(r.get(), a.get(), b.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "sub case " << n;
    // In place, on either side.
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    // want still holds a - b from the check above, so this has to run before want is overwritten
    // with the sum for the other aliasing case, in which r is the second operand.
    ASSERT_EQ(BN_sub(r.get(), r.get(), b.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "sub in place " << n;
    mpz_add(want.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_copy(r.get(), b.get()), r.get());
    ASSERT_EQ(BN_add(r.get(), a.get(), r.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "add in place " << n;
    // Unsigned forms on magnitudes.
    mpz_abs(ma.get(), ma.get());
    mpz_abs(mb.get(), mb.get());
    mpz_add(want.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_uadd(r.get(), a.get(), b.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "uadd case " << n;
    // BN_usub needs the first magnitude to be at least the second. Otherwise it fails and records
    // an error, which TearDown would report as well.
    if (mpz_cmp(ma.get(), mb.get()) >= 0) {
      mpz_sub(want.get(), ma.get(), mb.get());
      ASSERT_EQ(BN_usub(r.get(), a.get(), b.get()), 1);
      ASSERT_TRUE(same(r.get(), want)) << "usub case " << n;
    }
  }
}

TEST_F(BnGmp, ProductsAndSquaresOverEveryShape) {
  Gen g(2);
  for (int n = 0; n < 3000; ++n) {
    const int la = kSizes[g.below(kNumSizes)];
    // Lengths that differ by at most one reach the recursive forms.
    const int lb = g.below(2) == 0 ? la + static_cast<int>(g.below(3)) - 1 : kSizes[g.below(kNumSizes)];
    g.fill(a.get(), la);
    // When la is 0 the near-equal choice can give lb = -1, which is taken as an empty operand
    // here.
    g.fill(b.get(), lb < 0 ? 0 : lb);
    Mpz ma(a.get()), mb(b.get()), want;
    mpz_mul(want.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_mul(r.get(), a.get(), b.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mul " << la << "x" << lb << " case " << n;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    // The destination is one of the factors, so the product must not overwrite words of r that are
    // still to be read.
    ASSERT_EQ(BN_mul(r.get(), r.get(), b.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mul in place, case " << n;
    mpz_mul(want.get(), ma.get(), ma.get());
    ASSERT_EQ(BN_sqr(r.get(), a.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "sqr " << la << " case " << n;
    // Passing the same number twice must give what BN_sqr gave, so want is still the square
    // computed above.
    ASSERT_EQ(BN_mul(r.get(), a.get(), a.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mul by itself " << la << " case " << n;
  }
}

// Walks all 1600 length pairs from 1x1 to 40x40 with one random case each, so that no combination
// near a method switch depends on the random choice of lengths made in the test above.
TEST_F(BnGmp, EveryLengthPairUpToFortyWords) {
  Gen g(3);
  for (int la = 1; la <= 40; ++la) {
    for (int lb = 1; lb <= 40; ++lb) {
      g.fill(a.get(), la);
      g.fill(b.get(), lb);
      Mpz ma(a.get()), mb(b.get()), want;
      mpz_mul(want.get(), ma.get(), mb.get());
      ASSERT_EQ(BN_mul(r.get(), a.get(), b.get(), ctx.get()), 1);
      ASSERT_TRUE(same(r.get(), want)) << la << "x" << lb;
    }
    // The square is checked once per la, with the a left by the last pass of the inner loop. sq is
    // a bare mpz_t, so it needs its own init and clear, and it is compared by value with mpz_cmp.
    mpz_t sq;
    mpz_init(sq);
    Mpz ma(a.get());
    mpz_mul(sq, ma.get(), ma.get());
    ASSERT_EQ(BN_sqr(r.get(), a.get(), ctx.get()), 1);
    Mpz got(r.get());
    EXPECT_EQ(mpz_cmp(got.get(), sq), 0) << "square of " << la;
    mpz_clear(sq);
  }
}

TEST_F(BnGmp, DivisionTruncatesTowardZero) {
  Gen g(4);
  for (int n = 0; n < 4000; ++n) {
    g.fill(a.get(), kSizes[g.below(kNumSizes)]);
    // Indexing starts at 1 to skip the zero length, since the divisor must not be zero.
    int lb = kSizes[1 + g.below(kNumSizes - 1)];
    g.fill(b.get(), lb);
    Mpz ma(a.get()), mb(b.get()), wq, wr;
    // The quotient is rounded toward zero and the remainder takes the sign of the dividend: -7 by
    // 2 gives -3 and -1. BN_nnmod, checked at the end of the case, gives the non-negative 1 for
    // the same input.
    mpz_tdiv_qr(wq.get(), wr.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_div(q.get(), r.get(), a.get(), b.get(), ctx.get()), 1);
    ASSERT_TRUE(same(q.get(), wq)) << "quotient, case " << n;
    ASSERT_TRUE(same(r.get(), wr)) << "remainder, case " << n;
    // The quotient may land on the dividend, the remainder on the divisor.
    Bn num(BN_dup(a.get())), den(BN_dup(b.get()));
    // Both outputs overwrite inputs, so the division must finish with the operands, signs
    // included, before it stores its results. Duplicates are used because a and b are needed again
    // for BN_nnmod.
    ASSERT_EQ(BN_div(num.get(), den.get(), num.get(), den.get(), ctx.get()), 1);
    ASSERT_TRUE(same(num.get(), wq)) << "aliased quotient, case " << n;
    ASSERT_TRUE(same(den.get(), wr)) << "aliased remainder, case " << n;
    Mpz wm;
    mpz_mod(wm.get(), ma.get(), mb.get());
    ASSERT_EQ(BN_nnmod(r.get(), a.get(), b.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), wm)) << "nnmod, case " << n;
  }
}

TEST_F(BnGmp, ModularFormsAndReciprocalDivision) {
  Gen g(5);
  BN_RECP_CTX *recp = BN_RECP_CTX_new();
  ASSERT_NE(recp, nullptr);
  Bn m(BN_new());
  for (int n = 0; n < 1500; ++n) {
    // Moduli have 1 to 40 words, never none, while the operands run up to 79 words. The reductions
    // therefore see operands much longer than the modulus as well as shorter ones.
    g.fill(m.get(), 1 + static_cast<int>(g.below(40)), false);
    g.fill(a.get(), static_cast<int>(g.below(80)));
    g.fill(b.get(), static_cast<int>(g.below(80)));
    Mpz ma(a.get()), mb(b.get()), mm(m.get()), want;
    mpz_add(want.get(), ma.get(), mb.get());
    // mpz_mod never returns a negative result, so it is the right reference for the modular forms
    // even when the operands or their difference are negative.
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_add(r.get(), a.get(), b.get(), m.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_add " << n;
    mpz_sub(want.get(), ma.get(), mb.get());
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_sub(r.get(), a.get(), b.get(), m.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_sub " << n;
    mpz_mul(want.get(), ma.get(), mb.get());
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_mul(r.get(), a.get(), b.get(), m.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_mul " << n;
    mpz_mul(want.get(), ma.get(), ma.get());
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_sqr(r.get(), a.get(), m.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_sqr " << n;
    const int shift = static_cast<int>(g.below(200));
    mpz_mul_2exp(want.get(), ma.get(), static_cast<mp_bitcnt_t>(shift));
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_lshift(r.get(), a.get(), shift, m.get(), ctx.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_lshift " << n;

    // Reduced operands for the quick and constant-time forms.
    Bn ra(BN_new()), rb(BN_new());
    // The quick forms make a single correction and do not divide, so they need inputs already in
    // 0..m-1. With m = 7, 5 + 6 = 11 needs one subtraction to give 4, and 2 - 5 = -3 needs one
    // addition to give 4.
    ASSERT_EQ(BN_nnmod(ra.get(), a.get(), m.get(), ctx.get()), 1);
    ASSERT_EQ(BN_nnmod(rb.get(), b.get(), m.get(), ctx.get()), 1);
    Mpz mra(ra.get()), mrb(rb.get());
    mpz_add(want.get(), mra.get(), mrb.get());
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_add_quick(r.get(), ra.get(), rb.get(), m.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_add_quick " << n;
    mpz_sub(want.get(), mra.get(), mrb.get());
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_sub_quick(r.get(), ra.get(), rb.get(), m.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_sub_quick " << n;
    ASSERT_EQ(bn_mod_sub_fixed_top(r.get(), ra.get(), rb.get(), m.get()), 1);
    // The fixed-top form keeps the result as wide as the modulus even if its high words are zero,
    // so its length does not reveal the value. same() rejects leading zero words, hence the
    // bn_correct_top call before the comparison.
    EXPECT_EQ(r->top, m->top);
    bn_correct_top(r.get());
    ASSERT_TRUE(same(r.get(), want)) << "mod_sub_fixed_top " << n;
    mpz_mul_2exp(want.get(), mra.get(), 1);
    mpz_mod(want.get(), want.get(), mm.get());
    ASSERT_EQ(BN_mod_lshift1_quick(r.get(), ra.get(), m.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "mod_lshift1_quick " << n;

    // Reciprocal division of the (non-negative) dividend; the context is
    // rebound now and then so that cached precisions are both reused and
    // recomputed.
    if (n % 7 == 0) {
      // Case 0 always binds the context, so it is set before its first use. The next six cases
      // divide by that older modulus although m has changed since.
      ASSERT_EQ(BN_RECP_CTX_set(recp, m.get(), ctx.get()), 1);
    }
    Mpz wq, wr;
    mpz_abs(ma.get(), ma.get());
    mpz_abs(mm.get(), mm.get());
    // Keeps a in step with ma, whose sign was dropped two lines earlier.
    BN_set_negative(a.get(), 0);
    // The reference divisor is read from the context and not from m, because between rebinds the
    // two differ.
    Mpz mn(&recp->N);
    mpz_tdiv_qr(wq.get(), wr.get(), ma.get(), mn.get());
    ASSERT_EQ(BN_div_recp(q.get(), r.get(), a.get(), recp, ctx.get()), 1);
    ASSERT_TRUE(same(q.get(), wq)) << "recp quotient " << n;
    ASSERT_TRUE(same(r.get(), wr)) << "recp remainder " << n;
  }
  BN_RECP_CTX_free(recp);
}

// Right shifts are checked against truncation toward zero, because only the magnitude moves: -5
// shifted right by one is -2, where a two's complement shift would give -3. Shifts run from 0 to
// 299 bits, so short operands can be shifted out entirely, and a negative one must then become
// plain zero, as same() refuses a negative zero.
TEST_F(BnGmp, ShiftsMoveMagnitudes) {
  Gen g(6);
  for (int n = 0; n < 3000; ++n) {
    g.fill(a.get(), kSizes[g.below(kNumSizes)]);
    const int s = static_cast<int>(g.below(300));
    Mpz ma(a.get()), want;
    mpz_mul_2exp(want.get(), ma.get(), static_cast<mp_bitcnt_t>(s));
    ASSERT_EQ(BN_lshift(r.get(), a.get(), s), 1);
    ASSERT_TRUE(same(r.get(), want)) << "lshift " << s;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    ASSERT_EQ(BN_lshift(r.get(), r.get(), s), 1);
    ASSERT_TRUE(same(r.get(), want)) << "lshift in place " << s;
    mpz_tdiv_q_2exp(want.get(), ma.get(), static_cast<mp_bitcnt_t>(s));
    ASSERT_EQ(BN_rshift(r.get(), a.get(), s), 1);
    ASSERT_TRUE(same(r.get(), want)) << "rshift " << s;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    ASSERT_EQ(BN_rshift(r.get(), r.get(), s), 1);
    ASSERT_TRUE(same(r.get(), want)) << "rshift in place " << s;
    mpz_mul_2exp(want.get(), ma.get(), 1);
    ASSERT_EQ(BN_lshift1(r.get(), a.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "lshift1";
    mpz_tdiv_q_2exp(want.get(), ma.get(), 1);
    ASSERT_EQ(BN_rshift1(r.get(), a.get()), 1);
    ASSERT_TRUE(same(r.get(), want)) << "rshift1";
  }
}

TEST_F(BnGmp, SingleWordArithmetic) {
  Gen g(7);
  for (int n = 0; n < 4000; ++n) {
    g.fill(a.get(), static_cast<int>(g.below(12)));
    // One word in four is 0, 1 or 2, and the next line turns about one in six into the largest
    // 32-bit value. These extremes drive long carries and borrows, and the zero-word case of add,
    // subtract and multiply.
    uint32_t w = g.below(4) == 0 ? g.below(3) : g.word();
    if (g.below(6) == 0) w = 0xFFFFFFFFu;
    Mpz ma(a.get()), want;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    // The word is unsigned but a may be negative, so the sum can cross zero: -3 plus 5 must come
    // out as 2 with the sign cleared.
    ASSERT_EQ(BN_add_word(r.get(), w), 1);
    mpz_add_ui(want.get(), ma.get(), w);
    ASSERT_TRUE(same(r.get(), want)) << "add_word " << n;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    ASSERT_EQ(BN_sub_word(r.get(), w), 1);
    mpz_sub_ui(want.get(), ma.get(), w);
    ASSERT_TRUE(same(r.get(), want)) << "sub_word " << n;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    ASSERT_EQ(BN_mul_word(r.get(), w), 1);
    mpz_mul_ui(want.get(), ma.get(), w);
    ASSERT_TRUE(same(r.get(), want)) << "mul_word " << n;
    // Zero is a valid word for the three operations above but not a divisor.
    if (w == 0) continue;
    Mpz abs_a;
    mpz_abs(abs_a.get(), ma.get());
    // The word remainder belongs to the magnitude, so the sign is removed first. For -7 and 3 both
    // calls must return 1, whereas a floor remainder of -7 itself would be 2.
    const unsigned long wrem = mpz_fdiv_ui(abs_a.get(), w);
    EXPECT_EQ(BN_mod_word(a.get(), w), wrem) << "mod_word " << n;
    ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
    // One call gives two results: the remainder is returned and r is left holding the quotient,
    // rounded toward zero, so -7 by 3 leaves -2.
    EXPECT_EQ(BN_div_word(r.get(), w), wrem) << "div_word remainder " << n;
    mpz_tdiv_q_ui(want.get(), ma.get(), w);
    ASSERT_TRUE(same(r.get(), want)) << "div_word quotient " << n;
  }
}

TEST_F(BnGmp, TextAndByteFormsRoundTrip) {
  Gen g(8);
  std::vector<unsigned char> buf(1024), le(1024);
  for (int n = 0; n < 2000; ++n) {
    g.fill(a.get(), kSizes[g.below(kNumSizes)]);
    Mpz ma(a.get());
    // Decimal text is GMP's exactly; hexadecimal is upper case with an
    // even number of digits.
    char *dec = BN_bn2dec(a.get());
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(std::string(dec), ma.str(10)) << n;
    // Starting from null makes BN_dec2bn allocate the number. BN_hex2bn then reuses it, so it is
    // freed once, after both checks. Each parser returns the number of characters it consumed, a
    // minus sign included.
    BIGNUM *back = nullptr;
    EXPECT_EQ(BN_dec2bn(&back, dec), static_cast<int>(std::string(dec).size()));
    EXPECT_TRUE(same(back, ma)) << "dec2bn " << n;
    CRYPTO_free(dec, __FILE__, __LINE__);
    char *hx = BN_bn2hex(a.get());
    ASSERT_NE(hx, nullptr);
    std::string want_hex = ma.str(16);
    for (char &c : want_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool negative = !want_hex.empty() && want_hex[0] == '-';
    std::string digits = negative ? want_hex.substr(1) : want_hex;
    // The padding digit goes after the sign, so -abc is expected as -0ABC. Zero is the exception
    // and stays a single 0.
    if (digits.size() % 2 != 0 && digits != "0") digits = "0" + digits;
    EXPECT_EQ(std::string(hx), (negative ? "-" : "") + digits) << n;
    EXPECT_EQ(BN_hex2bn(&back, hx), static_cast<int>(std::string(hx).size()));
    EXPECT_TRUE(same(back, ma)) << "hex2bn " << n;
    CRYPTO_free(hx, __FILE__, __LINE__);
    BN_free(back);

    // Unsigned bytes: GMP's export of the magnitude.
    Mpz mag;
    mpz_abs(mag.get(), ma.get());
    size_t count = 0;
    // The size is the bit length rounded up to bytes, plus one spare. For zero mpz_export reports
    // a count of 0, so the resize leaves want empty, matching the length 0 expected from
    // BN_bn2bin.
    std::vector<unsigned char> want((mpz_sizeinbase(mag.get(), 2) + 7) / 8 + 1);
    mpz_export(want.data(), &count, 1, 1, 1, 0, mag.get());
    want.resize(count);
    const int len = BN_bn2bin(a.get(), buf.data());
    ASSERT_EQ(len, static_cast<int>(count));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin())) << "bn2bin " << n;
    Bn rt(BN_bin2bn(buf.data(), len, nullptr));
    Mpz wmag;
    mpz_set(wmag.get(), mag.get());
    EXPECT_TRUE(same(rt.get(), wmag)) << "bin2bn " << n;

    // Two's complement, padded: 2^(8 tolen) + a for a negative a.
    const int tolen = len + 1 + static_cast<int>(g.below(3));
    ASSERT_EQ(BN_signed_bn2bin(a.get(), buf.data(), tolen), tolen);
    ASSERT_EQ(BN_signed_bn2lebin(a.get(), le.data(), tolen), tolen);
    Mpz twos;
    mpz_set(twos.get(), ma.get());
    // Adding 2^(8 tolen) turns a negative value into its two's complement pattern. For -1 in two
    // bytes that is 65536 - 1, or FF FF.
    if (mpz_sgn(twos.get()) < 0) {
      Mpz base;
      mpz_ui_pow_ui(base.get(), 2, static_cast<unsigned long>(8 * tolen));
      mpz_add(twos.get(), twos.get(), base.get());
    }
    std::vector<unsigned char> wt(static_cast<size_t>(tolen), 0);
    size_t tc = 0;
    std::vector<unsigned char> tmp(static_cast<size_t>(tolen) + 1);
    mpz_export(tmp.data(), &tc, 1, 1, 1, 0, twos.get());
    // mpz_export writes no leading zero bytes, so its tc bytes are right-aligned in the
    // zero-filled wt: 5 in three bytes becomes 00 00 05.
    std::copy(tmp.begin(), tmp.begin() + static_cast<long>(tc), wt.end() - static_cast<long>(tc));
    EXPECT_TRUE(std::equal(wt.begin(), wt.end(), buf.begin())) << "signed_bn2bin " << n;
    // The little-endian form must be the exact mirror of the big-endian one, padding included.
    for (int i = 0; i < tolen; ++i) {
      ASSERT_EQ(le[static_cast<size_t>(i)], buf[static_cast<size_t>(tolen - 1 - i)]);
    }
    Bn sb(BN_signed_bin2bn(buf.data(), tolen, nullptr));
    EXPECT_TRUE(same(sb.get(), ma)) << "signed_bin2bn " << n;
    Bn sl(BN_signed_lebin2bn(le.data(), tolen, nullptr));
    EXPECT_TRUE(same(sl.get(), ma)) << "signed_lebin2bn " << n;

    // MPI round trip keeps the sign.
    const int mlen = BN_bn2mpi(a.get(), nullptr);
    std::vector<unsigned char> mpi(static_cast<size_t>(mlen));
    ASSERT_EQ(BN_bn2mpi(a.get(), mpi.data()), mlen);
    Bn mb(BN_mpi2bn(mpi.data(), mlen, nullptr));
    EXPECT_TRUE(same(mb.get(), ma)) << "mpi " << n;
  }
}

}  // namespace
