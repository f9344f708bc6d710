// Generation: which generator a request reaches, the shape of what it
// makes, and the requests it refuses.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/rsaerr.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/err_records.h"

namespace {

using rsatest::Rsa;

// Generates keys through the public entry points and checks their numbers, the progress events
// raised on the way and the reasons for refused requests. The progress events also tell which
// generator ran, because the two report accepted primes differently. Replacing hooks in a method
// record shows that these are asked before the built-in code. Finished keys are put through the
// key check and a raw private and public operation. The slower 2048-bit test can be compiled out.
struct Bn {
  BIGNUM *b = BN_new();
  ~Bn() { BN_free(b); }
  explicit Bn(BN_ULONG w = 0) { BN_set_word(b, w); }
};

// The progress events a generation raised, and an abort on request.
struct Progress {
  std::set<std::pair<int, int>> accepted;  // (3, prime index)
  // A negative value means never abort.
  int stop_after = -1;
  int calls = 0;
  BN_GENCB *cb = BN_GENCB_new();
  // The callback keeps the address of this object, so a Progress must stay where it was built and
  // not be copied.
  Progress() { BN_GENCB_set(cb, on_event, this); }
  ~Progress() { BN_GENCB_free(cb); }
  static int on_event(int a, int b, BN_GENCB *cb) {
    auto *self = static_cast<Progress *>(BN_GENCB_get_arg(cb));
    if (a == 3) self->accepted.insert({a, b});
    // Returning false aborts the generation. With stop_after at 3 the first three events go on and
    // the fourth stops it; without a limit, calls is not counted at all.
    return self->stop_after < 0 || ++self->calls <= self->stop_after;
  }
};

bool cmp_eq(const BIGNUM *a, const BIGNUM *b) { return BN_cmp(a, b) == 0; }

// The raw private operation undone by the public one.
void expect_round_trip(RSA *r) {
  const int len = BN_num_bytes(r->n);
  std::vector<unsigned char> msg(len, 0), sig(len), back(len);
  // The first byte stays 0, which keeps the message below n as an operation without padding
  // requires.
  for (int i = 1; i < len; ++i) msg[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(RSA_encrypt_with_private_key(len, msg.data(), sig.data(), r, RSA_NO_PADDING), len);
  ASSERT_EQ(RSA_decrypt_with_public_key(len, sig.data(), back.data(), r, RSA_NO_PADDING), len);
  EXPECT_EQ(back, msg);
}

TEST(RsaGenerate, ThreePrimeKeyHasTheMultiPrimeShape) {
  Rsa r(RSA_new());
  Bn e(65537);
  Progress progress;
  ASSERT_EQ(rsa_multiprime_keygen(r.get(), 1024, 3, e.b, progress.cb), 1);
  EXPECT_EQ(r->version, 1);
  // Counts the primes beyond p and q, so three primes give 1.
  ASSERT_EQ(RSA_get_multi_prime_extra_count(r.get()), 1);
  const RSA_PRIME_INFO *r3 = sk_RSA_PRIME_INFO_value(r->prime_infos, 0);
  EXPECT_EQ(BN_num_bits(r->n), 1024);
  EXPECT_GT(BN_cmp(r->p, r->q), 0);
  // The top nibble of n is 9 or more, so no draw fell short.
  Bn top;
  // Shifting a 1024-bit number right by 1020 leaves its top four bits.
  ASSERT_EQ(BN_rshift(top.b, r->n, 1020), 1);
  EXPECT_GE(BN_get_word(top.b), 9u);

  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *pq = BN_new(), *n = BN_new(), *t = BN_new(), *phi = BN_new(), *x = BN_new();
  ASSERT_TRUE(BN_mul(pq, r->p, r->q, ctx) && BN_mul(n, pq, r3->r, ctx));
  EXPECT_TRUE(cmp_eq(n, r->n));
  EXPECT_TRUE(cmp_eq(r3->pp, pq));
  // The extra prime's coefficient is the inverse of p times q modulo that prime.
  ASSERT_NE(BN_mod_inverse(t, pq, r3->r, ctx), nullptr);
  EXPECT_TRUE(cmp_eq(t, r3->t));
  // d inverts e modulo the product of every r - 1, not their lcm.
  ASSERT_TRUE(BN_sub(phi, r->p, BN_value_one()) && BN_sub(x, r->q, BN_value_one()) && BN_mul(phi, phi, x, ctx) &&
              BN_sub(x, r3->r, BN_value_one()) && BN_mul(phi, phi, x, ctx));
  ASSERT_NE(BN_mod_inverse(x, r->e, phi, ctx), nullptr);
  EXPECT_TRUE(cmp_eq(x, r->d));
  BN_free(x);
  BN_free(phi);
  BN_free(t);
  BN_free(n);
  BN_free(pq);
  BN_CTX_free(ctx);

  EXPECT_EQ(progress.accepted, (std::set<std::pair<int, int>>{{3, 0}, {3, 1}, {3, 2}}));
  EXPECT_EQ(RSA_check_key(r.get()), 1);
  expect_round_trip(r.get());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(RsaGenerate, RefusedRequests) {
  // Size is judged before the number of primes: three primes are also too many for 511 bits, yet
  // the reason given is the key size. Three primes are refused at 1000 bits, while the test above
  // makes such a key at 1024. Four are too many at 1024, and one is too few.
  struct Case {
    int bits, primes;
    BN_ULONG e;  // 0: none
    int reason;
  } const cases[] = {
      {511, 3, 65537, RSA_R_KEY_SIZE_TOO_SMALL}, {1024, 2, 0, RSA_R_BAD_E_VALUE},
      {1024, 2, 65536, RSA_R_PUB_EXPONENT_OUT_OF_RANGE}, {1024, 2, 1, RSA_R_PUB_EXPONENT_OUT_OF_RANGE},
      {1000, 3, 65537, RSA_R_KEY_PRIME_NUM_INVALID}, {1024, 4, 65537, RSA_R_KEY_PRIME_NUM_INVALID},
      {1024, 1, 65537, RSA_R_KEY_PRIME_NUM_INVALID},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.primes << " primes, e " << c.e);
    Rsa r(RSA_new());
    Bn e(c.e);
    ERR_clear_error();
    // An e of 0 in the table is passed as a null pointer, not as a number with the value zero.
    EXPECT_EQ(rsa_multiprime_keygen(r.get(), c.bits, c.primes, c.e != 0 ? e.b : nullptr, nullptr), 0);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
}

TEST(RsaGenerate, AbortingCallbackEndsGeneration) {
  Rsa r(RSA_new());
  Bn e(65537);
  Progress progress;
  // The fourth progress event returns 0, and the stop surfaces as a failure of the big number
  // library.
  progress.stop_after = 3;
  ERR_clear_error();
  EXPECT_EQ(rsa_multiprime_keygen(r.get(), 512, 2, e.b, progress.cb), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_R_BN_LIB);
}

int keygen_calls = 0;
int two_prime_only(RSA *, int, BIGNUM *, BN_GENCB *) { return ++keygen_calls, 1; }

TEST(RsaGenerate, MethodHooksComeFirst) {
  // A local copy of the built-in record, so the changed hooks do not reach other keys.
  RSA_METHOD meth = *RSA_PKCS1_Korvane();
  meth.rsa_keygen = two_prime_only;
  meth.rsa_multi_prime_keygen = nullptr;
  Rsa r(RSA_new());
  ASSERT_EQ(RSA_set_method(r.get(), &meth), 1);
  Bn e(65537);
  keygen_calls = 0;
  ERR_clear_error();
  // With only a two-prime hook in place, a three-prime request fails without an error record. It
  // neither falls back to the built-in generator nor runs the hook, as the final count of 2
  // confirms.
  EXPECT_EQ(rsa_multiprime_keygen(r.get(), 1024, 3, e.b, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(rsa_multiprime_keygen(r.get(), 1024, 2, e.b, nullptr), 1);
  EXPECT_EQ(RSA_generate_key_ex(r.get(), 1024, e.b, nullptr), 1);
  EXPECT_EQ(keygen_calls, 2);
  // Takes the key off the local record before the test ends.
  ASSERT_EQ(RSA_set_method(r.get(), RSA_PKCS1_Korvane()), 1);
}

TEST(RsaGenerate, OldStyleEntryAndTwoPrimeRegeneration) {
  Rsa r(RSA_generate_key(1024, 65537, nullptr, nullptr));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(BN_num_bits(r->n), 1024);
  EXPECT_TRUE(BN_is_word(r->e, 65537));
  EXPECT_EQ(RSA_get_multi_prime_extra_count(r.get()), 0);

  // A two-prime key generated into a three-prime one keeps none of its
  // extra primes: n has no factor for them.
  Bn e(3);
  ASSERT_EQ(rsa_multiprime_keygen(r.get(), 1024, 3, e.b, nullptr), 1);
  ASSERT_EQ(RSA_get_multi_prime_extra_count(r.get()), 1);
  // The same key object is filled again, so the extra prime and the version 1 of the previous run
  // must both be cleared.
  ASSERT_EQ(rsa_multiprime_keygen(r.get(), 1024, 2, e.b, nullptr), 1);
  EXPECT_EQ(r->version, 0);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(r.get()), 0);
  EXPECT_EQ(RSA_check_key(r.get()), 1);
  expect_round_trip(r.get());
}

TEST(RsaGenerate, PrimeDistanceRule) {
  Bn diff, p, q;
  // Equal primes are the extreme case: their difference is zero and must be refused.
  ASSERT_TRUE(BN_set_bit(p.b, 1100) && BN_copy(q.b, p.b));
  EXPECT_EQ(krvn_rsa_check_pminusq_diff(diff.b, p.b, q.b, 2048), 0);
  // |p - q| - 1 of exactly nbits/2 - 100 bits is too close; one more bit is not.
  ASSERT_TRUE(BN_add_word(p.b, 1) && BN_set_bit(p.b, 923));
  EXPECT_EQ(krvn_rsa_check_pminusq_diff(diff.b, p.b, q.b, 2048), 0);
  EXPECT_EQ(krvn_rsa_check_pminusq_diff(diff.b, q.b, p.b, 2048), 0);
  ASSERT_TRUE(BN_set_bit(p.b, 924));
  EXPECT_EQ(krvn_rsa_check_pminusq_diff(diff.b, p.b, q.b, 2048), 1);
  EXPECT_EQ(krvn_rsa_check_pminusq_diff(diff.b, q.b, p.b, 2048), 1);
}

#ifndef QUORIX_RSA_GEN_SMALL_ONLY
// Two-prime keys of 2048 bits take the standards-track generator unless e
// is small; its progress never reports a second accepted prime.
TEST(RsaGenerate, TwoPrime2048ChoosesItsGenerator) {
  struct Case {
    BN_ULONG e;  // 0: none, the default 65537
    bool standard;
  } const cases[] = {{65537, true}, {0, true}, {3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.e);
    Rsa r(RSA_new());
    Bn e(c.e);
    Progress progress;
    ASSERT_EQ(rsa_multiprime_keygen(r.get(), 2048, 2, c.e != 0 ? e.b : nullptr, progress.cb), 1);
    // The event {3, 1} marks an accepted second prime. The multi-prime generator raises it and the
    // standards-track one does not, so its absence shows which of them ran.
    EXPECT_EQ(progress.accepted.count({3, 1}) == 0, c.standard);
    EXPECT_EQ(BN_num_bits(r->n), 2048);
    EXPECT_TRUE(BN_is_word(r->e, c.e != 0 ? c.e : 65537));
    EXPECT_EQ(RSA_check_key(r.get()), 1);
    if (c.standard) {
      // Only keys from the standards-track generator are held to the SP 800-56B pair check, at the
      // 112 bits of strength that go with 2048 bits.
      EXPECT_EQ(krvn_rsa_sp800_56b_check_keypair(r.get(), nullptr, 112, 2048), 1);
      EXPECT_EQ(krvn_rsa_sp800_56b_check_public(r.get()), 1);
    }
    expect_round_trip(r.get());
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}
#endif

}  // namespace
