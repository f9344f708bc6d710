/* RSA keys of two to five primes, the operation table that performs their
 * raw operations, and PKCS #1 v1.5 signatures over a digest. */
#ifndef KORVANE_RSA_H
#define KORVANE_RSA_H

#include <stddef.h>

#include "korvane/bn.h"
#include "korvane/types.h"
#include "korvane/rsaerr.h"

/* Padding modes of the four raw operations. */
#define RSA_PKCS1_PADDING 1
#define RSA_NO_PADDING 3
#define RSA_PKCS1_OAEP_PADDING 4
#define RSA_X931_PADDING 5
#define RSA_PKCS1_PSS_PADDING 6
#define RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING 8
#define RSA_PKCS1_PADDING_SIZE 11

/* Key flags. */
#define RSA_FLAG_CACHE_PUBLIC 0x0002
#define RSA_FLAG_CACHE_PRIVATE 0x0004
#define RSA_FLAG_BLINDING 0x0008
#define RSA_FLAG_EXT_PKEY 0x0020
#define RSA_FLAG_NO_BLINDING 0x0080
#define RSA_FLAG_TYPE_MASK 0xF000
#define RSA_FLAG_TYPE_RSA 0x0000
#define RSA_FLAG_TYPE_RSASSAPSS 0x1000

/* Method flags. */
#define RSA_METHOD_FLAG_NO_CHECK 0x0001

/* A key has at most this many primes in all. */
#define RSA_MAX_PRIME_NUM 5

#ifdef __cplusplus
extern "C" {
#endif

RSA *RSA_new(void);
RSA *RSA_new_method(ENGINE *engine);
void RSA_free(RSA *r);
int RSA_add_ref(RSA *r);
const RSA_METHOD *RSA_get_method(const RSA *rsa);
int RSA_set_method(RSA *rsa, const RSA_METHOD *meth);
int RSA_get_method_flags(const RSA *rsa);
ENGINE *RSA_get0_engine(const RSA *r);
int RSA_set_ex_data(RSA *r, int idx, void *arg);
void *RSA_get_ex_data(const RSA *r, int idx);

int RSA_set0_key(RSA *r, BIGNUM *n, BIGNUM *e, BIGNUM *d);
int RSA_set0_factors(RSA *r, BIGNUM *p, BIGNUM *q);
int RSA_set0_crt_params(RSA *r, BIGNUM *dmp1, BIGNUM *dmq1, BIGNUM *iqmp);
void RSA_get0_key(const RSA *r, const BIGNUM **n, const BIGNUM **e, const BIGNUM **d);
void RSA_get0_factors(const RSA *r, const BIGNUM **p, const BIGNUM **q);
void RSA_get0_crt_params(const RSA *r, const BIGNUM **dmp1, const BIGNUM **dmq1, const BIGNUM **iqmp);
const BIGNUM *RSA_get0_modulus(const RSA *r);
const BIGNUM *RSA_get0_public_exponent(const RSA *r);
const BIGNUM *RSA_get0_private_exponent(const RSA *r);
const BIGNUM *RSA_get0_prime1(const RSA *r);
const BIGNUM *RSA_get0_prime2(const RSA *r);
const BIGNUM *RSA_get0_exponent1(const RSA *r);
const BIGNUM *RSA_get0_exponent2(const RSA *r);
const BIGNUM *RSA_get0_coefficient(const RSA *r);
const RSA_PSS_PARAMS *RSA_get0_pss_params(const RSA *r);
void RSA_clear_flags(RSA *r, int flags);
int RSA_test_flag_bits(const RSA *r, int flags);
void RSA_set_flags(RSA *r, int flags);
int RSA_get_version(RSA *r);
int RSA_set0_multi_prime_params(RSA *r, BIGNUM *primes[], BIGNUM *exps[], BIGNUM *coeffs[], int pnum);
int RSA_get_multi_prime_extra_count(const RSA *r);
int RSA_get0_multi_prime_factors(const RSA *r, const BIGNUM *primes[]);
int RSA_get0_multi_prime_crt_params(const RSA *r, const BIGNUM *exps[], const BIGNUM *coeffs[]);

int RSA_modulus_bits(const RSA *rsa);
int RSA_modulus_bytes(const RSA *rsa);
int RSA_security_bits(const RSA *rsa);

int RSA_encrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
int RSA_encrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
int RSA_decrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
int RSA_decrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);

