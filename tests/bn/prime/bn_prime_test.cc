// Probable-prime tests, prime generation and the progress callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/bn_prime.h"
#include "include/korvane/rand.h"
#include "tests/support/kat_file.h"
#include "tests/bn/bn_support.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::hex;
using bntest::sword;

// prime is the exact return value expected, 1 or 0, so an error result of -1 fails the comparison
// for primes and composites alike.
struct Known {
  const char *hex;
  int prime;
};

// Carmichael numbers fool the Fermat test for every coprime base.
const Known kKnown[] = {
    {"-7", 0}, {"-1", 0}, {"0", 0}, {"1", 0}, {"2", 1}, {"3", 1}, {"4", 0}, {"5", 1},
    {"9", 0}, {"137", 1},  // 311, in the table
    {"4C3B", 0},           // 19515 = 3 * 5 * 1301
    {"45C7", 1},           // 17863
    {"231", 0}, {"451", 0}, {"6C1", 0}, {"9A1", 0}, {"B05", 0}, {"19C9", 0}, {"22CF", 0},
    {"1304E0B1", 0},          // 17863^2
    {"FFFFFFFB", 1},          // 2^32 - 5
    {"FFFFFFFFFFFFFFC5", 1},  // 2^64 - 59
    {"FFFFFFFFFFFFFFC3", 0},
    // 2^127 - 1
    {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 1},
    // (2^61 - 1)(2^89 - 1)
    {"3FFFFFFFFFFFFFFDFFFFFFE000000000000001", 0},
};

Ctx new_ctx() { return Ctx(BN_CTX_new()); }

TEST(BnPrime, KnownPrimesAndComposites) {
  Ctx ctx = new_ctx();
  for (const Known &k : kKnown) {
    SCOPED_TRACE(k.hex);
    Bn w = hex(k.hex);
    // The five entry points differ in round count, context and trial division, but the verdict may
    // not. A null context has to work, and so does a round count of 0.
    EXPECT_EQ(BN_check_prime(w.get(), ctx.get(), nullptr), k.prime);
    EXPECT_EQ(BN_is_prime_ex(w.get(), 0, ctx.get(), nullptr), k.prime);
    EXPECT_EQ(BN_is_prime_fasttest_ex(w.get(), 1, nullptr, 0, nullptr), k.prime);
    EXPECT_EQ(BN_is_prime(w.get(), 5, nullptr, nullptr, nullptr), k.prime);
    EXPECT_EQ(BN_is_prime_fasttest(w.get(), 5, nullptr, ctx.get(), nullptr, 1), k.prime);
  }
}

TEST(BnPrime, LargeCarmichaelAndThreePrimeProducts) {
  Ctx ctx = new_ctx();
  // (6k+1)(12k+1)(18k+1) with all three factors prime is a Carmichael number.
  const char *const kCarmichael[] = {
      "1450C09B6C1",  // k = 1025: 6151 * 12301 * 18451
      "2A031",  // 172081 = 7 * 13 * 31 * 61, a Carmichael number of four factors
  };
  // The temporary made by hex lives to the end of the full expression, so the pointer stays valid
  // during the call.
  for (const char *c : kCarmichael) EXPECT_EQ(BN_check_prime(hex(c).get(), ctx.get(), nullptr), 0) << c;
  // These are the primes 2^32 - 5, 2^64 - 59 and 2^127 - 1. Their products have no small factor
  // for trial division to find, so only the Miller-Rabin rounds can reject them.
  Bn p1 = hex("FFFFFFFB");
  Bn p2 = hex("FFFFFFFFFFFFFFC5");
  Bn p3 = hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  Bn n = bntest::make();
  ASSERT_EQ(BN_mul(n.get(), p1.get(), p2.get(), ctx.get()), 1);
  // The result is also the first operand, so BN_mul has to cope with working in place.
  ASSERT_EQ(BN_mul(n.get(), n.get(), p3.get(), ctx.get()), 1);
  EXPECT_EQ(BN_check_prime(n.get(), ctx.get(), nullptr), 0);
  // A prime square passes no Fermat-style round either.
  ASSERT_EQ(BN_sqr(n.get(), p3.get(), ctx.get()), 1);
  EXPECT_EQ(BN_check_prime(n.get(), ctx.get(), nullptr), 0);
}

