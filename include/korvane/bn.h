/* Arbitrary-precision integers: values, arithmetic, the temporary pool,
 * text and serial forms. Words are 32 bits on every build. */
#ifndef KORVANE_BN_H
#define KORVANE_BN_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/bnerr.h"
#include "korvane/crypto.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares an arbitrary-precision integer interface in which results go mostly through the first
   parameter and inputs are const. Numbers enter from words, byte strings or text, pass through
   arithmetic, and leave through the matching writers. Many operations also take a BN_CTX, the pool
   that lends them temporaries. Repeated work with one modulus goes through a prepared object,
   BN_RECP_CTX or BN_MONT_CTX, which has to be set for that modulus first. Exponentiation,
   blinding, prime search and binary fields are layered on these parts. */
typedef uint32_t BN_ULONG;
/* These three constants describe BN_ULONG and have to change together with it. An n-bit value
   needs (n + 31) / 32 words, so 521 bits take 17. */
#define BN_BITS2 32
#define BN_BYTES 4
/* The cast keeps the mask in the word type. Applied to a 64-bit intermediate it leaves the low
   word: 0x100000003 becomes 3. */
#define BN_MASK2 ((BN_ULONG)0xFFFFFFFFu)

/* ---- value flags ---- */
#define BN_FLG_MALLOCED 0x01
/* Each flag is a bit of its own, so flags join with OR: 0x01 | 0x08 gives 0x09. A new flag needs
   an unused bit. */
#define BN_FLG_STATIC_DATA 0x02
#define BN_FLG_CONSTTIME 0x04
#define BN_FLG_SECURE 0x08

/* ---- life cycle and copying ---- */
BIGNUM *BN_new(void);
BIGNUM *BN_secure_new(void);
void BN_free(BIGNUM *a);
void BN_clear_free(BIGNUM *a);
void BN_clear(BIGNUM *a);
void BN_zero(BIGNUM *a);
BIGNUM *BN_copy(BIGNUM *a, const BIGNUM *b);
BIGNUM *BN_dup(const BIGNUM *a);
void BN_swap(BIGNUM *a, BIGNUM *b);
/* The choice arrives as a word, so a caller holding a secret bit need not branch on it. nwords
   counts 32-bit words, not bytes: 256-bit values take 8. */
void BN_consttime_swap(BN_ULONG condition, BIGNUM *a, BIGNUM *b, int nwords);
void BN_with_flags(BIGNUM *dest, const BIGNUM *b, int flags);
int BN_get_flags(const BIGNUM *b, int n);
void BN_set_flags(BIGNUM *b, int n);
void BN_set_negative(BIGNUM *a, int b);

/* ---- words, bits and values ---- */
int BN_num_bits_word(BN_ULONG l);
int BN_num_bits(const BIGNUM *a);
/* Rounds up to whole bytes: 0 bits give 0, 8 give 1, 9 give 2 and 521 give 66. */
#define BN_num_bytes(a) ((BN_num_bits(a) + 7) / 8)
int BN_set_word(BIGNUM *a, BN_ULONG w);
/* The result holds only 32 bits, so compare BN_num_bits(a) with BN_BITS2 first where larger values
   can occur. */
BN_ULONG BN_get_word(const BIGNUM *a);
int BN_set_bit(BIGNUM *a, int n);
int BN_clear_bit(BIGNUM *a, int n);
int BN_is_bit_set(const BIGNUM *a, int n);
int BN_mask_bits(BIGNUM *a, int n);
int BN_is_zero(const BIGNUM *a);
int BN_is_one(const BIGNUM *a);
int BN_is_word(const BIGNUM *a, const BN_ULONG w);
int BN_abs_is_word(const BIGNUM *a, const BN_ULONG w);
int BN_is_odd(const BIGNUM *a);
int BN_is_negative(const BIGNUM *b);
/* The result is const and for reading only; use BN_one on a value of your own when the 1 will be
   changed later. */
const BIGNUM *BN_value_one(void);
/* Expands to BN_set_word, so it needs an existing value and yields that call's int result, which
   has to be checked in the same way. */
#define BN_one(a) BN_set_word((a), 1)

/* ---- comparisons ---- */
int BN_ucmp(const BIGNUM *a, const BIGNUM *b);
int BN_cmp(const BIGNUM *a, const BIGNUM *b);

/* ---- byte strings: readers return ret or a new value, writers the byte
 * count or -1 when the value does not fit ---- */
