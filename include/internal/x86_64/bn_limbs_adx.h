// The x86-64 host's limb routines on mulx with the adcx and adox carry
// chains (bn_limbs_adx.cc, and the generated bn_mont16_adx.cc and
// bn_mont_blocks_adx.cc). The toolkit reaches them only through the
// host's path record (include/internal/x86_64/x86_path.h), chosen when the
// capability word has KRVN_X86_ADX.
#ifndef QUORIX_CRYPTO_BN_X86_64_BN_LIMBS_ADX_H
#define QUORIX_CRYPTO_BN_X86_64_BN_LIMBS_ADX_H

#include <cstdint>

#include "include/internal/bn_limbs.h"

extern "C" {

// s[0 .. k - 1] += x[0 .. k - 1] * m, returning the carry limb. k >= 0.
uint64_t krvn_bn_limbs_addmul_adx(uint64_t *s, const uint64_t *x, long k, uint64_t m);
// The row loops of the products and the reduction, each row in the
// assembly loop: t[0 .. ka + kb - 1] = a * b; the cross products of a^2
// added into s[1 .. 2k - 2] (s zero on entry, the doubling and the squares
// left to the caller); the Montgomery reduction of s[0 .. 2k - 1], as
// krvn_bn_limbs_mont_reduce describes, returning the carry.
void krvn_bn_limbs_product_adx(uint64_t *t, const uint64_t *a, long ka, const uint64_t *b, long kb);
void krvn_bn_limbs_square_cross_adx(uint64_t *s, const uint64_t *a, long k);
uint64_t krvn_bn_limbs_reduce_adx(uint64_t *s, const uint64_t *n, long k, uint64_t n0);
// s[0 .. 2k - 1] = 2 s + a_i^2 at every limb 2i: the square from its cross
// products.
void krvn_bn_limbs_double_add_squares_adx(uint64_t *s, const uint64_t *a, long k);
// r = a + b and r = a - b over 4 quads limbs (quads >= 1), returning the
// carry or borrow out (bn_words_quads.cc, plain adc and sbb chains).
uint64_t krvn_bn_limbs_add_quads_x86(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads);
uint64_t krvn_bn_limbs_sub_quads_x86(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads);
// s[0 .. k - 1] -= x[0 .. k - 1] * w (w below 2^32); returns the limb
// still to be taken from s[k] (the multiple's top plus the borrow).
uint64_t krvn_bn_limbs_submul_adx(uint64_t *s, const uint64_t *x, long k, uint64_t w);
// mid[0 .. k - 1] = lo + hi + mid (neg 0) or lo + hi - mid (neg 1) over k
// limbs, k a positive multiple of 4; returns the carry word, -1 to 2.
long krvn_bn_limbs_karatsuba_mid_adx(uint64_t *mid, const uint64_t *lo, const uint64_t *hi, long k, int neg);
// s[0 .. 2k - 1] = a * b (a^2 when b is a) reduced as
// krvn_bn_limbs_mont_reduce describes, for 2 <= k <= 9, each count's rows
// laid out straight; returns the carry out of the upper half.
uint64_t krvn_bn_limbs_mont_small_adx(uint64_t *s, const uint64_t *a, const uint64_t *b, const uint64_t *n,
                                      uint64_t n0, int k);
// r = a * b * 2^(-1024) mod n and r = a^2 * 2^(-1024) mod n over 16 limbs
// (bn_mont16_adx.cc), a and b below 2^1024, the result fully reduced; r
// may be a or b, never n.
void krvn_bn_limbs_mont_mul16_adx(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n,
                                  uint64_t n0);
void krvn_bn_limbs_mont_sqr16_adx(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
// The same over 24 and 32 limbs (bn_mont_blocks_adx.cc).
void krvn_bn_limbs_mont_mul24_adx(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n,
                                  uint64_t n0);
void krvn_bn_limbs_mont_sqr24_adx(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
void krvn_bn_limbs_mont_mul32_adx(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n,
                                  uint64_t n0);
void krvn_bn_limbs_mont_sqr32_adx(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
// r[0 .. 7] = a[0 .. 3] * b[0 .. 3] over limbs; r overlaps neither operand.
void krvn_bn_limbs_mul4_adx(uint64_t *r, const uint64_t *a, const uint64_t *b);
// r[0 .. 7] = a[0 .. 3]^2 over limbs; r does not overlap a.
void krvn_bn_limbs_sqr4_adx(uint64_t *r, const uint64_t *a);
}

#endif
