// Randomised differential tests against GMP, an independent implementation
// of a different design: powers by every method (public and secret
// exponents, lengths across the window switch points), GCDs, inverses,
// Kronecker symbols and square roots modulo random primes.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/bn_modular.h"
#include "include/internal/bignum.h"
#include "include/korvane/bn.h"
#include "tests/bn/bn_gmp_support.h"
#include "tests/bn/bn_support.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Gen;

using bntest::Mpz;
using bntest::same;

Bn odd_value(Gen &g, int bits) {
  Bn a = bntest::make();
  g.fill(a.get(), (bits + 31) / 32, false);
  BN_mask_bits(a.get(), bits);
  BN_set_bit(a.get(), bits - 1);
  BN_set_bit(a.get(), 0);
  return a;
}

class BnExpGmp : public ::testing::Test {
 protected:
  Ctx ctx{BN_CTX_new()};
  Bn r{BN_new()};
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u); }
};

// The longest comparisons run as several test entries that the test runner
// can run side by side, each checking every kShards-th case.
constexpr int kShards = 6;

class BnExpGmpShard : public BnExpGmp, public ::testing::WithParamInterface<int> {
 protected:
  bool mine(int n) const { return n % kShards == GetParam(); }
};

TEST_F(BnExpGmp, PowersByEveryMethod) {
  Gen g(101);
  const int exp_bits[] = {1, 5, 22, 23, 24, 25, 64, 79, 80, 81, 90, 239, 240, 241, 307, 671, 672, 673, 938, 1024};
  const int mod_words[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 31, 32, 33};
  for (int n = 0; n < 600; ++n) {
    const int eb = exp_bits[g.below(sizeof(exp_bits) / sizeof(exp_bits[0]))];
    const int mw = mod_words[g.below(sizeof(mod_words) / sizeof(mod_words[0]))];
    Bn m = odd_value(g, mw * 32 - static_cast<int>(g.below(3)) * 11);
    Bn a = bntest::make(), p = bntest::make();
    g.fill(a.get(), static_cast<int>(g.below(static_cast<uint32_t>(mw + 2))));
    g.fill(p.get(), (eb + 31) / 32, false);
    BN_mask_bits(p.get(), eb);
    BN_set_bit(p.get(), eb - 1);
    Mpz ma(a.get()), mp(p.get()), mm(m.get()), want;
    mpz_powm(want.get(), ma.get(), mp.get(), mm.get());

    ASSERT_TRUE(BN_mod_exp_mont(r.get(), a.get(), p.get(), m.get(), ctx.get(), nullptr));
    ASSERT_TRUE(same(r.get(), want)) << "mont " << n;
    ASSERT_TRUE(BN_mod_exp_mont_consttime(r.get(), a.get(), p.get(), m.get(), ctx.get(), nullptr));
    ASSERT_TRUE(same(r.get(), want)) << "consttime " << n;
    ASSERT_TRUE(BN_mod_exp_recp(r.get(), a.get(), p.get(), m.get(), ctx.get()));
    ASSERT_TRUE(same(r.get(), want)) << "recp " << n;
    ASSERT_TRUE(BN_mod_exp(r.get(), a.get(), p.get(), m.get(), ctx.get()));
    ASSERT_TRUE(same(r.get(), want)) << "chooser " << n;
    // A secret exponent handed to the sliding-window entry point.
    Bn ps(BN_dup(p.get()));
    BN_set_flags(ps.get(), BN_FLG_CONSTTIME);
    ASSERT_TRUE(BN_mod_exp_mont(r.get(), a.get(), ps.get(), m.get(), ctx.get(), nullptr));
    ASSERT_TRUE(same(r.get(), want)) << "secret " << n;
    if (eb <= 300) {
      ASSERT_TRUE(BN_mod_exp_simple(r.get(), a.get(), p.get(), m.get(), ctx.get()));
      ASSERT_TRUE(same(r.get(), want)) << "simple " << n;
    }
    // One-word bases.
    const BN_ULONG w = a->top > 0 ? a->d[0] : g.word();
    Mpz mw1, want_w;
    mpz_set_ui(mw1.get(), w);
    mpz_powm(want_w.get(), mw1.get(), mp.get(), mm.get());
    ASSERT_TRUE(BN_mod_exp_mont_word(r.get(), w, p.get(), m.get(), ctx.get(), nullptr));
    ASSERT_TRUE(same(r.get(), want_w)) << "word " << n;
    // Even moduli go to the reciprocal method.
    Bn even(BN_dup(m.get()));
    BN_add_word(even.get(), 1);
    Mpz me(even.get());
    mpz_powm(want.get(), ma.get(), mp.get(), me.get());
    ASSERT_TRUE(BN_mod_exp(r.get(), a.get(), p.get(), even.get(), ctx.get()));
    ASSERT_TRUE(same(r.get(), want)) << "even " << n;
  }
}