BIGNUM *BN_bin2bn(const unsigned char *s, int len, BIGNUM *ret);
BIGNUM *BN_signed_bin2bn(const unsigned char *s, int len, BIGNUM *ret);
BIGNUM *BN_lebin2bn(const unsigned char *s, int len, BIGNUM *ret);
BIGNUM *BN_signed_lebin2bn(const unsigned char *s, int len, BIGNUM *ret);
BIGNUM *BN_native2bn(const unsigned char *s, int len, BIGNUM *ret);
BIGNUM *BN_signed_native2bn(const unsigned char *s, int len, BIGNUM *ret);
/* No buffer size is passed, so the caller has to provide at least BN_num_bytes(a) bytes at to. The
   forms with tolen can check the fit themselves. */
int BN_bn2bin(const BIGNUM *a, unsigned char *to);
int BN_bn2binpad(const BIGNUM *a, unsigned char *to, int tolen);
int BN_signed_bn2bin(const BIGNUM *a, unsigned char *to, int tolen);
int BN_bn2lebinpad(const BIGNUM *a, unsigned char *to, int tolen);
int BN_signed_bn2lebin(const BIGNUM *a, unsigned char *to, int tolen);
int BN_bn2nativepad(const BIGNUM *a, unsigned char *to, int tolen);
int BN_signed_bn2native(const BIGNUM *a, unsigned char *to, int tolen);

/* ---- strength, generation callbacks, tuning ---- */
int BN_security_bits(int L, int N);
BN_GENCB *BN_GENCB_new(void);
void BN_GENCB_free(BN_GENCB *cb);
/* This callback returns void and so cannot answer its caller; it receives cb_arg directly as its
   third argument. */
void BN_GENCB_set_old(BN_GENCB *gencb, void (*callback)(int, int, void *), void *cb_arg);
/* This callback returns an int and is handed the BN_GENCB itself; it reaches cb_arg through
   BN_GENCB_get_arg. */
void BN_GENCB_set(BN_GENCB *gencb, int (*callback)(int, int, BN_GENCB *), void *cb_arg);
void *BN_GENCB_get_arg(BN_GENCB *cb);
void BN_set_params(int mul, int high, int low, int mont);
int BN_get_params(int which);

/* ---- addition, subtraction, shifts, single words ---- */
int BN_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
int BN_sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
int BN_uadd(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
int BN_usub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
int BN_lshift1(BIGNUM *r, const BIGNUM *a);
int BN_rshift1(BIGNUM *r, const BIGNUM *a);
int BN_lshift(BIGNUM *r, const BIGNUM *a, int n);
int BN_rshift(BIGNUM *r, const BIGNUM *a, int n);
int BN_add_word(BIGNUM *a, BN_ULONG w);
int BN_sub_word(BIGNUM *a, BN_ULONG w);
int BN_mul_word(BIGNUM *a, BN_ULONG w);
/* Divides in place: a becomes the quotient and the remainder is returned, so 100 divided by 7
   leaves 14 in a and returns 2. BN_mod_word takes a const value and yields the remainder alone. */
BN_ULONG BN_div_word(BIGNUM *a, BN_ULONG w);
BN_ULONG BN_mod_word(const BIGNUM *a, BN_ULONG w);

/* ---- multiplication and squaring ---- */
int BN_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
int BN_sqr(BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);

/* ---- division, modular and reciprocal arithmetic ---- */
int BN_div(BIGNUM *dv, BIGNUM *rm, const BIGNUM *num, const BIGNUM *divisor, BN_CTX *ctx);
/* Passes NULL for the quotient, so only the remainder is stored. The int result is that of BN_div. */
#define BN_mod(rem, m, d, ctx) BN_div(NULL, (rem), (m), (d), (ctx))
int BN_nnmod(BIGNUM *r, const BIGNUM *m, const BIGNUM *d, BN_CTX *ctx);
int BN_mod_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx);
/* There is no BN_CTX for a full division, so a and b must already lie in 0..m-1. Their sum is then
   below 2m and one subtraction is enough: 5 + 6 mod 7 is 11 - 7 = 4. */
int BN_mod_add_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int BN_mod_sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx);
/* With both operands in 0..m-1 the difference lies above -m, so one addition of m repairs a
   negative result: 2 - 5 mod 7 is -3 + 7 = 4. */