TEST(BnPrime, MillerRabinStatus) {
  Ctx ctx = new_ctx();
  int status = -1;
  Bn w = sword(15);
  // The base is drawn at random, so twenty calls of one round each try various bases, and each has
  // to expose a factor. With base 2, for example: 14 = 2 * 7, 2^7 = 8 and 8^2 = 4 mod 15, and
  // gcd(4 - 1, 15) = 3.
  for (int i = 0; i < 20; ++i) {
    status = -1;
    // The return value says only that the test could run; the verdict is in status. That is why
    // status is set back to -1 before each call.
    ASSERT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 1, ctx.get(), nullptr, 1, &status), 1);
    EXPECT_EQ(status, BN_PRIMETEST_COMPOSITE_WITH_FACTOR);
  }
  // 5 is the smallest number the function accepts, since it has to be odd and above 3.
  w = sword(5);
  ASSERT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 10, ctx.get(), nullptr, 0, &status), 1);
  EXPECT_EQ(status, BN_PRIMETEST_PROBABLY_PRIME);
  w = hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  ASSERT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 0, ctx.get(), nullptr, 1, &status), 1);
  EXPECT_EQ(status, BN_PRIMETEST_PROBABLY_PRIME);
  // 561 = 3 * 11 * 17: the enhanced test finds it composite, never prime.
  w = sword(561);
  ASSERT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 5, ctx.get(), nullptr, 1, &status), 1);
  // Only the prime verdict is ruled out; which composite status comes back is left open. status
  // still holds the prime verdict of the call before, so this also shows that it was written.
  EXPECT_NE(status, BN_PRIMETEST_PROBABLY_PRIME);
  // w - 3 must be positive; even values are refused.
  w = sword(3);
  EXPECT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 1, ctx.get(), nullptr, 0, &status), 0);
  w = sword(10);
  EXPECT_EQ(krvn_bn_miller_rabin_is_prime(w.get(), 1, ctx.get(), nullptr, 0, &status), 0);
}

TEST(BnPrime, SmallFactorProduct) {
  const BIGNUM *f = krvn_bn_get0_small_factors();
  // Leaving out even the smallest factor, 3, would shorten the product by at least one bit, so the
  // length alone shows a missing prime.
  EXPECT_EQ(BN_num_bits(f), 1037);
  const BN_ULONG kOddPrimes[] = {3, 5, 7, 11, 13, 739, 743, 751};
  for (BN_ULONG p : kOddPrimes) EXPECT_EQ(BN_mod_word(f, p), 0u) << p;
  // 757 is the next prime after 751, so this fixes where the product ends. It is odd as well: 2 is
  // not among its factors.
  EXPECT_NE(BN_mod_word(f, 757), 0u);
  EXPECT_NE(BN_mod_word(f, 2), 0u);
}

// a and b grow together, one entry per callback, so equal indexes belong to the same event. The
// default of -1 matches none of the event codes seen here, so nothing is aborted.
struct Events {
  std::vector<int> a, b;
  int abort_at_event = -1;
};

// Records first and decides afterwards, so the event that asks for the stop is in the lists too. A
// return of 0 means stop.
int record_v2(int a, int b, BN_GENCB *cb) {
  auto *e = static_cast<Events *>(BN_GENCB_get_arg(cb));
  e->a.push_back(a);
  e->b.push_back(b);
  return a == e->abort_at_event ? 0 : 1;
}

// The old style has no return value and so no way to ask for a stop; abort_at_event is not
// consulted.
void record_v1(int a, int b, void *arg) {
  auto *e = static_cast<Events *>(arg);
  e->a.push_back(a);
  e->b.push_back(b);
}

TEST(BnPrime, CallbackProtocol) {
  Events e;
  BN_GENCB *cb = BN_GENCB_new();
  ASSERT_NE(cb, nullptr);
  // Having no callback at all counts as permission to go on.
  EXPECT_EQ(BN_GENCB_call(nullptr, 0, 0), 1);
  BN_GENCB_set_old(cb, record_v1, &e);
  EXPECT_EQ(BN_GENCB_call(cb, 7, 8), 1);
  // With its function removed, the old-style record lets the call succeed and records nothing: the
  // pair (9, 9) is missing from the lists below.
  BN_GENCB_set_old(cb, nullptr, &e);
  EXPECT_EQ(BN_GENCB_call(cb, 9, 9), 1);
  e.abort_at_event = 5;
  BN_GENCB_set(cb, record_v2, &e);
  EXPECT_EQ(BN_GENCB_call(cb, 4, 1), 1);
  EXPECT_EQ(BN_GENCB_call(cb, 5, 2), 0);
  // 7 came through the old style, 4 and 5 through the new one. 5 is listed although it was
  // answered with 0.
  EXPECT_EQ(e.a, (std::vector<int>{7, 4, 5}));
  EXPECT_EQ(e.b, (std::vector<int>{8, 1, 2}));
  // A new-style record without a function reports nothing and never aborts.
  BN_GENCB_set(cb, nullptr, &e);
  EXPECT_EQ(BN_GENCB_call(cb, 0, 0), 1);
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  // Generation has to run through with such a record as well, not only the direct call.
  EXPECT_EQ(BN_generate_prime_ex2(p.get(), 64, 0, nullptr, nullptr, cb, ctx.get()), 1);
  BN_GENCB_free(cb);
}

