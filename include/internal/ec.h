// What the EC module lends the rest of the toolkit and no program calls:
// groups and keys made in a library context, the named-curve lookups by
// name and by parameters, the key checks the validators run one by one,
// the selective key copy and the key-pair derivation of the KEM.
#ifndef QUORIX_INTERNAL_EC_H
#define QUORIX_INTERNAL_EC_H

#include <cstddef>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/types.h"

extern "C" {

// ---- groups ----
EC_GROUP *krvn_ec_group_new_ex(KRVN_LIB_CTX *libctx, const char *propq, const EC_METHOD *meth);
// res = x^-1 modulo the group's order, through the method's own inverse
// when it has one.
int krvn_ec_group_do_inverse_ord(const EC_GROUP *group, BIGNUM *res, const BIGNUM *x, BN_CTX *ctx);
int krvn_ec_group_set_params(EC_GROUP *group, const KRVN_PARAM *params);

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
int krvn_ec_key_public_check_quick(const EC_KEY *eckey, BN_CTX *ctx);
int krvn_ec_key_public_check(const EC_KEY *eckey, BN_CTX *ctx);
int krvn_ec_key_private_check(const EC_KEY *eckey);
int krvn_ec_key_pairwise_check(const EC_KEY *eckey, BN_CTX *ctx);
// The key pair RFC 9180 derives from ikm on the key's curve.
int krvn_ec_generate_key_dhkem(EC_KEY *eckey, const unsigned char *ikm, size_t ikmlen);

}  // extern "C"

#endif