int BN_mod_sub_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m);
int BN_mod_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx);
int BN_mod_sqr(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx);
int BN_mod_lshift1(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx);
int BN_mod_lshift1_quick(BIGNUM *r, const BIGNUM *a, const BIGNUM *m);
int BN_mod_lshift(BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m, BN_CTX *ctx);
int BN_mod_lshift_quick(BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m);

BN_RECP_CTX *BN_RECP_CTX_new(void);
void BN_RECP_CTX_free(BN_RECP_CTX *recp);
/* Has to run before BN_div_recp and BN_mod_mul_reciprocal, which have no divisor parameter and
   depend on the one set here. */
int BN_RECP_CTX_set(BN_RECP_CTX *recp, const BIGNUM *d, BN_CTX *ctx);
int BN_reciprocal(BIGNUM *r, const BIGNUM *m, int len, BN_CTX *ctx);
int BN_div_recp(BIGNUM *dv, BIGNUM *rem, const BIGNUM *m, BN_RECP_CTX *recp, BN_CTX *ctx);
int BN_mod_mul_reciprocal(BIGNUM *r, const BIGNUM *x, const BIGNUM *y, BN_RECP_CTX *recp,
                          BN_CTX *ctx);

/* ---- temporary pool ---- */
BN_CTX *BN_CTX_new_ex(KRVN_LIB_CTX *ctx);
BN_CTX *BN_CTX_new(void);
BN_CTX *BN_CTX_secure_new_ex(KRVN_LIB_CTX *ctx);
BN_CTX *BN_CTX_secure_new(void);
void BN_CTX_free(BN_CTX *ctx);
/* Opens a frame for temporaries. Each start needs its own BN_CTX_end, on error paths too, or the
   nesting of frames goes out of step. */
void BN_CTX_start(BN_CTX *ctx);
/* The value is on loan from the pool: do not free it, and do not use it after the BN_CTX_end that
   closes its frame. */
BIGNUM *BN_CTX_get(BN_CTX *ctx);
void BN_CTX_end(BN_CTX *ctx);

/* ---- text and MPI forms; texts are freed with the toolkit's allocator ---- */
char *BN_bn2hex(const BIGNUM *a);
char *BN_bn2dec(const BIGNUM *a);
/* A value can be handed back through *bn, so initialise that pointer before the call. */
int BN_hex2bn(BIGNUM **bn, const char *str);
int BN_dec2bn(BIGNUM **bn, const char *str);
int BN_asc2bn(BIGNUM **bn, const char *str);
const char *BN_options(void);
int BN_bn2mpi(const BIGNUM *a, unsigned char *d);
BIGNUM *BN_mpi2bn(const unsigned char *d, int n, BIGNUM *ain);
/* The hexadecimal text to a stream; 1, or 0 when a write fails. */
int BN_print(BIO *bp, const BIGNUM *a);

/* ---- Montgomery arithmetic, exponentiation, GCD, primes ----
 * (added here by the modules that build on the core) */

/* ---- Montgomery arithmetic ---- */
BN_MONT_CTX *BN_MONT_CTX_new(void);
void BN_MONT_CTX_free(BN_MONT_CTX *mont);
/* Montgomery reduction divides by a power of two, R, which has an inverse only for an odd modulus. */
int BN_MONT_CTX_set(BN_MONT_CTX *mont, const BIGNUM *mod, BN_CTX *ctx);
/* The slot *pmont is shared between threads under lock, so one context can serve all users of a
   modulus. The slot keeps the returned context; do not free it separately. */
BN_MONT_CTX *BN_MONT_CTX_set_locked(BN_MONT_CTX **pmont, CRYPTO_RWLOCK *lock, const BIGNUM *mod,
                                    BN_CTX *ctx);
BN_MONT_CTX *BN_MONT_CTX_copy(BN_MONT_CTX *to, BN_MONT_CTX *from);
/* Maps a to a * R mod m. With m = 13 and R = 16, 5 becomes 80 mod 13 = 2. */
int BN_to_montgomery(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx);
/* Multiplies by the inverse of R, undoing BN_to_montgomery. For m = 13 and R = 16 that inverse is
   9, so 2 returns to 18 mod 13 = 5. */
int BN_from_montgomery(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx);
/* Computes a * b / R mod m, so two operands in Montgomery form give a product in the same form.
   For m = 13 and R = 16, 5 and 6 are held as 2 and 5; 2 * 5 * 9 mod 13 = 12, the form of 30 mod 13
   = 4. */
