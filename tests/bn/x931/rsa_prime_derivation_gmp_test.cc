// The derivations against the standards' steps written over GMP (host
// only): the known-answer file itself, and many fixed-seed starts.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>

#include "include/internal/bn_rsa_primes.h"
#include "tests/support/kat_file.h"
#include "tests/bn/bn_gmp_support.h"
#include "tests/bn/bn_support.h"
#include "derivation_reference.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Mpz;

// A random value of exactly `bits` bits, optionally with the next bit set
// too, or odd.
Bn draw(bntest::Gen &gen, int bits, bool two_top, bool odd) {
  // Whole 32-bit words are shifted in and the excess is cut off: 101 bits take (101 + 31) / 32 = 4
  // words, and masking drops the upper 27 of the 128 bits.
  Bn a = bntest::make();
  for (int i = 0; i < (bits + 31) / 32; ++i) {
    EXPECT_EQ(BN_lshift(a.get(), a.get(), 32), 1);
    EXPECT_EQ(BN_add_word(a.get(), gen.word()), 1);
  }
  BN_mask_bits(a.get(), bits);
  // Set after the masking, so the length is exact even when the random top bits are zero.
  BN_set_bit(a.get(), bits - 1);
  // With the two top bits set the value is at least 0.75 * 2^bits, which leaves the search room
  // below 2^bits.
  if (two_top) BN_set_bit(a.get(), bits - 2);
  if (odd) BN_set_bit(a.get(), 0);
  return a;
}

// Runs the reference alone on the stored cases, without calling the library's derivation. A wrong
// entry in the file therefore fails here, apart from any mistake in the library.
TEST(RsaPrimesGmp, KnownAnswerFileFollowsTheStandards) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) +
                                     "/bn/rsa_prime_derivations.txt");
  // An empty file would otherwise pass without a single comparison.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("Method") + " " + c.at("Xp").substr(0, 16));
    Mpz Xp1(bntest::hex(c.at("Xp1")).get()), Xp2(bntest::hex(c.at("Xp2")).get());
    Mpz Xp(bntest::hex(c.at("Xp")).get()), e(bntest::hex(c.at("E")).get());
    Mpz p, p1, p2;
    // A method other than "X9.31" is taken as FIPS 186-4 and must then have an Nlen entry, since
    // at() throws for a missing key.
    const bool ok = c.at("Method") == "X9.31"
                        ? refprime::x931(p.get(), p1.get(), p2.get(), Xp.get(), Xp1.get(),
                                         Xp2.get(), e.get())
                        : refprime::fips186_4(p.get(), p1.get(), p2.get(), Xp.get(), Xp1.get(),
                                              Xp2.get(), std::stoi(c.at("Nlen")), e.get());
    ASSERT_TRUE(ok);
    EXPECT_EQ(BN_cmp(p.bn().get(), bntest::hex(c.at("P")).get()), 0);
    EXPECT_EQ(BN_cmp(p1.bn().get(), bntest::hex(c.at("P1")).get()), 0);
    EXPECT_EQ(BN_cmp(p2.bn().get(), bntest::hex(c.at("P2")).get()), 0);
  }
}

TEST(RsaPrimesGmp, X931FromSeededStarts) {
  // The exponent 0xFFFFFFFF is 3 * 5 * 17 * 257 * 65537, so a candidate is skipped when p - 1 is
  // divisible by one of those five primes. That makes the search pass over primes a prime exponent
  // would accept.
  const struct {
    int nbits;
    BN_ULONG e;
  } kCases[] = {{1024, 3},  {1024, 65537}, {1024, 0xFFFFFFFFu},
                {1280, 5}, {1280, 17},    {1536, 257}};
  bntest::Gen gen(0x931);
  Ctx ctx(BN_CTX_new());
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.nbits) + " e " + std::to_string(c.e));
    // The order of these draws fixes the starts of the later rows, as all rows share one
    // generator.
    Bn Xp1 = draw(gen, 101, false, false), Xp2 = draw(gen, 101, false, false);
    Bn Xp = draw(gen, c.nbits / 2, true, false), e = bntest::word(c.e);
    Bn p = bntest::make(), p1 = bntest::make(), p2 = bntest::make();
    const int ours = BN_X931_derive_prime_ex(p.get(), p1.get(), p2.get(), Xp.get(), Xp1.get(),
                                             Xp2.get(), e.get(), ctx.get(), nullptr);
    Mpz rp, rp1, rp2;
    // The Mpz temporaries live until the end of the full expression, so their pointers stay valid
    // throughout the call.
    const bool theirs = refprime::x931(rp.get(), rp1.get(), rp2.get(), Mpz(Xp.get()).get(),
                                       Mpz(Xp1.get()).get(), Mpz(Xp2.get()).get(),
                                       Mpz(e.get()).get());
    // The reference has to succeed first; without its values there is nothing to compare with.
    ASSERT_TRUE(theirs);
    ASSERT_EQ(ours, 1);
    EXPECT_EQ(mpz_cmp(Mpz(p1.get()).get(), rp1.get()), 0);
    EXPECT_EQ(mpz_cmp(Mpz(p2.get()).get(), rp2.get()), 0);
    EXPECT_EQ(mpz_cmp(Mpz(p.get()).get(), rp.get()), 0) << bntest::text(p.get());
  }
}

TEST(RsaPrimesGmp, Fips186FromSeededStarts) {
  const struct {
    int nlen, aux_bits;
    BN_ULONG e;
  } kCases[] = {{2048, 141, 65537}, {2048, 141, 3}, {2048, 200, 17}};
  bntest::Gen gen(0x186);
  Ctx ctx(BN_CTX_new());
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.nlen) + " e " + std::to_string(c.e));
    // Both auxiliary starts are odd and have exactly aux_bits bits.
    Bn Xp1 = draw(gen, c.aux_bits, false, true), Xp2 = draw(gen, c.aux_bits, false, true);
    Bn e = bntest::word(c.e);
    // X receives the start the generator used. It has to be the one that led to p, because the
    // reference searches upwards from X and must stop at the same prime.
    Bn p = bntest::make(), X = bntest::make(), p1 = bntest::make(), p2 = bntest::make();
    // A random start of ours, then the same start through the reference.
    ASSERT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(p.get(), X.get(), p1.get(), p2.get(),
                                                    nullptr, Xp1.get(), Xp2.get(), c.nlen,
                                                    e.get(), ctx.get(), nullptr),
              1);
    Mpz rp, rp1, rp2;
    ASSERT_TRUE(refprime::fips186_4(rp.get(), rp1.get(), rp2.get(), Mpz(X.get()).get(),
                                    Mpz(Xp1.get()).get(), Mpz(Xp2.get()).get(), c.nlen,
                                    Mpz(e.get()).get()));
    EXPECT_EQ(mpz_cmp(Mpz(p1.get()).get(), rp1.get()), 0);
    EXPECT_EQ(mpz_cmp(Mpz(p2.get()).get(), rp2.get()), 0);
    EXPECT_EQ(mpz_cmp(Mpz(p.get()).get(), rp.get()), 0) << bntest::text(p.get());
  }
}

}  // namespace