TEST(BnPrime, TestReportsRoundsAndTrialDivision) {
  Events e;
  BN_GENCB *cb = BN_GENCB_new();
  BN_GENCB_set(cb, record_v2, &e);
  Bn w = hex("FFFFFFFFFFFFFFC5");
  EXPECT_EQ(BN_check_prime(w.get(), nullptr, cb), 1);
  // One event (1, -1) follows trial division, then the 64 rounds report (1, 0) to (1, 63), which
  // makes 65.
  ASSERT_EQ(e.a.size(), 65u);
  EXPECT_EQ(e.a[0], 1);
  EXPECT_EQ(e.b[0], -1);
  for (size_t i = 1; i < e.a.size(); ++i) {
    EXPECT_EQ(e.a[i], 1);
    EXPECT_EQ(e.b[i], static_cast<int>(i - 1));
  }
  // An abort after trial division is an error, not a verdict.
  e.abort_at_event = 1;
  EXPECT_EQ(BN_check_prime(w.get(), nullptr, cb), -1);
  BN_GENCB_free(cb);
}

TEST(BnPrime, GenerationAbortsOnCallback) {
  Events e;
  // Event 0 comes from the search for a candidate, before the rounds send event 1. Stopping there
  // leaves a single entry in the list.
  e.abort_at_event = 0;
  BN_GENCB *cb = BN_GENCB_new();
  BN_GENCB_set(cb, record_v2, &e);
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  EXPECT_EQ(BN_generate_prime_ex2(p.get(), 128, 0, nullptr, nullptr, cb, ctx.get()), 0);
  EXPECT_EQ(e.a, (std::vector<int>{0}));
  // The old style cannot abort: generation runs to a prime.
  Events old;
  BN_GENCB_set_old(cb, record_v1, &old);
  EXPECT_EQ(BN_generate_prime_ex2(p.get(), 128, 0, nullptr, nullptr, cb, ctx.get()), 1);
  ASSERT_FALSE(old.a.empty());
  EXPECT_EQ(old.a[0], 0);
  BN_GENCB_free(cb);
}

TEST(BnPrime, BitsTooSmall) {
  struct Case {
    int bits, safe;
  };
  // One bit holds no prime. Generated primes have their two top bits set, which leaves 13 at 4
  // bits and 29 and 31 at 5, none of them a safe prime; 11 and 23 are safe but have the second bit
  // clear. Hence 4 and 5 are refused although 3 and 6 work.
  const Case kCases[] = {{-1, 0}, {0, 0}, {1, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 1}};
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.bits);
    ERR_clear_error();
    EXPECT_EQ(BN_generate_prime_ex2(p.get(), c.bits, c.safe, nullptr, nullptr, nullptr, ctx.get()),
              0);
    EXPECT_EQ(bntest::last_reason(), BN_R_BITS_TOO_SMALL);
  }
  // The form that returns a number reports the refusal as a null pointer.
  EXPECT_EQ(BN_generate_prime(nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  ERR_clear_error();
}

TEST(BnPrime, SmallestSizes) {
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  // The two top bits settle these results. Two bits can only be binary 11, so 3 and never 2; of
  // the three-bit primes 5 (101) and 7 (111) only 7 remains, and its half, 3, is prime.
  ASSERT_EQ(BN_generate_prime_ex2(p.get(), 2, 0, nullptr, nullptr, nullptr, ctx.get()), 1);
  EXPECT_TRUE(BN_is_word(p.get(), 3));
  ASSERT_EQ(BN_generate_prime_ex2(p.get(), 3, 1, nullptr, nullptr, nullptr, ctx.get()), 1);
  EXPECT_TRUE(BN_is_word(p.get(), 7));
  for (int bits = 3; bits <= 31; ++bits) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(BN_num_bits(p.get()), bits);
    EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
  }
}

