// The fast forms of the word loops, the Montgomery routines and the
// public-value inverse, held against plain references built here: word
// loops written out one word at a time, the Montgomery value
// (a * b + M * N) / R computed with ordinary products and divisions, and
// inverses checked by their defining property and against the inverse's
// one-word form.
#include "include/internal/bn_limbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/cpuid.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "tests/support/x86_caps.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Gen;
using Words = std::vector<BN_ULONG>;

// The forms the host's limb rows can take: the compiled loops always, and
// the assembly rows where the processor has their instructions. Each test
// of the products runs under every one.
#if defined(KRVN_BN_LIMBS_ADX)
std::vector<uint32_t> row_forms() {
  krvn_cpuid_setup();
  const uint32_t caps = KRVN_G(KORVANE_x86cap);
  std::vector<uint32_t> forms{caps & ~KRVN_X86_ADX};
  if ((caps & KRVN_X86_ADX) != 0) forms.push_back(caps);
  return forms;
}
#else
std::vector<uint32_t> row_forms() { return {0}; }
#endif
using qtest::CapsScope;

struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};
using Mont = std::unique_ptr<BN_MONT_CTX, MontFree>;

Words random_words(Gen &g, int n) {
  Words w(static_cast<size_t>(n));
  const uint32_t shape = g.below(3);
  for (auto &x : w) x = shape == 0 ? 0xFFFFFFFFu : (shape == 1 && g.below(2) == 0 ? 0 : g.word());
  return w;
}

TEST(BnLimbs, WordLoopsMatchOneWordAtATime) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(11);
    for (int n = 0; n <= 19; ++n) {
      for (int round = 0; round < 8; ++round) {
        const Words a = random_words(g, n), b = random_words(g, n), r0 = random_words(g, n);
        const BN_ULONG w = round == 0 ? 0xFFFFFFFFu : g.word();
        Words want(r0), got(r0);
        uint64_t c = 0;
        for (int i = 0; i < n; ++i) {
          c = static_cast<uint64_t>(a[i]) * w + want[i] + (c >> 32);
          want[i] = static_cast<BN_ULONG>(c);
        }
        EXPECT_EQ(bn_mul_add_words(got.data(), a.data(), n, w), static_cast<BN_ULONG>(c >> 32)) << n;
        EXPECT_EQ(got, want) << "mul_add " << n;
        c = 0;
        for (int i = 0; i < n; ++i) {
          c = static_cast<uint64_t>(a[i]) * w + (c >> 32);
          want[i] = static_cast<BN_ULONG>(c);
        }
        got = a;  // in place, as the overlap rule allows
        EXPECT_EQ(bn_mul_words(got.data(), got.data(), n, w), static_cast<BN_ULONG>(c >> 32)) << n;
        EXPECT_EQ(got, want) << "mul " << n;
        c = 0;
        for (int i = 0; i < n; ++i) {
          c = static_cast<uint64_t>(a[i]) + b[i] + (c >> 32);
          want[i] = static_cast<BN_ULONG>(c);
        }
        EXPECT_EQ(bn_add_words(got.data(), a.data(), b.data(), n), static_cast<BN_ULONG>(c >> 32)) << n;
        EXPECT_EQ(got, want) << "add " << n;
        BN_ULONG borrow = 0;
        for (int i = 0; i < n; ++i) {
          const uint64_t d = static_cast<uint64_t>(a[i]) - b[i] - borrow;
          want[i] = static_cast<BN_ULONG>(d);
          borrow = static_cast<BN_ULONG>(d >> 32) & 1;
        }
        got = a;
        EXPECT_EQ(bn_sub_words(got.data(), got.data(), b.data(), n), borrow) << n;
        EXPECT_EQ(got, want) << "sub " << n;
#if defined(KRVN_BN_LIMBS)
        // r -= a * w, the division's step: the top word of the multiple plus
        // the borrow out of r comes back.
        uint64_t mc = 0;
        borrow = 0;
        for (int i = 0; i < n; ++i) {
          mc = static_cast<uint64_t>(a[i]) * w + (mc >> 32);
          const uint64_t d = static_cast<uint64_t>(r0[i]) - static_cast<BN_ULONG>(mc) - borrow;
          want[i] = static_cast<BN_ULONG>(d);
          borrow = static_cast<BN_ULONG>(d >> 32) & 1;
        }
        got = r0;
        EXPECT_EQ(krvn_bn_limbs_sub_mul_words(got.data(), a.data(), n, w), static_cast<BN_ULONG>(mc >> 32) + borrow)
            << n;
        EXPECT_EQ(got, want) << "sub_mul " << n;
#endif
      }
    }
  }
}

