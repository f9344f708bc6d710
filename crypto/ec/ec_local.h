// The records behind EC_METHOD, EC_GROUP and EC_POINT, shared by the generic
// group and point layer and the prime-field curve methods.
#ifndef QUORIX_CRYPTO_EC_EC_LOCAL_H
#define QUORIX_CRYPTO_EC_EC_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bn_modular.h"
#include "include/internal/ec.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/ex_data.h"

extern "C" {

// The operation slots stay in this order: the methods are positional tables.
struct ec_method_st {
  int flags;
  int field_type;
  int (*group_init)(EC_GROUP *);
  void (*group_finish)(EC_GROUP *);
  void (*group_clear_finish)(EC_GROUP *);
  int (*group_copy)(EC_GROUP *, const EC_GROUP *);
  int (*group_set_curve)(EC_GROUP *, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *);
  int (*group_get_curve)(const EC_GROUP *, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *);
  int (*group_get_degree)(const EC_GROUP *);
  int (*group_order_bits)(const EC_GROUP *);
  int (*group_check_discriminant)(const EC_GROUP *, BN_CTX *);
  int (*point_init)(EC_POINT *);
  void (*point_finish)(EC_POINT *);
  void (*point_clear_finish)(EC_POINT *);
  int (*point_copy)(EC_POINT *, const EC_POINT *);
  int (*point_set_to_infinity)(const EC_GROUP *, EC_POINT *);
  int (*point_set_affine_coordinates)(const EC_GROUP *, EC_POINT *, const BIGNUM *x,
                                      const BIGNUM *y, BN_CTX *);
  int (*point_get_affine_coordinates)(const EC_GROUP *, const EC_POINT *, BIGNUM *x, BIGNUM *y,
                                      BN_CTX *);
  int (*point_set_compressed_coordinates)(const EC_GROUP *, EC_POINT *, const BIGNUM *x,
                                          int y_bit, BN_CTX *);
  size_t (*point2oct)(const EC_GROUP *, const EC_POINT *, point_conversion_form_t form,
                      unsigned char *buf, size_t len, BN_CTX *);
  int (*oct2point)(const EC_GROUP *, EC_POINT *, const unsigned char *buf, size_t len, BN_CTX *);
  int (*add)(const EC_GROUP *, EC_POINT *r, const EC_POINT *a, const EC_POINT *b, BN_CTX *);
  int (*dbl)(const EC_GROUP *, EC_POINT *r, const EC_POINT *a, BN_CTX *);
  int (*invert)(const EC_GROUP *, EC_POINT *, BN_CTX *);
  int (*is_at_infinity)(const EC_GROUP *, const EC_POINT *);
  int (*is_on_curve)(const EC_GROUP *, const EC_POINT *, BN_CTX *);
  int (*point_cmp)(const EC_GROUP *, const EC_POINT *a, const EC_POINT *b, BN_CTX *);
  int (*make_affine)(const EC_GROUP *, EC_POINT *, BN_CTX *);
  int (*points_make_affine)(const EC_GROUP *, size_t num, EC_POINT *[], BN_CTX *);
  int (*mul)(const EC_GROUP *, EC_POINT *r, const BIGNUM *scalar, size_t num, const EC_POINT *[],
             const BIGNUM *[], BN_CTX *);
  int (*precompute_mult)(EC_GROUP *, BN_CTX *);
  int (*have_precompute_mult)(const EC_GROUP *);
  int (*field_mul)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *);
  int (*field_sqr)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, BN_CTX *);
  int (*field_div)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *);
  int (*field_inv)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, BN_CTX *);
  int (*field_encode)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, BN_CTX *);
  int (*field_decode)(const EC_GROUP *, BIGNUM *r, const BIGNUM *a, BN_CTX *);
  int (*field_set_to_one)(const EC_GROUP *, BIGNUM *r, BN_CTX *);
  size_t (*priv2oct)(const EC_KEY *, unsigned char *buf, size_t len);
  int (*oct2priv)(EC_KEY *, const unsigned char *buf, size_t len);
  int (*set_private)(EC_KEY *, const BIGNUM *priv_key);
  int (*keygen)(EC_KEY *);
  int (*keycheck)(const EC_KEY *);
  int (*keygenpub)(EC_KEY *);
  int (*keycopy)(EC_KEY *, const EC_KEY *);
  void (*keyfinish)(EC_KEY *);
  int (*ecdh_compute_key)(unsigned char **pout, size_t *poutlen, const EC_POINT *pub_key,
                          const EC_KEY *);
  int (*ecdsa_sign_setup)(EC_KEY *, BN_CTX *, BIGNUM **kinvp, BIGNUM **rp);
  ECDSA_SIG *(*ecdsa_sign_sig)(const unsigned char *dgst, int dgst_len, const BIGNUM *kinv,
                               const BIGNUM *r, EC_KEY *);
  int (*ecdsa_verify_sig)(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *,
                          EC_KEY *);
  int (*field_inverse_mod_ord)(const EC_GROUP *, BIGNUM *r, const BIGNUM *x, BN_CTX *);
  int (*blind_coordinates)(const EC_GROUP *, EC_POINT *, BN_CTX *);
  int (*ladder_pre)(const EC_GROUP *, EC_POINT *r, EC_POINT *s, EC_POINT *p, BN_CTX *);
  int (*ladder_step)(const EC_GROUP *, EC_POINT *r, EC_POINT *s, EC_POINT *p, BN_CTX *);
  int (*ladder_post)(const EC_GROUP *, EC_POINT *r, EC_POINT *s, EC_POINT *p, BN_CTX *);
  int (*group_full_init)(EC_GROUP *, const unsigned char *data);
};

