// Finite-field domain parameters, shared by the DH and DSA keys: the record
// with its seed and generator data, its transfer to and from parameter
// arrays, its text form, and the built-in named groups.
#ifndef QUORIX_INTERNAL_FFC_H
#define QUORIX_INTERNAL_FFC_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

#define FFC_PARAM_FLAG_VALIDATE_PQ 0x01
#define FFC_PARAM_FLAG_VALIDATE_G 0x02
#define FFC_PARAM_FLAG_VALIDATE_ALL (FFC_PARAM_FLAG_VALIDATE_PQ | FFC_PARAM_FLAG_VALIDATE_G)
#define FFC_PARAM_FLAG_VALIDATE_LEGACY 0x04

#define FFC_UNVERIFIABLE_GINDEX -1

#define FFC_PARAM_TYPE_DSA 0
#define FFC_PARAM_TYPE_DH 1

// What generation and verification of domain parameters found, in `res`.
#define FFC_CHECK_P_NOT_PRIME 0x00001
#define FFC_CHECK_Q_NOT_PRIME 0x00010
#define FFC_CHECK_INVALID_Q_VALUE 0x00020
#define FFC_CHECK_MISSING_SEED_OR_COUNTER 0x00200
#define FFC_CHECK_INVALID_G 0x00400
#define FFC_CHECK_INVALID_PQ 0x00800
#define FFC_CHECK_INVALID_COUNTER 0x01000
#define FFC_CHECK_P_MISMATCH 0x02000
#define FFC_CHECK_Q_MISMATCH 0x04000
#define FFC_CHECK_G_MISMATCH 0x08000
#define FFC_CHECK_COUNTER_MISMATCH 0x10000
#define FFC_CHECK_BAD_LN_PAIR 0x20000
#define FFC_CHECK_INVALID_SEED_SIZE 0x40000

// What the key and generator checks found, in their `ret` out-argument.
#define FFC_ERROR_PUBKEY_TOO_SMALL 0x01
#define FFC_ERROR_PUBKEY_TOO_LARGE 0x02
#define FFC_ERROR_PUBKEY_INVALID 0x04
#define FFC_ERROR_NOT_SUITABLE_GENERATOR 0x08
#define FFC_ERROR_PRIVKEY_TOO_SMALL 0x10
#define FFC_ERROR_PRIVKEY_TOO_LARGE 0x20
#define FFC_ERROR_PASSED_NULL_PARAM 0x40

typedef struct ffc_params_st {
  BIGNUM *p;
  BIGNUM *q;
  BIGNUM *g;
  BIGNUM *j;
  unsigned char *seed;
  uint32_t seedlen;
  int32_t pcounter;
  int32_t nid;
  int32_t gindex;
  int32_t h;
  uint32_t flags;
  // Owned copies: a borrowed name would dangle once the parameter array it
  // came from is freed, long before the record generates or validates.
  char *mdname;
  char *mdprops;
  int32_t keylength;
} FFC_PARAMS;

typedef struct dh_named_group_st DH_NAMED_GROUP;

extern "C" {

void krvn_ffc_params_init(FFC_PARAMS *params);
void krvn_ffc_params_cleanup(FFC_PARAMS *params);
void krvn_ffc_params_set0_pqg(FFC_PARAMS *params, BIGNUM *p, BIGNUM *q, BIGNUM *g);
void krvn_ffc_params_get0_pqg(const FFC_PARAMS *params, const BIGNUM **p, const BIGNUM **q,
                              const BIGNUM **g);
void krvn_ffc_params_set0_j(FFC_PARAMS *params, BIGNUM *j);
int krvn_ffc_params_set_seed(FFC_PARAMS *params, const unsigned char *seed, size_t seedlen);
int krvn_ffc_params_set_validate_params(FFC_PARAMS *params, const unsigned char *seed,
                                        size_t seedlen, int counter);
void krvn_ffc_params_get_validate_params(const FFC_PARAMS *params, unsigned char **seed,
                                         size_t *seedlen, int *pcounter);
void krvn_ffc_params_set_gindex(FFC_PARAMS *params, int index);
void krvn_ffc_params_set_pcounter(FFC_PARAMS *params, int index);
void krvn_ffc_params_set_h(FFC_PARAMS *params, int index);
void krvn_ffc_params_set_flags(FFC_PARAMS *params, unsigned int flags);
void krvn_ffc_params_enable_flags(FFC_PARAMS *params, unsigned int flags, int enable);
// 1 with copies of both texts held (null clears), 0 when a copy fails and
// the record keeps what it had.
int krvn_ffc_set_digest(FFC_PARAMS *params, const char *alg, const char *props);
int krvn_ffc_params_copy(FFC_PARAMS *dst, const FFC_PARAMS *src);
int krvn_ffc_params_cmp(const FFC_PARAMS *a, const FFC_PARAMS *b, int ignore_q);

int krvn_ffc_params_todata(const FFC_PARAMS *ffc, KRVN_PARAM_BLD *bld, KRVN_PARAM *params);
int krvn_ffc_params_fromdata(FFC_PARAMS *ffc, const KRVN_PARAM *params);
int krvn_ffc_params_print(BIO *bp, const FFC_PARAMS *ffc, int indent);

const DH_NAMED_GROUP *krvn_ffc_name_to_dh_named_group(const char *s);
const DH_NAMED_GROUP *krvn_ffc_named_group_by_nid(int nid);
const DH_NAMED_GROUP *krvn_ffc_numbers_to_dh_named_group(const BIGNUM *p, const BIGNUM *q,
                                                         const BIGNUM *g);
const char *krvn_ffc_named_group_name(const DH_NAMED_GROUP *group);
int krvn_ffc_named_group_get_uid(const DH_NAMED_GROUP *group);
int krvn_ffc_named_group_get_keylength(const DH_NAMED_GROUP *group);
const BIGNUM *krvn_ffc_named_group_get_q(const DH_NAMED_GROUP *group);
int krvn_ffc_named_group_set(FFC_PARAMS *ffc, const DH_NAMED_GROUP *group);

// Mode 0 verifies the record's values, 1 generates; type is
// FFC_PARAM_TYPE_DSA or _DH. Status 0 failed, 1 success, 2 success with a
// generator only partly verified (no seed and index to derive it from).
int krvn_ffc_params_FIPS186_4_gen_verify(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int mode,
                                         int type, size_t L, size_t N, int *res, BN_GENCB *cb);
int krvn_ffc_params_FIPS186_2_gen_verify(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int mode,
                                         int type, size_t L, size_t N, int *res, BN_GENCB *cb);
int krvn_ffc_params_FIPS186_4_generate(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int type,
                                       size_t L, size_t N, int *res, BN_GENCB *cb);
int krvn_ffc_params_FIPS186_2_generate(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int type,
                                       size_t L, size_t N, int *res, BN_GENCB *cb);
int krvn_ffc_params_FIPS186_4_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                       int *res, BN_GENCB *cb);
int krvn_ffc_params_FIPS186_2_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                       int *res, BN_GENCB *cb);
int krvn_ffc_params_simple_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                    int *res);
int krvn_ffc_params_full_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                  int *res);

