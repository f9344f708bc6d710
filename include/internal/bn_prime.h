// The primality routines that key generation and the key checks share.
#ifndef QUORIX_INCLUDE_INTERNAL_BN_PRIME_H
#define QUORIX_INCLUDE_INTERNAL_BN_PRIME_H

#include "include/korvane/bn.h"

#ifdef __cplusplus
extern "C" {
#endif

int krvn_bn_miller_rabin_is_prime(const BIGNUM *w, int iterations, BN_CTX *ctx, BN_GENCB *cb,
                                  int enhanced, int *status);
int krvn_bn_check_prime(const BIGNUM *w, int checks, BN_CTX *ctx, int do_trial_division,
                        BN_GENCB *cb);
int krvn_bn_check_generated_prime(const BIGNUM *w, int checks, BN_CTX *ctx, BN_GENCB *cb);
const BIGNUM *krvn_bn_get0_small_factors(void);
// The p, q and g of built-in finite-field group `index` (0..13, in the order
// of the named-group table), read-only static numbers shared by every
// opener; 0 for any other index.
int krvn_bn_get0_ffc_group(int index, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g);
// The numbers of the SRP groups (RFC 5054; from 3072 bits on the RFC 3526
// primes) as read-only static objects, so that read-only tables elsewhere
// can point at them.
extern const BIGNUM krvn_bn_srp_prime_1024, krvn_bn_srp_prime_1536, krvn_bn_srp_prime_2048;
extern const BIGNUM krvn_bn_rfc3526_prime_3072, krvn_bn_rfc3526_prime_4096;
extern const BIGNUM krvn_bn_rfc3526_prime_6144, krvn_bn_rfc3526_prime_8192;
extern const BIGNUM krvn_bn_generator_2, krvn_bn_generator_5, krvn_bn_generator_19;

#ifdef __cplusplus
}
#endif

#endif