int BN_mod_mul_montgomery(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                          BN_CTX *ctx);

/* ---- powers ---- */
int BN_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);
int BN_mod_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx);
/* A context passed as in_mont has to be set for this same m. */
int BN_mod_exp_mont(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx,
                    BN_MONT_CTX *in_mont);
/* Meant for secret exponents: plain square-and-multiply does work that varies with the exponent's
   bits, which timing can show. */
int BN_mod_exp_mont_consttime(BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                              BN_CTX *ctx, BN_MONT_CTX *in_mont);
/* Two independent powers, each with its own modulus and context. Here in_mont1 and in_mont2 follow
   their moduli and the single ctx comes last, unlike in the one-power calls. */
int BN_mod_exp_mont_consttime_x2(BIGNUM *rr1, const BIGNUM *a1, const BIGNUM *p1,
                                 const BIGNUM *m1, BN_MONT_CTX *in_mont1, BIGNUM *rr2,
                                 const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m2,
                                 BN_MONT_CTX *in_mont2, BN_CTX *ctx);
int BN_mod_exp_mont_word(BIGNUM *rr, BN_ULONG a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx,
                         BN_MONT_CTX *in_mont);
/* Computes a1^p1 * a2^p2 mod m, such as 2^3 * 3^2 mod 7 = 2. */
int BN_mod_exp2_mont(BIGNUM *rr, const BIGNUM *a1, const BIGNUM *p1, const BIGNUM *a2,
                     const BIGNUM *p2, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont);
int BN_mod_exp_simple(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx);
int BN_mod_exp_recp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx);

