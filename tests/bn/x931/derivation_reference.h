// The two RSA prime derivations written straight from the standards over
// GMP, as the independent side of the differential tests (host only):
// ANSI X9.31 (auxiliary primes, then p = Xp + ((Rp - Xp) mod p1 p2) stepped
// by p1 p2) and FIPS 186-4 B.3.6 with C.9 for a given start X.
#ifndef QUORIX_TESTS_BN_X931_DERIVATION_REFERENCE_H
#define QUORIX_TESTS_BN_X931_DERIVATION_REFERENCE_H

#include <gmp.h>

namespace refprime {

// GMP's own test, with enough rounds that a composite never passes here.
inline bool is_prime(mpz_srcptr n) { return mpz_probab_prime_p(n, 40) > 0; }

// The smallest prime >= x (x > 2).
inline void smallest_prime_at_or_above(mpz_ptr out, mpz_srcptr x) {
  mpz_set(out, x);
  if (mpz_even_p(out)) mpz_add_ui(out, out, 1);
  while (!is_prime(out)) mpz_add_ui(out, out, 2);
}

// The residue modulo m1 m2 that is 1 modulo m1 and -1 modulo m2.
inline bool crt_plus_minus_one(mpz_ptr r, mpz_srcptr m1, mpz_srcptr m2) {
  mpz_t a, b, m;
  mpz_inits(a, b, m, nullptr);
  const bool ok = mpz_invert(a, m2, m1) != 0 && mpz_invert(b, m1, m2) != 0;
  if (ok) {
    mpz_mul(a, a, m2);
    mpz_mul(b, b, m1);
    mpz_sub(r, a, b);
    mpz_mul(m, m1, m2);
    mpz_mod(r, r, m);
  }
  mpz_clears(a, b, m, nullptr);
  return ok;
}

// The first value >= x that is r modulo m.
inline void first_of_class(mpz_ptr out, mpz_srcptr x, mpz_srcptr r, mpz_srcptr m) {
  mpz_sub(out, r, x);
  mpz_mod(out, out, m);
  mpz_add(out, out, x);
}

// gcd(p - 1, e) = 1 and p prime.
inline bool acceptable(mpz_srcptr p, mpz_srcptr e) {
  mpz_t t;
  mpz_init(t);
  mpz_sub_ui(t, p, 1);
  mpz_gcd(t, t, e);
  const bool ok = mpz_cmp_ui(t, 1) == 0 && is_prime(p);
  mpz_clear(t);
  return ok;
}

// ANSI X9.31: p1, p2 the smallest primes >= Xp1, Xp2; p the smallest
// prime >= Xp with p = 1 mod p1, p = -1 mod p2 and gcd(p - 1, e) = 1.
inline bool x931(mpz_ptr p, mpz_ptr p1, mpz_ptr p2, mpz_srcptr Xp, mpz_srcptr Xp1,
                 mpz_srcptr Xp2, mpz_srcptr e) {
  smallest_prime_at_or_above(p1, Xp1);
  smallest_prime_at_or_above(p2, Xp2);
  mpz_t rp, step;
  mpz_inits(rp, step, nullptr);
  const bool ok = crt_plus_minus_one(rp, p1, p2);
  if (ok) {
    mpz_mul(step, p1, p2);
    first_of_class(p, Xp, rp, step);
    while (!acceptable(p, e)) mpz_add(p, p, step);
  }
  mpz_clears(rp, step, nullptr);
  return ok;
}

// FIPS 186-4 C.9 from a given X: Y = X + ((R - X) mod 2 r1 r2) stepped by
// 2 r1 r2 until gcd(Y - 1, e) = 1 and Y is prime; false when Y reaches
// 2^(nlen/2) first or after 20 nlen / 2 steps, the generator's own bound
// (with a smaller one the model gives up on rare starts from which the
// generator goes on to its prime).
inline bool c9(mpz_ptr Y, mpz_srcptr X, mpz_srcptr r1, mpz_srcptr r2, int nlen, mpz_srcptr e) {
  mpz_t r1x2, R, step, limit;
  mpz_inits(r1x2, R, step, limit, nullptr);
  mpz_mul_2exp(r1x2, r1, 1);
  mpz_ui_pow_ui(limit, 2, static_cast<unsigned long>(nlen / 2));
  bool ok = crt_plus_minus_one(R, r1x2, r2);
  if (ok) {
    mpz_mul(step, r1x2, r2);
    first_of_class(Y, X, R, step);
    ok = false;
    for (int i = 0; i < 20 * (nlen / 2) && mpz_cmp(Y, limit) < 0 && !ok; ++i) {
      ok = acceptable(Y, e);
      if (!ok) mpz_add(Y, Y, step);
    }
  }
  mpz_clears(r1x2, R, step, limit, nullptr);
  return ok;
}

// FIPS 186-4 B.3.6 steps 4 and 5 from given Xp1, Xp2 and Xp.
inline bool fips186_4(mpz_ptr p, mpz_ptr p1, mpz_ptr p2, mpz_srcptr Xp, mpz_srcptr Xp1,
                      mpz_srcptr Xp2, int nlen, mpz_srcptr e) {
  smallest_prime_at_or_above(p1, Xp1);
  smallest_prime_at_or_above(p2, Xp2);
  return c9(p, Xp, p1, p2, nlen, e);
}

}  // namespace refprime

#endif