TEST_P(BnExpGmpShard, GcdAndInverse) {
  Gen g(202);
  const int words[] = {1, 2, 3, 8, 17, 32, 63, 64, 65, 100};
  for (int n = 0; n < 1500; ++n) {
    Bn a = bntest::make(), b = bntest::make(), f = bntest::make();
    g.fill(a.get(), words[g.below(10)]);
    g.fill(b.get(), g.below(3) == 0 ? a->top : words[g.below(10)]);
    const bool shared = g.below(4) == 0;
    if (shared) g.fill(f.get(), 1 + static_cast<int>(g.below(3)), false);
    // Every entry draws every case, which is cheap, so each keeps its values.
    if (!mine(n)) continue;
    if (shared) {
      BN_mul(a.get(), a.get(), f.get(), ctx.get());
      BN_mul(b.get(), b.get(), f.get(), ctx.get());
    }
    Mpz ma(a.get()), mb(b.get()), want;
    mpz_gcd(want.get(), ma.get(), mb.get());
    ASSERT_TRUE(BN_gcd(r.get(), a.get(), b.get(), ctx.get()));
    ASSERT_TRUE(same(r.get(), want)) << "gcd " << n;

    for (bool secret : {false, true}) {
      Bn x(BN_dup(a.get()));
      if (secret) BN_set_flags(x.get(), BN_FLG_CONSTTIME);
      Mpz inv;
      const bool exists = mpz_cmpabs_ui(mb.get(), 1) > 0 && mpz_invert(inv.get(), ma.get(), mb.get()) != 0;
      BIGNUM *got = BN_mod_inverse(nullptr, x.get(), b.get(), ctx.get());
      ASSERT_EQ(got != nullptr, exists) << "inverse " << n;
      if (got == nullptr) {
        EXPECT_EQ(bntest::last_reason(), BN_R_NO_INVERSE);
        continue;
      }
      ASSERT_TRUE(same(got, inv)) << "inverse " << n << " secret " << secret;
      BN_free(got);
    }
  }
}

// The flagged inverse (fixed-width words) against the plain one and GMP:
// every result, and "no inverse" in the same cases, whichever operand
// carries the flag. Moduli of both parities and many widths; operands
// wider than the modulus, negative, sharing a factor, 0 and 1; moduli 0,
// +-1 and negative; RSA's shape of e modulo lambda; the result written
// over its operand.
class SecretInverse : public BnExpGmp {
 protected:
  // One case; also checks the flag on the modulus and the in-place form.
  void check(const BIGNUM *a, const BIGNUM *n, const std::string &what) {
    Mpz ma(a), mn(n), want;
    const bool exists = mpz_cmpabs_ui(mn.get(), 1) > 0 && mpz_invert(want.get(), ma.get(), mn.get()) != 0;
    if (exists && mpz_sgn(want.get()) < 0) mpz_add(want.get(), want.get(), mn.get());
    for (int form = 0; form < 3; ++form) {
      Bn x(BN_dup(a)), m(BN_dup(n));
      if (form != 1) BN_set_flags(x.get(), BN_FLG_CONSTTIME);
      if (form == 1) BN_set_flags(m.get(), BN_FLG_CONSTTIME);
      BIGNUM *out = form == 2 ? x.get() : r.get();
      int noinv = -1;
      BIGNUM *got = int_bn_mod_inverse(out, x.get(), m.get(), ctx.get(), &noinv);
      ASSERT_EQ(got != nullptr, exists) << what << " form " << form;
      ASSERT_EQ(noinv, exists ? 0 : 1) << what << " form " << form;
      if (got != nullptr) {
        ASSERT_TRUE(same(got, want)) << what << " form " << form;
      }
    }
    BIGNUM *plain = BN_mod_inverse(nullptr, a, n, ctx.get());
    ASSERT_EQ(plain != nullptr, exists) << what << " plain";
    if (plain == nullptr) {
      EXPECT_EQ(bntest::last_reason(), BN_R_NO_INVERSE) << what;
    } else {
      ASSERT_TRUE(same(plain, want)) << what << " plain";
      BN_free(plain);
    }
  }
};