/* ---- GCD, inverses, Kronecker symbol, square roots ---- */
int BN_gcd(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
/* An inverse exists only when a and n are coprime: 3 has the inverse 5 mod 7, while 2 has none mod
   4. */
BIGNUM *BN_mod_inverse(BIGNUM *in, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx);
/* Unlike b, a is not const; pass a copy if its value is needed afterwards. */
int BN_are_coprime(BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
/* The symbol itself is -1, 0 or 1, so the result cannot be read as plain success or failure: (2/7)
   is 1, (3/7) is -1 and (7/7) is 0. */
int BN_kronecker(const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
/* Only squares have a root: mod 7, 2 has the roots 3 and 4, and 3 has none. */
BIGNUM *BN_mod_sqrt(BIGNUM *in, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);

/* ---- blinding ---- */
typedef struct bn_blinding_st BN_BLINDING;
#define BN_BLINDING_NO_UPDATE 0x00000001
#define BN_BLINDING_NO_RECREATE 0x00000002
/* Matches BN_mod_exp_mont and BN_mod_exp_mont_consttime, so either can be passed to
   BN_BLINDING_create_param. */
typedef int (*BN_BLINDING_mod_exp_fn)(BIGNUM *r, const BIGNUM *a, const BIGNUM *p,
                                      const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *m_ctx);
BN_BLINDING *BN_BLINDING_new(const BIGNUM *A, const BIGNUM *Ai, BIGNUM *mod);
void BN_BLINDING_free(BN_BLINDING *b);
int BN_BLINDING_update(BN_BLINDING *b, BN_CTX *ctx);
int BN_BLINDING_convert(BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx);
int BN_BLINDING_invert(BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx);
/* r carries the unblinding factor out to the caller, who passes it to BN_BLINDING_invert_ex. The
   pair then still matches if b changes in between. */
int BN_BLINDING_convert_ex(BIGNUM *n, BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx);
int BN_BLINDING_invert_ex(BIGNUM *n, const BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx);
int BN_BLINDING_is_current_thread(BN_BLINDING *b);
void BN_BLINDING_set_current_thread(BN_BLINDING *b);
int BN_BLINDING_lock(BN_BLINDING *b);
int BN_BLINDING_unlock(BN_BLINDING *b);
unsigned long BN_BLINDING_get_flags(const BN_BLINDING *b);
void BN_BLINDING_set_flags(BN_BLINDING *b, unsigned long flags);
/* With random r, the blinding factor is r^e and the unblinding factor is the inverse of r. For m =
   33, e = 3, d = 7 and r = 5, the input 2 is blinded by 26 to 19; 19^7 mod 33 = 13, and 13 * 20
   mod 33 = 29, which equals 2^7 mod 33. */
BN_BLINDING *BN_BLINDING_create_param(BN_BLINDING *b, const BIGNUM *e, BIGNUM *m, BN_CTX *ctx,
                                      BN_BLINDING_mod_exp_fn bn_mod_exp, BN_MONT_CTX *m_ctx);

/* ---- NIST prime reduction ---- */
const BIGNUM *BN_get0_nist_prime_192(void);
const BIGNUM *BN_get0_nist_prime_224(void);
const BIGNUM *BN_get0_nist_prime_256(void);
const BIGNUM *BN_get0_nist_prime_384(void);
const BIGNUM *BN_get0_nist_prime_521(void);
typedef int (*BN_nist_mod_fn)(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);
/* Chooses a reduction by the prime p. The five functions below share the BN_nist_mod_fn signature,
   so callers can keep the pointer and call it uniformly. */
BN_nist_mod_fn BN_nist_mod_func(const BIGNUM *p);
int BN_nist_mod_192(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);
int BN_nist_mod_224(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);
int BN_nist_mod_256(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);
int BN_nist_mod_384(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);
/* Since 2^521 is 1 modulo 2^521 - 1, the bits from 521 upward can be added back onto the low 521
   bits instead of dividing. */
int BN_nist_mod_521(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx);

/* ---- random values: top -1 (free), 0 (top bit set) or 1 (two top bits
 * set); bottom non-zero makes the value odd ---- */
#define BN_RAND_TOP_ANY -1
#define BN_RAND_TOP_ONE 0
/* Two top bits guarantee a full-length product: 4-bit values from 12 up give at least 144, which
   is 8 bits, whereas 8 * 8 = 64 has only 7. */
#define BN_RAND_TOP_TWO 1
#define BN_RAND_BOTTOM_ANY 0
#define BN_RAND_BOTTOM_ODD 1
int BN_rand(BIGNUM *rnd, int bits, int top, int bottom);
int BN_pseudo_rand(BIGNUM *rnd, int bits, int top, int bottom);
int BN_pattern_rand(BIGNUM *rnd, int bits, int top, int bottom);
int BN_priv_rand(BIGNUM *rnd, int bits, int top, int bottom);
int BN_rand_ex(BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength, BN_CTX *ctx);
int BN_priv_rand_ex(BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength,
                    BN_CTX *ctx);
int BN_rand_range(BIGNUM *r, const BIGNUM *range);
int BN_pseudo_rand_range(BIGNUM *r, const BIGNUM *range);
int BN_priv_rand_range(BIGNUM *r, const BIGNUM *range);
int BN_rand_range_ex(BIGNUM *r, const BIGNUM *range, unsigned int strength, BN_CTX *ctx);
int BN_priv_rand_range_ex(BIGNUM *r, const BIGNUM *range, unsigned int strength, BN_CTX *ctx);
/* Takes the private key and message so that the nonce can depend on them as well as on random
   data. Using one DSA nonce for two different messages reveals the key. */
int BN_generate_dsa_nonce(BIGNUM *out, const BIGNUM *range, const BIGNUM *priv,
                          const unsigned char *message, size_t message_len, BN_CTX *ctx);

/* ---- binary fields GF(2^m); a polynomial array lists the exponents from
 * the degree down to 0, then -1 ---- */
int BN_GF2m_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b);
/* Addition without carries is XOR, which undoes itself: 110 + 011 = 101, and adding 011 again
   returns 110. Subtraction is therefore the same call. */
#define BN_GF2m_sub(r, a, b) BN_GF2m_add((r), (a), (b))
/* Polynomials have no sign, so comparing magnitudes is enough. */
#define BN_GF2m_cmp(a, b) BN_ucmp((a), (b))
int BN_GF2m_mod(BIGNUM *r, const BIGNUM *a, const BIGNUM *p);
int BN_GF2m_mod_mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, BN_CTX *ctx);
int BN_GF2m_mod_sqr(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);
int BN_GF2m_mod_inv(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);
/* y is the dividend and x the divisor; swapping them gives the inverse of the wanted quotient. */
int BN_GF2m_mod_div(BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const BIGNUM *p, BN_CTX *ctx);
int BN_GF2m_mod_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, BN_CTX *ctx);
int BN_GF2m_mod_sqrt(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);
/* Solves z^2 + z = a. When z is a solution so is z + 1, and for some a there is none. */
int BN_GF2m_mod_solve_quad(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx);
int BN_GF2m_mod_arr(BIGNUM *r, const BIGNUM *a, const int p[]);
int BN_GF2m_mod_mul_arr(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[],
                        BN_CTX *ctx);