TEST(BnPrime, GeneratedPrimesAreSound) {
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  Bn half = bntest::make();
  struct Case {
    int bits, safe;
  };
  const Case kCases[] = {{6, 1}, {16, 1}, {32, 0}, {64, 0}, {64, 1}, {128, 1}, {512, 0}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.bits);
    ASSERT_EQ(BN_generate_prime_ex2(p.get(), c.bits, c.safe, nullptr, nullptr, nullptr, ctx.get()),
              1);
    EXPECT_EQ(BN_num_bits(p.get()), c.bits);
    // With the second bit set too, each prime is at least three quarters of 2^bits. At 6 bits that
    // leaves 48 to 63, where 59, with half 29, is the only safe prime.
    EXPECT_TRUE(BN_is_bit_set(p.get(), c.bits - 2));
    EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
    if (c.safe != 0) {
      ASSERT_EQ(BN_rshift1(half.get(), p.get()), 1);
      EXPECT_EQ(BN_check_prime(half.get(), ctx.get(), nullptr), 1);
    }
  }
  // A null first argument asks for a new number, which the caller has to free.
  BIGNUM *made = BN_generate_prime(nullptr, 96, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(BN_check_prime(made, ctx.get(), nullptr), 1);
  BN_free(made);
}

// A fixed random stream (splitmix64 bytes through the random method)
// gives fixed primes: the values this search has always found from these
// streams (1024 bits plain, 256 bits safe, 512 bits in the class 11 mod
// 12), so faster products, remainders or exponentiations that changed a
// draw, a sieve step or a test's verdict show here.
struct FixedStream {
  // The random method consists of plain function pointers with no argument for state, so the
  // generator has to be static. All instances would share it and the installed method, so only one
  // should be alive at a time.
  static inline bntest::Gen gen{0};
  static int bytes(unsigned char *buf, int num) {
    // Each byte takes the top 8 bits of its own 64-bit output, so the stream does not depend on
    // how requests are split: 3 bytes and then 5 give the same as 8 at once.
    for (int i = 0; i < num; ++i) buf[i] = static_cast<unsigned char>(gen.next() >> 56);
    return 1;
  }
  static int status() { return 1; }
  // Both slots that yield bytes hold the same function, so whichever one is called draws from the
  // one stream.
  static inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, status};
  FixedStream() { RAND_set_rand_method(&kMethod); }
  // Runs on a failed ASSERT as well. Without it, later tests in the process would go on drawing
  // from this stream.
  ~FixedStream() { RAND_set_rand_method(nullptr); }
  // A copy's destructor would take the method away while the first object still relies on it.
  FixedStream(const FixedStream &) = delete;
  FixedStream &operator=(const FixedStream &) = delete;
};

TEST(BnPrime, AFixedStreamGivesTheSamePrimes) {
  Ctx ctx = new_ctx();
  Bn p = bntest::make(), add = bntest::word(12), rem = bntest::word(11);
  struct Case {
    int bits, safe;
    bool in_class;
    const char *want;
  };
  const Case kCases[] = {
      {1024, 0, false,
         "DE516B07E5F7D64D09D05F75585B60F8677D30C5C6BF28A0DD08F2A6C4D4C2B7"
         "669407C612A578262CCEDD5C166FE93ABDA83B44BA6251972BF3D4E54065AB0E"
         "40F50C514B04A22D74745277F0E5340E2EC1FA5B2B2A827084B545841DBF249C"
         "D2405DE91498900FFEE2487AF70E4C363FC6773C5A54226DB0291E587A17B0B5"},
      {256, 1, false,
         "FB20D936C04BC47D1C8D711417884517201E61FE222B2EDF0F0F6854519F3C4B"},
      {512, 0, true,
         "95264891C5996271EC8DC05763D7FD405F0BCE19853DA5E0147A83155F7220C1"
         "D835E3CE278C45B4282E610C641827F34833EBD221562F6D777E6E468A5CDAB3"},
  };
  FixedStream stream;
  uint64_t seed = 0;
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.bits);
    // Each case restarts the stream, with seeds 1, 2 and 3 by position, so its prime does not
    // depend on how much the cases before it drew. A case inserted in front of others would change
    // their seeds and therefore their expected primes.
    FixedStream::gen = bntest::Gen(++seed);
    // Null add and rem ask for a search without a residue class; only the last case sets them.
    ASSERT_EQ(BN_generate_prime_ex2(p.get(), c.bits, c.safe, c.in_class ? add.get() : nullptr,
                                    c.in_class ? rem.get() : nullptr, nullptr, ctx.get()),
              1);
    EXPECT_EQ(BN_cmp(p.get(), hex(c.want).get()), 0) << bntest::text(p.get());
  }
}