TEST_F(SecretInverse, MatchesThePlainInverse) {
  Gen g(505);
  const int words[] = {1, 2, 3, 4, 7, 8, 9, 16, 17, 32, 33, 64, 65, 128};
  for (int n = 0; n < 400; ++n) {
    const int mw = words[g.below(sizeof(words) / sizeof(words[0]))];
    Bn m = bntest::make(), a = bntest::make();
    g.fill(m.get(), mw, false);
    if (g.below(2) == 0) BN_set_bit(m.get(), 0);
    if (BN_abs_is_word(m.get(), 1) || BN_is_zero(m.get())) BN_set_word(m.get(), 5);
    switch (g.below(6)) {
      case 0:  // wider than the modulus
        g.fill(a.get(), mw + 1 + static_cast<int>(g.below(3)));
        break;
      case 1:  // a shared factor
        g.fill(a.get(), mw);
        BN_mul_word(a.get(), 3);
        BN_mul_word(m.get(), 3);
        break;
      default:
        g.fill(a.get(), 1 + static_cast<int>(g.below(static_cast<uint32_t>(mw))));
    }
    // An even modulus inverts only odd values: make most of them so.
    if (!BN_is_odd(m.get()) && g.below(4) != 0 && !BN_is_odd(a.get())) BN_add_word(a.get(), 1);
    check(a.get(), m.get(), "case " + std::to_string(n));
  }
}

