// RSA key generation and the key checks: the derivations that parameter
// import reuses and the checks that the key managers call.
#ifndef QUORIX_INTERNAL_RSA_GEN_H
#define QUORIX_INTERNAL_RSA_GEN_H

#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"

extern "C" {

int krvn_rsa_multiprime_derive(RSA *rsa, int bits, int primes, BIGNUM *e_value, KORVANE_STACK_OF(BIGNUM) *factors,
                               KORVANE_STACK_OF(BIGNUM) *exps, KORVANE_STACK_OF(BIGNUM) *coeffs);
int krvn_rsa_check_public_exponent(const BIGNUM *e);

int krvn_rsa_sp800_56b_generate_key(RSA *rsa, int nbits, const BIGNUM *efixed, BN_GENCB *cb);
int krvn_rsa_fips186_4_gen_prob_primes(RSA *rsa, int nbits, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb);
int krvn_rsa_sp800_56b_derive_params_from_pq(RSA *rsa, int nbits, const BIGNUM *e, BN_CTX *ctx);
int krvn_rsa_get_lcm(BN_CTX *ctx, const BIGNUM *p, const BIGNUM *q, BIGNUM *lcm, BIGNUM *gcd, BIGNUM *p1,
                     BIGNUM *q1, BIGNUM *p1q1);
// The same values at widths fixed by the primes' word count (p1, q1 and
// gcd at it, p1q1 and lcm at twice it), for callers that go on computing.
int krvn_rsa_get_lcm_fixed_top(BN_CTX *ctx, const BIGNUM *p, const BIGNUM *q, BIGNUM *lcm, BIGNUM *gcd, BIGNUM *p1,
                               BIGNUM *q1, BIGNUM *p1q1);
// dmp1 = d mod p1 and dmq1 = d mod q1, read at d's width; normalised, their
// lengths told public (the key's encoding shows them).
int krvn_rsa_crt_exponents(BIGNUM *dmp1, BIGNUM *dmq1, const BIGNUM *d, const BIGNUM *p1, const BIGNUM *q1,
                           BN_CTX *ctx);
int krvn_rsa_check_pminusq_diff(BIGNUM *diff, const BIGNUM *p, const BIGNUM *q, int nbits);
int krvn_rsa_sp800_56b_pairwise_test(RSA *rsa, BN_CTX *ctx);

int rsa_validate_keypair_multiprime(const RSA *key, BN_GENCB *cb);
int krvn_rsa_validate_pairwise(const RSA *key);
int krvn_rsa_validate_public(const RSA *key);
int krvn_rsa_validate_private(const RSA *key);

int krvn_rsa_sp800_56b_check_public(const RSA *rsa);
int krvn_rsa_sp800_56b_check_private(const RSA *rsa);
int krvn_rsa_sp800_56b_check_keypair(const RSA *rsa, const BIGNUM *efixed, int strength, int nbits);
int krvn_rsa_sp800_56b_validate_strength(int nbits, int strength);
int krvn_rsa_check_prime_factor(BIGNUM *p, BIGNUM *e, int nbits, BN_CTX *ctx);
int krvn_rsa_check_prime_factor_range(const BIGNUM *p, int nbits, BN_CTX *ctx);
int krvn_rsa_check_private_exponent(const RSA *rsa, int nbits, BN_CTX *ctx);
int krvn_rsa_sp800_56b_check_crt_components(const RSA *rsa, BN_CTX *ctx);

}

#endif