typedef int (*ec_field_mod_fn)(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *);

struct ec_group_st {
  const EC_METHOD *meth;
  EC_POINT *generator;
  BIGNUM *order, *cofactor;
  int curve_name;
  int asn1_flag;
  int decoded_from_explicit_params;
  point_conversion_form_t asn1_form;
  unsigned char *seed;
  size_t seed_len;
  BIGNUM *field;
  int poly[6];
  BIGNUM *a, *b;
  int a_is_minus3;
  void *field_data1;
  void *field_data2;
  ec_field_mod_fn field_mod_func;
  BN_MONT_CTX *mont_data;
  int pre_comp_type;
  void *pre_comp;
  KRVN_LIB_CTX *libctx;
  char *propq;
  // Holders of this record. Only the prepared group of a named curve is
  // ever held more than once, and such a group is never changed: a key
  // that would change its group first takes a copy of its own.
  int references;
};

struct ec_point_st {
  const EC_METHOD *meth;
  int curve_name;
  BIGNUM *X, *Y, *Z;
  int Z_is_one;
  // The coordinates' number records, which X, Y and Z point at: one block
  // for the point and its numbers (their words still grow on the heap).
  BIGNUM coords[3];
};

// A point may serve a group of its own method whose curve name is unset or its own.
int krvn_ec_point_is_compat(const EC_POINT *point, const EC_GROUP *group);

int krvn_ec_group_simple_order_bits(const EC_GROUP *group);

// The prime-field simple method's slots, which the Montgomery and NIST
// methods reuse for everything but field arithmetic and set-up.
int krvn_ec_GFp_simple_group_init(EC_GROUP *group);
void krvn_ec_GFp_simple_group_finish(EC_GROUP *group);
void krvn_ec_GFp_simple_group_clear_finish(EC_GROUP *group);
int krvn_ec_GFp_simple_group_copy(EC_GROUP *dest, const EC_GROUP *src);
int krvn_ec_GFp_simple_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                       const BIGNUM *b, BN_CTX *ctx);
int krvn_ec_GFp_simple_group_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b,
                                       BN_CTX *ctx);