TEST(BnPrime, ResidueClass) {
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  Bn add = sword(12);
  Bn rem = sword(11);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(BN_generate_prime_ex2(p.get(), 40, 0, add.get(), rem.get(), nullptr, ctx.get()), 1);
    EXPECT_EQ(BN_mod_word(p.get(), 12), 11u);
    EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
  }
  // Safe primes in a class, as the DH parameter generator asks: p = 23 mod 24.
  add = sword(24);
  // This makes the half 11 mod 12, so neither p nor its half can be divisible by 2 or 3.
  rem = sword(23);
  Bn half = bntest::make();
  ASSERT_EQ(BN_generate_prime_ex2(p.get(), 64, 1, add.get(), rem.get(), nullptr, ctx.get()), 1);
  EXPECT_EQ(BN_mod_word(p.get(), 24), 23u);
  ASSERT_EQ(BN_rshift1(half.get(), p.get()), 1);
  EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
  EXPECT_EQ(BN_check_prime(half.get(), ctx.get(), nullptr), 1);
}

// Classes whose members (or whose members' halves, for safe primes) share a
// factor are refused before any draw; the first one used to run for ever.
TEST(BnPrime, ClassesWithoutPrimesAreRefusedAtOnce) {
  struct Case {
    int safe;
    BN_ULONG add;
    int64_t rem;  // -1: none, the generator's default
  };
  // For safe primes without a remainder the default is 3, so 3 + 6k and 3 + 3k fall to the factor
  // 3 like the first row. In the plain rows remainder and modulus share a factor themselves: 3 for
  // 9 and 12, 5 for 5 and 10, 24 for 0 and 24.
  const Case kRefused[] = {
      {1, 24, -1},  // 3 + 24k: all divisible by 3
      {1, 6, -1},   {1, 3, -1},
      {1, 12, 1},   // q = (p - 1) / 2 = 6k
      {1, 8, 1},    // q even
      {1, 20, 11},  // q = 5 + 10k
      {0, 12, 9},   {0, 10, 5},  {0, 24, 0},
  };
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  for (const Case &c : kRefused) {
    SCOPED_TRACE(testing::Message() << "safe " << c.safe << " add " << c.add << " rem " << c.rem);
    Bn add = sword(static_cast<int64_t>(c.add));
    // An empty Bn yields a null pointer, which is how the default remainder is asked for.
    Bn rem = c.rem < 0 ? Bn() : sword(c.rem);
    ERR_clear_error();
    EXPECT_EQ(BN_generate_prime_ex2(p.get(), 64, c.safe, add.get(), rem.get(), nullptr, ctx.get()), 0);
    EXPECT_EQ(bntest::last_reason(), BN_R_NO_PRIME_CANDIDATE);
  }
  ERR_clear_error();

  // The neighbouring classes that can hold them still give them.
  const Case kAccepted[] = {{1, 12, 11}, {1, 5, -1}, {1, 2, -1}, {1, 4, -1},
                            {0, 10, -1}, {0, 9, 4},  {1, 24, 11}};
  Bn half = bntest::make();
  for (const Case &c : kAccepted) {
    SCOPED_TRACE(testing::Message() << "safe " << c.safe << " add " << c.add << " rem " << c.rem);
    Bn add = sword(static_cast<int64_t>(c.add));
    Bn rem = c.rem < 0 ? Bn() : sword(c.rem);
    // The default is 3 for a safe prime and 1 otherwise, and it has to be reduced because add can
    // be smaller: with add 2 the class is 3 % 2 = 1.
    const BN_ULONG want = c.rem < 0 ? (c.safe != 0 ? 3 : 1) % c.add : static_cast<BN_ULONG>(c.rem);
    ASSERT_EQ(BN_generate_prime_ex2(p.get(), 64, c.safe, add.get(), rem.get(), nullptr, ctx.get()), 1);
    EXPECT_EQ(BN_mod_word(p.get(), c.add), want);
    EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
    if (c.safe != 0) {
      ASSERT_EQ(BN_rshift1(half.get(), p.get()), 1);
      EXPECT_EQ(BN_check_prime(half.get(), ctx.get(), nullptr), 1);
    }
  }
}

