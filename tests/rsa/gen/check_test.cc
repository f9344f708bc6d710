// The classic key check on the fixture keys and damaged copies of them, and
// the SP 800-56B public, private and pair checks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/rsaerr.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/err_records.h"

namespace {

using rsatest::Rsa;

// Loads fixture keys, damages one part at a time and compares the exact list of error reasons that
// the checks leave behind. The classic check gathers several failures in one run, so the order and
// number of reasons matter as well as the result. The later tests call the SP 800-56B checks
// directly with small built moduli, edited private values and mismatched requests. Errors are
// cleared after a key is prepared and just before the call, so that only the check's own reasons
// are compared.
std::vector<int> reasons() {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

// A failed assertion here returns from this helper only; the calling test goes on and ends as
// failed.
void add_to(BIGNUM *a, const BIGNUM *b) { ASSERT_EQ(BN_add(a, a, b), 1); }

TEST(RsaCheckKey, FixtureKeysPass) {
  for (const auto &k : rsatest::fixture_keys()) {
    SCOPED_TRACE(k["Name"]);
    // More primes than 2560 bits may have: a case below.
    if (k["Name"] == "five-prime 2560") continue;
    Rsa r = rsatest::key_from(k);
    ERR_clear_error();
    EXPECT_EQ(RSA_check_key(r.get()), 1);
    EXPECT_EQ(krvn_rsa_validate_pairwise(r.get()), 1);
    EXPECT_EQ(reasons(), std::vector<int>{});
  }
}

TEST(RsaCheckKey, EveryFailingTestIsRecorded) {
  struct Case {
    const char *what, *key;
    std::function<void(RSA *)> damage;
    std::vector<int> want;
  };
  // iqmp + p is still an inverse of q modulo p, so its row shows that the check wants the reduced
  // value. Rows with two reasons show that checking goes on after the first failure. A missing
  // prime or too many primes gives one reason alone.
  const Case cases[] = {
      {"iqmp + p", "two-prime 2048", [](RSA *r) { add_to(r->iqmp, r->p); }, {RSA_R_IQMP_NOT_INVERSE_OF_Q}},
      {"e = 1", "two-prime 2048", [](RSA *r) { BN_one(r->e); },
       {RSA_R_BAD_E_VALUE, RSA_R_D_E_NOT_CONGRUENT_TO_1}},
      {"e even", "two-prime 2048", [](RSA *r) { BN_set_word(r->e, 65536); },
       {RSA_R_BAD_E_VALUE, RSA_R_D_E_NOT_CONGRUENT_TO_1}},
      {"dmp1 + 1, dmq1 + 1", "two-prime 2048",
       [](RSA *r) { add_to(r->dmp1, BN_value_one()), add_to(r->dmq1, BN_value_one()); },
       {RSA_R_DMP1_NOT_CONGRUENT_TO_D, RSA_R_DMQ1_NOT_CONGRUENT_TO_D}},
      {"n + 2", "two-prime 2048", [](RSA *r) { BN_add_word(r->n, 2); }, {RSA_R_N_DOES_NOT_EQUAL_P_Q}},
      {"n + 2, three primes", "three-prime 3072", [](RSA *r) { BN_add_word(r->n, 2); },
       {RSA_R_N_DOES_NOT_EQUAL_PRODUCT_OF_PRIMES}},
      {"extra exponent and coefficient + 1", "three-prime 3072",
       [](RSA *r) {
         // Borrowed from the key's list, so the edits change the key in place and nothing is freed
         // here.
         RSA_PRIME_INFO *pi = sk_RSA_PRIME_INFO_value(r->prime_infos, 0);
         add_to(pi->d, BN_value_one());
         add_to(pi->t, BN_value_one());
       },
       {RSA_R_MP_EXPONENT_NOT_CONGRUENT_TO_D, RSA_R_MP_COEFFICIENT_NOT_INVERSE_OF_R}},
      {"no primes", "two-prime 2048",
       [](RSA *r) {
         BN_clear_free(r->q);
         // The key frees its fields later, so the freed pointer must not stay behind.
         r->q = nullptr;
       },
       {RSA_R_VALUE_MISSING}},
      // Three primes are too many below 1024 bits; refused before any arithmetic.
      {"extra prime on 496 bits", "two-prime 496",
       [](RSA *r) {
         BIGNUM *prime[1] = {BN_new()}, *exp[1] = {BN_new()}, *coeff[1] = {BN_new()};
         BN_set_word(prime[0], 65537);
         BN_one(exp[0]);
         BN_one(coeff[0]);
         // On success the key owns the three numbers; only the arrays belong to this function.
         ASSERT_EQ(RSA_set0_multi_prime_params(r, prime, exp, coeff, 1), 1);
       },
       {RSA_R_INVALID_MULTI_PRIME_KEY}},
      {"five primes on 2560 bits", "five-prime 2560", [](RSA *) {}, {RSA_R_INVALID_MULTI_PRIME_KEY}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case loads a new key, since the damage is done in place and would carry over.
    Rsa r = rsatest::key_from(rsatest::fixture(c.key));
    c.damage(r.get());
    ERR_clear_error();
    EXPECT_EQ(RSA_check_key_ex(r.get(), nullptr), 0);
    EXPECT_EQ(reasons(), c.want);
  }
}

// Owns one number and frees it at scope end. It must not be copied, as both copies would free the
// same pointer.
struct Bn {
  BIGNUM *b = BN_new();
  ~Bn() { BN_free(b); }
};

// The caller owns the returned prime.
BIGNUM *prime(int bits) {
  BIGNUM *p = BN_new();
  EXPECT_EQ(BN_generate_prime_ex2(p, bits, 0, nullptr, nullptr, nullptr, nullptr), 1);
  return p;
}

// A key of n and e only, for the public check.
Rsa public_key(BIGNUM *n, BN_ULONG e) {
  Rsa r(RSA_new());
  BIGNUM *eb = BN_new();
  BN_set_word(eb, e);
  // The key takes over n and the exponent, so neither is freed by the caller.
  EXPECT_EQ(RSA_set0_key(r.get(), n, eb, nullptr), 1);
  return r;
}

TEST(RsaSp80056bCheck, PublicKey) {
  BN_CTX *ctx = BN_CTX_new();
  Bn p, q;
  // The numbers made by the constructor are freed before their pointers are overwritten; the
  // destructors then free the primes.
  BN_free(p.b);
  BN_free(q.b);
  p.b = prime(200);
  q.b = prime(200);
  // Each failing row breaks one rule. Multiplying by 15 brings in the small factors 3 and 5, and
  // doubling makes n even. Setting bits 16384 and 0 gives an odd number of 16385 bits, so its size
  // is what gets refused. The lambdas borrow p, q and ctx, which must outlive the loop.
  struct Case {
    const char *what;
    std::function<void(BIGNUM *)> make_n;
    BN_ULONG e;
    int want, reason;  // reason 0: none recorded
  } const cases[] = {
      {"400-bit product of two primes", [&](BIGNUM *n) { BN_mul(n, p.b, q.b, ctx); }, 65537, 1, 0},
      {"3 * 5 * prime",
       [&](BIGNUM *n) { BN_copy(n, p.b), BN_mul_word(n, 15), BN_mul(n, n, q.b, ctx); }, 65537, 0,
       RSA_R_INVALID_MODULUS},
      {"a prime", [&](BIGNUM *n) { BN_copy(n, p.b); }, 65537, 0, RSA_R_INVALID_MODULUS},
      {"even", [&](BIGNUM *n) { BN_mul(n, p.b, q.b, ctx), BN_lshift1(n, n); }, 65537, 0, RSA_R_INVALID_MODULUS},
      {"e = 65536", [&](BIGNUM *n) { BN_mul(n, p.b, q.b, ctx); }, 65536, 0, RSA_R_PUB_EXPONENT_OUT_OF_RANGE},
      {"e = 1", [&](BIGNUM *n) { BN_mul(n, p.b, q.b, ctx); }, 1, 0, RSA_R_PUB_EXPONENT_OUT_OF_RANGE},
      {"16385 bits", [&](BIGNUM *n) { BN_set_bit(n, 16384), BN_set_bit(n, 0); }, 65537, 0,
       RSA_R_MODULUS_TOO_LARGE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BIGNUM *n = BN_new();
    c.make_n(n);
    Rsa r = public_key(n, c.e);
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_validate_public(r.get()), c.want);
    EXPECT_EQ(reasons(), c.reason != 0 ? std::vector<int>{c.reason} : std::vector<int>{});
  }
  BN_CTX_free(ctx);
}

TEST(RsaSp80056bCheck, PrivateExponentBounds) {
  Rsa r = rsatest::key_from(rsatest::fixture("two-prime 496"), false);
  EXPECT_EQ(krvn_rsa_validate_private(r.get()), 1);
  BN_zero(r->d);
  EXPECT_EQ(krvn_rsa_validate_private(r.get()), 0);
  // The accepted range ends just below n, so n itself is the first value refused at the top.
  BN_copy(r->d, r->n);
  EXPECT_EQ(krvn_rsa_validate_private(r.get()), 0);
  // 1 passes although it is not the inverse of e: this check judges the range of d and not its
  // relation to e.
  BN_one(r->d);
  EXPECT_EQ(krvn_rsa_validate_private(r.get()), 1);
}

TEST(RsaSp80056bCheck, CrtComponents) {
  BN_CTX *ctx = BN_CTX_new();
  Rsa r = rsatest::key_from(rsatest::fixture("two-prime 2048"));
  EXPECT_EQ(krvn_rsa_sp800_56b_check_crt_components(r.get(), ctx), 1);
  add_to(r->dmq1, r->q);  // out of range although still congruent
  EXPECT_EQ(krvn_rsa_sp800_56b_check_crt_components(r.get(), ctx), 0);
  // Undoes the damage, so the next failure is due to the missing iqmp alone.
  BN_sub(r->dmq1, r->dmq1, r->q);
  BN_clear_free(r->iqmp);
  r->iqmp = nullptr;
  EXPECT_EQ(krvn_rsa_sp800_56b_check_crt_components(r.get(), ctx), 0);
  BN_clear_free(r->dmp1);
  BN_clear_free(r->dmq1);
  // With all three CRT values absent the check passes; it is a partial set that fails.
  r->dmp1 = r->dmq1 = nullptr;
  EXPECT_EQ(krvn_rsa_sp800_56b_check_crt_components(r.get(), ctx), 1);
  BN_CTX_free(ctx);
}

TEST(RsaSp80056bCheck, KeyPairRequests) {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Bn three;
  BN_set_word(three.b, 3);
  // Each row asks for one thing the key cannot meet. A 2048-bit modulus is rated at 112 bits of
  // strength, so 128 is too much; the key's e is not 3; and its n is not 2046 bits long.
  struct Case {
    const char *what;
    const BIGNUM *efixed;
    int strength, nbits, reason;
  } const cases[] = {
      {"strength of 3072 bits", nullptr, 128, 2048, RSA_R_INVALID_STRENGTH},
      {"another fixed e", three.b, -1, 2048, RSA_R_INVALID_REQUEST},
      {"nbits not n's", nullptr, -1, 2046, RSA_R_INVALID_KEYPAIR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rsa r = rsatest::key_from(k);
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_sp800_56b_check_keypair(r.get(), c.efixed, c.strength, c.nbits), 0);
    EXPECT_EQ(reasons(), std::vector<int>{c.reason});
  }
  Rsa pub = rsatest::key_from(k, false);
  ERR_clear_error();
  EXPECT_EQ(krvn_rsa_sp800_56b_check_keypair(pub.get(), nullptr, -1, 2048), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_INVALID_REQUEST});
}

}  // namespace