int krvn_ec_GFp_simple_group_get_degree(const EC_GROUP *group);
int krvn_ec_GFp_simple_group_check_discriminant(const EC_GROUP *group, BN_CTX *ctx);
int krvn_ec_GFp_simple_point_init(EC_POINT *point);
void krvn_ec_GFp_simple_point_finish(EC_POINT *point);
void krvn_ec_GFp_simple_point_clear_finish(EC_POINT *point);
int krvn_ec_GFp_simple_point_copy(EC_POINT *dest, const EC_POINT *src);
int krvn_ec_GFp_simple_point_set_to_infinity(const EC_GROUP *group, EC_POINT *point);
int krvn_ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP *group, EC_POINT *point,
                                                       const BIGNUM *x, const BIGNUM *y,
                                                       const BIGNUM *z, BN_CTX *ctx);
int krvn_ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP *group,
                                                       const EC_POINT *point, BIGNUM *x,
                                                       BIGNUM *y, BIGNUM *z, BN_CTX *ctx);
int krvn_ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                    const BIGNUM *x, const BIGNUM *y,
                                                    BN_CTX *ctx);
int krvn_ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *point,
                                                    BIGNUM *x, BIGNUM *y, BN_CTX *ctx);
int krvn_ec_GFp_simple_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a,
                           const EC_POINT *b, BN_CTX *ctx);
int krvn_ec_GFp_simple_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx);
int krvn_ec_GFp_simple_invert(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GFp_simple_is_at_infinity(const EC_GROUP *group, const EC_POINT *point);
int krvn_ec_GFp_simple_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GFp_simple_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b,
                           BN_CTX *ctx);
int krvn_ec_GFp_simple_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GFp_simple_points_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[],
                                          BN_CTX *ctx);
int krvn_ec_GFp_simple_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                 const BIGNUM *b, BN_CTX *ctx);
int krvn_ec_GFp_simple_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);
int krvn_ec_GFp_simple_field_inv(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);

// The prime-field point codec, which every built-in prime method uses.
int krvn_ec_GFp_simple_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                  const BIGNUM *x, int y_bit, BN_CTX *ctx);
size_t krvn_ec_GFp_simple_point2oct(const EC_GROUP *group, const EC_POINT *point,
                                    point_conversion_form_t form, unsigned char *buf, size_t len,
                                    BN_CTX *ctx);
int krvn_ec_GFp_simple_oct2point(const EC_GROUP *group, EC_POINT *point, const unsigned char *buf,
                                 size_t len, BN_CTX *ctx);

// The uncompressed and hybrid forms' coordinates, len bytes each, set on
// fixed-width words when the group's field takes them. y_bit is the parity
// a hybrid encoding names, or -1. The caller raises the reasons.
enum krvn_ec_words_decode {
  KRVN_EC_WORDS_NOT_SERVED,  // the group takes the number-object path
  KRVN_EC_WORDS_OUT_OF_RANGE,  // a coordinate at or above p, or the parity differs
  KRVN_EC_WORDS_NOT_ON_CURVE,  // set on the point, as the general path leaves it
  KRVN_EC_WORDS_FAILED,  // the point's numbers could not grow
  KRVN_EC_WORDS_SET
};
enum krvn_ec_words_decode krvn_ec_GFp_simple_set_affine_octets(const EC_GROUP *group, EC_POINT *point,
                                                               const unsigned char *x,
                                                               const unsigned char *y, size_t len,
                                                               int y_bit);

// The characteristic-two method's slots and its point codec.
int krvn_ec_GF2m_simple_group_init(EC_GROUP *group);
void krvn_ec_GF2m_simple_group_finish(EC_GROUP *group);
void krvn_ec_GF2m_simple_group_clear_finish(EC_GROUP *group);
int krvn_ec_GF2m_simple_group_copy(EC_GROUP *dest, const EC_GROUP *src);
int krvn_ec_GF2m_simple_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                        const BIGNUM *b, BN_CTX *ctx);
int krvn_ec_GF2m_simple_group_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b,
                                        BN_CTX *ctx);
