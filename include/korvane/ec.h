/* Elliptic-curve groups over prime fields, their points and the curve-method
 * tables that carry every field-specific operation. */
#ifndef KORVANE_EC_H
#define KORVANE_EC_H

#include <stddef.h>

#include "korvane/bn.h"
#include "korvane/types.h"
#include "korvane/ecerr.h"

// Declares elliptic-curve arithmetic and what is built on it: keys, ECDH, ECDSA, encodings and
// printing. A group fixes the field, the curve and the generator; points are created for a group,
// and the calculations take that group again, so both must belong to the same curve. A key joins a
// group with a private scalar, a public point or both, and needs its group before a pair can be
// generated. Two kinds of table steer the work: a curve method for field and point arithmetic, and
// a key method for key generation, key agreement and signatures. The BN_CTX arguments carry
// scratch numbers through nested calculations.
#define EC_FLAGS_DEFAULT_OCT 0x1
#define EC_FLAGS_CUSTOM_CURVE 0x2
#define EC_FLAGS_NO_SIGN 0x4

// The values are the leading octets of the standard point encoding. A compressed point holds x and
// one bit that selects y; that bit is added to the lead octet, giving 2 or 3. An uncompressed
// point holds both coordinates after a 4. On a 256-bit field the encodings take 33 and 65 bytes,
// and the point at infinity is a single zero octet.
typedef enum {
  POINT_CONVERSION_COMPRESSED = 2,
  POINT_CONVERSION_UNCOMPRESSED = 4,
  // Holds both coordinates and also the y bit, so the lead octet is 6 or 7 and a decoder has to
  // check that the bit agrees with y.
  POINT_CONVERSION_HYBRID = 6
} point_conversion_form_t;

#ifdef __cplusplus
extern "C" {
#endif

const EC_METHOD *EC_GFp_simple_method(void);
// Montgomery arithmetic keeps field elements multiplied by a constant, so coordinates held by such
// a group are not plain residues and must be converted on the way in and out.
const EC_METHOD *EC_GFp_mont_method(void);
const EC_METHOD *EC_GFp_nist_method(void);
int EC_METHOD_get_field_type(const EC_METHOD *meth);

/* ---- groups ---- */
EC_GROUP *EC_GROUP_new(const EC_METHOD *meth);
void EC_GROUP_free(EC_GROUP *group);
void EC_GROUP_clear_free(EC_GROUP *group);
int EC_GROUP_copy(EC_GROUP *dst, const EC_GROUP *src);
EC_GROUP *EC_GROUP_dup(const EC_GROUP *src);
// Describes y^2 = x^3 + ax + b modulo p, without a generator. Set one with EC_GROUP_set_generator
// before multiplying by it. The examples below use p = 23, a = 1 and b = 1, where (3, 10) is a
// point: 10^2 and 27 + 3 + 1 both leave 8.
EC_GROUP *EC_GROUP_new_curve_GFp(const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);

int EC_GROUP_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                       BN_CTX *ctx);
// Writes into numbers the caller supplies, unlike the get0 calls, which lend the group's own.
int EC_GROUP_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx);
int EC_GROUP_set_curve_GFp(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                           BN_CTX *ctx);
int EC_GROUP_get_curve_GFp(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx);
int EC_GROUP_get_degree(const EC_GROUP *group);
// A prime-field curve is usable when 4a^3 + 27b^2 is not zero modulo p. For a = b = 1 and p = 23
// the sum is 31, which leaves 8; for a = b = 0 it is zero and the group law breaks down.
int EC_GROUP_check_discriminant(const EC_GROUP *group, BN_CTX *ctx);
// Differs from the field degree on some curves: secp160r1 has a 160-bit field and a 161-bit order.
// Size scalars and signature halves by the order, and coordinates by the degree.
int EC_GROUP_order_bit_length(const EC_GROUP *group);
// Order times cofactor is the number of points on the curve. The example curve has 28 points; the
// generator (17, 3) has order 7, so its cofactor is 4.
int EC_GROUP_set_generator(EC_GROUP *group, const EC_POINT *generator, const BIGNUM *order,
                           const BIGNUM *cofactor);

