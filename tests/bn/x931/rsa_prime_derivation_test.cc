// RSA prime factors built from auxiliary primes by the X9.31 and the
// FIPS 186-4 rules: known answers, the divisibility each method promises,
// the refusals, and progress reports that cannot abort.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixed_rand.h"
#include "include/internal/bn_rsa_primes.h"
#include "include/internal/err_state.h"
#include "tests/bn/bn_support.h"
#include "tests/support/kat_file.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::hex;
using bntest::make;
using bntest::text;
using bntest::word;

// Gives a test an empty error queue and a fixed random sequence, so its draws do not depend on
// which tests ran before it. TearDown expects the queue to be empty again, so a test that provokes
// an error has to consume or clear it before it ends.
class RsaPrimes : public ::testing::Test {
 protected:
  // As a member it exists before SetUp reseeds the sequence and lasts until after TearDown.
  qtest::FixedRand fixed_rand_;
  void SetUp() override {
    ERR_clear_error();
    qtest::fixed_rand::reseed(0x931);
  }
  void TearDown() override {
    // Catches an error left behind by a call that reported success, or by a refusal that was meant
    // to be silent.
    EXPECT_EQ(ERR_peek_error(), 0u);
    ERR_clear_error();
  }

  // d | n + delta
  bool divides(const BIGNUM *d, const BIGNUM *n, int delta) {
    // Works on a copy, as the word additions change their operand. A delta of -1 asks whether n is
    // 1 modulo d, and +1 whether n is -1 modulo d: for d = 5, n = 11 passes with -1 and n = 14
    // with +1.
    Bn t = make(), r = make();
    EXPECT_NE(BN_copy(t.get(), n), nullptr);
    // The word routines take an unsigned amount, so the sign of delta picks the routine and its
    // magnitude is passed.
    EXPECT_EQ(delta < 0 ? BN_sub_word(t.get(), static_cast<BN_ULONG>(-delta))
                        : BN_add_word(t.get(), static_cast<BN_ULONG>(delta)),
              1);
    EXPECT_EQ(BN_mod(r.get(), t.get(), d, ctx.get()), 1);
    return BN_is_zero(r.get()) != 0;
  }
  // True when gcd(p - 1, e) = 1, the condition for e to have an inverse modulo p - 1.
  bool coprime_minus_one(const BIGNUM *p, const BIGNUM *e) {
    Bn t = make(), g = make();
    EXPECT_NE(BN_copy(t.get(), p), nullptr);
    EXPECT_EQ(BN_sub_word(t.get(), 1), 1);
    EXPECT_EQ(BN_gcd(g.get(), t.get(), e, ctx.get()), 1);
    return BN_is_one(g.get()) != 0;
  }
  // Comparing with 1 makes an error result count as not prime, just like a composite.
  bool prime(const BIGNUM *p) { return BN_check_prime(p, ctx.get(), nullptr) == 1; }

  // 2 x^2 >= 2^(2 bits), that is x >= 2^bits / sqrt(2).
  bool at_least_base(const BIGNUM *x, int bits) {
    // Squaring keeps the comparison in whole numbers, with no rounded root. For bits = 3 the bound
    // is 64: x = 6 gives 72 and passes, x = 5 gives 50 and fails, matching 8 / sqrt(2) = 5.66.
    Bn sq = make(), bound = make();
    EXPECT_EQ(BN_sqr(sq.get(), x, ctx.get()), 1);
    EXPECT_EQ(BN_lshift1(sq.get(), sq.get()), 1);
    EXPECT_EQ(BN_set_bit(bound.get(), 2 * bits), 1);
    return BN_cmp(sq.get(), bound.get()) >= 0;
  }

  Ctx ctx{BN_CTX_new()};
};

// The result is n + 1 bits long, not n: power_of_two(502) has 503 bits. The length limits in the
// tests below count on this.
Bn power_of_two(int n, BN_ULONG plus = 0) {
  Bn a = make();
  BN_set_bit(a.get(), n);
  BN_add_word(a.get(), plus);
  return a;
}

