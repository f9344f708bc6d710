// What the two signers over EC groups (ECDSA and SM2) share: the nonce
// register, the nonce's point, and the products of their signing equations
// modulo the order, all at the order's width so that nothing they do with a
// secret follows its value.
#ifndef QUORIX_INTERNAL_EC_SIGNING_H
#define QUORIX_INTERNAL_EC_SIGNING_H

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"

extern "C" {

// The inverse modulo the order left at the order's word count, for
// signers that hold the inverse of a secret and must not let its length
// follow the value (a method's own inverse still answers normalised).
int krvn_ec_group_inverse_ord_fixed_top(const EC_GROUP *group, BIGNUM *res, const BIGNUM *x,
                                        BN_CTX *ctx);

// Marks k constant-time and grows it to bits(order) + 1 bits before any
// draw, so no draw changes its width or its allocation.
int krvn_ec_nonce_prepare(BIGNUM *k, const BIGNUM *order);

// x = the affine x of k·G; k goes through the ladder. x is grown first,
// like k, so that its width does not follow the point.
int krvn_ec_nonce_point_x(const EC_GROUP *group, EC_POINT *scratch, const BIGNUM *k, BIGNUM *x,
                          BN_CTX *ctx);

// r = a·b mod the order for a, b below it, as two Montgomery products (a
// into Montgomery form, then the product with b), at the order's width.
int krvn_ec_mul_mod_order_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                                    BN_MONT_CTX *mont, BN_CTX *ctx);

// r = a·b / R mod the order, the signature half the signing equation ends
// on: computed at the order's width, then published (normalised, and told
// public to the secret-taint runs), since it leaves the signer.
int krvn_ec_mont_mul_publish(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                             BN_CTX *ctx);

// Decodes the DER of (r, s) into sig and accepts only its one minimal
// form: nothing after the SEQUENCE, no long lengths, no padded integers.
// 1, or 0 with nothing recorded.
int krvn_ecdsa_sig_d2i_strict(ECDSA_SIG *sig, const unsigned char *der, int len);

}

#endif