#if defined(KRVN_BN_LIMBS)
// The schoolbook product and square on limbs against the product written
// out a word at a time, for limb counts through the pair loops' odd and
// even row counts; the words past the result must stay untouched.
TEST(BnLimbs, SchoolbookProductsMatchOneWordAtATime) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(13);
    for (int ka = 1; ka <= 9; ++ka) {
      for (int kb = 1; kb <= 9; ++kb) {
        const Words a = random_words(g, 2 * ka), b = random_words(g, 2 * kb);
        Words want(static_cast<size_t>(2 * (ka + kb)), 0);
        for (size_t j = 0; j < b.size(); ++j) {
          uint64_t c = 0;
          for (size_t i = 0; i < a.size(); ++i) {
            c = static_cast<uint64_t>(a[i]) * b[j] + want[i + j] + (c >> 32);
            want[i + j] = static_cast<BN_ULONG>(c);
          }
          want[a.size() + j] = static_cast<BN_ULONG>(c >> 32);
        }
        Words got(want.size() + 1, 0xA5A5A5A5u);
        krvn_bn_limbs_mul(got.data(), a.data(), ka, b.data(), kb);
        EXPECT_EQ(got.back(), 0xA5A5A5A5u) << ka << " x " << kb;
        got.pop_back();
        EXPECT_EQ(got, want) << ka << " x " << kb << " limbs";
        if (ka != kb) continue;
        // The square of a, against the product of a by itself.
        Words square(static_cast<size_t>(4 * ka) + 1, 0xA5A5A5A5u);
        Words self(static_cast<size_t>(4 * ka), 0);
        krvn_bn_limbs_mul(self.data(), a.data(), ka, a.data(), ka);
        krvn_bn_limbs_sqr(square.data(), a.data(), ka);
        EXPECT_EQ(square.back(), 0xA5A5A5A5u) << ka;
        square.pop_back();
        EXPECT_EQ(square, self) << "square of " << ka << " limbs";
      }
    }
  }
}

// The 8-word column products under every row form (the leaves of the
// recursive products), against the schoolbook product of the same words.
TEST(BnLimbs, ColumnProductsMatchTheSchoolbookProduct) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(29);
    for (int round = 0; round < 200; ++round) {
      const Words a = random_words(g, 8), b = random_words(g, 8);
      Words want(16, 0), got(17, 0xA5A5A5A5u), square(17, 0xA5A5A5A5u), self(16, 0);
      krvn_bn_limbs_mul(want.data(), a.data(), 4, b.data(), 4);
      krvn_bn_limbs_mul(self.data(), a.data(), 4, a.data(), 4);
      bn_mul_comba8(got.data(), a.data(), b.data());
      bn_sqr_comba8(square.data(), a.data());
      EXPECT_EQ(got.back(), 0xA5A5A5A5u);
      EXPECT_EQ(square.back(), 0xA5A5A5A5u);
      got.pop_back();
      square.pop_back();
      ASSERT_EQ(got, want) << "round " << round << " caps " << caps;
      ASSERT_EQ(square, self) << "round " << round << " caps " << caps;
    }
  }
}