TEST_F(RsaPrimes, KnownAnswersFromFixedStarts) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) +
                                     "/bn/rsa_prime_derivations.txt");
  ASSERT_FALSE(cases.empty());
  // One flag per method, because the file mixes cases of both.
  bool first_x931 = true, first_fips = true;
  for (const auto &c : cases) {
    const bool x931 = c.at("Method") == "X9.31";
    SCOPED_TRACE(c.at("Method") + " " + c.at("Xp").substr(0, 16));
    Bn Xp1 = hex(c.at("Xp1")), Xp2 = hex(c.at("Xp2")), Xp = hex(c.at("Xp")), e = hex(c.at("E"));
    // The first case of each method once more with the auxiliary primes
    // kept in temporaries.
    bool &first = x931 ? first_x931 : first_fips;
    // The pass that keeps the auxiliary primes comes first. The pass without them runs for the
    // first case of a method and must reach the same p.
    for (const bool keep : {true, false}) {
      if (!keep && !first) break;
      Bn p = make(), p1 = make(), p2 = make(), Xpout = make();
      // A null pointer tells the routine that the caller does not want this auxiliary prime.
      BIGNUM *const o1 = keep ? p1.get() : nullptr;
      BIGNUM *const o2 = keep ? p2.get() : nullptr;
      if (x931) {
        ASSERT_EQ(BN_X931_derive_prime_ex(p.get(), o1, o2, Xp.get(), Xp1.get(), Xp2.get(),
                                          e.get(), ctx.get(), nullptr),
                  1);
      } else {
        ASSERT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(p.get(), Xpout.get(), o1, o2, Xp.get(),
                                                        Xp1.get(), Xp2.get(),
                                                        std::stoi(c.at("Nlen")), e.get(),
                                                        ctx.get(), nullptr),
                  1);
        // A given start has to come back unchanged as the start that was used.
        EXPECT_EQ(BN_cmp(Xpout.get(), Xp.get()), 0);
      }
      EXPECT_EQ(BN_cmp(p.get(), hex(c.at("P")).get()), 0) << text(p.get());
      if (keep) {
        EXPECT_EQ(BN_cmp(p1.get(), hex(c.at("P1")).get()), 0) << text(p1.get());
        EXPECT_EQ(BN_cmp(p2.get(), hex(c.at("P2")).get()), 0) << text(p2.get());
      }
    }
    // Writes through the reference, so the flag of this case's method is cleared and the other one
    // keeps its value.
    first = false;
  }
}

TEST_F(RsaPrimes, X931StartingValuesForAcceptedLengths) {
  // The accepted lengths are multiples of 256 from 1024 up. 1100 is above the minimum but no
  // multiple, while 768, 0 and -1024 are multiples below it, so the two conditions are tested
  // apart.
  const struct {
    int nbits;
    int ok;
  } kCases[] = {{1024, 1}, {1280, 1}, {1536, 1}, {2048, 1}, {1000, 0}, {1100, 0},
                {768, 0},  {0, 0},    {-1024, 0}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.nbits);
    Bn Xp = make(), Xq = make(), d = make();
    ASSERT_EQ(BN_X931_generate_Xpq(Xp.get(), Xq.get(), c.nbits, ctx.get()), c.ok);
    if (c.ok == 0) continue;
    const int half = c.nbits / 2;
    for (const BIGNUM *x : {Xp.get(), Xq.get()}) {
      EXPECT_EQ(BN_num_bits(x), half);
      // The two top bits put both values at or above 0.75 * 2^half. Their product is then at least
      // 0.5625 * 2^nbits and has the full nbits bits.
      EXPECT_EQ(BN_is_bit_set(x, half - 2), 1);
    }
    ASSERT_EQ(BN_sub(d.get(), Xp.get(), Xq.get()), 1);
    // Xp and Xq must lie far apart. For nbits = 1024 the difference needs more than 412 bits, so
    // its magnitude is at least 2^412. The bit count ignores the sign, so it does not matter which
    // value is larger.
    EXPECT_GT(BN_num_bits(d.get()), half - 100);
  }
}

