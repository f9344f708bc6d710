// The value record, Montgomery contexts and the internal forms of modular
// products, powers and inverses that other modules call (the curves' and
// the CRT's fixed-length code reads the words directly): the fixed-top forms keep as many
// words in use as the modulus so that constant-time callers never branch
// on a result's length.
#ifndef QUORIX_CRYPTO_BN_BN_MODULAR_H
#define QUORIX_CRYPTO_BN_BN_MODULAR_H

#include <cstdint>

#include "include/internal/bignum.h"
#include "include/korvane/bn.h"

// Magnitude = sum of d[i] * 2^(32 i) for i < top; 0 <= top <= dmax.
struct bignum_st {
  BN_ULONG *d;
  int32_t top;
  int32_t dmax;
  int32_t neg;
  int32_t flags;
};

struct bn_mont_ctx_st {
  int32_t ri;  // bits of R: N's bit length rounded up to whole words
  BIGNUM RR;   // R^2 mod N, held at N's word count
  BIGNUM N;
  BIGNUM Ni;  // kept for the record's layout; nothing computes with it
  BN_ULONG nprime[2];  // -N^(-1) mod 2^64, low word first
  int32_t flags;
};

// The largest modulus, in words, that the fixed-window power accepts.
constexpr int kBnConstTimeMaxWords = 0x7FFFFFFF / 4 / 256;

extern "C" {

void BN_MONT_CTX_init(BN_MONT_CTX *mont);
int krvn_bn_mont_ctx_set(BN_MONT_CTX *mont, const BIGNUM *modulus, int ri,
                         const unsigned char *rr, size_t rrlen, uint32_t nlo, uint32_t nhi);
int krvn_bn_mont_ctx_eq(const BN_MONT_CTX *m1, const BN_MONT_CTX *m2);

int bn_to_mont_fixed_top(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx);
int bn_from_mont_fixed_top(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx);
int bn_mul_mont_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                          BN_CTX *ctx);
int bn_mul_mont(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                const BN_ULONG *nprime, int num);
int bn_mul_mont_int(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                    const BN_ULONG *nprime, int num);
int bn_mul4x_mont_int(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np,
                      const BN_ULONG *nprime, int num);

int bn_mod_exp_mont_fixed_top(BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                              BN_CTX *ctx, BN_MONT_CTX *in_mont);
int bn_exp_gather_power(BIGNUM *b, int top, const BN_ULONG *table, int idx, int window);

// *pnoinv = 1 when no inverse exists (modulus 0 or +-1, or a common factor).
BIGNUM *int_bn_mod_inverse(BIGNUM *in, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx,
                           int *pnoinv);
}

// R mod N (1 in Montgomery form) at N's word count.
int krvn_bn_mont_one(BIGNUM *r, BN_MONT_CTX *mont, BN_CTX *ctx);

#endif