const EC_METHOD *EC_GROUP_method_of(const EC_GROUP *group);
int EC_GROUP_field_type_nid(const EC_GROUP *group);
const EC_POINT *EC_GROUP_get0_generator(const EC_GROUP *group);
const BIGNUM *EC_GROUP_get0_cofactor(const EC_GROUP *group);
const BIGNUM *EC_GROUP_get0_field(const EC_GROUP *group);
BN_MONT_CTX *EC_GROUP_get_mont_data(const EC_GROUP *group);
int EC_GROUP_get_order(const EC_GROUP *group, BIGNUM *order, BN_CTX *ctx);
int EC_GROUP_get_cofactor(const EC_GROUP *group, BIGNUM *cofactor, BN_CTX *ctx);
void EC_GROUP_set_curve_nid(EC_GROUP *group, int nid);
int EC_GROUP_get_curve_nid(const EC_GROUP *group);
// Chooses whether an encoding names the curve or spells out its parameters. A reader can match a
// name directly, while explicit parameters have to be validated.
void EC_GROUP_set_asn1_flag(EC_GROUP *group, int flag);
int EC_GROUP_get_asn1_flag(const EC_GROUP *group);
void EC_GROUP_set_point_conversion_form(EC_GROUP *group, point_conversion_form_t form);
point_conversion_form_t EC_GROUP_get_point_conversion_form(const EC_GROUP *group);
size_t EC_GROUP_set_seed(EC_GROUP *group, const unsigned char *seed, size_t len);
unsigned char *EC_GROUP_get0_seed(const EC_GROUP *group);
size_t EC_GROUP_get_seed_len(const EC_GROUP *group);
int EC_GROUP_get_basis_type(const EC_GROUP *group);
// For a field polynomial x^m + x^k + 1, k is the middle exponent: x^233 + x^74 + 1 gives 74.
int EC_GROUP_get_trinomial_basis(const EC_GROUP *group, unsigned int *k);
// For a five-term polynomial the middle exponents satisfy k1 < k2 < k3: x^163 + x^7 + x^6 + x^3 +
// 1 gives 3, 6 and 7.
int EC_GROUP_get_pentanomial_basis(const EC_GROUP *group, unsigned int *k1, unsigned int *k2,
                                   unsigned int *k3);
// Zero means equal, as with strcmp, so a plain truth test reads backwards. Treat nonzero as not
// shown to be equal, since a failed comparison also has to be told through this result.
int EC_GROUP_cmp(const EC_GROUP *a, const EC_GROUP *b, BN_CTX *ctx);

/* ---- points ---- */
EC_POINT *EC_POINT_new(const EC_GROUP *group);
void EC_POINT_free(EC_POINT *point);
// Meant for points that come from secret values, such as an ECDH shared point, whose coordinates
// should not linger in freed memory.
void EC_POINT_clear_free(EC_POINT *point);
int EC_POINT_copy(EC_POINT *dst, const EC_POINT *src);
EC_POINT *EC_POINT_dup(const EC_POINT *src, const EC_GROUP *group);
const EC_METHOD *EC_POINT_method_of(const EC_POINT *point);
int EC_POINT_set_to_infinity(const EC_GROUP *group, EC_POINT *point);
// Jacobian coordinates (X, Y, Z) stand for the affine point (X/Z^2, Y/Z^3), and Z = 0 is infinity.
// On the example curve (3, 10) with Z = 2 becomes (12, 11, 2), because 3 * 4 = 12 and 10 * 8 = 80
// leaves 11.
int EC_POINT_set_Jprojective_coordinates_GFp(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                             const BIGNUM *y, const BIGNUM *z, BN_CTX *ctx);
int EC_POINT_get_Jprojective_coordinates_GFp(const EC_GROUP *group, const EC_POINT *p, BIGNUM *x,
                                             BIGNUM *y, BIGNUM *z, BN_CTX *ctx);
// Infinity has no affine coordinates; use EC_POINT_set_to_infinity for it.
int EC_POINT_set_affine_coordinates(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                    const BIGNUM *y, BN_CTX *ctx);
// Leaving Jacobian form costs a field inversion, so do it once at the end of a calculation and not
// after each step. Test for infinity first.
int EC_POINT_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y,
                                    BN_CTX *ctx);
int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                        const BIGNUM *y, BN_CTX *ctx);
int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP *group, const EC_POINT *p, BIGNUM *x,
                                        BIGNUM *y, BN_CTX *ctx);
int EC_POINT_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, const EC_POINT *b,
                 BN_CTX *ctx);