TEST_F(RsaPrimes, X931StartingValuesNeedDistantDraws) {
  // Every draw the same value: Xp - Xq is always 0, so no pair qualifies.
  qtest::fixed_rand::set_constant(0x5A);
  Bn Xp = make(), Xq = make();
  // That the call returns at all shows that it gives up after a bounded number of draws. TearDown
  // also checks that it records no error.
  EXPECT_EQ(BN_X931_generate_Xpq(Xp.get(), Xq.get(), 1024, ctx.get()), 0);
}

TEST_F(RsaPrimes, X931GeneratedPrimeHasTheFactorsOfItsAuxiliaries) {
  for (const BN_ULONG ew : {3u, 65537u}) {
    SCOPED_TRACE(ew);
    Bn e = word(ew), Xp = make(), Xq = make(), p = make(), p1 = make(), p2 = make();
    Bn Xp1 = make(), Xp2 = make();
    // Xq is drawn because the routine makes the two starts as a pair; the rest of the test uses
    // Xp.
    ASSERT_EQ(BN_X931_generate_Xpq(Xp.get(), Xq.get(), 1024, ctx.get()), 1);
    ASSERT_EQ(BN_X931_generate_prime_ex(p.get(), p1.get(), p2.get(), Xp1.get(), Xp2.get(),
                                        Xp.get(), e.get(), ctx.get(), nullptr),
              1);
    // The auxiliary starts are drawn inside the call and handed back, so their length can be
    // checked here.
    for (const BIGNUM *x : {Xp1.get(), Xp2.get()}) EXPECT_EQ(BN_num_bits(x), 101);
    // The three searches go upwards, so no prime may lie below its start.
    EXPECT_GE(BN_cmp(p1.get(), Xp1.get()), 0);
    EXPECT_GE(BN_cmp(p2.get(), Xp2.get()), 0);
    EXPECT_GE(BN_cmp(p.get(), Xp.get()), 0);
    EXPECT_TRUE(prime(p1.get()) && prime(p2.get()) && prime(p.get()));
    // The purpose of the construction: p - 1 has the large prime factor p1, and p + 1 has the
    // large prime factor p2.
    EXPECT_TRUE(divides(p1.get(), p.get(), -1));
    EXPECT_TRUE(divides(p2.get(), p.get(), +1));
    EXPECT_TRUE(coprime_minus_one(p.get(), e.get()));
  }
  // Without places for the auxiliary values.
  Bn e = word(3), Xp = make(), Xq = make(), p = make();
  // The second run passes null for all four auxiliary places, so the routine has to keep those
  // values in temporaries of its own.
  ASSERT_EQ(BN_X931_generate_Xpq(Xp.get(), Xq.get(), 1024, ctx.get()), 1);
  ASSERT_EQ(BN_X931_generate_prime_ex(p.get(), nullptr, nullptr, nullptr, nullptr, Xp.get(),
                                      e.get(), ctx.get(), nullptr),
            1);
  EXPECT_TRUE(prime(p.get()));
  EXPECT_TRUE(coprime_minus_one(p.get(), e.get()));
}

TEST_F(RsaPrimes, X931Refusals) {
  // These inputs can never lead to a prime, so they must be refused and not searched forever. An
  // odd p makes p - 1 even, which shares 2 with an even e, and for e = 0 the gcd is p - 1 itself.
  // In the second shared row p1 = 5 divides both e = 15 and p - 1. Equal starts give p1 = p2, and
  // a prime has no inverse modulo itself.
  const struct {
    const char *what;
    const char *e, *Xp1, *Xp2;
    int reason;  // 0: nothing recorded
  } kCases[] = {
      {"even e", "10000", "1000000000000000000000000F", "1000000000000000000000FFFF", 0},
      {"zero e", "0", "1000000000000000000000000F", "1000000000000000000000FFFF", 0},
      // p1 = 3 divides e and every p - 1 of the search.
      {"e sharing p1", "3", "2", "64", 0},
      {"e sharing p1", "F", "5", "65", 0},
      {"equal auxiliaries", "10001", "1000000000000000000000000F", "1000000000000000000000000F",
       BN_R_NO_INVERSE},
  };
  Bn Xp = hex("C000000000000000000000000000000000000000000000000000000000000001");
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    Bn p = make();
    EXPECT_EQ(BN_X931_derive_prime_ex(p.get(), nullptr, nullptr, Xp.get(), hex(c.Xp1).get(),
                                      hex(c.Xp2).get(), hex(c.e).get(), ctx.get(), nullptr),
              0);
    // Most refusals are silent; the equal auxiliaries alone leave a reason, from the failed
    // inversion.
    EXPECT_EQ(bntest::last_reason(), c.reason);
  }
}

