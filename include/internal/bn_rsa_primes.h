// The derivations of RSA prime factors from auxiliary primes (ANSI X9.31 and
// FIPS 186-4 appendices B.3.6 and C.9) that RSA key generation builds on.
// Optional starting values let tests reproduce a derivation exactly.
#ifndef QUORIX_INCLUDE_INTERNAL_BN_RSA_PRIMES_H
#define QUORIX_INCLUDE_INTERNAL_BN_RSA_PRIMES_H

#include "include/korvane/bn.h"

#ifdef __cplusplus
extern "C" {
#endif

/* R = (m2^-1 mod m1) m2 - (m1^-1 mod m2) m1, made non-negative: the residue
 * modulo m1 m2 (returned in m1m2) that is 1 modulo m1 and -1 modulo m2. */
int krvn_bn_rsa_crt_residue(BIGNUM *R, BIGNUM *m1m2, const BIGNUM *m1, const BIGNUM *m2,
                            BN_CTX *ctx);

/* The first probable prime at or above Xpi (made odd). */
int bn_x931_derive_pi(BIGNUM *pi, const BIGNUM *Xpi, BN_CTX *ctx, BN_GENCB *cb);

/* The first probable prime at or above Xp1 by exactly `rounds` Miller-Rabin
 * rounds after trial division. */
int bn_rsa_fips186_4_find_aux_prob_prime(const BIGNUM *Xp1, BIGNUM *p1, BN_CTX *ctx, int rounds,
                                         BN_GENCB *cb);

/* One prime factor p of an nlen-bit modulus with public exponent e; the
 * random start goes to Xpout. p1, p2, Xp, Xp1 and Xp2 may be null (drawn or
 * kept in temporaries); given ones are used as they are. */
int krvn_bn_rsa_fips186_4_gen_prob_primes(BIGNUM *p, BIGNUM *Xpout, BIGNUM *p1, BIGNUM *p2,
                                          const BIGNUM *Xp, const BIGNUM *Xp1,
                                          const BIGNUM *Xp2, int nlen, const BIGNUM *e,
                                          BN_CTX *ctx, BN_GENCB *cb);

/* A probable prime Y with 2 r1 | Y - 1 and r2 | Y + 1 and gcd(Y - 1, e) = 1,
 * from the start Xin or, when null, a random one returned in X. */
int krvn_bn_rsa_fips186_4_derive_prime(BIGNUM *Y, BIGNUM *X, const BIGNUM *Xin,
                                       const BIGNUM *r1, const BIGNUM *r2, int nlen,
                                       const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb);

/* r = ceiling(2^256 / sqrt(2)); shifted to a prime's size, the bound that an
 * RSA prime must exceed. */
int krvn_bn_set_inv_sqrt2(BIGNUM *r);

#ifdef __cplusplus
}
#endif

#endif