int krvn_ec_GF2m_simple_group_get_degree(const EC_GROUP *group);
int krvn_ec_GF2m_simple_group_check_discriminant(const EC_GROUP *group, BN_CTX *ctx);
int krvn_ec_GF2m_simple_point_init(EC_POINT *point);
void krvn_ec_GF2m_simple_point_finish(EC_POINT *point);
void krvn_ec_GF2m_simple_point_clear_finish(EC_POINT *point);
int krvn_ec_GF2m_simple_point_copy(EC_POINT *dest, const EC_POINT *src);
int krvn_ec_GF2m_simple_point_set_to_infinity(const EC_GROUP *group, EC_POINT *point);
int krvn_ec_GF2m_simple_point_set_affine_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                     const BIGNUM *x, const BIGNUM *y,
                                                     BN_CTX *ctx);
int krvn_ec_GF2m_simple_point_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *point,
                                                     BIGNUM *x, BIGNUM *y, BN_CTX *ctx);
int krvn_ec_GF2m_simple_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a,
                            const EC_POINT *b, BN_CTX *ctx);
int krvn_ec_GF2m_simple_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx);
int krvn_ec_GF2m_simple_invert(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GF2m_simple_is_at_infinity(const EC_GROUP *group, const EC_POINT *point);
int krvn_ec_GF2m_simple_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GF2m_simple_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b,
                            BN_CTX *ctx);
int krvn_ec_GF2m_simple_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx);
int krvn_ec_GF2m_simple_points_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[],
                                           BN_CTX *ctx);
int krvn_ec_GF2m_simple_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                  const BIGNUM *b, BN_CTX *ctx);
int krvn_ec_GF2m_simple_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);
int krvn_ec_GF2m_simple_field_div(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                  const BIGNUM *b, BN_CTX *ctx);
int ec_GF2m_simple_field_inv(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);
int ec_GF2m_simple_points_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                              size_t num, const EC_POINT *points[], const BIGNUM *scalars[],
                              BN_CTX *ctx);
int ec_GF2m_simple_ladder_pre(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                              BN_CTX *ctx);
int ec_GF2m_simple_ladder_step(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                               BN_CTX *ctx);
int ec_GF2m_simple_ladder_post(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                               BN_CTX *ctx);
int krvn_ec_GF2m_simple_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                   const BIGNUM *x, int y_bit, BN_CTX *ctx);
size_t krvn_ec_GF2m_simple_point2oct(const EC_GROUP *group, const EC_POINT *point,
                                     point_conversion_form_t form, unsigned char *buf, size_t len,
                                     BN_CTX *ctx);
int krvn_ec_GF2m_simple_oct2point(const EC_GROUP *group, EC_POINT *point,
                                  const unsigned char *buf, size_t len, BN_CTX *ctx);

// ---- scalar multiplication, the ladder and coordinate blinding ----

// The generator table of the generic multiplication (pre_comp_type 6),
// shared by reference between copies of a group.
struct ec_pre_comp_st {
  const EC_GROUP *group;
  size_t blocksize;  // scalar digits per block
  size_t numblocks;
  size_t w;  // window width
  EC_POINT **points;  // blocks of odd multiples (2j+1)·2^(blocksize·i)·G, null-ended
  size_t num;
  int32_t references;
};
typedef struct ec_pre_comp_st EC_PRE_COMP;

#define KRVN_EC_PRE_COMP_WNAF 6

EC_PRE_COMP *EC_ec_pre_comp_dup(EC_PRE_COMP *pre);
void EC_ec_pre_comp_free(EC_PRE_COMP *pre);
void EC_pre_comp_free(EC_GROUP *group);

int krvn_ec_wNAF_mul(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar, size_t num,
                     const EC_POINT *points[], const BIGNUM *scalars[], BN_CTX *ctx);
int krvn_ec_scalar_mul_ladder(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                              const EC_POINT *point, BN_CTX *ctx);
// k·G on P-256 from the generator's table (ecp_p256_comb.cc): whether the
// group is the one the table was made for, and the product for k below n
// in eight words, published as the ladder's is.
int krvn_ec_GFp_p256_base_serves(const EC_GROUP *group);
int krvn_ec_GFp_p256_base_mul(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *k);
// u1·G + u2·Q on the same group for public u1, u2 below 2^256 in eight words
// and a public Q, left affine: 1 done, 0 failed, -1 when Q or one of its
// first multiples is at infinity (the caller then runs the general sum).
int krvn_ec_GFp_p256_sum_mul(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *u1, const EC_POINT *q,
                             const BN_ULONG *u2);