// The progress reports of one derivation, and what the callback answers.
struct Progress {
  std::vector<std::pair<int, int>> events;
  // The default -1 matches none of the report kinds these tests look for, so nothing is refused by
  // kind.
  int refuse_kind = -1;  // answer 0 to every report of this kind
  // "Other" here means other than kind 1, whatever refuse_kind holds.
  int refuse_others = 0;  // answer 0 to every report of the other kinds

  // Static, because the library takes a plain function pointer; the object comes back through the
  // callback's argument. With refuse_others set, a report (0, 1) is answered 0 and a report (1, 0)
  // is answered 1.
  static int record(int a, int b, BN_GENCB *cb) {
    auto *self = static_cast<Progress *>(BN_GENCB_get_arg(cb));
    // Stored before the answer is chosen, so a refused report is listed too.
    self->events.emplace_back(a, b);
    if (a == self->refuse_kind) return 0;
    return self->refuse_others != 0 && a != 1 ? 0 : 1;
  }
  bool saw(int a, int b) const {
    for (const auto &ev : events)
      if (ev.first == a && ev.second == b) return true;
    return false;
  }
};

// Lets a unique_ptr release the callback object, also when an ASSERT leaves the test early.
struct GencbFree {
  void operator()(BN_GENCB *cb) const { BN_GENCB_free(cb); }
};

TEST_F(RsaPrimes, ProgressReportsCannotAbortButPrimalityTestsConsultThem) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) +
                                     "/bn/rsa_prime_derivations.txt");
  ASSERT_FALSE(cases.empty());
  // The first case of the file has to be an X9.31 one, because it goes to the X9.31 routine and
  // the result is compared with its P.
  const auto &x = cases.front();
  // Kind 1 comes from the primality test, the other kinds from the derivation itself. Answering 0
  // to the derivation's own reports changes nothing. Answering 0 to the primality test makes that
  // test fail, and the whole derivation returns 0.
  const struct {
    const char *what;
    int refuse_kind, refuse_others;
    int ok;
  } kCases[] = {
      {"answers 1", -1, 0, 1},
      {"refuses its own reports", -1, 1, 1},
      {"refuses the primality test's", 1, 0, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    Progress progress;
    progress.refuse_kind = c.refuse_kind;
    progress.refuse_others = c.refuse_others;
    std::unique_ptr<BN_GENCB, GencbFree> cb(BN_GENCB_new());
    // The callback keeps a pointer to progress, which is declared first and so outlives it.
    BN_GENCB_set(cb.get(), &Progress::record, &progress);
    Bn p = make();
    ASSERT_EQ(BN_X931_derive_prime_ex(p.get(), nullptr, nullptr, hex(x.at("Xp")).get(),
                                      hex(x.at("Xp1")).get(), hex(x.at("Xp2")).get(),
                                      hex(x.at("E")).get(), ctx.get(), cb.get()),
              c.ok);
    ASSERT_FALSE(progress.events.empty());
    // Checked for the failing row too: the search reports its start before a primality test can be
    // refused.
    EXPECT_EQ(progress.events.front(), std::make_pair(0, 1));
    // A stopped derivation has no prime to compare and does not reach its closing report.
    if (c.ok == 0) continue;
    EXPECT_EQ(BN_cmp(p.get(), hex(x.at("P")).get()), 0);
    EXPECT_EQ(progress.events.back(), std::make_pair(3, 0));
    EXPECT_TRUE(progress.saw(2, 1) || progress.saw(2, 2));
  }
}

