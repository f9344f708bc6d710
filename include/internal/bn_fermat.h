// The inverse modulo an odd prime of curve-order size by Fermat's exponent,
// on fixed-width words and the small Montgomery products.
#ifndef QUORIX_CRYPTO_BN_BN_FERMAT_H
#define QUORIX_CRYPTO_BN_BN_FERMAT_H

#include "include/korvane/bn.h"

extern "C" {

// r = a^(N - 2) mod N for the context's modulus N (a^-1 when N is prime),
// at N's word count (fixed top), for N of 3 to 18 words (4 to 18 where the build has no
// 64-bit limbs) and a non-negative a of at most twice N's width. The
// exponent is public, so the walk over it is fixed by N alone; a only
// meets Montgomery products and masked sums at N's width. Returns 1, or
// 0 with nothing written or recorded when N or a has another shape.
int krvn_bn_mod_inverse_fermat_fixed_top(BIGNUM *r, const BIGNUM *a, const BN_MONT_CTX *mont);

}

#endif