// The recursive products and squares under every row form (the middle term
// of each level formed on the two carry chains or in three passes),
// against the word-wise schoolbook product: whole and partial recursion,
// halves equal (no middle term), all-ones words that carry through every
// level, and both signs of the middle term.
TEST(BnLimbs, RecursiveProductsMatchTheSchoolbookProduct) {
  Ctx ctx{BN_CTX_new()};
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(31);
    for (int n : {16, 17, 32, 33, 64, 65}) {
      for (int round = 0; round < 24; ++round) {
        Words a = random_words(g, n), b = random_words(g, n);
        if (round % 6 == 1) std::copy(a.begin(), a.begin() + n / 2, a.begin() + n / 2);
        a[static_cast<size_t>(n - 1)] |= 1;
        b[static_cast<size_t>(n - 1)] |= 1;
        Words want(static_cast<size_t>(2 * n)), want_sq(static_cast<size_t>(2 * n));
        bn_mul_normal(want.data(), a.data(), n, b.data(), n);
        bn_mul_normal(want_sq.data(), a.data(), n, a.data(), n);
        Bn x = bntest::make(), y = bntest::make(), p = bntest::make(), q = bntest::make();
        ASSERT_EQ(bn_set_words(x.get(), a.data(), n), 1);
        ASSERT_EQ(bn_set_words(y.get(), b.data(), n), 1);
        ASSERT_EQ(BN_mul(p.get(), x.get(), y.get(), ctx.get()), 1);
        ASSERT_EQ(BN_sqr(q.get(), x.get(), ctx.get()), 1);
        Words got(static_cast<size_t>(2 * n), 0), got_sq(static_cast<size_t>(2 * n), 0);
        ASSERT_LE(p->top, 2 * n);
        ASSERT_LE(q->top, 2 * n);
        std::copy(p->d, p->d + p->top, got.begin());
        std::copy(q->d, q->d + q->top, got_sq.begin());
        ASSERT_EQ(got, want) << "n " << n << " round " << round << " caps " << caps;
        ASSERT_EQ(got_sq, want_sq) << "n " << n << " round " << round << " caps " << caps;
      }
    }
  }
}
#endif

class BnMontWords : public ::testing::Test {
 protected:
  Ctx ctx{BN_CTX_new()};

  Bn from(const Words &w) {
    Bn v = bntest::make();
    EXPECT_EQ(bn_set_words(v.get(), w.data(), static_cast<int>(w.size())), 1);
    return v;
  }
  // The Montgomery value before the final choice, (a * b + M * N) / R with
  // M = -a * b * N^(-1) mod R, less N when it is at least N.
  Bn reference(const BIGNUM *a, const BIGNUM *b, const BIGNUM *n, int num) {
    Bn R = bntest::make(), ninv = bntest::make(), ab = bntest::make(), m = bntest::make();
    Bn t = bntest::make();
    EXPECT_TRUE(BN_set_bit(R.get(), 32 * num));
    EXPECT_NE(BN_mod_inverse(ninv.get(), n, R.get(), ctx.get()), nullptr);
    EXPECT_TRUE(BN_mul(ab.get(), a, b, ctx.get()));
    EXPECT_TRUE(BN_mod_mul(m.get(), ab.get(), ninv.get(), R.get(), ctx.get()));
    if (!BN_is_zero(m.get())) {
      EXPECT_TRUE(BN_sub(m.get(), R.get(), m.get()));
    }
    EXPECT_TRUE(BN_mul(t.get(), m.get(), n, ctx.get()));
    EXPECT_TRUE(BN_add(t.get(), t.get(), ab.get()));
    EXPECT_TRUE(BN_rshift(t.get(), t.get(), 32 * num));
    if (BN_cmp(t.get(), n) >= 0) {
      EXPECT_TRUE(BN_sub(t.get(), t.get(), n));
    }
    return t;
  }
};