// A product that is public brought back to the usual form of its numbers.
void krvn_ec_point_publish(EC_POINT *point);
int krvn_ec_wNAF_precompute_mult(EC_GROUP *group, BN_CTX *ctx);
int krvn_ec_wNAF_have_precompute_mult(const EC_GROUP *group);
int krvn_ec_point_blind_coordinates(const EC_GROUP *group, EC_POINT *p, BN_CTX *ctx);

// The prime-field ladder and blinding slots, shared by the three methods.
int krvn_ec_GFp_simple_ladder_pre(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                  BN_CTX *ctx);
int krvn_ec_GFp_simple_ladder_step(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                   BN_CTX *ctx);
// The ladder's main loop (per bit, from bit bits − 1 down, the exchange
// and the step of krvn_ec_GFp_simple_ladder_step; then the closing exchange)
// in one call over the secret scalar's words k: 1 done, 0 failed, -1 when
// the group's registers do not take the stack form (the caller steps).
int krvn_ec_GFp_simple_ladder_loop(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
                                   const BN_ULONG *k, int bits);
int krvn_ec_GFp_simple_ladder_post(const EC_GROUP *group, EC_POINT *r, EC_POINT *s, EC_POINT *p,
                                   BN_CTX *ctx);
int krvn_ec_GFp_simple_blind_coordinates(const EC_GROUP *group, EC_POINT *p, BN_CTX *ctx);


// ---- EC keys and their method table ----

struct ec_key_method_st {
  const char *name;
  int32_t flags;
  int (*init)(EC_KEY *key);
  void (*finish)(EC_KEY *key);
  int (*copy)(EC_KEY *dest, const EC_KEY *src);
  int (*set_group)(EC_KEY *key, const EC_GROUP *grp);
  int (*set_private)(EC_KEY *key, const BIGNUM *priv_key);
  int (*set_public)(EC_KEY *key, const EC_POINT *pub_key);
  int (*keygen)(EC_KEY *key);
  int (*compute_key)(unsigned char **pout, size_t *poutlen, const EC_POINT *pub_key,
                     const EC_KEY *ecdh);
  int (*sign)(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
              unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *r, EC_KEY *eckey);
  int (*sign_setup)(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp);
  ECDSA_SIG *(*sign_sig)(const unsigned char *dgst, int dgst_len, const BIGNUM *in_kinv,
                         const BIGNUM *in_r, EC_KEY *eckey);
  int (*verify)(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sigbuf,
                int sig_len, EC_KEY *eckey);
  int (*verify_sig)(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig,
                    EC_KEY *eckey);
};

struct ec_key_st {
  const EC_KEY_METHOD *meth;
  ENGINE *engine;
  int version;
  EC_GROUP *group;
  EC_POINT *pub_key;
  BIGNUM *priv_key;
  unsigned int enc_flag;
  point_conversion_form_t conv_form;
  int32_t references;
  int flags;
  CRYPTO_EX_DATA ex_data;
  KRVN_LIB_CTX *libctx;
  char *propq;
  int dirty_cnt;
};

int krvn_ec_key_gen(EC_KEY *eckey);
int krvn_ec_key_simple_generate_key(EC_KEY *eckey);
int krvn_ec_key_simple_generate_public_key(EC_KEY *eckey);
int krvn_ec_key_simple_check_key(const EC_KEY *eckey);
size_t krvn_ec_key_simple_priv2oct(const EC_KEY *eckey, unsigned char *buf, size_t len);
int krvn_ec_key_simple_oct2priv(EC_KEY *eckey, const unsigned char *buf, size_t len);

// ---- end of EC keys ----

}  // extern "C"

// ---- groups from parameters ----
#include "include/korvane/params.h"