// Doubling uses the tangent's slope, because the addition slope would divide by a zero difference
// of x. For (3, 10) the slope is 28/20 = 6 modulo 23, giving (7, 12).
int EC_POINT_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx);
// Changes the point in place. On a prime field it negates y: (3, 10) becomes (3, 13), and the sum
// of the two is infinity.
int EC_POINT_invert(const EC_GROUP *group, EC_POINT *a, BN_CTX *ctx);
int EC_POINT_is_at_infinity(const EC_GROUP *group, const EC_POINT *p);
// Being on the curve does not prove membership of the generator's subgroup: (3, 10) is on the
// example curve but has order 28, not 7.
int EC_POINT_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx);
// The same point has many Jacobian triples, so comparing stored coordinates directly would report
// false differences. Zero again means equal.
int EC_POINT_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b, BN_CTX *ctx);
int EC_POINT_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx);
// Rescales points to Z = 1 without changing which points they are. Taking the whole array at once
// allows a single inversion to be shared among them.
int EC_POINTs_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[], BN_CTX *ctx);

/* ---- point encodings ---- */
int EC_POINT_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                        int y_bit, BN_CTX *ctx);
// The two roots y and p - y have opposite parity because p is odd, so one bit selects between
// them. For x = 3 on the example curve the roots are 10 and 13: bit 0 selects 10 and bit 1 selects
// 13. An x whose right-hand side has no square root gives no point.
int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                            int y_bit, BN_CTX *ctx);
size_t EC_POINT_point2oct(const EC_GROUP *group, const EC_POINT *p, point_conversion_form_t form,
                          unsigned char *buf, size_t len, BN_CTX *ctx);
// Takes no form argument because the first octet tells it. The group must be the one the point was
// encoded for, since the octets do not name a curve.
int EC_POINT_oct2point(const EC_GROUP *group, EC_POINT *p, const unsigned char *buf, size_t len,
                       BN_CTX *ctx);
size_t EC_POINT_point2oct_alloc(const EC_GROUP *group, const EC_POINT *point,
                                point_conversion_form_t form, unsigned char **pbuf, BN_CTX *ctx);
// The octets are read as one big-endian number. A finite point starts with a nonzero octet, so no
// leading zeros are lost; infinity becomes 0.
BIGNUM *EC_POINT_point2bn(const EC_GROUP *group, const EC_POINT *point,
                          point_conversion_form_t form, BIGNUM *bn, BN_CTX *ctx);
EC_POINT *EC_POINT_bn2point(const EC_GROUP *group, const BIGNUM *bn, EC_POINT *point, BN_CTX *ctx);
char *EC_POINT_point2hex(const EC_GROUP *group, const EC_POINT *point,
                         point_conversion_form_t form, BN_CTX *ctx);
EC_POINT *EC_POINT_hex2point(const EC_GROUP *group, const char *hex, EC_POINT *point, BN_CTX *ctx);

/* ---- characteristic-two fields GF(2^m) ---- */
const EC_METHOD *EC_GF2m_simple_method(void);
// The curve is y^2 + xy = x^3 + ax^2 + b, and p is the field polynomial with one bit for each
// term: x^4 + x + 1 is binary 10011, or 19. It is not a prime modulus.
EC_GROUP *EC_GROUP_new_curve_GF2m(const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx);
int EC_GROUP_set_curve_GF2m(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                            BN_CTX *ctx);
int EC_GROUP_get_curve_GF2m(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx);
int EC_POINT_set_affine_coordinates_GF2m(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                         const BIGNUM *y, BN_CTX *ctx);
int EC_POINT_get_affine_coordinates_GF2m(const EC_GROUP *group, const EC_POINT *p, BIGNUM *x,
                                         BIGNUM *y, BN_CTX *ctx);
// Here y_bit is the low bit of y/x, not of y, because the two candidates are y and y + x. The
// prime-field parity rule does not carry over.
int EC_POINT_set_compressed_coordinates_GF2m(const EC_GROUP *group, EC_POINT *p, const BIGNUM *x,
                                             int y_bit, BN_CTX *ctx);
/* ---- end of characteristic-two fields ---- */

/* ---- scalar multiplication ---- */
int EC_POINTs_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar, size_t num,
                  const EC_POINT *points[], const BIGNUM *scalars[], BN_CTX *ctx);
// Computes g_scalar * generator + p_scalar * point, the sum that ECDSA verification needs. A null
// scalar leaves out its term.
int EC_POINT_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *g_scalar, const EC_POINT *point,
                 const BIGNUM *p_scalar, BN_CTX *ctx);
