// Verdicts and generated primes checked against GMP (host only).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kat_file.h"
#include "tests/bn/bn_gmp_support.h"
#include "tests/bn/bn_support.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Mpz;

TEST(BnPrimeGmp, ModpPrimesAreSafePrimes) {
  const auto cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/bn_prime/modp_primes.txt");
  ASSERT_FALSE(cases.empty());
  Ctx ctx(BN_CTX_new());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("Bits"));
    Bn p = bntest::hex(c.at("Prime"));
    Mpz z(p.get());
    // GMP answers 0 for composite, 1 for probably prime and 2 for surely prime, hence the
    // comparison with 0.
    EXPECT_GT(mpz_probab_prime_p(z.get(), 25), 0);
    Mpz q;
    // For an odd p the shift gives q = (p - 1) / 2, as 23 gives 11. A safe prime needs q to be
    // prime as well.
    mpz_fdiv_q_2exp(q.get(), z.get(), 1);
    EXPECT_GT(mpz_probab_prime_p(q.get(), 25), 0);
    // Above 1024 bits the verdict rests on GMP alone.
    if (std::stoi(c.at("Bits")) <= 1024) {
      EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
    }
  }
}

TEST(BnPrimeGmp, VerdictsAgreeOnOddNumbers) {
  bntest::Gen gen(0x5eed);
  Ctx ctx(BN_CTX_new());
  int primes = 0;
  for (int i = 0; i < 3000; ++i) {
    Bn w = bntest::make();
    gen.fill(w.get(), 1 + i % 3, false);
    BN_set_bit(w.get(), 0);
    Mpz z(w.get());
    // i % 2 switches trial division while the size argument repeats every three steps, so each of
    // the three sizes meets both settings.
    const int ours = BN_is_prime_fasttest_ex(w.get(), 8, ctx.get(), i % 2, nullptr);
    const int theirs = mpz_probab_prime_p(z.get(), 30) > 0 ? 1 : 0;
    ASSERT_EQ(ours, theirs) << bntest::text(w.get());
    primes += ours;
  }
  // Agreement on composites alone would prove little, so at least one prime has to turn up.
  EXPECT_GT(primes, 0);
}

TEST(BnPrimeGmp, GeneratedSafePrimes) {
  Ctx ctx(BN_CTX_new());
  Bn p = bntest::make();
  for (int bits : {64, 100, 128, 192, 256}) {
    SCOPED_TRACE(bits);
    // The 1 after bits asks for a safe prime, which is why the halved value is checked below too.
    ASSERT_EQ(BN_generate_prime_ex2(p.get(), bits, 1, nullptr, nullptr, nullptr, ctx.get()), 1);
    EXPECT_EQ(BN_num_bits(p.get()), bits);
    Mpz z(p.get());
    EXPECT_GT(mpz_probab_prime_p(z.get(), 30), 0);
    Mpz q;
    mpz_fdiv_q_2exp(q.get(), z.get(), 1);
    EXPECT_GT(mpz_probab_prime_p(q.get(), 30), 0);
  }
}

}  // namespace