TEST_F(RsaPrimes, Fips186PrimeFactorFromRandomStarts) {
  // nlen is the length of the modulus; a prime factor has half of it, here 1024 bits.
  const int nlen = 2048, bits = nlen / 2;
  Bn e = word(65537);
  Progress progress;
  std::unique_ptr<BN_GENCB, GencbFree> cb(BN_GENCB_new());
  BN_GENCB_set(cb.get(), &Progress::record, &progress);
  // The three null starts in the call below make the routine draw Xp1, Xp2 and Xp itself.
  Bn p = make(), X = make(), p1 = make(), p2 = make(), p1x2 = make();
  ASSERT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(p.get(), X.get(), p1.get(), p2.get(), nullptr,
                                                  nullptr, nullptr, nlen, e.get(), ctx.get(),
                                                  cb.get()),
            1);
  EXPECT_GE(BN_num_bits(p1.get()), 141);
  EXPECT_GE(BN_num_bits(p2.get()), 141);
  // Stepping upwards from X must not carry p past 2^1024, so p keeps the length of X.
  EXPECT_EQ(BN_num_bits(p.get()), bits);
  EXPECT_EQ(BN_num_bits(X.get()), bits);
  // Two factors of at least 2^1024 / sqrt(2) have a product of at least 2^2047, which gives the
  // modulus its full 2048 bits.
  EXPECT_TRUE(at_least_base(X.get(), bits));
  EXPECT_GE(BN_cmp(p.get(), X.get()), 0);
  // The modulus of the first condition is 2 p1, not p1, so p = 1 modulo 2 p1 also makes p odd.
  ASSERT_EQ(BN_lshift1(p1x2.get(), p1.get()), 1);
  EXPECT_TRUE(divides(p1x2.get(), p.get(), -1));
  EXPECT_TRUE(divides(p2.get(), p.get(), +1));
  EXPECT_TRUE(coprime_minus_one(p.get(), e.get()));
  EXPECT_TRUE(prime(p.get()));
  EXPECT_TRUE(progress.saw(0, 2));
  EXPECT_EQ(progress.events.back(), std::make_pair(3, 0));
}

TEST_F(RsaPrimes, Fips186Refusals) {
  Bn e = word(65537);
  // The largest 1024-bit number, 2^1024 - 1. A step up from it already needs 1025 bits.
  Bn top = make();
  ASSERT_EQ(BN_set_bit(top.get(), 1024), 1);
  ASSERT_EQ(BN_sub_word(top.get(), 1), 1);
  const struct {
    const char *what;
    int nlen;
    bool no_p, no_Xpout;
    // A null Bn stands for a start that is not given; get() then passes a null pointer.
    Bn Xp, Xp1, Xp2;
    int reason;
  } kCases[] = {
      {"nlen 1024", 1024, false, false, nullptr, nullptr, nullptr, 0},
      {"nlen 2047", 2047, false, false, nullptr, nullptr, nullptr, 0},
      {"no p", 2048, true, false, nullptr, nullptr, nullptr, 0},
      {"no Xpout", 2048, false, true, nullptr, nullptr, nullptr, 0},
      // 504 + 503 bits reach the limit of 1007.
      {"auxiliaries too long", 2048, false, false, nullptr, power_of_two(503), power_of_two(502),
       0},
      // Every candidate from the top of the range is too long, and a given
      // start is never replaced.
      {"given start too high", 2048, false, false, Bn(BN_dup(top.get())), nullptr, nullptr, 0},
      {"equal auxiliaries", 2048, false, false, nullptr, power_of_two(140, 1),
       power_of_two(140, 1), BN_R_NO_INVERSE},
  };
  // p and X are made afresh for the row, and the no_p and no_Xpout rows pass null in their place.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    Bn p = make(), X = make();
    EXPECT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(
                  c.no_p ? nullptr : p.get(), c.no_Xpout ? nullptr : X.get(), nullptr, nullptr,
                  c.Xp.get(), c.Xp1.get(), c.Xp2.get(), c.nlen, e.get(), ctx.get(), nullptr),
              0);
    EXPECT_EQ(bntest::last_reason(), c.reason);
  }
}