// Takes a group that is not const because the table of multiples is kept with it. Finish this
// before other threads use the group.
int EC_GROUP_precompute_mult(EC_GROUP *group, BN_CTX *ctx);
int EC_GROUP_have_precompute_mult(const EC_GROUP *group);

/* ---- built-in curves, groups from parameters, group validation ---- */
typedef struct {
  int nid;
  const char *comment;
} EC_builtin_curve;

// Call it with zero items first to learn how many curves there are, then allocate and call again;
// a smaller array receives only the first entries.
size_t EC_get_builtin_curves(EC_builtin_curve *r, size_t nitems);
const char *EC_curve_nid_to_nist_name(int nid);
int EC_curve_nist_name_to_nid(const char *name);
EC_GROUP *EC_GROUP_new_by_curve_name_ex(KRVN_LIB_CTX *libctx, const char *propq, int nid);
EC_GROUP *EC_GROUP_new_by_curve_name(int nid);
int EC_GROUP_check_named_curve(const EC_GROUP *group, int nist_only, BN_CTX *ctx);
EC_GROUP *EC_GROUP_new_from_params(const KRVN_PARAM *params, KRVN_LIB_CTX *libctx,
                                   const char *propq);
KRVN_PARAM *EC_GROUP_to_params(const EC_GROUP *group, KRVN_LIB_CTX *libctx, const char *propq,
                               BN_CTX *bnctx);
int EC_GROUP_check(const EC_GROUP *group, BN_CTX *ctx);
/* ---- end of built-in curves ---- */


/* ---- EC keys, their method table and their encodings ---- */
#define EC_PKEY_NO_PARAMETERS 0x001
// These two bits belong to the encoding flags, set with EC_KEY_set_encoding_flags, and are
// separate from the EC_FLAG_ bits below. Together they are 0x003, which leaves both optional parts
// out of a private-key encoding.
#define EC_PKEY_NO_PUBKEY 0x002

#define EC_FLAG_SM2_RANGE 0x0004
#define EC_FLAG_COFACTOR_ECDH 0x1000
#define EC_FLAG_CHECK_NAMED_GROUP 0x2000
#define EC_FLAG_CHECK_NAMED_GROUP_NIST 0x4000
// Covers both checks at once: 0x2000 | 0x4000 = 0x6000. Use it to test for either bit or to clear
// the pair.
#define EC_FLAG_CHECK_NAMED_GROUP_MASK (EC_FLAG_CHECK_NAMED_GROUP | EC_FLAG_CHECK_NAMED_GROUP_NIST)

#define EC_KEY_METHOD_DYNAMIC 1

EC_KEY *EC_KEY_new(void);
EC_KEY *EC_KEY_new_ex(KRVN_LIB_CTX *ctx, const char *propq);
EC_KEY *EC_KEY_new_method(ENGINE *engine);
// Gives a key that has a group but no pair yet; generate one or set its values next.
EC_KEY *EC_KEY_new_by_curve_name_ex(KRVN_LIB_CTX *ctx, const char *propq, int nid);
EC_KEY *EC_KEY_new_by_curve_name(int nid);
void EC_KEY_free(EC_KEY *key);
int EC_KEY_add_ref(EC_KEY *key);
EC_KEY *EC_KEY_copy(EC_KEY *dst, const EC_KEY *src);
EC_KEY *EC_KEY_dup(const EC_KEY *src);

