// Run under Valgrind's memcheck: the words of each base and exponent are
// marked undefined while the modulus stays public, so that any branch or
// memory index the fixed-window power computes from them is reported, the
// normalising of its result included. Each modulus is a prime p with a
// private exponent d = 65539^-1 mod (p - 1) (65537 divides p - 1 for the
// P-256 prime), so a base of s^65539 comes back as s: results below 2^32
// and the result 1 leave most words zero, which is where a branching
// normalisation would show. Results are marked defined before they are
// compared.
#include <cstdio>
#include <initializer_list>

#include "crypto/bn/bn_local.h"
#include "tests/support/secret_taint.h"

namespace {

BIGNUM *from_hex(const char *h) {
  BIGNUM *b = nullptr;
  BN_hex2bn(&b, h);
  return b;
}

void mark_secret(const BIGNUM *a) {
  VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(a), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(a)));
}

// The record too: its top is the result's length.
void mark_public(BIGNUM *a) {
  qtest::public_now(*a);
  VALGRIND_MAKE_MEM_DEFINED(bn_get_words(a), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_dmax(a)));
}

struct Case {
  const char *name;
  BIGNUM *base, *want;
};

// One prime's cases, all with the exponent d: 0 when every power came back
// right.
int run(const char *name, const BIGNUM *p, BN_CTX *ctx) {
  int failures = 0;
  BIGNUM *e = BN_new(), *pm1 = BN_dup(p), *d = BN_new(), *r = BN_new(), *r2 = BN_new();
  BN_set_word(e, 65539);
  BN_sub_word(pm1, 1);
  if (BN_mod_inverse(d, e, pm1, ctx) == nullptr) return 1;
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  if (mont == nullptr || !BN_MONT_CTX_set(mont, p, ctx)) return 1;

  // s^65539 for a one-word s, 1 itself, and a full-width base whose power
  // the sliding-window method gives beforehand.
  Case cases[] = {{"small result", BN_new(), from_hex("9E3779B9")},
                  {"one", from_hex("1"), from_hex("1")},
                  {"full width", BN_dup(p), BN_new()}};
  BN_mod_exp_mont(cases[0].base, cases[0].want, e, p, ctx, mont);
  BN_sub_word(cases[2].base, 3);
  BN_mod_exp_mont(cases[2].want, cases[2].base, d, p, ctx, mont);

  for (const Case &c : cases) {
    for (BN_MONT_CTX *m : {static_cast<BN_MONT_CTX *>(nullptr), mont}) {
      mark_secret(c.base);
      mark_secret(d);
      int ok = BN_mod_exp_mont_consttime(r, c.base, d, p, ctx, m);
      qtest::public_now(ok);
      mark_public(r);
      if (ok != 1 || BN_cmp(r, c.want) != 0) {
        std::fprintf(stderr, "%s, %s: wrong power\n", name, c.name);
        ++failures;
      }
    }
  }
  // The paired form, as the private-key operation calls it: each pairing of
  // the small results with the others.
  for (int i = 0; i < 3; ++i) {
    const Case &c1 = cases[i], &c2 = cases[(i + 1) % 3];
    mark_secret(c1.base);
    mark_secret(c2.base);
    mark_secret(d);
    int ok = BN_mod_exp_mont_consttime_x2(r, c1.base, d, p, mont, r2, c2.base, d, p, nullptr, ctx);
    qtest::public_now(ok);
    mark_public(r);
    mark_public(r2);
    if (ok != 1 || BN_cmp(r, c1.want) != 0 || BN_cmp(r2, c2.want) != 0) {
      std::fprintf(stderr, "%s, %s with %s: wrong paired power\n", name, c1.name, c2.name);
      ++failures;
    }
  }

  for (const Case &c : cases) {
    BN_free(c.base);
    BN_free(c.want);
  }
  BN_MONT_CTX_free(mont);
  for (BIGNUM *x : {e, pm1, d, r, r2}) BN_free(x);
  return failures;
}

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *p2048 = BN_get_rfc3526_prime_2048(nullptr);
  // The P-256 prime: 8 words; the 2048-bit group prime: 64 words, the
  // largest window.
  int failures = run("256 bits", BN_get0_nist_prime_256(), ctx) + run("2048 bits", p2048, ctx);
  BN_free(p2048);
  BN_CTX_free(ctx);
  if (failures != 0) std::fprintf(stderr, "%d powers failed\n", failures);
  return failures != 0;
}
