// Run under Valgrind's memcheck: RSA key generation's derivations from the
// primes with p and q marked undefined before anything is computed from
// them, each by the call the generators make: the standards-track
// derivation (p - 1, q - 1, phi, lambda, d = e^-1 mod lambda and its length
// test, n, dmp1, dmq1, iqmp), the X9.31 one, the multi-prime one (its test
// of e against p - 1, the CRT values from d = e^-1 mod phi), then the
// inverse steps on the fixed-width p - 1 and phi: the coprimality of p - 1
// and e, (p - 1)^-1 mod e (the multi-prime generator's test of a candidate)
// and e^-1 mod phi. Any branch or address that follows the primes is reported. Results
// are marked defined and compared with the fixture key and with the plain
// computation on public copies. Last, whole generations: the generators
// mark each prime secret as its search finds it, so everything after the
// searches (the distance test, the ordering of p and q, the multi-prime
// generator's repeat and top-nibble tests, the derivations, the pair-wise
// test) runs under the marks; the keys are marked defined and checked.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/bignum.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"
#include "tests/support/bn_secret_taint.h"
#include "tests/support/kat_file.h"
#include "tests/support/secret_taint.h"

namespace {

BIGNUM *from_hex(const std::string &h) {
  BIGNUM *a = nullptr;
  BN_hex2bn(&a, h.c_str());
  return a;
}

BIGNUM *secret_new() {
  BIGNUM *a = BN_new();
  BN_set_flags(a, BN_FLG_CONSTTIME);
  return a;
}

BIGNUM *secret_copy(const BIGNUM *a) {
  BIGNUM *r = BN_dup(a);
  BN_set_flags(r, BN_FLG_CONSTTIME);
  qtest::secret_number(r);
  return r;
}

int agree(const char *what, bool ok, const BIGNUM *got, const BIGNUM *want) {
  if (got != nullptr) qtest::public_number(got);
  if (ok && (want == nullptr || BN_cmp(got, want) == 0)) return 0;
  std::fprintf(stderr, "%s: wrong result\n", what);
  return 1;
}

// The values every derivation must give, computed on public copies by the
// plain routines.
struct Expected {
  BIGNUM *n, *d_lambda, *d_phi, *dmp1, *dmq1, *iqmp, *r1, *dmp1_phi, *dmq1_phi;
};

// A key holding secret copies of p and q and nothing else.
RSA *key_of_primes(const BIGNUM *p, const BIGNUM *q) {
  RSA *rsa = RSA_new();
  RSA_set0_factors(rsa, secret_copy(p), secret_copy(q));
  return rsa;
}

int check_key(const char *what, RSA *rsa, bool ok, const Expected &want) {
  int failures = 0;
  const std::string w(what);
  failures += agree((w + ": n").c_str(), ok, rsa->n, want.n);
  failures += agree((w + ": d").c_str(), ok, rsa->d, want.d_lambda);
  failures += agree((w + ": dmp1").c_str(), ok, rsa->dmp1, want.dmp1);
  failures += agree((w + ": dmq1").c_str(), ok, rsa->dmq1, want.dmq1);
  failures += agree((w + ": iqmp").c_str(), ok, rsa->iqmp, want.iqmp);
  return failures;
}

// Every secret number of a generated key, marked defined for the checks.
void key_public(const RSA *rsa) {
  const BIGNUM *p = nullptr, *q = nullptr, *dp = nullptr, *dq = nullptr, *qinv = nullptr;
  RSA_get0_factors(rsa, &p, &q);
  RSA_get0_crt_params(rsa, &dp, &dq, &qinv);
  for (const BIGNUM *b : {RSA_get0_private_exponent(rsa), p, q, dp, dq, qinv})
    if (b != nullptr) qtest::public_number(b);
  for (int i = 0; i < sk_RSA_PRIME_INFO_num(rsa->prime_infos); ++i) {
    const RSA_PRIME_INFO *info = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    for (const BIGNUM *b : {info->r, info->d, info->t, info->pp})
      if (b != nullptr) qtest::public_number(b);
  }
}

// One generation of `primes` primes and `bits` bits: 2048 bits of two
// primes take the standards-track generator, the rest the multi-prime one.
int generate(int bits, int primes, const BIGNUM *e) {
  RSA *rsa = RSA_new();
  BIGNUM *e_copy = BN_dup(e);
  int r = rsa != nullptr && e_copy != nullptr ? rsa_multiprime_keygen(rsa, bits, primes, e_copy, nullptr) : 0;
  qtest::public_now(r);
  if (r == 1) key_public(rsa);
  const int checked = r == 1 ? RSA_check_key(rsa) : 0;
  const bool ok = checked == 1 && RSA_modulus_bits(rsa) == bits && RSA_get_multi_prime_extra_count(rsa) == primes - 2;
  if (!ok) std::fprintf(stderr, "generation of %d bits, %d primes: result %d, check %d\n", bits, primes, r, checked);
  BN_free(e_copy);
  RSA_free(rsa);
  return ok ? 0 : 1;
}

}  // namespace