const EC_GROUP *EC_KEY_get0_ec_group(const EC_KEY *key);
// The argument is const and the name has no set0, so the caller still owns and frees the group it
// passed. The scalar and point setters below follow the same pattern.
int EC_KEY_set_ec_group(EC_KEY *key, const EC_GROUP *group);
const BIGNUM *EC_KEY_get0_private_scalar(const EC_KEY *key);
int EC_KEY_set_private_scalar(EC_KEY *key, const BIGNUM *prv);
const EC_POINT *EC_KEY_get0_public_point(const EC_KEY *key);
int EC_KEY_set_public_point(EC_KEY *key, const EC_POINT *pub);
int EC_KEY_set_public_key_affine_coordinates(EC_KEY *key, BIGNUM *x, BIGNUM *y);
ENGINE *EC_KEY_get0_engine(const EC_KEY *key);
unsigned EC_KEY_get_encoding_flags(const EC_KEY *key);
void EC_KEY_set_encoding_flags(EC_KEY *key, unsigned int flags);
point_conversion_form_t EC_KEY_get_point_conversion_form(const EC_KEY *key);
void EC_KEY_set_point_conversion_form(EC_KEY *key, point_conversion_form_t cform);
void EC_KEY_set_asn1_flag(EC_KEY *key, int flag);
int EC_KEY_get_flag_bits(const EC_KEY *key);
void EC_KEY_set_flag_bits(EC_KEY *key, int flags);
// Removes the given bits; EC_KEY_set_flag_bits adds bits and does not drop others, so changing a
// choice takes both calls.
void EC_KEY_clear_flag_bits(EC_KEY *key, int flags);
int EC_KEY_precompute_mult(EC_KEY *key, BN_CTX *ctx);
int EC_KEY_decoded_from_explicit_params(const EC_KEY *key);
int EC_KEY_can_sign(const EC_KEY *eckey);
int EC_KEY_set_ex_data(EC_KEY *key, int idx, void *arg);
void *EC_KEY_get_ex_data(const EC_KEY *key, int idx);

// Picks a private scalar d from 1 to order - 1 and computes the public point d * generator. With
// generator (17, 3) of order 7, d = 3 gives (5, 4).
int EC_KEY_generate_key(EC_KEY *key);
// A valid public point is finite, lies on the curve and gives infinity when multiplied by the
// order. If a private scalar is present, it must also produce that point.
int EC_KEY_check_key(const EC_KEY *key);

size_t EC_KEY_key2buf(const EC_KEY *key, point_conversion_form_t form, unsigned char **pbuf,
                      BN_CTX *ctx);
int EC_KEY_oct2key(EC_KEY *key, const unsigned char *buf, size_t len, BN_CTX *ctx);
// The scalar is written at the fixed width of the order, with leading zeros kept: a 521-bit order
// takes 66 bytes. Dropping the zeros would make the length depend on the secret.
size_t EC_KEY_priv2oct(const EC_KEY *key, unsigned char *buf, size_t len);
int EC_KEY_oct2priv(EC_KEY *key, const unsigned char *buf, size_t len);
size_t EC_KEY_priv2buf(const EC_KEY *eckey, unsigned char **pbuf);

const EC_KEY_METHOD *EC_KEY_builtin_method(void);
const EC_KEY_METHOD *EC_KEY_get_default_method(void);
void EC_KEY_set_default_method(const EC_KEY_METHOD *meth);
const EC_KEY_METHOD *EC_KEY_get_method(const EC_KEY *key);
int EC_KEY_set_method(EC_KEY *key, const EC_KEY_METHOD *meth);
// Starts from the callbacks of the given table, so a caller can replace a few with the setters and
// keep the rest.
EC_KEY_METHOD *EC_KEY_METHOD_new(const EC_KEY_METHOD *meth);
void EC_KEY_METHOD_free(EC_KEY_METHOD *meth);
void EC_KEY_METHOD_set_init(EC_KEY_METHOD *meth, int (*init)(EC_KEY *),
                            void (*finish)(EC_KEY *),
                            int (*copy)(EC_KEY *, const EC_KEY *),
                            int (*set_group)(EC_KEY *, const EC_GROUP *),
                            int (*set_private)(EC_KEY *, const BIGNUM *),
                            int (*set_public)(EC_KEY *, const EC_POINT *));
void EC_KEY_METHOD_set_keygen(EC_KEY_METHOD *meth, int (*keygen)(EC_KEY *));
// The callback returns its secret through a buffer pointer and a length, so it chooses the size,
// whereas ECDH_compute_key fills a buffer the caller sized.
void EC_KEY_METHOD_set_compute_key(EC_KEY_METHOD *meth,
                                   int (*ckey)(unsigned char **, size_t *, const EC_POINT *, const EC_KEY *));
// Signing has two result forms, encoded bytes and an ECDSA_SIG. Replace both callbacks together,
// or the two public routes may sign in different ways.
void EC_KEY_METHOD_set_sign(EC_KEY_METHOD *meth,
                            int (*sign)(int, const unsigned char *, int, unsigned char *, unsigned int *, const BIGNUM *, const BIGNUM *, EC_KEY *),
                            int (*sign_setup)(EC_KEY *, BN_CTX *, BIGNUM **, BIGNUM **),
                            ECDSA_SIG *(*sign_sig)(const unsigned char *, int, const BIGNUM *, const BIGNUM *, EC_KEY *));
