// The DH key record and its operation table, shared by the DH module, its
// encodings and the providers' key-exchange implementations.
#ifndef QUORIX_INTERNAL_DH_H
#define QUORIX_INTERNAL_DH_H

#include <cstddef>
#include <cstdint>

#include "include/internal/ffc.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/params.h"

extern "C" {

struct dh_method {
  char *name;
  int (*generate_key)(DH *dh);
  int (*compute_key)(unsigned char *key, const BIGNUM *pub_key, DH *dh);
  int (*bn_mod_exp)(const DH *dh, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                    BN_CTX *ctx, BN_MONT_CTX *m_ctx);
  int (*init)(DH *dh);
  int (*finish)(DH *dh);
  int flags;
  char *app_data;
  int (*generate_params)(DH *dh, int prime_len, int generator, BN_GENCB *cb);
};

DH *krvn_dh_new_ex(KRVN_LIB_CTX *libctx);
const DH_METHOD *krvn_dh_get_method(const DH *dh);
FFC_PARAMS *krvn_dh_ffc_params(DH *dh);
const FFC_PARAMS *krvn_dh_get0_ffc_params(const DH *dh);
int krvn_dh_get0_nid(const DH *dh);
void krvn_dh_set0_libctx(DH *dh, KRVN_LIB_CTX *libctx);
// A key from PKCS#8 private-key information; its public value is computed.
DH *krvn_dh_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq);

// Parameter-generation types: the name of a type number, and the number of
// a name (exact) for a flavour (0 DH, DH_FLAG_TYPE_DHX), -1 for none.
const char *krvn_dh_gen_type_id2name(int id);
int krvn_dh_gen_type_name2id(const char *name, int flavour);

// The built-in method's shared secret: as long as p in bytes, 0 for a
// modulus below the minimum, -1 on any other failure.
int krvn_dh_compute_key(unsigned char *key, const BIGNUM *pub_key, DH *dh);
int krvn_dh_generate_public_key(BN_CTX *ctx, const DH *dh, const BIGNUM *priv_key,
                                BIGNUM *pub_key);

DH *krvn_dh_new_by_nid_ex(KRVN_LIB_CTX *libctx, int nid);
// Re-derives the named group from p, g (and q when held).
void krvn_dh_cache_named_group(DH *dh);
int krvn_dh_is_named_safe_prime_group(const DH *dh);

// The public value as the octets of a TLS key share.
int krvn_dh_buf2key(DH *key, const unsigned char *buf, size_t len);
size_t krvn_dh_key2buf(const DH *dh, unsigned char **pbuf, size_t size, int alloc);

int krvn_dh_is_foreign(const DH *dh);
DH *krvn_dh_dup(const DH *dh, int selection);

int krvn_dh_generate_ffc_parameters(DH *dh, int type, int pbits, int qbits, BN_GENCB *cb);
int krvn_dh_get_named_group_uid_from_size(int pbits);
int krvn_dh_check_pub_key_partial(const DH *dh, const BIGNUM *pub_key, int *ret);
int krvn_dh_check_priv_key(const DH *dh, const BIGNUM *priv_key, int *ret);
int krvn_dh_check_pairwise(const DH *dh);

// The text form: parameters, public key (with parameters) or private key
// (with both).
#define KRVN_DH_PRINT_PARAMETERS 0
#define KRVN_DH_PRINT_PUBLIC 1
#define KRVN_DH_PRINT_PRIVATE 2
int krvn_dh_print(BIO *bp, const DH *x, int indent, int kind);

// Transfer to and from parameter arrays: the domain parameters with the
// private length ("priv_len"), and the values "pub" and "priv".
int krvn_dh_params_fromdata(DH *dh, const KRVN_PARAM params[]);
int krvn_dh_params_todata(const DH *dh, KRVN_PARAM_BLD *bld, KRVN_PARAM params[]);
int krvn_dh_key_fromdata(DH *dh, const KRVN_PARAM params[], int include_private);
int krvn_dh_key_todata(const DH *dh, KRVN_PARAM_BLD *bld, KRVN_PARAM params[],
                       int include_private);

int krvn_dh_kdf_X9_42_asn1(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                           const char *cek_alg, const unsigned char *ukm, size_t ukmlen,
                           const EVP_MD *md, KRVN_LIB_CTX *libctx, const char *propq);

}  // extern "C"

#endif