// g must lie in (1, p) and have order q; otherwise ret gets
// FFC_ERROR_NOT_SUITABLE_GENERATOR and the result is 0.
int krvn_ffc_params_validate_unverifiable_g(BN_CTX *ctx, BN_MONT_CTX *mont, const BIGNUM *p,
                                            const BIGNUM *q, const BIGNUM *g, BIGNUM *tmp,
                                            int *ret);
// A private value of N bits (0: the record's keylength, else 2s) in
// [1, min(2^N, q)), drawn from the private generator at strength s.
int krvn_ffc_generate_private_key(BN_CTX *ctx, const FFC_PARAMS *params, int N, int s,
                                  BIGNUM *priv);
// 1 when the check ran, its findings in *ret; 0 on an arithmetic failure.
int krvn_ffc_validate_public_key_partial(const FFC_PARAMS *params, const BIGNUM *pub_key,
                                         int *ret);
int krvn_ffc_validate_public_key(const FFC_PARAMS *params, const BIGNUM *pub_key, int *ret);
int krvn_ffc_validate_private_key(const BIGNUM *upper, const BIGNUM *priv, int *ret);

// The private value of a finite-field key in PKCS#8 private-key information:
// the algorithm's identifier in *nid, its SEQUENCE parameters' DER in
// *params/*params_len (borrowed from p8) and the key bytes' DER INTEGER as a
// new secure, constant-time number in *priv.
#define KRVN_FFC_PKCS8_OK 0
#define KRVN_FFC_PKCS8_DECODE_ERROR 1 /* parameters not a SEQUENCE, key not an INTEGER */
#define KRVN_FFC_PKCS8_BN_ERROR 2     /* the number could not be made */
int krvn_ffc_pkcs8_private(const PKCS8_PRIV_KEY_INFO *p8, int allow_negative, int *nid,
                           const unsigned char **params, long *params_len, BIGNUM **priv);

// The other way: p8 gets version 0, the algorithm nid with the parameters'
// DER (params, taken over and freed on failure) as its SEQUENCE and the
// private value as a DER INTEGER. KRVN_FFC_PKCS8_BN_ERROR when the value
// is missing or cannot be encoded.
#define KRVN_FFC_PKCS8_ASN1_ERROR 3 /* the parameter string could not be made */
#define KRVN_FFC_PKCS8_NOT_SET 4    /* the record refused the parts */
int krvn_ffc_pkcs8_set_private(PKCS8_PRIV_KEY_INFO *p8, int nid, unsigned char *params, int params_len,
                               const BIGNUM *priv);

}  // extern "C"


// ---- The public and private values of a DH or DSA key ----

extern "C" {

// "pub" and (with include_private) "priv" from the array, each fresh or
// null when absent; the private one in secure memory. 0 when a present
// value cannot be read, with nothing handed out.
int krvn_ffc_key_values_fromdata(const KRVN_PARAM *params, int include_private, BIGNUM **pub,
                                 BIGNUM **priv);
// The other way: "priv" (only with include_private) and then "pub", each
// when present, into the builder or, without one, the array's records.
int krvn_ffc_key_values_todata(KRVN_PARAM_BLD *bld, KRVN_PARAM *params, const BIGNUM *pub, const BIGNUM *priv,
                               int include_private);

}  // extern "C"

#endif