void EC_KEY_METHOD_set_verify(EC_KEY_METHOD *meth,
                              int (*verify)(int, const unsigned char *, int, const unsigned char *, int, EC_KEY *),
                              int (*verify_sig)(const unsigned char *, int, const ECDSA_SIG *, EC_KEY *));
void EC_KEY_METHOD_get_init(const EC_KEY_METHOD *meth, int (**pinit)(EC_KEY *),
                            void (**pfinish)(EC_KEY *),
                            int (**pcopy)(EC_KEY *, const EC_KEY *),
                            int (**pset_group)(EC_KEY *, const EC_GROUP *),
                            int (**pset_private)(EC_KEY *, const BIGNUM *),
                            int (**pset_public)(EC_KEY *, const EC_POINT *));
void EC_KEY_METHOD_get_keygen(const EC_KEY_METHOD *meth, int (**pkeygen)(EC_KEY *));
void EC_KEY_METHOD_get_compute_key(const EC_KEY_METHOD *meth,
                                   int (**pck)(unsigned char **, size_t *, const EC_POINT *, const EC_KEY *));
void EC_KEY_METHOD_get_sign(const EC_KEY_METHOD *meth,
                            int (**psign)(int, const unsigned char *, int, unsigned char *, unsigned int *, const BIGNUM *, const BIGNUM *, EC_KEY *),
                            int (**psign_setup)(EC_KEY *, BN_CTX *, BIGNUM **, BIGNUM **),
                            ECDSA_SIG *(**psign_sig)(const unsigned char *, int, const BIGNUM *, const BIGNUM *, EC_KEY *));
void EC_KEY_METHOD_get_verify(const EC_KEY_METHOD *meth,
                              int (**pverify)(int, const unsigned char *, int, const unsigned char *, int, EC_KEY *),
                              int (**pverify_sig)(const unsigned char *, int, const ECDSA_SIG *, EC_KEY *));
// Multiplies the peer's point by the private scalar and uses the x coordinate of the result. With
// generator (17, 3), scalar 3 with the peer's (13, 16) and scalar 2 with the peer's (5, 4) both
// reach (17, 20), so both sides get 17. The x coordinate is not uniformly random, so pass it
// through a KDF before using it as a key.
int ECDH_compute_key(void *out, size_t outlen, const EC_POINT *pub_key, const EC_KEY *ecdh,
                     void *(*KDF)(const void *, size_t, void *, size_t *));

typedef struct x9_62_pentanomial_st X9_62_PENTANOMIAL;
typedef struct x9_62_characteristic_two_st X9_62_CHARACTERISTIC_TWO;
typedef struct x9_62_fieldid_st X9_62_FIELDID;
typedef struct x9_62_curve_st X9_62_CURVE;
typedef struct ec_parameters_st ECPARAMETERS;
// A choice between a curve name, explicit parameters and parameters inherited from elsewhere; the
// explicit branch is an ECPARAMETERS.
typedef struct ecpk_parameters_st ECPKPARAMETERS;
typedef struct ec_privatekey_st EC_PRIVATEKEY;

const ASN1_ITEM *X9_62_PENTANOMIAL_it(void);
const ASN1_ITEM *X9_62_CHARACTERISTIC_TWO_it(void);
const ASN1_ITEM *X9_62_FIELDID_it(void);
const ASN1_ITEM *X9_62_CURVE_it(void);
const ASN1_ITEM *ECPARAMETERS_it(void);
const ASN1_ITEM *ECPKPARAMETERS_it(void);
X9_62_PENTANOMIAL *X9_62_PENTANOMIAL_new(void);
void X9_62_PENTANOMIAL_free(X9_62_PENTANOMIAL *a);
X9_62_CHARACTERISTIC_TWO *X9_62_CHARACTERISTIC_TWO_new(void);
void X9_62_CHARACTERISTIC_TWO_free(X9_62_CHARACTERISTIC_TWO *a);
ECPARAMETERS *ECPARAMETERS_new(void);
void ECPARAMETERS_free(ECPARAMETERS *a);
ECPKPARAMETERS *ECPKPARAMETERS_new(void);
void ECPKPARAMETERS_free(ECPKPARAMETERS *a);
ECPKPARAMETERS *d2i_ECPKPARAMETERS(ECPKPARAMETERS **a, const unsigned char **in, long len);
int i2d_ECPKPARAMETERS(const ECPKPARAMETERS *a, unsigned char **out);
EC_PRIVATEKEY *EC_PRIVATEKEY_new(void);
void EC_PRIVATEKEY_free(EC_PRIVATEKEY *a);
EC_PRIVATEKEY *d2i_EC_PRIVATEKEY(EC_PRIVATEKEY **a, const unsigned char **in, long len);
int i2d_EC_PRIVATEKEY(const EC_PRIVATEKEY *a, unsigned char **out);

