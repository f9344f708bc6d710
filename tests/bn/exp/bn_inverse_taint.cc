// Run under Valgrind's memcheck: the flagged modular inverse with its
// secret operand's words marked undefined, so that any branch or memory
// index computed from them is reported. A value modulo the P-256 prime and
// modulo a 2048-bit odd modulus (that one also secret), and a public e
// modulo a secret even modulus, RSA's lambda. Each result is compared, once
// marked defined, with the plain inverse of the same operands.
#include <cstdio>
#include <initializer_list>

#include "crypto/bn/bn_local.h"
#include "include/korvane/bn.h"
#include "tests/support/nist_prime_curves.h"
#include "tests/support/bn_secret_taint.h"
#include "tests/support/secret_taint.h"

namespace {

uint64_t next(uint64_t &s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A value of exactly `words` words from the seed, its top bit set.
BIGNUM *random_value(int words, uint64_t seed) {
  BIGNUM *a = BN_new();
  bn_expand_words(a, words);
  for (int i = 0; i < words; ++i) a->d[i] = static_cast<BN_ULONG>(next(seed) >> 16);
  a->d[words - 1] |= 0x80000000u;
  a->top = words;
  return a;
}

// 0 when the flagged inverse with the chosen operands secret equals the
// plain one; the operands are left defined again.
int run(const char *name, BIGNUM *a, BIGNUM *n, bool a_secret, bool n_secret, BN_CTX *ctx) {
  BIGNUM *want = BN_mod_inverse(nullptr, a, n, ctx);
  if (want == nullptr) {
    std::fprintf(stderr, "%s: no plain inverse\n", name);
    return 1;
  }
  BN_set_flags(a_secret ? a : n, BN_FLG_CONSTTIME);
  if (a_secret) qtest::secret_number(a);
  if (n_secret) qtest::secret_number(n);
  BIGNUM *got = BN_new();
  const bool ok = BN_mod_inverse(got, a, n, ctx) != nullptr;
  qtest::public_number(got);
  qtest::public_number(a);
  qtest::public_number(n);
  const bool same = ok && BN_cmp(got, want) == 0;
  if (!same) std::fprintf(stderr, "%s: the flagged inverse differs\n", name);
  BN_free(got);
  BN_free(want);
  return same ? 0 : 1;
}

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  int failures = 0;
  {
    BIGNUM *p = nullptr;
    BN_hex2bn(&p, qtest::kP256.p);
    BIGNUM *a = random_value(8, 1);
    BN_rshift1(a, a);
    failures += run("P-256 prime", a, p, true, false, ctx);
    BN_free(a);
    BN_free(p);
  }
  {
    BIGNUM *n = random_value(64, 2);
    BN_set_bit(n, 0);
    BIGNUM *a = random_value(63, 3);
    failures += run("2048-bit odd modulus", a, n, true, false, ctx);
    failures += run("2048-bit secret odd modulus", a, n, true, true, ctx);
    BN_free(a);
    BN_free(n);
  }
  {
    // lambda = lcm(p - 1, q - 1) of two odd 1024-bit values; e public.
    BIGNUM *p1 = random_value(32, 4), *q1 = random_value(32, 5), *g = BN_new(), *lambda = BN_new();
    BN_clear_bit(p1, 0);
    BN_clear_bit(q1, 0);
    BN_mul(lambda, p1, q1, ctx);
    BN_gcd(g, p1, q1, ctx);
    BN_div(lambda, nullptr, lambda, g, ctx);
    BIGNUM *e = BN_new();
    BN_set_word(e, 65537);
    failures += run("e modulo a secret lambda", e, lambda, false, true, ctx);
    for (BIGNUM *x : {p1, q1, g, lambda, e}) BN_free(x);
  }
  BN_CTX_free(ctx);
  std::printf("%s\n", failures == 0 ? "taint run: every inverse agreed" : "taint run: inverses differed");
  return failures == 0 ? 0 : 1;
}
