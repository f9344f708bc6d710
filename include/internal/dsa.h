// The DSA key record, its operation table and signature value, and what
// the key methods and the providers' DSA implementations call beyond the
// public interface.
#ifndef QUORIX_INTERNAL_DSA_H
#define QUORIX_INTERNAL_DSA_H

#include <cstddef>
#include <cstdint>

#include "include/internal/ffc.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ex_data.h"

// Nonce kinds of the signing path.
#define KRVN_DSA_NONCE_RANDOM 0
#define KRVN_DSA_NONCE_RFC6979 1

extern "C" {

struct dsa_method {
  char *name;
  DSA_SIG *(*dsa_do_sign)(const unsigned char *dgst, int dlen, DSA *dsa);
  int (*dsa_sign_setup)(DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp);
  int (*dsa_do_verify)(const unsigned char *dgst, int dgst_len, DSA_SIG *sig, DSA *dsa);
  int (*dsa_mod_exp)(DSA *dsa, BIGNUM *rr, const BIGNUM *a1, const BIGNUM *p1, const BIGNUM *a2,
                     const BIGNUM *p2, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont);
  int (*bn_mod_exp)(DSA *dsa, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                    BN_CTX *ctx, BN_MONT_CTX *m_ctx);
  int (*init)(DSA *dsa);
  int (*finish)(DSA *dsa);
  int flags;
  void *app_data;
  int (*dsa_paramgen)(DSA *dsa, int bits, const unsigned char *seed, int seed_len,
                      int *counter_ret, unsigned long *h_ret, BN_GENCB *cb);
  int (*dsa_keygen)(DSA *dsa);
};

struct DSA_SIG_st {
  BIGNUM *r;
  BIGNUM *s;
};

DSA *krvn_dsa_new_ex(KRVN_LIB_CTX *libctx);
FFC_PARAMS *krvn_dsa_ffc_params(DSA *dsa);
const FFC_PARAMS *krvn_dsa_get0_ffc_params(const DSA *dsa);
void krvn_dsa_set0_libctx(DSA *dsa, KRVN_LIB_CTX *libctx);
// A key from PKCS#8 private-key information; its public value is computed.
DSA *krvn_dsa_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq);
KRVN_LIB_CTX *krvn_dsa_get0_libctx(DSA *dsa);
// 1 when the key's operations are not the built-in ones (an engine or
// another method), which a copy could not carry.
int krvn_dsa_is_foreign(const DSA *dsa);
// A copy in the same library context holding what the selection names
// (KEYMGMT selection bits); NULL for a foreign key or a value whose
// parameters are not selected.
DSA *krvn_dsa_dup(const DSA *dsa, int selection);

DSA_SIG *krvn_dsa_do_sign_int(const unsigned char *dgst, int dlen, DSA *dsa, int nonce_type,
                              const char *digestname, KRVN_LIB_CTX *libctx, const char *propq);
int krvn_dsa_sign_int(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
                      unsigned int *siglen, DSA *dsa, int nonce_type, const char *digestname,
                      KRVN_LIB_CTX *libctx, const char *propq);

int krvn_dsa_generate_ffc_parameters(DSA *dsa, int type, int pbits, int qbits, BN_GENCB *cb);
int krvn_dsa_generate_public_key(BN_CTX *ctx, const DSA *dsa, const BIGNUM *priv_key,
                                 BIGNUM *pub_key);

const ASN1_ITEM *DSAPrivateKey_it(void);
const ASN1_ITEM *DSAPublicKey_it(void);
const ASN1_ITEM *DSAparams_it(void);

int krvn_dsa_ffc_params_fromdata(DSA *dsa, const KRVN_PARAM *params);
// "pub" and, with include_private, "priv"; an array with neither leaves the
// key as it is.
int krvn_dsa_key_fromdata(DSA *dsa, const KRVN_PARAM *params, int include_private);

// The text form: parameters, public key (with parameters) or private key
// (with both); a kind whose value the key lacks prints the lesser form.
#define KRVN_DSA_PRINT_PARAMETERS 0
#define KRVN_DSA_PRINT_PUBLIC 1
#define KRVN_DSA_PRINT_PRIVATE 2
int krvn_dsa_print(BIO *bp, const DSA *dsa, int off, int kind);

int dsa_precheck_params(const DSA *dsa, int *ret);
int krvn_dsa_check_params(const DSA *dsa, int checktype, int *ret);
int krvn_dsa_check_pub_key(const DSA *dsa, const BIGNUM *pub_key, int *ret);
int krvn_dsa_check_pub_key_partial(const DSA *dsa, const BIGNUM *pub_key, int *ret);
int krvn_dsa_check_priv_key(const DSA *dsa, const BIGNUM *priv_key, int *ret);
int krvn_dsa_check_pairwise(const DSA *dsa);

}  // extern "C"

#endif