EC_GROUP *EC_GROUP_new_from_ecparameters(const ECPARAMETERS *params);
EC_GROUP *EC_GROUP_new_from_ecpkparameters(const ECPKPARAMETERS *params);
ECPARAMETERS *EC_GROUP_get_ecparameters(const EC_GROUP *group, ECPARAMETERS *params);
ECPKPARAMETERS *EC_GROUP_get_ecpkparameters(const EC_GROUP *group, ECPKPARAMETERS *params);
// Easily confused with d2i_ECPKPARAMETERS, which differs only in letter case: that one yields the
// ASN.1 structure, this one a usable group.
EC_GROUP *d2i_ECPKParameters(EC_GROUP **a, const unsigned char **in, long len);
int i2d_ECPKParameters(const EC_GROUP *a, unsigned char **out);
// Yields a key that carries only a group, with no private scalar or public point.
EC_KEY *d2i_ECParameters(EC_KEY **key, const unsigned char **in, long len);
int i2d_ECParameters(const EC_KEY *key, unsigned char **out);
EC_KEY *d2i_ECPrivateKey(EC_KEY **key, const unsigned char **in, long len);
int i2d_ECPrivateKey(const EC_KEY *key, unsigned char **out);
// Reads bare point octets, not DER. They do not name a curve, so *key must already hold a key with
// its group set.
EC_KEY *o2i_ECPublicKey(EC_KEY **key, const unsigned char **in, long len);
int i2o_ECPublicKey(const EC_KEY *key, unsigned char **out);
/* ---- end of EC keys ---- */

/* ---- EC key printing ---- */
int ECPKParameters_print(BIO *bp, const EC_GROUP *x, int off);
int EC_KEY_print(BIO *bp, const EC_KEY *x, int off);
int ECParameters_print(BIO *bp, const EC_KEY *x);
/* ---- end of EC key printing ---- */

/* ---- ECDSA ---- */
ECDSA_SIG *ECDSA_SIG_new(void);
void ECDSA_SIG_free(ECDSA_SIG *sig);
void ECDSA_SIG_get0(const ECDSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps);
const BIGNUM *ECDSA_SIG_get0_r(const ECDSA_SIG *sig);
const BIGNUM *ECDSA_SIG_get0_s(const ECDSA_SIG *sig);
// On success the signature owns r and s, so the caller must not free them. Both must lie between 1
// and order - 1 for the signature to verify.
int ECDSA_SIG_set0(ECDSA_SIG *sig, BIGNUM *r, BIGNUM *s);
int i2d_ECDSA_SIG(const ECDSA_SIG *sig, unsigned char **pp);
ECDSA_SIG *d2i_ECDSA_SIG(ECDSA_SIG **psig, const unsigned char **ppin, long len);
// An upper bound for the DER form, used to size the buffer for ECDSA_sign. With a 521-bit order
// each integer takes up to 66 bytes plus a 2-byte header; the pair is 136 bytes, and a 3-byte
// sequence header makes 139.
int ECDSA_size(const EC_KEY *eckey);
ECDSA_SIG *ECDSA_do_sign(const unsigned char *dgst, int dgst_len, EC_KEY *eckey);
ECDSA_SIG *ECDSA_do_sign_ex(const unsigned char *dgst, int dgstlen, const BIGNUM *kinv,
                            const BIGNUM *rp, EC_KEY *eckey);
int ECDSA_sign(int type, const unsigned char *dgst, int dgstlen, unsigned char *sig,
               unsigned int *siglen, EC_KEY *eckey);
int ECDSA_sign_ex(int type, const unsigned char *dgst, int dgstlen, unsigned char *sig,
                  unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *rp, EC_KEY *eckey);