int BN_GF2m_mod_sqr_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx);
int BN_GF2m_mod_inv_arr(BIGNUM *r, const BIGNUM *x, const int p[], BN_CTX *ctx);
int BN_GF2m_mod_div_arr(BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const int p[],
                        BN_CTX *ctx);
int BN_GF2m_mod_exp_arr(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[],
                        BN_CTX *ctx);
int BN_GF2m_mod_sqrt_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx);
int BN_GF2m_mod_solve_quad_arr(BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx);
/* Allow room for each exponent and the closing -1: binary 1011, x^3 + x + 1, becomes 3, 1, 0, -1
   and needs four entries. */
int BN_GF2m_poly2arr(const BIGNUM *a, int p[], int max);
/* No length is passed, so the array has to end with -1. */
int BN_GF2m_arr2poly(const int p[], BIGNUM *a);
/* ---- end of random values and binary fields ---- */

/* ---- primality tests and prime generation ---- */
#define BN_PRIMETEST_COMPOSITE 0
/* Two of the composite codes are non-zero, so compare against BN_PRIMETEST_PROBABLY_PRIME instead
   of testing for truth. */
#define BN_PRIMETEST_COMPOSITE_WITH_FACTOR 1
#define BN_PRIMETEST_COMPOSITE_NOT_POWER_OF_PRIME 2
#define BN_PRIMETEST_PROBABLY_PRIME 3
int BN_GENCB_call(BN_GENCB *cb, int a, int b);
/* A safe prime p has (p - 1) / 2 prime too, as 23 has 11. add and rem ask for p mod add = rem: 23
   fits add = 12 and rem = 11. */
int BN_generate_prime_ex2(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                          BN_GENCB *cb, BN_CTX *ctx);
int BN_generate_prime_ex(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                         BN_GENCB *cb);
int BN_is_prime_ex(const BIGNUM *p, int nchecks, BN_CTX *ctx, BN_GENCB *cb);
int BN_is_prime_fasttest_ex(const BIGNUM *p, int nchecks, BN_CTX *ctx, int do_trial_division,
                            BN_GENCB *cb);
/* Has no round count, so the caller cannot choose one as with BN_is_prime_ex. */
int BN_check_prime(const BIGNUM *p, BN_CTX *ctx, BN_GENCB *cb);
BIGNUM *BN_generate_prime(BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem,
                          void (*callback)(int, int, void *), void *cb_arg);
int BN_is_prime(const BIGNUM *p, int nchecks, void (*callback)(int, int, void *), BN_CTX *ctx,
                void *cb_arg);
int BN_is_prime_fasttest(const BIGNUM *p, int nchecks, void (*callback)(int, int, void *),
                         BN_CTX *ctx, void *cb_arg, int do_trial_division);
BIGNUM *BN_get_rfc2409_prime_768(BIGNUM *bn);
BIGNUM *BN_get_rfc2409_prime_1024(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_1536(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_2048(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_3072(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_4096(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_6144(BIGNUM *bn);
BIGNUM *BN_get_rfc3526_prime_8192(BIGNUM *bn);
/* ---- end of primality tests and prime generation ---- */

/* ---- ANSI X9.31 prime derivation: p1 | p - 1, p2 | p + 1 ---- */
int BN_X931_derive_prime_ex(BIGNUM *p, BIGNUM *p1, BIGNUM *p2, const BIGNUM *Xp,
                            const BIGNUM *Xp1, const BIGNUM *Xp2, const BIGNUM *e, BN_CTX *ctx,
                            BN_GENCB *cb);
/* Xp and Xq are the starting points for the two primes and come first; each then goes as the const
   Xp into BN_X931_generate_prime_ex. They have to lie far apart, since close factors make the
   product easy to factor. */
int BN_X931_generate_Xpq(BIGNUM *Xp, BIGNUM *Xq, int nbits, BN_CTX *ctx);
/* Xp1 and Xp2 are outputs here, whereas BN_X931_derive_prime_ex takes them as const inputs and so
   can repeat a derivation from known values. */
int BN_X931_generate_prime_ex(BIGNUM *p, BIGNUM *p1, BIGNUM *p2, BIGNUM *Xp1, BIGNUM *Xp2,
                              const BIGNUM *Xp, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb);
/* ---- end of X9.31 prime derivation ---- */

#ifdef __cplusplus
}
#endif

#endif
