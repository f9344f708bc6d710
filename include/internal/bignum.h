// What other modules use of big numbers beyond the public interface: word
// access for code that keeps values at a fixed length, the fixed-top forms
// of constant-time callers, the pool's library context and the windowed
// non-adjacent form of scalars.
#ifndef QUORIX_INTERNAL_BIGNUM_H
#define QUORIX_INTERNAL_BIGNUM_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bn.h"

extern "C" {

int bn_get_top(const BIGNUM *a);
int bn_get_dmax(const BIGNUM *a);
BN_ULONG *bn_get_words(const BIGNUM *a);
void bn_set_all_zero(BIGNUM *a);
int bn_copy_words(BN_ULONG *out, const BIGNUM *in, int size);
void bn_set_static_words(BIGNUM *a, const BN_ULONG *words, int size);
int bn_set_words(BIGNUM *a, const BN_ULONG *words, int num);
// The digits, least significant first; freed by the caller.
signed char *bn_compute_wNAF(const BIGNUM *scalar, int w, uint32_t *ret_len);

BIGNUM *bn_expand_words(BIGNUM *a, int words);
void bn_correct_top(BIGNUM *a);
void bn_correct_top_consttime(BIGNUM *a);
int bn_lshift_fixed_top(BIGNUM *r, const BIGNUM *a, int n);
int bn_rshift_fixed_top(BIGNUM *r, const BIGNUM *a, int n);
int bn_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
int bn_sqr_fixed_top(BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);
int bn_div_fixed_top(BIGNUM *dv, BIGNUM *rm, const BIGNUM *num, const BIGNUM *divisor,
                     BN_CTX *ctx);
int bn_mod_add_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int bn_mod_sub_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
// Both powers of the CRT on fixed-top numbers: the results keep their
// modulus' width, so no branch looks at their leading words.
int bn_mod_exp_mont_consttime_x2_fixed_top(BIGNUM *rr1, const BIGNUM *a1, const BIGNUM *p1,
                                           const BIGNUM *m1, BN_MONT_CTX *in_mont1, BIGNUM *rr2,
                                           const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m2,
                                           BN_MONT_CTX *in_mont2, BN_CTX *ctx);
int krvn_bn_mask_bits_fixed_top(BIGNUM *a, int n);
int krvn_bn_is_word_fixed_top(const BIGNUM *a, BN_ULONG w);
// len big-endian bytes (at least one) as a number of exactly (len + 3) / 4
// words, leading zero words kept, for secret bytes such as a nonce's.
int krvn_bn_bin2bn_fixed_top(BIGNUM *r, const unsigned char *s, int len);

KRVN_LIB_CTX *krvn_bn_get_libctx(BN_CTX *ctx);
int krvn_bn_priv_rand_range_fixed_top(BIGNUM *r, const BIGNUM *range, unsigned int strength,
                                      BN_CTX *ctx);
int krvn_bn_gen_dsa_nonce_fixed_top(BIGNUM *out, const BIGNUM *range, const BIGNUM *priv,
                                    const unsigned char *message, size_t message_len,
                                    BN_CTX *ctx);

// Binary-field arithmetic for secret elements: operands of at most the
// field's width (p[0] / 32 + 1 words; a wider one is refused), results of
// exactly that width, and no branch, table index or length taken from the
// values. The inversion is blinded by a random factor; widening brings a
// reduced element to the field's width.
int bn_gf2m_widen_fixed_top(BIGNUM *a, const int p[]);
int bn_gf2m_add_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[]);
int bn_gf2m_mod_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[]);
int bn_gf2m_mod_sqr_fixed_top(BIGNUM *r, const BIGNUM *a, const int p[]);
int bn_gf2m_mod_inv_fixed_top(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx);

// Field arithmetic for the constant-time curve ladder. Values stay at their
// modulus' word count: a is padded with zero words up to `words`; the sums
// take a, b below m (fastest when both have m's word count); the NIST
// product takes a, b below the prime that `reduce` names. A value public by
// construction is published (the secret-taint runs told, its length
// normalised); a zero test of one reads every word.
int krvn_bn_widen_fixed_top(BIGNUM *a, int words);
int krvn_bn_mod_add_full_width(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int krvn_bn_mod_sub_full_width(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int krvn_bn_nist_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_nist_mod_fn reduce);
void krvn_bn_publish(BIGNUM *a);
// The length of a secret value normalised and told public, its words not.
void krvn_bn_correct_top_public_length(BIGNUM *a);
// Secret values at widths fixed by public sizes (RSA's p - 1, lambda, d and
// the CRT exponents from the primes' word count): r = a - w at a's width
// (a >= w); the schoolbook product at a->top + b->top words (r distinct
// from both); all ones when a has a bit at or above position `bits`;
// r = a mod m at m's width (a >= 0); gcd(a, b) at the wider operand's
// width and their lcm at twice it (a, b > 0); a^-1 mod n at n's width,
// n > 1 of a parity that is public, 0 with BN_R_NO_INVERSE where none
// exists; r = |a - b| at the wider operand's width (a, b >= 0, r may be
// either), with all ones in *a_below_b when a < b.
int krvn_bn_sub_word_fixed_top(BIGNUM *r, const BIGNUM *a, BN_ULONG w);
int krvn_bn_abs_sub_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_ULONG *a_below_b);
int krvn_bn_mul_consttime_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
BN_ULONG krvn_bn_bits_above_consttime(const BIGNUM *a, int bits);
int krvn_bn_mod_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx);
int krvn_bn_lcm_fixed_top(BIGNUM *lcm, BIGNUM *gcd, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
int krvn_bn_mod_inverse_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx);
// The quick sum, difference and left shift of residues below m, normalised,
// on stack words where m has a curve prime's size.
int krvn_bn_mod_add_reduced(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int krvn_bn_mod_sub_reduced(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int krvn_bn_mod_lshift_reduced(BIGNUM *r, const BIGNUM *a, int shift, const BIGNUM *m);
int krvn_bn_is_zero_public(const BIGNUM *a);

}

#endif