// Prepares the inverse of k and r, the x coordinate of k * generator modulo the order. With
// generator (17, 3), order 7 and k = 2, the point is (13, 16), r is 13 mod 7 = 6 and the inverse
// is 4. Use each pair for one signature and then discard it.
int ECDSA_sign_setup(EC_KEY *eckey, BN_CTX *ctx, BIGNUM **kinv, BIGNUM **rp);
// For digest 5, private scalar 3 and that pair, s is 4 * (5 + 6 * 3) mod 7 = 1. Verification then
// computes 5 * generator + 6 * public point, which is (13, 16) again, and its x leaves 6 as
// required.
int ECDSA_do_verify(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig, EC_KEY *eckey);
int ECDSA_verify(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sig,
                 int sig_len, EC_KEY *eckey);
/* ---- end of ECDSA ---- */

// ---- ECDH key derivation ----
// ANSI X9.63 key material from the shared secret Z and the shared info.
int ECDH_KDF_X9_62(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                   const unsigned char *sinfo, size_t sinfolen, const EVP_MD *md);
// ---- end of ECDH key derivation ----

#ifdef __cplusplus
}
#endif

/* ---- key-context controls and setters ---- */

/* Numbered controls of EC and SM2 key contexts, and the ECDH derivation's
 * KDF types. Controls of the EC setters: begin. */
#define EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID 4097
#define EVP_PKEY_CTRL_EC_PARAM_ENC 4098
#define EVP_PKEY_CTRL_EC_ECDH_COFACTOR 4099
#define EVP_PKEY_CTRL_EC_KDF_TYPE 4100
#define EVP_PKEY_CTRL_EC_KDF_MD 4101
#define EVP_PKEY_CTRL_GET_EC_KDF_MD 4102
#define EVP_PKEY_CTRL_EC_KDF_OUTLEN 4103
#define EVP_PKEY_CTRL_GET_EC_KDF_OUTLEN 4104
#define EVP_PKEY_CTRL_EC_KDF_UKM 4105
#define EVP_PKEY_CTRL_GET_EC_KDF_UKM 4106
#define EVP_PKEY_ECDH_KDF_NONE 1
// Hashes the secret, a 32-bit counter that starts at 1 and the shared info, once for each block.
// With SHA-256, 48 bytes of output take two hashes: all 32 bytes of the first and 16 of the
// second.
#define EVP_PKEY_ECDH_KDF_X9_63 2
/* Controls of the EC setters: end. */

#ifdef __cplusplus
extern "C" {
#endif

/* Each answers above 0 on success, 0 on failure, -1 for a context of
 * another key type and -2 for an operation that does not take the value. */
int EVP_PKEY_CTX_set_ec_paramgen_curve_nid(EVP_PKEY_CTX *ctx, int nid);
int EVP_PKEY_CTX_set_ec_param_enc(EVP_PKEY_CTX *ctx, int param_enc);
// Cofactor mode multiplies the shared point by the cofactor as well, which removes any part of the
// peer's point outside the main subgroup. Both sides must agree on it, though a cofactor of 1
// gives the same result either way.
int EVP_PKEY_CTX_set_ecdh_cofactor_mode(EVP_PKEY_CTX *ctx, int cofactor_mode);
int EVP_PKEY_CTX_get_ecdh_cofactor_mode(EVP_PKEY_CTX *ctx);
int EVP_PKEY_CTX_set_ecdh_kdf_type(EVP_PKEY_CTX *ctx, int kdf);
// Has no output argument, so the type shares the result with the error codes.
// EVP_PKEY_ECDH_KDF_NONE is 1, which keeps it distinct from a failure's 0.
int EVP_PKEY_CTX_get_ecdh_kdf_type(EVP_PKEY_CTX *ctx);
int EVP_PKEY_CTX_set_ecdh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_get_ecdh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD **md);
// Sets the length of the derived key, which need not match the size of the shared secret.
int EVP_PKEY_CTX_set_ecdh_kdf_outlen(EVP_PKEY_CTX *ctx, int len);
int EVP_PKEY_CTX_get_ecdh_kdf_outlen(EVP_PKEY_CTX *ctx, int *len);
/* Takes the material (freed with the toolkit's allocator) when it answers 1. */
int EVP_PKEY_CTX_set0_ecdh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len);
/* The material stays the context's; answers its length. */
int EVP_PKEY_CTX_get0_ecdh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm);

#ifdef __cplusplus
}
#endif

#endif