extern "C" {

// The built-in group whose curve explicit parameters describe, whatever seed
// or stated cofactor they carry: *named gets it (explicit encoding, and no
// seed unless the parameters had one), or null when no row matches. 0 when
// the comparison or the built-in group could not be made, the reason left
// to the caller.
int krvn_ec_group_builtin_twin(const EC_GROUP *group, const EC_POINT *gen, const BIGNUM *order, int had_seed,
                               KRVN_LIB_CTX *libctx, const char *propq, BN_CTX *bnctx, EC_GROUP **named);

}  // extern "C"
// ---- end of groups from parameters ----

// ---- EC keys to and from parameters ----
#include "include/korvane/x509.h"

extern "C" {

// EC_KEY_set_ec_group taking group over instead of copying it; 0 with
// group still the caller's when the key refuses it.
int krvn_ec_key_set0_group(EC_KEY *key, EC_GROUP *group);

// The prepared group of curve nid held once more, for a key made without a
// library context; null when there is none to share (the caller then makes
// its own). The group stays unchanged: it is released by EC_GROUP_free.
EC_GROUP *krvn_ec_group_shared_by_curve_name(int nid);

EC_KEY *krvn_ec_key_param_from_x509_algor(const X509_ALGOR *palg, KRVN_LIB_CTX *libctx,
                                          const char *propq);

}  // extern "C"
// ---- end of EC keys to and from parameters ----

// ---- EC key printing ----
extern "C" {
#define KRVN_EC_PRINT_PRIVATE 0
#define KRVN_EC_PRINT_PUBLIC 1
#define KRVN_EC_PRINT_PARAMETERS 2
// The key of the given kind (a private key without scalar still heads
// "Private-Key"), then its group.
int do_EC_KEY_print(BIO *bp, const EC_KEY *x, int off, int ktype);
}  // extern "C"
// ---- end of EC key printing ----

// ---- ECDSA ----
extern "C" {

struct ECDSA_SIG_st {
  BIGNUM *r;
  BIGNUM *s;
};

// Nonce kinds of the set-up: anything but the deterministic kind draws at
// random (hedged with the digest when one is given).
#define KRVN_ECDSA_NONCE_RANDOM 0
#define KRVN_ECDSA_NONCE_RFC6979 1

int krvn_ecdsa_sign(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
                    unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *r, EC_KEY *eckey);
int krvn_ecdsa_sign_setup(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp);
ECDSA_SIG *krvn_ecdsa_sign_sig(const unsigned char *dgst, int dgst_len, const BIGNUM *in_kinv,
                               const BIGNUM *in_r, EC_KEY *eckey);
int krvn_ecdsa_verify(int type, const unsigned char *dgst, int dgst_len,
                      const unsigned char *sigbuf, int sig_len, EC_KEY *eckey);
int krvn_ecdsa_verify_sig(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig,
                          EC_KEY *eckey);

int krvn_ecdsa_simple_sign_setup(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp);
ECDSA_SIG *krvn_ecdsa_simple_sign_sig(const unsigned char *dgst, int dgst_len,
                                      const BIGNUM *in_kinv, const BIGNUM *in_r, EC_KEY *eckey);
int krvn_ecdsa_simple_verify_sig(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig,
                                 EC_KEY *eckey);

// The digest as the integer signing and verification use: its leftmost
// bits, as many as the order has.
int krvn_ecdsa_digest_to_bn(BIGNUM *m, const BIGNUM *order, const unsigned char *dgst, int dlen);

}  // extern "C"
// ---- end of ECDSA ----

// ---- ECDH and the X9.63 derivation ----
extern "C" {
// The key method's agreement hook: the ECDH slot of the key's group method.
int krvn_ecdh_compute_key(unsigned char **psec, size_t *pseclen, const EC_POINT *pub_key,
                          const EC_KEY *ecdh);
// The x-coordinate of d·Q (h·d·Q with EC_FLAG_COFACTOR_ECDH) in a new buffer
// of (degree + 7) / 8 bytes; a peer point off the key's curve is refused.
int krvn_ecdh_simple_compute_key(unsigned char **pout, size_t *poutlen, const EC_POINT *pub_key,
                                 const EC_KEY *ecdh);
}  // extern "C"
// ---- end of ECDH ----

#endif