TEST_F(RsaPrimes, Fips186AuxiliaryLengthsJustBelowTheLimit) {
  // 503 + 503 bits stay below 1007.
  Bn e = word(65537), p = make(), X = make(), p1 = make(), p2 = make();
  // The second start lies 0x10000 above the first. Two equal starts would lead to the same prime
  // and fail for want of an inverse, as in the refusals above.
  ASSERT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(p.get(), X.get(), p1.get(), p2.get(), nullptr,
                                                  power_of_two(502).get(),
                                                  power_of_two(502, 0x10000).get(), 2048,
                                                  e.get(), ctx.get(), nullptr),
            1);
  // Shows that neither search went past 503 bits; otherwise the sum would reach the limit.
  EXPECT_EQ(BN_num_bits(p1.get()) + BN_num_bits(p2.get()), 1006);
  EXPECT_EQ(BN_num_bits(p.get()), 1024);
  EXPECT_TRUE(divides(p2.get(), p.get(), +1));
}

TEST_F(RsaPrimes, Fips186AuxiliaryPrimeFromAnEvenStart) {
  // The smallest prime at or above 2^140 is the one at or above 2^140 + 1.
  Bn even = power_of_two(140), odd = power_of_two(140, 1), a = make(), b = make();
  // An even start cannot be prime itself, so the search has to move to the next odd number before
  // testing.
  ASSERT_EQ(bn_rsa_fips186_4_find_aux_prob_prime(even.get(), a.get(), ctx.get(), 38, nullptr), 1);
  ASSERT_EQ(bn_rsa_fips186_4_find_aux_prob_prime(odd.get(), b.get(), ctx.get(), 38, nullptr), 1);
  EXPECT_EQ(BN_cmp(a.get(), b.get()), 0);
  // The output was made without flags set here, so the search itself has to mark the prime for
  // constant-time use.
  EXPECT_NE(BN_get_flags(a.get(), BN_FLG_CONSTTIME), 0);
  EXPECT_TRUE(prime(a.get()));
}

TEST_F(RsaPrimes, DerivationFromTheLowestStart) {
  // Draws of zero bytes put X at the base itself, which must be the first
  // value at or above 2^bits / sqrt(2) at the constant's precision.
  qtest::fixed_rand::set_constant(0);
  // Small auxiliary primes keep the step 2 r1 r2 near 2 * 10^12, below 2^41, so Y stays close to X
  // and within its length.
  Bn r1 = hex("F4243"), r2 = hex("F4261"), e = word(65537);  // 1000003, 1000033
  // This step takes shorter lengths than the full generator, which refuses nlen 1024. At nlen 512
  // the factor has 256 bits, the shortest that still gets a random start.
  for (const int nlen : {512, 1024, 2048}) {
    SCOPED_TRACE(nlen);
    const int bits = nlen / 2;
    Bn Y = make(), X = make(), below = make();
    ASSERT_EQ(krvn_bn_rsa_fips186_4_derive_prime(Y.get(), X.get(), nullptr, r1.get(), r2.get(),
                                                 nlen, e.get(), ctx.get(), nullptr),
              1);
    EXPECT_TRUE(at_least_base(X.get(), bits));
    // The base is exact in its top 256 bits, so one unit in its last place is 2^(bits - 256): 1
    // for 256 bits, 2^768 for 1024. X must reach the bound and X less that unit must miss it,
    // which pins the base from both sides.
    ASSERT_EQ(BN_set_bit(below.get(), bits - 256), 1);
    ASSERT_EQ(BN_sub(below.get(), X.get(), below.get()), 1);
    EXPECT_FALSE(at_least_base(below.get(), bits));
    EXPECT_EQ(BN_num_bits(Y.get()), bits);
    Bn r1x2 = make();
    ASSERT_EQ(BN_lshift1(r1x2.get(), r1.get()), 1);
    EXPECT_TRUE(divides(r1x2.get(), Y.get(), -1));
    EXPECT_TRUE(divides(r2.get(), Y.get(), +1));
  }
}