TEST_F(SecretInverse, EdgeValues) {
  using bntest::hex;
  struct Case {
    const char *a, *n;
  } cases[] = {
      {"0", "7"},  {"1", "7"},   {"7", "7"},    {"-1", "7"},   {"E", "7"},      {"3", "-7"},
      {"-3", "-7"}, {"3", "1"},  {"3", "-1"},   {"3", "0"},    {"0", "2"},      {"1", "2"},
      {"3", "2"},   {"3", "10"}, {"2", "10"},   {"-3", "10"},  {"1", "FFFFFFFF"}, {"FFFFFFFE", "FFFFFFFF"},
      {"5", "100000000"}, {"FFFFFFFF", "100000000"}, {"10001", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE"},
      {"123456789ABCDEF0123456789", "FFFFFFFFFFFFFFFF"},
  };
  for (const Case &c : cases) check(hex(c.a).get(), hex(c.n).get(), std::string(c.a) + " mod " + c.n);
}

// d = e^-1 modulo lambda and modulo phi of random primes, at RSA's sizes.
TEST_F(SecretInverse, RsaExponentModuloLambda) {
  Gen g(606);
  for (int bits : {256, 512, 1024}) {
    for (int k = 0; k < 3; ++k) {
      Bn p = odd_value(g, bits), q = odd_value(g, bits);
      Mpz mp(p.get()), mq(q.get()), phi, lambda, gcd;
      mpz_nextprime(mp.get(), mp.get());
      mpz_nextprime(mq.get(), mq.get());
      mpz_sub_ui(mp.get(), mp.get(), 1);
      mpz_sub_ui(mq.get(), mq.get(), 1);
      mpz_mul(phi.get(), mp.get(), mq.get());
      mpz_lcm(lambda.get(), mp.get(), mq.get());
      for (const Mpz *mod : {&phi, &lambda})
        for (BN_ULONG e : {3u, 17u, 65537u, 0x7FFFFFFFu})
          check(bntest::word(e).get(), mod->bn().get(), "e " + std::to_string(e) + " bits " + std::to_string(bits));
    }
  }
}

// The fixed-width forms RSA key generation derives its values with, against
// GMP after normalising: gcd and lcm of values sharing odd factors and up
// to every bit as common factors 2, of equal and unequal widths; the
// reduction of wider and narrower values; the inverse at the modulus'
// width with its "no inverse".
TEST_F(BnExpGmp, FixedWidthDerivations) {
  Gen g(707);
  const int words[] = {1, 2, 3, 8, 16, 17, 32, 33};
  for (int n = 0; n < 300; ++n) {
    const int wa = words[g.below(8)], wb = g.below(2) == 0 ? wa : words[g.below(8)];
    Bn a = bntest::make(), b = bntest::make(), f = bntest::make();
    g.fill(a.get(), wa, false);
    g.fill(b.get(), wb, false);
    if (BN_is_zero(a.get())) BN_one(a.get());
    if (BN_is_zero(b.get())) BN_one(b.get());
    if (g.below(3) == 0) {
      g.fill(f.get(), 1, false);
      BN_set_bit(f.get(), 0);
      BN_mul(a.get(), a.get(), f.get(), ctx.get());
      BN_mul(b.get(), b.get(), f.get(), ctx.get());
    }
    const int shift = static_cast<int>(g.below(static_cast<uint32_t>(32 * wa)));
    BN_lshift(a.get(), a.get(), shift);
    BN_lshift(b.get(), b.get(), shift + static_cast<int>(g.below(3)));
    const std::string what = "case " + std::to_string(n);

    Mpz ma(a.get()), mb(b.get()), gcd, lcm, rem;
    mpz_gcd(gcd.get(), ma.get(), mb.get());
    mpz_lcm(lcm.get(), ma.get(), mb.get());
    Bn rg = bntest::make(), rl = bntest::make();
    ASSERT_TRUE(krvn_bn_lcm_fixed_top(rl.get(), rg.get(), a.get(), b.get(), ctx.get())) << what;
    const int width = a->top > b->top ? a->top : b->top;
    ASSERT_EQ(rg->top, width) << what;
    ASSERT_EQ(rl->top, 2 * width) << what;
    bn_correct_top(rg.get());
    bn_correct_top(rl.get());
    ASSERT_TRUE(same(rg.get(), gcd)) << "gcd " << what;
    ASSERT_TRUE(same(rl.get(), lcm)) << "lcm " << what;

    mpz_mod(rem.get(), ma.get(), mb.get());
    ASSERT_TRUE(krvn_bn_mod_fixed_top(r.get(), a.get(), b.get(), ctx.get())) << what;
    ASSERT_EQ(r->top, b->top) << what;
    bn_correct_top(r.get());
    ASSERT_TRUE(same(r.get(), rem)) << "mod " << what;

    if (BN_is_one(b.get())) continue;
    Mpz inv;
    const bool exists = mpz_invert(inv.get(), ma.get(), mb.get()) != 0;
    // The even form inverts odd values only, as RSA's e.
    if (!BN_is_odd(b.get()) && !BN_is_odd(a.get())) continue;
    Bn x(BN_dup(a.get()));
    ASSERT_EQ(krvn_bn_mod_inverse_fixed_top(r.get(), x.get(), b.get(), ctx.get()), exists ? 1 : 0) << what;
    if (!exists) {
      EXPECT_EQ(bntest::last_reason(), BN_R_NO_INVERSE) << what;
      continue;
    }
    ASSERT_EQ(r->top, b->top) << what;
    bn_correct_top(r.get());
    ASSERT_TRUE(same(r.get(), inv)) << "inverse " << what;
  }
}

// p - 1 borrowing through zero words, and the length test at its bounds.
TEST_F(BnExpGmp, FixedWidthWordSubtractAndBitBound) {
  Bn a = bntest::hex("10000000000000000");
  ASSERT_TRUE(krvn_bn_sub_word_fixed_top(r.get(), a.get(), 1));
  ASSERT_EQ(r->top, 3);
  bn_correct_top(r.get());
  EXPECT_EQ(BN_cmp(r.get(), bntest::hex("FFFFFFFFFFFFFFFF").get()), 0);
  for (int bits : {0, 1, 31, 32, 33, 63, 64, 65, 100}) {
    Bn v = bntest::make();
    BN_set_bit(v.get(), bits);
    EXPECT_NE(krvn_bn_bits_above_consttime(v.get(), bits), 0u) << bits;
    EXPECT_EQ(krvn_bn_bits_above_consttime(v.get(), bits + 1), 0u) << bits;
  }
}

TEST_F(BnExpGmp, KroneckerSymbols) {
  Gen g(303);
  for (int n = 0; n < 3000; ++n) {
    Bn a = bntest::make(), b = bntest::make();
    g.fill(a.get(), static_cast<int>(g.below(6)));
    g.fill(b.get(), static_cast<int>(g.below(6)));
    if (g.below(5) == 0) BN_lshift(b.get(), b.get(), static_cast<int>(g.below(5)));
    Mpz ma(a.get()), mb(b.get());
    ASSERT_EQ(BN_kronecker(a.get(), b.get(), ctx.get()), mpz_kronecker(ma.get(), mb.get()))
        << bntest::text(a.get()) << " " << bntest::text(b.get());
  }
}

// Primes with p - 1 divisible by 2, 4, 8 and higher powers of 2, so every
// path (3 mod 4, 5 mod 8, Tonelli-Shanks) is taken. Finding a prime of that
// form is most of a case's time, so each case draws from a generator of its
// own and an entry does only its own cases' searches.
TEST_P(BnExpGmpShard, SquareRootsModuloPrimes) {
  for (int n = 0; n < 300; ++n) {
    if (!mine(n)) continue;
    Gen g((uint64_t{404} << 32) + static_cast<uint64_t>(n));
    const int bits = 16 + static_cast<int>(g.below(500));
    const int e = 1 + static_cast<int>(g.below(12));
    Bn start = odd_value(g, bits);
    Mpz q(start.get()), p;
    // p = k * 2^e + 1 prime, k odd.
    for (;;) {
      mpz_nextprime(q.get(), q.get());
      mpz_mul_2exp(p.get(), q.get(), static_cast<mp_bitcnt_t>(e));
      mpz_add_ui(p.get(), p.get(), 1);
      if (mpz_probab_prime_p(p.get(), 30) != 0) break;
    }
    Bn pb = p.bn(), x = bntest::make(), a = bntest::make();
    g.fill(x.get(), pb->top, false);
    BN_mod_sqr(a.get(), x.get(), pb.get(), ctx.get());
    BIGNUM *root = BN_mod_sqrt(nullptr, a.get(), pb.get(), ctx.get());
    ASSERT_NE(root, nullptr) << n;
    Mpz mr(root), ma(a.get()), check;
    mpz_powm_ui(check.get(), mr.get(), 2, p.get());
    ASSERT_EQ(mpz_cmp(check.get(), ma.get()), 0) << n;
    BN_free(root);
    // A non-square: a times a non-residue.
    Mpz nr;
    mpz_set_ui(nr.get(), 2);
    while (mpz_legendre(nr.get(), p.get()) != -1) mpz_add_ui(nr.get(), nr.get(), 1);
    Bn nrb = nr.bn();
    if (BN_is_zero(a.get())) continue;
    BN_mod_mul(a.get(), a.get(), nrb.get(), pb.get(), ctx.get());
    EXPECT_EQ(BN_mod_sqrt(nullptr, a.get(), pb.get(), ctx.get()), nullptr) << n;
    EXPECT_EQ(bntest::last_reason(), BN_R_NOT_A_SQUARE) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, BnExpGmpShard, ::testing::Range(0, kShards));

}  // namespace