// Word counts through the one-word routine (even and odd, below 32), the
// four-word routine with and without its squaring path, and the largest
// size it takes; operands below R but not always below N.
TEST_F(BnMontWords, MachineRoutinesGiveTheMontgomeryValue) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(23);
    for (int num : {4, 5, 6, 10, 14, 18, 30, 31, 8, 12, 16, 20, 24, 32, 40, 64, 72, 96, 128, 136, 256, 1024}) {
      const int rounds = num >= 256 ? 1 : 6;
      for (int round = 0; round < rounds; ++round) {
        Words nw = random_words(g, num);
        nw[0] |= 1;
        if (round % 2 == 0) nw[num - 1] |= 0x80000000u;
        if (nw[num - 1] == 0) nw[num - 1] = 1;
        Words aw = random_words(g, num), bw = random_words(g, num);
        Bn n = from(nw), a = from(aw), b = from(bw);
        Mont mont(BN_MONT_CTX_new());
        ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()));
        Words r(static_cast<size_t>(num));
        ASSERT_EQ(bn_mul_mont(r.data(), aw.data(), bw.data(), nw.data(), mont->nprime, num), 1) << num;
        EXPECT_EQ(BN_cmp(from(r).get(), reference(a.get(), b.get(), n.get(), num).get()), 0)
            << "product, " << num << " words, round " << round;
        // The same array twice (the squaring path), written over in place.
        Words s(aw);
        ASSERT_EQ(bn_mul_mont(s.data(), s.data(), s.data(), nw.data(), mont->nprime, num), 1);
        EXPECT_EQ(BN_cmp(from(s).get(), reference(a.get(), a.get(), n.get(), num).get()), 0)
            << "square, " << num << " words, round " << round;
      }
    }
  }
}

#if defined(KRVN_BN_LIMBS)
// The straight-line forms at the field sizes (every limb count they take)
// against the row routines and the Montgomery value: moduli with the top
// bit set, all-ones moduli, the curve primes' sparse shape; operands at
// N - 1, N - 2, all ones above N, zero and random, squared through the one
// array and written over in place. Counts outside the set are refused and
// leave the result alone.
TEST_F(BnMontWords, FieldSizeFormsMatchTheRowRoutines) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(31);
    for (int k = 2; k <= 9; ++k) {
      const int num = 2 * k;
      for (int shape = 0; shape < 4; ++shape) {
        Words nw = random_words(g, num);
        if (shape == 1) std::fill(nw.begin(), nw.end(), 0xFFFFFFFFu);
        if (shape == 2) {  // 2^(32 num) - 2^(32 (num - 1)) + ... - 1, sparse words
          std::fill(nw.begin(), nw.end(), 0u);
          nw[0] = 0xFFFFFFFFu;
          nw[num / 2] = 1;
          nw[num - 1] = 0xFFFFFFFFu;
        }
        nw[0] |= 1;
        nw[num - 1] |= 0x80000000u;
        Bn n = from(nw);
        Mont mont(BN_MONT_CTX_new());
        ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()));
        const uint64_t n0 = krvn::bn::limbs::nprime64(mont->nprime[0], krvn::bn::limbs::load(nw.data(), 0));
        Words below1(nw), below2(nw), ones(static_cast<size_t>(num), 0xFFFFFFFFu), zero(static_cast<size_t>(num), 0u);
        below1[0] -= 1;
        below2[0] -= 2;
        const std::vector<Words> operands{below1, below2, ones, zero, random_words(g, num), random_words(g, num)};
        for (const Words &aw : operands) {
          for (const Words &bw : operands) {
            Words got(static_cast<size_t>(num), 0x5A5A5A5Au), want(got);
            ASSERT_EQ(krvn_bn_limbs_mont_small(got.data(), aw.data(), bw.data(), nw.data(), n0, k), 1);
            krvn_bn_limbs_mont_mul(want.data(), aw.data(), bw.data(), nw.data(), n0, k);
            EXPECT_EQ(got, want) << k << " limbs, modulus shape " << shape;
          }
          Words sq(aw), want(static_cast<size_t>(num));
          ASSERT_EQ(krvn_bn_limbs_mont_small(sq.data(), sq.data(), sq.data(), nw.data(), n0, k), 1);
          krvn_bn_limbs_mont_mul(want.data(), aw.data(), aw.data(), nw.data(), n0, k);
          EXPECT_EQ(sq, want) << "square, " << k << " limbs, modulus shape " << shape;
          Bn a = from(aw);
          EXPECT_EQ(BN_cmp(from(sq).get(), reference(a.get(), a.get(), n.get(), num).get()), 0)
              << "square, " << k << " limbs, modulus shape " << shape;
        }
        Words r(static_cast<size_t>(num));
        ASSERT_EQ(bn_mul_mont(r.data(), below1.data(), operands[4].data(), nw.data(), mont->nprime, num), 1);
        Bn a = from(below1), b = from(operands[4]);
        EXPECT_EQ(BN_cmp(from(r).get(), reference(a.get(), b.get(), n.get(), num).get()), 0) << k << " limbs";
      }
    }
    for (int k : {0, 1, 10, 16}) {
      Words w(32, 3u), r(32, 7u);
      EXPECT_EQ(krvn_bn_limbs_mont_small(r.data(), w.data(), w.data(), w.data(), 1, k), 0) << k;
      EXPECT_EQ(r, Words(32, 7u)) << k;
    }
  }
}
#endif