TEST_F(RsaPrimes, DerivationRefusals) {
  // Small enough to follow by hand: Y is 1 modulo 6 and -1 modulo 5, so candidates are 30 apart.
  Bn r1 = word(3), r2 = word(5), Y = make(), X = make();
  // Below 256 bits there is no random start.
  EXPECT_EQ(krvn_bn_rsa_fips186_4_derive_prime(Y.get(), X.get(), nullptr, r1.get(), r2.get(),
                                               510, word(65537).get(), ctx.get(), nullptr),
            0);
  // A length that is too short is refused without an error entry, unlike the exhausted search
  // below.
  EXPECT_EQ(bntest::last_reason(), 0);
  // An even e shares 2 with every Y - 1, so the search runs out.
  Bn start = power_of_two(255);
  EXPECT_EQ(krvn_bn_rsa_fips186_4_derive_prime(Y.get(), X.get(), start.get(), r1.get(), r2.get(),
                                               512, word(2).get(), ctx.get(), nullptr),
            0);
  // The peek leaves the entry in the queue, so the test has to clear it at the end or TearDown
  // would report it.
  const char *file = nullptr;
  const char *func = nullptr;
  const uint32_t err =
      krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, &file, nullptr, &func, nullptr, nullptr);
  EXPECT_EQ(ERR_GET_LIB(err), ERR_LIB_BN);
  EXPECT_EQ(ERR_GET_REASON(err), BN_R_NO_PRIME_CANDIDATE);
  // The recorded file and function names are checked as exact text, so renaming either one in the
  // library breaks this test.
  EXPECT_STREQ(file, "crypto/bn/bn_rsa_fips186_4");
  EXPECT_STREQ(func, "krvn_bn_rsa_fips186_4_derive_prime");
  char buf[128];
  ERR_error_string_n(err, buf, sizeof(buf));
  // Looks for the reason text alone, so the rest of the message may change.
  EXPECT_NE(std::string(buf).find("no prime candidate"), std::string::npos) << buf;
  ERR_clear_error();
}

TEST_F(RsaPrimes, RandomFailuresAreReported) {
  Bn Xp = make(), Xq = make(), p = make(), X = make(), e = word(65537);
  // Both positions matter, because a failure at the second draw comes after part of the work has
  // already been done.
  const struct {
    const char *what;
    int call;
  } kCases[] = {{"first draw", 1}, {"second draw", 2}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // Set again before each of the three routines, so that the failure is counted from that
    // routine's own first draw.
    qtest::fixed_rand::fail_call(c.call);
    EXPECT_EQ(BN_X931_generate_Xpq(Xp.get(), Xq.get(), 1024, ctx.get()), 0);
    // The test asks for a failure result and leaves open which error is recorded; the queue is
    // emptied for the next call and for TearDown.
    ERR_clear_error();
    qtest::fixed_rand::fail_call(c.call);
    // Xp is given here, so the draws that fail are those for the auxiliary starts.
    EXPECT_EQ(BN_X931_generate_prime_ex(p.get(), nullptr, nullptr, nullptr, nullptr,
                                        hex("C0000000000000000000000000000001").get(), e.get(),
                                        ctx.get(), nullptr),
              0);
    ERR_clear_error();
    qtest::fixed_rand::fail_call(c.call);
    EXPECT_EQ(krvn_bn_rsa_fips186_4_gen_prob_primes(p.get(), X.get(), nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, 2048, e.get(), ctx.get(),
                                                    nullptr),
              0);
    ERR_clear_error();
  }
  // Turns the failure off again, as this setting is not part of the fixture object.
  qtest::fixed_rand::fail_call(0);
}

}  // namespace