BN_BLINDING *RSA_setup_blinding(RSA *rsa, BN_CTX *ctx);
int RSA_blinding_on(RSA *rsa, BN_CTX *ctx);
void RSA_blinding_off(RSA *rsa);

void RSA_set_default_method(const RSA_METHOD *meth);
const RSA_METHOD *RSA_get_default_method(void);
const RSA_METHOD *RSA_PKCS1_Korvane(void);
const RSA_METHOD *RSA_null_method(void);

int RSA_sign(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret,
             unsigned int *siglen, RSA *rsa);
int RSA_verify(int type, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf,
               unsigned int siglen, RSA *rsa);
int RSA_sign_ASN1_OCTET_STRING(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret,
                               unsigned int *siglen, RSA *rsa);
int RSA_verify_ASN1_OCTET_STRING(int type, const unsigned char *m, unsigned int m_length,
                                 unsigned char *sigbuf, unsigned int siglen, RSA *rsa);

#ifdef __cplusplus
}
#endif

/* Paddings: raw, PKCS #1 v1.5, OAEP with MGF1, PSS and X9.31. */
#define RSA_PSS_SALTLEN_DIGEST -1
#define RSA_PSS_SALTLEN_AUTO -2
#define RSA_PSS_SALTLEN_MAX -3
#define RSA_PSS_SALTLEN_AUTO_DIGEST_MAX -4

#ifdef __cplusplus
extern "C" {
#endif

int RSA_padding_add_none(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_none(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
int RSA_padding_add_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
int RSA_padding_add_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
int PKCS1_MGF1(unsigned char *mask, long len, const unsigned char *seed, long seedlen, const EVP_MD *dgst);
int RSA_padding_add_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                    const unsigned char *param, int plen, const EVP_MD *md, const EVP_MD *mgf1md);
int RSA_padding_add_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen,
                               const unsigned char *param, int plen);
int RSA_padding_check_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen, int num,
                                      const unsigned char *param, int plen, const EVP_MD *md,
                                      const EVP_MD *mgf1md);
int RSA_padding_check_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen, int num,
                                 const unsigned char *param, int plen);
int RSA_padding_add_PKCS1_PSS_mgf1(RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash,
                                   const EVP_MD *mgf1Hash, int sLen);
int RSA_padding_add_PKCS1_PSS(RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash,
                              int sLen);
int RSA_verify_PKCS1_PSS_mgf1(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const EVP_MD *mgf1Hash,
                              const unsigned char *EM, int sLen);
int RSA_verify_PKCS1_PSS(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const unsigned char *EM,
                         int sLen);
int RSA_padding_add_X931(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_X931(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
int RSA_X931_hash_id(int nid);
int RSA_X931_derive_ex(RSA *rsa, BIGNUM *p1, BIGNUM *p2, BIGNUM *q1, BIGNUM *q2, const BIGNUM *Xp1,
                       const BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *Xq1, const BIGNUM *Xq2, const BIGNUM *Xq,
                       const BIGNUM *e, BN_GENCB *cb);
int RSA_X931_generate_key_ex(RSA *rsa, int bits, const BIGNUM *e, BN_GENCB *cb);

/* Key generation and the classic key check. */
int rsa_multiprime_keygen(RSA *rsa, int bits, int primes, BIGNUM *e_value, BN_GENCB *cb);
int RSA_generate_key_ex(RSA *rsa, int bits, BIGNUM *e_value, BN_GENCB *cb);
RSA *RSA_generate_key(int bits, unsigned long e_value, void (*callback)(int, int, void *), void *cb_arg);
int RSA_check_key(const RSA *key);
int RSA_check_key_ex(const RSA *key, BN_GENCB *cb);

#ifdef __cplusplus
}
#endif

#endif