#if defined(KRVN_BN_LIMBS_ADX)
// The block forms at 16, 24 and 32 limbs against the compiled row
// routines (the assembly's capability bit off) and the Montgomery value:
// moduli near 2^(64 k) (all ones, all ones less a small even number), with
// only the top limb's low bit up high, sparse and random; operands N - 1,
// N - 2, one, zero, all ones above N and random, each also squared through
// the one array, and the result written over either operand.
TEST_F(BnMontWords, BlockFormsMatchTheRowRoutines) {
  krvn_cpuid_setup();
  if ((KRVN_G(KORVANE_x86cap) & KRVN_X86_ADX) == 0) GTEST_SKIP() << "no mulx/adcx/adox";
  const uint32_t caps = KRVN_G(KORVANE_x86cap);
  Gen g(41);
  for (const int k : {16, 24, 32}) {
  const int num = 2 * k;
  SCOPED_TRACE(k);
  for (int shape = 0; shape < 6; ++shape) {
    Words nw = random_words(g, num);
    if (shape == 0) std::fill(nw.begin(), nw.end(), 0xFFFFFFFFu);
    if (shape == 1) {
      std::fill(nw.begin(), nw.end(), 0xFFFFFFFFu);
      nw[0] = 0xFFFFFF01u;
    }
    if (shape == 2) {
      std::fill(nw.begin(), nw.end(), 0u);
      nw[num - 2] = 1;  // top limb 1: N just above 2^(64 k - 64)
    }
    if (shape == 3) {
      std::fill(nw.begin(), nw.end(), 0u);
      nw[num - 1] = 0x80000000u;
      nw[num / 2] = 0xFFFFFFFFu;
    }
    nw[0] |= 1;
    if (shape >= 4) nw[num - 1] |= 0x80000000u;
    Bn n = from(nw);
    Mont mont(BN_MONT_CTX_new());
    ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()));
    const uint64_t n0 = krvn::bn::limbs::nprime64(mont->nprime[0], krvn::bn::limbs::load(nw.data(), 0));
    Words below1(nw), below2(nw), one(static_cast<size_t>(num), 0u), zero(static_cast<size_t>(num), 0u),
        ones(static_cast<size_t>(num), 0xFFFFFFFFu);
    below1[0] -= 1;
    below2[0] -= 2;
    one[0] = 1;
    std::vector<Words> operands{below1, below2, one, zero, random_words(g, num), random_words(g, num)};
    // All ones is above N but below R; the reduced value is still right.
    if (shape != 0) operands.push_back(ones);
    const auto rows = [&](Words r, const Words &a, const Words &b, bool square) {
      CapsScope scope(caps & ~KRVN_X86_ADX);
      if (square)
        krvn_bn_limbs_mont_sqr(r.data(), a.data(), nw.data(), n0, k);
      else
        krvn_bn_limbs_mont_mul(r.data(), a.data(), b.data(), nw.data(), n0, k);
      return r;
    };
    for (const Words &aw : operands) {
      for (const Words &bw : operands) {
        Words got(static_cast<size_t>(num), 0x5A5A5A5Au);
        krvn_bn_limbs_mont_mul(got.data(), aw.data(), bw.data(), nw.data(), n0, k);
        EXPECT_EQ(got, rows(got, aw, bw, false)) << "shape " << shape;
        Words in_a(aw), in_b(bw);
        krvn_bn_limbs_mont_mul(in_a.data(), in_a.data(), bw.data(), nw.data(), n0, k);
        krvn_bn_limbs_mont_mul(in_b.data(), aw.data(), in_b.data(), nw.data(), n0, k);
        EXPECT_EQ(in_a, got) << "over a, shape " << shape;
        EXPECT_EQ(in_b, got) << "over b, shape " << shape;
      }
      Words sq(aw);
      krvn_bn_limbs_mont_sqr(sq.data(), sq.data(), nw.data(), n0, k);
      EXPECT_EQ(sq, rows(sq, aw, aw, true)) << "square, shape " << shape;
      Words self(static_cast<size_t>(num));
      krvn_bn_limbs_mont_mul(self.data(), aw.data(), aw.data(), nw.data(), n0, k);
      EXPECT_EQ(sq, self) << "square against product, shape " << shape;
      Bn a = from(aw);
      EXPECT_EQ(BN_cmp(from(sq).get(), reference(a.get(), a.get(), n.get(), num).get()), 0) << "shape " << shape;
    }
  }
  }
}
#endif

