// The RSA key record and its operation table, shared by the RSA module, the
// key methods and the providers' RSA implementations.
#ifndef QUORIX_INTERNAL_RSA_H
#define QUORIX_INTERNAL_RSA_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/rsa.h"
#include "include/korvane/stack.h"

extern "C" {

// One extra prime of a multi-prime key; pp is the product of every prime
// before it, which its CRT recombination step multiplies by.
typedef struct rsa_prime_info_st {
  BIGNUM *r;
  BIGNUM *d;
  BIGNUM *t;
  BIGNUM *pp;
  BN_MONT_CTX *m;
} RSA_PRIME_INFO;

KRVN_DEFINE_STACK_OF(RSA_PRIME_INFO)
KRVN_DEFINE_STACK_OF(BIGNUM)
KRVN_DEFINE_SPECIAL_STACK_OF_CONST(BIGNUM_const, BIGNUM)

// The restrictions of an RSA-PSS key; all zero means none.
typedef struct rsa_pss_params_30_st {
  int32_t hash_algorithm_nid;
  struct {
    int32_t algorithm_nid;
    int32_t hash_algorithm_nid;
  } mask_gen;
  int32_t salt_len;
  int32_t trailer_field;
} RSA_PSS_RESTRICTIONS;

struct rsa_meth_st {
  const char *name;
  int (*rsa_pub_enc)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
  int (*rsa_pub_dec)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
  int (*rsa_priv_enc)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
  int (*rsa_priv_dec)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
  int (*rsa_mod_exp)(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx);
  int (*bn_mod_exp)(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx,
                    BN_MONT_CTX *m_ctx);
  int (*init)(RSA *rsa);
  int (*finish)(RSA *rsa);
  int flags;
  char *app_data;
  int (*rsa_sign)(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret,
                  unsigned int *siglen, const RSA *rsa);
  int (*rsa_verify)(int dtype, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf,
                    unsigned int siglen, const RSA *rsa);
  int (*rsa_keygen)(RSA *rsa, int bits, BIGNUM *e, BN_GENCB *cb);
  int (*rsa_multi_prime_keygen)(RSA *rsa, int bits, int primes, BIGNUM *e, BN_GENCB *cb);
};

RSA *rsa_new_intern(ENGINE *engine, KRVN_LIB_CTX *libctx);
RSA *krvn_rsa_new_with_ctx(KRVN_LIB_CTX *libctx);
// The key of a SubjectPublicKeyInfo's fields as the key method of `id`
// (rsaEncryption or RSASSA-PSS) decodes it, typed by that method.
RSA *krvn_rsa_pub_decode(const struct X509_pubkey_st *pub, int id);
KRVN_LIB_CTX *krvn_rsa_get0_libctx(RSA *r);
void krvn_rsa_set0_libctx(RSA *r, KRVN_LIB_CTX *libctx);
RSA_PSS_RESTRICTIONS *krvn_rsa_pss_params_30(RSA *r);
int krvn_rsa_get0_all_params(RSA *r, KORVANE_STACK_OF(BIGNUM_const) *primes, KORVANE_STACK_OF(BIGNUM_const) *exps,
                             KORVANE_STACK_OF(BIGNUM_const) *coeffs);
int krvn_rsa_set0_all_params(RSA *r, KORVANE_STACK_OF(BIGNUM) *primes, KORVANE_STACK_OF(BIGNUM) *exps,
                             KORVANE_STACK_OF(BIGNUM) *coeffs);
int krvn_rsa_check_factors(RSA *r);
RSA_PRIME_INFO *krvn_rsa_multip_info_new(void);
void krvn_rsa_multip_info_free(RSA_PRIME_INFO *pinfo);
void krvn_rsa_multip_info_free_ex(RSA_PRIME_INFO *pinfo);
int krvn_rsa_multip_calc_product(RSA *rsa);
int krvn_rsa_multip_cap(int bits);

// The PKCS #1 v1.5 signature with an optional recovery of the digest, and
// the DigestInfo encoding it builds on.
int krvn_rsa_verify(int type, const unsigned char *m, unsigned int m_len, unsigned char *rm, size_t *prm_len,
                    const unsigned char *sigbuf, size_t siglen, RSA *rsa);
const unsigned char *krvn_rsa_digestinfo_encoding(int md_nid, size_t *len);
int krvn_rsa_oaeppss_digest_to_nid(const EVP_MD *md);
const char *krvn_rsa_oaeppss_nid_to_digest_name(int md);
const char *krvn_rsa_mgf_nid_to_name(int mgf);

}

#endif