// With an add beyond the size asked for, every draw gives the same
// candidate; here 2^40 + 16, which 17 divides, so no draw passes the sieve.
// A callback's stop request still ends the search.
TEST(BnPrime, AStopEndsASearchWhoseDrawsNeverPassTheSieve) {
  Events e;
  e.abort_at_event = 0;
  BN_GENCB *cb = BN_GENCB_new();
  ASSERT_NE(cb, nullptr);
  BN_GENCB_set(cb, record_v2, &e);
  Ctx ctx = new_ctx();
  Bn p = bntest::make();
  // This is 2^40 + 1. A 16-bit draw less its own remainder by it is 0, rem makes that 15, and one
  // step of add gives 2^40 + 16. Since 2^8 = 1 mod 17, 2^40 is 1 as well, and 1 + 16 = 17.
  Bn add = hex("10000000001");
  Bn rem = sword(15);
  EXPECT_EQ(BN_generate_prime_ex2(p.get(), 16, 0, add.get(), rem.get(), cb, ctx.get()), 0);
  // A single event shows that the stop was obeyed at the first report and no further draw was
  // announced.
  EXPECT_EQ(e.a, (std::vector<int>{0}));
  EXPECT_EQ(e.b, (std::vector<int>{0}));
  BN_GENCB_free(cb);
}

TEST(BnPrime, GenerationWithoutAContext) {
  Bn p = bntest::make();
  Bn half = bntest::make();
  // A null context has to work along each path: the plain search, the safe search in a class, and
  // the refusal of a class.
  ASSERT_EQ(BN_generate_prime_ex2(p.get(), 64, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(BN_num_bits(p.get()), 64);
  EXPECT_EQ(BN_check_prime(p.get(), nullptr, nullptr), 1);
  Bn add = sword(24);
  Bn rem = sword(23);
  ASSERT_EQ(BN_generate_prime_ex2(p.get(), 64, 1, add.get(), rem.get(), nullptr, nullptr), 1);
  EXPECT_EQ(BN_mod_word(p.get(), 24), 23u);
  ASSERT_EQ(BN_rshift1(half.get(), p.get()), 1);
  EXPECT_EQ(BN_check_prime(half.get(), nullptr, nullptr), 1);
  add = sword(24);
  ERR_clear_error();
  // The null rem means 3, and 3 + 24k is divisible by 3.
  EXPECT_EQ(BN_generate_prime_ex2(p.get(), 64, 1, add.get(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(bntest::last_reason(), BN_R_NO_PRIME_CANDIDATE);
  ERR_clear_error();
}

using Getter = BIGNUM *(*)(BIGNUM *);

TEST(BnPrime, ModpConstants) {
  // The order has to follow the records of the vector file, because getter i is compared with
  // record i.
  const Getter kGetters[] = {BN_get_rfc2409_prime_768,  BN_get_rfc2409_prime_1024,
                             BN_get_rfc3526_prime_1536, BN_get_rfc3526_prime_2048,
                             BN_get_rfc3526_prime_3072, BN_get_rfc3526_prime_4096,
                             BN_get_rfc3526_prime_6144, BN_get_rfc3526_prime_8192};
  const auto cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/bn_prime/modp_primes.txt");
  // Besides catching a lost record, this keeps the index into kGetters in bounds.
  ASSERT_EQ(cases.size(), sizeof kGetters / sizeof kGetters[0]);
  Ctx ctx = new_ctx();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].at("Bits"));
    // A null argument asks for a new number, which made then owns. A number passed in is filled
    // and returned as the same pointer, so it stays with its owner and must not be freed a second
    // time.
    Bn made(kGetters[i](nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bntest::text(made.get()), cases[i].at("Prime"));
    EXPECT_EQ(BN_num_bits(made.get()), std::stoi(cases[i].at("Bits")));
    Bn into = sword(5);
    EXPECT_EQ(kGetters[i](into.get()), into.get());
    EXPECT_EQ(BN_cmp(into.get(), made.get()), 0);
    // A copy is an ordinary value: it can grow.
    EXPECT_EQ(BN_add_word(into.get(), 1), 1);
  }
  // The smallest one is prime (the others: the host's cross-check).
  Bn p(BN_get_rfc2409_prime_768(nullptr));
  EXPECT_EQ(BN_check_prime(p.get(), ctx.get(), nullptr), 1);
}

}  // namespace
