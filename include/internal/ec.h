// What the EC module lends the rest of the toolkit and no program calls:
// groups and keys made in a library context, the named-curve lookups by
// name and by parameters, the key checks the validators run one by one,
// the selective key copy, the key-pair derivation of the KEM, and keys and
// groups to and from parameter records, and the X9.63 derivation.
#ifndef QUORIX_INTERNAL_EC_H
#define QUORIX_INTERNAL_EC_H

#include <cstddef>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

extern "C" {

// ---- groups ----
EC_GROUP *krvn_ec_group_new_ex(KRVN_LIB_CTX *libctx, const char *propq, const EC_METHOD *meth);
// The group's order itself, not a copy (programs copy it with
// EC_GROUP_get_order).
const BIGNUM *EC_GROUP_get0_order(const EC_GROUP *group);
// res = x^-1 modulo the group's order, through the method's own inverse
// when it has one.
int krvn_ec_group_do_inverse_ord(const EC_GROUP *group, BIGNUM *res, const BIGNUM *x, BN_CTX *ctx);
int krvn_ec_group_set_params(EC_GROUP *group, const KRVN_PARAM *params);
// The key's group as one the caller may change (a group the key shares is
// replaced by a copy of its own first); null without a group or memory.
EC_GROUP *krvn_ec_key_own_group(EC_KEY *key);

// ---- named curves ----
const char *krvn_ec_curve_nid2name(int nid);
int krvn_ec_curve_name2nid(const char *name);
// The built-in curve whose parameters the group has, or 0.
int krvn_ec_curve_nid_from_params(const EC_GROUP *group, BN_CTX *ctx);

// ---- keys ----
// Whether the key is driven by an engine or a method other than the
// built-in one.
int krvn_ec_key_is_foreign(const EC_KEY *ec);
EC_KEY *krvn_ec_key_new_method_int(KRVN_LIB_CTX *libctx, const char *propq, ENGINE *engine);
// A copy of the parts the selection bits name.
EC_KEY *krvn_ec_key_dup(const EC_KEY *src, int selection);
KRVN_LIB_CTX *krvn_ec_key_libctx(const EC_KEY *key);
const char *krvn_ec_key_get0_propq(const EC_KEY *key);
void krvn_ec_key_set0_libctx(EC_KEY *key, KRVN_LIB_CTX *libctx);
// The EC key of a PKCS #8 private-key info (SM2 when its parameters name
// the SM2 curve); the provider decoders read PrivateKeyInfo through it.
EC_KEY *krvn_ec_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq);
int krvn_ec_key_public_check_quick(const EC_KEY *eckey, BN_CTX *ctx);
int krvn_ec_key_public_check(const EC_KEY *eckey, BN_CTX *ctx);
int krvn_ec_key_private_check(const EC_KEY *eckey);
int krvn_ec_key_pairwise_check(const EC_KEY *eckey, BN_CTX *ctx);
// The key pair RFC 9180 derives from ikm on the key's curve.
int krvn_ec_generate_key_dhkem(EC_KEY *eckey, const unsigned char *ikm, size_t ikmlen);

// ---- signatures ----
// A DER signature whose nonce derives from the key and the digest (nonce
// type not 0) by the named digest; the signature providers sign through it.
int krvn_ecdsa_deterministic_sign(const unsigned char *dgst, int dlen, unsigned char *sig,
                                  unsigned int *siglen, EC_KEY *eckey, unsigned int nonce_type,
                                  const char *digestname, KRVN_LIB_CTX *libctx,
                                  const char *propq);

// ---- agreement ----
// X9.63 key material from Z and the shared info (which may be empty); the
// key exchange and SM2 derive through it as well as the legacy method.
int krvn_ecdh_kdf_X9_63(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                        const unsigned char *sinfo, size_t sinfolen, const EVP_MD *md,
                        KRVN_LIB_CTX *libctx, const char *propq);

// ---- keys and groups as parameter records ----
// Encoding and point-format names, compared ignoring case; an absent name
// gives the default (named curve, uncompressed), an unknown one -1. The
// parameter forms take a UTF-8 string or pointer and return 1 with the value.
int krvn_ec_encoding_name2id(const char *name);
int krvn_ec_encoding_param2id(const KRVN_PARAM *p, int *id);
int krvn_ec_pt_format_name2id(const char *name);
const char *krvn_ec_pt_format_id2name(int id);
int krvn_ec_pt_format_param2id(const KRVN_PARAM *p, int *id);

// The group into a builder (every value) or into the records of params that
// ask for them; the encoded generator is left in *genbuf for the caller to
// free, and the curve's numbers in the caller's open frame of bnctx, both
// to be kept until the builder has built.
int krvn_ec_group_todata(const EC_GROUP *group, KRVN_PARAM_BLD *bld, KRVN_PARAM *params,
                         KRVN_LIB_CTX *libctx, const char *propq, BN_CTX *bnctx,
                         unsigned char **genbuf);

// Group-check names ("default", "named", "named-nist") and their key flags;
// an absent name is "default", an unknown one -1.
const char *ec_check_group_type_id2name(int flags);
int krvn_ec_check_group_type_name2id(const char *name);
int krvn_ec_set_check_group_type_from_name(EC_KEY *ec, const char *name);
int krvn_ec_set_ecdh_cofactor_mode(EC_KEY *ec, int mode);

int krvn_ec_group_fromdata(EC_KEY *ec, const KRVN_PARAM params[]);
// "pub" and, with include_private, "priv"; a scalar outside [1, n - 1] or
// a pair that does not belong together is refused with the key unchanged.
int krvn_ec_key_fromdata(EC_KEY *ec, const KRVN_PARAM params[], int include_private);
// "use-cofactor-flag", "include-public", "point-format", "group-check".
int ec_key_point_format_fromdata(EC_KEY *ec, const KRVN_PARAM params[]);
// "pub" in the key's conversion form (with a builder its octets are left
// in *pubbuf for the caller to free once the builder has built; an array
// may pass null) and, with include_private, "priv" padded to the order's
// length.
int krvn_ec_key_todata(const EC_KEY *ec, KRVN_PARAM_BLD *bld, KRVN_PARAM params[],
                       int include_private, BN_CTX *bnctx, unsigned char **pubbuf);

// The key of a public-key info record of id-ecPublicKey, as the key
// method's decoder makes it; null with the reason recorded.
EC_KEY *krvn_ec_pub_decode(const X509_PUBKEY *pub);

// Whether an id-ecPublicKey algorithm identifier's parameters name the
// SM2 curve, by name or as explicit parameters.
int krvn_x509_algor_is_sm2(const X509_ALGOR *palg);

// Frees the opener's prepared groups of the built-in curves; part of the
// toolkit's clean-up.
void krvn_ec_curve_cache_free(void);

// The ladder's product for a caller that keeps it secret (ECDH's d·Q,
// SM2's shared point): affine, its coordinates left at the field's width
// in the method's form and never declassified. Only its infinity is told.
int krvn_ec_scalar_mul_ladder_secret(const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar,
                                     const EC_POINT *point, BN_CTX *ctx);
// The affine x of such a product, out of the method's form, at the field's
// width; 0 for the point at infinity. The xy form also gives y (either may
// be null).
int krvn_ec_ladder_affine_x(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x, BN_CTX *ctx);
int krvn_ec_ladder_affine_xy(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x, BIGNUM *y,
                             BN_CTX *ctx);

}  // extern "C"

#endif