// The word-wise reduction for odd and even word counts, also beyond the
// sizes whose modulus the fast form copies to the stack.
TEST_F(BnMontWords, ConversionOutOfMontgomeryForm) {
  for (const uint32_t caps : row_forms()) {
    CapsScope scope(caps);
    Gen g(29);
    for (int num : {1, 2, 3, 7, 8, 33, 64, 1023, 1024, 1030}) {
      Words nw = random_words(g, num);
      nw[0] |= 1;
      nw[num - 1] |= 0x80000000u;
      Bn n = from(nw);
      Mont mont(BN_MONT_CTX_new());
      ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()));
      Bn x = bntest::make(), r = bntest::make(), one = bntest::word(1);
      g.fill(x.get(), 2 * num - static_cast<int>(g.below(2)), false);
      BN_clear_bit(x.get(), 64 * num - 1);  // below N * R, as N has its top bit
      ASSERT_TRUE(BN_from_montgomery(r.get(), x.get(), mont.get(), ctx.get()));
      Bn want = reference(x.get(), one.get(), n.get(), num);
      EXPECT_EQ(BN_cmp(r.get(), want.get()), 0) << num << " words";
    }
  }
}

// The public-value inverse for odd moduli by its defining property, with
// values of long runs of factors 2, above n and negative.
TEST(BnPublicInverse, InversesAndNoInverse) {
  Ctx ctx(BN_CTX_new());
  Gen g(31);
  for (int bits : {2, 3, 31, 32, 33, 64, 65, 512, 1023, 1024, 2047, 2048}) {
    for (int round = 0; round < 12; ++round) {
      Bn n = bntest::make(), a = bntest::make(), inv = bntest::make(), check = bntest::make();
      g.fill(n.get(), (bits + 31) / 32, false);
      BN_mask_bits(n.get(), bits);
      BN_set_bit(n.get(), bits - 1);
      BN_set_bit(n.get(), 0);
      switch (round % 6) {
        case 0:
          ASSERT_TRUE(BN_one(a.get()));
          break;
        case 1:
          ASSERT_TRUE(BN_sub(a.get(), n.get(), BN_value_one()));
          break;
        case 2:  // a long run of factors 2
          ASSERT_TRUE(BN_set_bit(a.get(), static_cast<int>(g.below(static_cast<uint32_t>(bits)))));
          break;
        case 3:  // above n, and negative
          g.fill(a.get(), (bits + 31) / 32 + 1, true);
          break;
        default:
          g.fill(a.get(), (bits + 31) / 32, false);
      }
      Bn gcd = bntest::make();
      ASSERT_TRUE(BN_gcd(gcd.get(), a.get(), n.get(), ctx.get()));
      BIGNUM *got = BN_mod_inverse(inv.get(), a.get(), n.get(), ctx.get());
      if (!BN_is_one(gcd.get())) {
        EXPECT_EQ(got, nullptr) << bits << " bits, round " << round;
        EXPECT_EQ(bntest::last_reason(), BN_R_NO_INVERSE);
        continue;
      }
      ASSERT_EQ(got, inv.get()) << bits << " bits, round " << round;
      EXPECT_EQ(inv->neg, 0);
      EXPECT_LT(BN_cmp(inv.get(), n.get()), 0);
      ASSERT_TRUE(BN_mod_mul(check.get(), inv.get(), a.get(), n.get(), ctx.get()));
      EXPECT_TRUE(BN_is_one(check.get())) << bits << " bits, round " << round;
    }
  }
  // A multiple of n has no inverse.
  Bn n = bntest::word(15), a = bntest::word(45), inv = bntest::make();
  EXPECT_EQ(BN_mod_inverse(inv.get(), a.get(), n.get(), ctx.get()), nullptr);
  EXPECT_EQ(bntest::last_reason(), BN_R_NO_INVERSE);
}