int main() {
  const std::vector<qtest::KatCase> keys = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa/keys.txt");
  const qtest::KatCase *key = nullptr;
  for (const qtest::KatCase &k : keys)
    if (k["Name"] == "two-prime 2048") key = &k;
  if (key == nullptr) return 2;
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *p = from_hex((*key)["P"]), *q = from_hex((*key)["Q"]), *e = from_hex((*key)["E"]);
  Expected want{from_hex((*key)["N"]), BN_new(), nullptr, BN_new(), BN_new(), from_hex((*key)["QInv"]), nullptr, BN_new(), BN_new()};
  {
    BIGNUM *p1 = BN_new(), *q1 = BN_new(), *phi = BN_new(), *lambda = BN_new(), *g = BN_new();
    BN_sub(p1, p, BN_value_one());
    BN_sub(q1, q, BN_value_one());
    BN_mul(phi, p1, q1, ctx);
    BN_gcd(g, p1, q1, ctx);
    BN_div(lambda, nullptr, phi, g, ctx);
    BN_mod_inverse(want.d_lambda, e, lambda, ctx);
    want.d_phi = BN_mod_inverse(nullptr, e, phi, ctx);
    want.r1 = BN_mod_inverse(nullptr, p1, e, ctx);
    BN_mod(want.dmp1, want.d_lambda, p1, ctx);
    BN_mod(want.dmq1, want.d_lambda, q1, ctx);
    BN_mod(want.dmp1_phi, want.d_phi, p1, ctx);
    BN_mod(want.dmq1_phi, want.d_phi, q1, ctx);
    for (BIGNUM *x : {p1, q1, phi, lambda, g}) BN_free(x);
  }

  int failures = 0;
  RSA *rsa = key_of_primes(p, q);
  int r = krvn_rsa_sp800_56b_derive_params_from_pq(rsa, 2048, e, ctx);
  qtest::public_now(r);
  failures += check_key("standards-track derivation", rsa, r == 1, want);
  RSA_free(rsa);

  rsa = key_of_primes(p, q);
  r = RSA_X931_derive_ex(rsa, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, e, nullptr);
  qtest::public_now(r);
  failures += check_key("X9.31 derivation", rsa, r == 1, want);
  RSA_free(rsa);

  // p - 1 and phi as the derivation leaves them, at the primes' widths.
  BIGNUM *ps = secret_copy(p), *qs = secret_copy(q);
  BIGNUM *p1 = secret_new(), *q1 = secret_new(), *phi = secret_new(), *lambda = secret_new(), *g = secret_new();
  const bool derived = krvn_rsa_get_lcm_fixed_top(ctx, ps, qs, lambda, g, p1, q1, phi) == 1;

  // The multi-prime generator's CRT values, from d = e^-1 mod phi left at
  // phi's width as its generator leaves it.
  rsa = key_of_primes(p, q);
  RSA_set0_key(rsa, BN_dup(want.n), BN_dup(e), secret_new());
  auto *factors = sk_BIGNUM_new_null(), *exps = sk_BIGNUM_new_null(), *coeffs = sk_BIGNUM_new_null();
  sk_BIGNUM_push(factors, secret_copy(p));
  sk_BIGNUM_push(factors, secret_copy(q));
  r = derived && krvn_bn_mod_inverse_fixed_top(rsa->d, e, phi, ctx) == 1 &&
      krvn_rsa_multiprime_derive(rsa, 2048, 2, rsa->e, factors, exps, coeffs) == 1 && sk_BIGNUM_num(exps) == 2 &&
      sk_BIGNUM_num(coeffs) == 1;
  qtest::public_now(r);
  if (r == 1) {
    qtest::public_number(rsa->d);
    bn_correct_top(rsa->d);
    failures += agree("multi-prime derivation: d", true, rsa->d, want.d_phi);
    failures += agree("multi-prime derivation: dmp1", true, sk_BIGNUM_value(exps, 0), want.dmp1_phi);
    failures += agree("multi-prime derivation: dmq1", true, sk_BIGNUM_value(exps, 1), want.dmq1_phi);
    failures += agree("multi-prime derivation: iqmp", true, sk_BIGNUM_value(coeffs, 0), want.iqmp);
  } else {
    failures += agree("multi-prime derivation", false, nullptr, nullptr);
  }
  for (auto *st : {factors, exps, coeffs}) sk_BIGNUM_pop_free(st, BN_clear_free);
  RSA_free(rsa);
  int coprime = derived ? BN_are_coprime(p1, e, ctx) : 0;
  qtest::public_now(coprime);
  failures += agree("coprimality of p - 1 and e", coprime == 1, nullptr, nullptr);
  BIGNUM *r1 = secret_new(), *d = secret_new();
  failures += agree("(p - 1)^-1 mod e", derived && BN_mod_inverse(r1, p1, e, ctx) != nullptr, r1, want.r1);
  failures += agree("e^-1 mod phi", derived && BN_mod_inverse(d, e, phi, ctx) != nullptr, d, want.d_phi);

  for (BIGNUM *s : {ps, qs, p1, q1, phi, lambda, g}) qtest::public_number(s);
  for (BIGNUM *x : {p, q, e, ps, qs, p1, q1, phi, lambda, g, r1, d, want.n, want.d_lambda, want.d_phi, want.dmp1,
                    want.dmq1, want.iqmp, want.r1, want.dmp1_phi, want.dmq1_phi})
    BN_clear_free(x);
  BN_CTX_free(ctx);
  BIGNUM *f4 = BN_new();
  BN_set_word(f4, 65537);
  for (const auto &[bits, primes] : {std::pair{2048, 2}, std::pair{1024, 2}, std::pair{1536, 3}, std::pair{4096, 4}})
    failures += generate(bits, primes, f4);
  BN_free(f4);
  std::printf("%s\n", failures == 0 ? "taint run: every derivation agreed" : "taint run: derivations failed");
  return failures == 0 ? 0 : 1;
}