// The limb form of Lehmer's Euclid against its one-word form and the
// defining property, for moduli of both parities and the shapes that steer
// it: one-word and tiny values (a full division first), n - 1, neighbours
// of Fibonacci ratio (quotients of 1 throughout), a huge single quotient in
// the middle, values sharing a factor with n, and odd word counts (a half
// limb at the top).
TEST(BnPublicInverse, LimbFormMatchesWordForm) {
  Ctx ctx(BN_CTX_new());
  Gen g(37);
  for (int words : {1, 2, 3, 4, 5, 16, 31, 32, 33, 64, 65, 128}) {
    for (int round = 0; round < 16; ++round) {
      Bn n = bntest::make(), b = bntest::make();
      g.fill(n.get(), words, false);
      ASSERT_TRUE(round % 2 == 0 ? BN_set_bit(n.get(), 0) : BN_clear_bit(n.get(), 0));
      if (BN_is_zero(n.get()) || BN_is_one(n.get())) {
        ASSERT_TRUE(BN_set_word(n.get(), 6));
      }
      switch (round % 8) {
        case 0:
          ASSERT_TRUE(BN_set_word(b.get(), 1 + g.below(1000)));
          break;
        case 1:
          ASSERT_TRUE(BN_sub(b.get(), n.get(), BN_value_one()));
          break;
        case 2: {  // b near n / golden ratio: quotients of 1 for long runs
          ASSERT_NE(BN_copy(b.get(), n.get()), nullptr);
          ASSERT_TRUE(BN_mul_word(b.get(), 2654435769u));  // 2^32 / golden ratio
          ASSERT_TRUE(BN_rshift(b.get(), b.get(), 32));
          break;
        }
        case 3: {  // b = n / 2^k + small: one huge quotient, then ordinary ones
          ASSERT_TRUE(BN_rshift(b.get(), n.get(), 1 + static_cast<int>(g.below(32 * words))));
          ASSERT_TRUE(BN_add_word(b.get(), g.word()));
          break;
        }
        case 4: {  // a common factor with n
          Bn f = bntest::word(3 + 2 * g.below(50));
          ASSERT_TRUE(BN_mul(n.get(), n.get(), f.get(), ctx.get()));
          g.fill(b.get(), words, false);
          ASSERT_TRUE(BN_mul(b.get(), b.get(), f.get(), ctx.get()));
          break;
        }
        default:
          g.fill(b.get(), words, false);
      }
      ASSERT_TRUE(BN_nnmod(b.get(), b.get(), n.get(), ctx.get()));
      Bn limbs = bntest::make(), one_word = bntest::make(), gcd = bntest::make();
      const int got = krvn_bn_euclid_inverse(limbs.get(), b.get(), n.get(), ctx.get());
      const int want = krvn_bn_euclid_inverse_words(one_word.get(), b.get(), n.get(), ctx.get());
      ASSERT_TRUE(BN_gcd(gcd.get(), b.get(), n.get(), ctx.get()));
      ASSERT_EQ(want, BN_is_one(gcd.get()) ? 1 : 0) << words << " words, round " << round;
      ASSERT_EQ(got, want) << words << " words, round " << round;
      if (got != 1) continue;
      EXPECT_EQ(BN_cmp(limbs.get(), one_word.get()), 0) << words << " words, round " << round;
      EXPECT_LT(BN_cmp(limbs.get(), n.get()), 0);
      Bn check = bntest::make();
      ASSERT_TRUE(BN_mod_mul(check.get(), limbs.get(), b.get(), n.get(), ctx.get()));
      EXPECT_TRUE(BN_is_one(check.get())) << words << " words, round " << round;
    }
  }
}

}  // namespace
