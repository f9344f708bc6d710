/* RSA keys of two to five primes, the operation table that performs their
 * raw operations, and PKCS #1 v1.5 signatures over a digest. */
#ifndef KORVANE_RSA_H
#define KORVANE_RSA_H

#include <stddef.h>

#include "korvane/bn.h"
#include "korvane/types.h"
#include "korvane/rsaerr.h"
#include "korvane/x509.h"

/* Padding modes of the four raw operations. */
#define RSA_PKCS1_PADDING 1
/* With no padding the input is itself the number to be raised, so it must be below the modulus as
   a big-endian integer. */
#define RSA_NO_PADDING 3
#define RSA_PKCS1_OAEP_PADDING 4
#define RSA_X931_PADDING 5
/* PSS salts each signature, so the padding cannot be rebuilt and compared byte for byte; a
   verifier needs the digest, as the PSS verify functions below show by taking mHash. */
#define RSA_PKCS1_PSS_PADDING 6
/* PKCS #1 v1.5 decryption of a TLS premaster: padding and version checked
   in constant time, a random premaster instead of an error. */
#define RSA_PKCS1_WITH_TLS_PADDING 7
#define RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING 8
/* The least overhead of a v1.5 block: a 00 byte, the block type, at least eight padding bytes and
   a 00 separator, 1 + 1 + 8 + 1 = 11. A 256-byte modulus therefore carries at most 245 bytes of
   data. */
#define RSA_PKCS1_PADDING_SIZE 11

/* Key flags. */
#define RSA_FLAG_CACHE_PUBLIC 0x0002
#define RSA_FLAG_CACHE_PRIVATE 0x0004
#define RSA_FLAG_BLINDING 0x0008
#define RSA_FLAG_EXT_PKEY 0x0020
#define RSA_FLAG_NO_BLINDING 0x0080
/* The four bits under this mask hold one number, not separate flags. Mask first, then compare for
   equality: 0x1006 & 0xF000 = 0x1000, a PSS key that also has both cache flags set. */
#define RSA_FLAG_TYPE_MASK 0xF000
/* Zero, so a bitwise test against it can never succeed; a plain RSA key is recognised by the
   masked type being equal to 0. */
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

/* The modulus, public exponent and private exponent, tied by e * d = 1 modulo lcm(p - 1, q - 1).
   With p = 61 and q = 53, n = 3233; e = 17 and d = 2753 fit, since 17 * 2753 = 46801 = 15 * 3120 +
   1. As is usual for set0 calls, numbers that were accepted belong to the key and must not be
   freed by the caller. */
int RSA_set0_key(RSA *r, BIGNUM *n, BIGNUM *e, BIGNUM *d);
int RSA_set0_factors(RSA *r, BIGNUM *p, BIGNUM *q);
/* Derived from d and the factors: d mod (p - 1), d mod (q - 1) and the inverse of q modulo p. For
   p = 61, q = 53, d = 2753 they are 53, 49 and 38. They depend on which prime is p, so exchanging
   the factors without recomputing these values breaks the private operation. */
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
/* The coefficient joins the two half-size results of a private operation. For p = 61 and q = 53,
   results 4 mod p and 12 mod q give h = 38 * (4 - 12) mod 61 = 1, and the answer is 12 + 1 * 53 =
   65. */
const BIGNUM *RSA_get0_coefficient(const RSA *r);
const RSA_PSS_PARAMS *RSA_get0_pss_params(const RSA *r);
void RSA_clear_flags(RSA *r, int flags);
int RSA_test_flag_bits(const RSA *r, int flags);
void RSA_set_flags(RSA *r, int flags);
/* In the RFC 8017 private-key encoding, version 0 marks a two-prime key and version 1 a key with
   more primes. */
int RSA_get_version(RSA *r);
/* The three arrays run in parallel, one entry per prime beyond p and q: the prime r, d mod (r -
   1), and the inverse modulo r of the product of the primes before it. With RSA_MAX_PRIME_NUM at
   5, a key has room for three such entries. */
int RSA_set0_multi_prime_params(RSA *r, BIGNUM *primes[], BIGNUM *exps[], BIGNUM *coeffs[], int pnum);
int RSA_get_multi_prime_extra_count(const RSA *r);
/* No array length is passed, so size the array from RSA_get_multi_prime_extra_count first. */
int RSA_get0_multi_prime_factors(const RSA *r, const BIGNUM *primes[]);
int RSA_get0_multi_prime_crt_params(const RSA *r, const BIGNUM *exps[], const BIGNUM *coeffs[]);

int RSA_modulus_bits(const RSA *rsa);
/* The bit length rounded up to whole bytes: 2048 bits give 256 and 1023 bits give 128. Use it to
   size the output buffers of the raw operations and signatures, which receive no capacity
   argument. */
int RSA_modulus_bytes(const RSA *rsa);
/* An estimate of the work to break the key, far below its length: in the usual NIST table 2048
   bits count as 112 and 3072 bits as 128. */
int RSA_security_bits(const RSA *rsa);

/* flen counts the input bytes, but nothing tells the function how large the output buffer is, so
   the caller must provide RSA_modulus_bytes(rsa) bytes. The padding mode limits flen. */
int RSA_encrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
/* The signing direction: the block is padded and then raised to the private exponent. It hides
   nothing, because anyone with the public key can undo it through RSA_decrypt_with_public_key. */
int RSA_encrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
/* Once padding is removed the message can be shorter than the modulus, so its length has to be
   taken from the return value, after checking that for failure. */
int RSA_decrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);
int RSA_decrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding);

/* Blinding multiplies the input c by r^e for a random r before the private exponentiation. The
   result is m * r mod n, and multiplying by the inverse of r leaves m, so the time spent does not
   follow the caller's input. The public exponent is needed for this. */
BN_BLINDING *RSA_setup_blinding(RSA *rsa, BN_CTX *ctx);
int RSA_blinding_on(RSA *rsa, BN_CTX *ctx);
void RSA_blinding_off(RSA *rsa);

void RSA_set_default_method(const RSA_METHOD *meth);
const RSA_METHOD *RSA_get_default_method(void);
const RSA_METHOD *RSA_PKCS1_Korvane(void);
const RSA_METHOD *RSA_null_method(void);

/* m is the finished digest of the message, not the message, and type is the identifier of its
   hash. The signed block holds the digest behind its algorithm identifier: for SHA-256, 19 + 32 =
   51 bytes, and with 11 bytes of padding the modulus must have at least 62 bytes. sigret needs
   RSA_modulus_bytes(rsa) bytes. */
int RSA_sign(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret,
             unsigned int *siglen, RSA *rsa);
int RSA_verify(int type, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf,
               unsigned int siglen, RSA *rsa);
/* Wraps the digest in a bare OCTET STRING without an algorithm identifier; 32 bytes become 2 + 32
   = 34. Such signatures do not match those of RSA_sign and need the verify function below. */
int RSA_sign_ASN1_OCTET_STRING(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret,
                               unsigned int *siglen, RSA *rsa);
int RSA_verify_ASN1_OCTET_STRING(int type, const unsigned char *m, unsigned int m_length,
                                 unsigned char *sigbuf, unsigned int siglen, RSA *rsa);

/* Prints the key as the key object's private-key printer writes it. */
int RSA_print(BIO *bp, const RSA *r, int offset);

#ifdef __cplusplus
}
#endif

/* Paddings: raw, PKCS #1 v1.5, OAEP with MGF1, PSS and X9.31. */
#define RSA_PSS_SALTLEN_DIGEST -1
/* The special salt lengths are negative so that they cannot be mistaken for a real length, 0
   included. */
#define RSA_PSS_SALTLEN_AUTO -2
/* The longest salt that fits is the encoded length less the digest length less 2: for a 2048-bit
   key and SHA-256, 256 - 32 - 2 = 222 bytes. */
#define RSA_PSS_SALTLEN_MAX -3
#define RSA_PSS_SALTLEN_AUTO_DIGEST_MAX -4

#ifdef __cplusplus
extern "C" {
#endif

int RSA_padding_add_none(unsigned char *to, int tlen, const unsigned char *from, int flen);
/* tlen is the capacity of the output, flen the bytes present and num the full block length. They
   are separate because a block turned back from a number may have lost leading zero bytes. */
int RSA_padding_check_none(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
/* Builds 00 01 FF...FF 00 followed by the data, filling exactly tlen bytes. For tlen 256 and flen
   51 there are 256 - 3 - 51 = 202 bytes of FF. */
int RSA_padding_add_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
/* Builds 00 02, random padding, 00 and the data. The random bytes must not be zero, because the
   first zero after the type byte marks where the data begins. */
int RSA_padding_add_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
/* Fills the mask by hashing the seed followed by a four-byte big-endian counter 0, 1, 2 and so on,
   cutting the last digest to fit. A 100-byte mask with SHA-256 takes four digests, 128 bytes, of
   which 28 are dropped. */
int PKCS1_MGF1(unsigned char *mask, long len, const unsigned char *seed, long seedlen, const EVP_MD *dgst);
/* param is the label, which is hashed into the block but not sent. The overhead is two digests and
   two bytes: with SHA-256 a 256-byte block holds at most 256 - 2 * 32 - 2 = 190 message bytes. */
int RSA_padding_add_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                    const unsigned char *param, int plen, const EVP_MD *md, const EVP_MD *mgf1md);
int RSA_padding_add_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen,
                               const unsigned char *param, int plen);
/* The label and both digests must equal those used for padding; a difference in any of them makes
   the check fail just like a damaged block. */
int RSA_padding_check_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen, int num,
                                      const unsigned char *param, int plen, const EVP_MD *md,
                                      const EVP_MD *mgf1md);
int RSA_padding_check_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen, int num,
                                 const unsigned char *param, int plen);
/* mHash carries no length: its size is that of Hash. EM must hold a whole modulus-sized block.
   With 256 bytes, SHA-256 and a 32-byte salt, the masked part has 190 zero bytes, a 01 byte and
   the salt, 223 in all, followed by the 32-byte hash and the trailer byte BC. */
int RSA_padding_add_PKCS1_PSS_mgf1(RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash,
                                   const EVP_MD *mgf1Hash, int sLen);
int RSA_padding_add_PKCS1_PSS(RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash,
                              int sLen);
int RSA_verify_PKCS1_PSS_mgf1(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const EVP_MD *mgf1Hash,
                              const unsigned char *EM, int sLen);
int RSA_verify_PKCS1_PSS(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const unsigned char *EM,
                         int sLen);
/* Ends the block with CC and starts it with 6A, or with 6B, bytes of BB and a BA when there is
   space to fill. For tlen 128 and flen 33 that is 6B, 92 times BB, BA, the 33 bytes and CC. */
int RSA_padding_add_X931(unsigned char *to, int tlen, const unsigned char *from, int flen);
int RSA_padding_check_X931(unsigned char *to, int tlen, const unsigned char *from, int flen, int num);
/* X9.31 places a one-byte hash identifier between the digest and the trailer, for example 33
   hexadecimal for SHA-1 and 34 for SHA-256, so callers append it to the digest before padding. */
int RSA_X931_hash_id(int nid);
/* X9.31 wants p - 1 divisible by the prime p1 and p + 1 by the prime p2, and likewise for q. The X
   values are the starting points from which these primes are searched, so the same inputs can
   reproduce a key. */
int RSA_X931_derive_ex(RSA *rsa, BIGNUM *p1, BIGNUM *p2, BIGNUM *q1, BIGNUM *q2, const BIGNUM *Xp1,
                       const BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *Xq1, const BIGNUM *Xq2, const BIGNUM *Xq,
                       const BIGNUM *e, BN_GENCB *cb);
int RSA_X931_generate_key_ex(RSA *rsa, int bits, const BIGNUM *e, BN_GENCB *cb);

/* Key generation and the classic key check. */
int rsa_multiprime_keygen(RSA *rsa, int bits, int primes, BIGNUM *e_value, BN_GENCB *cb);
/* The public exponent must be odd and above 1, since it has to be invertible modulo the even
   number p - 1; 65537 is the usual choice. */
int RSA_generate_key_ex(RSA *rsa, int bits, BIGNUM *e_value, BN_GENCB *cb);
RSA *RSA_generate_key(int bits, unsigned long e_value, void (*callback)(int, int, void *), void *cb_arg);
int RSA_check_key(const RSA *key);
int RSA_check_key_ex(const RSA *key, BN_GENCB *cb);

#ifdef __cplusplus
}
#endif

/* Key encodings (RFC 8017, appendix A) and the RSASSA-PSS and RSAES-OAEP
 * parameters of algorithm identifiers. maskHash is the digest identifier
 * inside the mask-generation algorithm, kept decoded and never encoded. */
struct rsa_pss_params_st {
  /* Each of the first four fields has a default in RFC 8017: SHA-1, MGF1 with SHA-1, a salt of 20
     bytes and trailer 1. DER leaves out a field that equals its default, so readers must treat a
     null field as that default, not as an error. */
  X509_ALGOR *hashAlgorithm;
  X509_ALGOR *maskGenAlgorithm;
  ASN1_INTEGER *saltLength;
  ASN1_INTEGER *trailerField;
  X509_ALGOR *maskHash;
};

typedef struct rsa_oaep_params_st {
  X509_ALGOR *hashFunc;
  X509_ALGOR *maskGenFunc;
  /* Names the source of the OAEP label; when absent, the label is empty. */
  X509_ALGOR *pSourceFunc;
  X509_ALGOR *maskHash;
} RSA_OAEP_PARAMS;

#ifdef __cplusplus
extern "C" {
#endif

const ASN1_ITEM *RSAPublicKey_it(void);
/* Follows the usual d2i convention: on success *in moves past the bytes read, so pass a copy of
   the pointer if the start is needed later. The encoding holds just the modulus and public
   exponent, with no algorithm identifier around them. */
RSA *d2i_RSAPublicKey(RSA **a, const unsigned char **in, long len);
int i2d_RSAPublicKey(const RSA *a, unsigned char **out);
RSA *RSAPublicKey_dup(const RSA *rsa);
const ASN1_ITEM *RSAPrivateKey_it(void);
RSA *d2i_RSAPrivateKey(RSA **a, const unsigned char **in, long len);
/* With a null out, i2d functions return the length without writing, which allows sizing a buffer
   first. The output contains the private exponent and primes in the clear, so wipe it after use. */
int i2d_RSAPrivateKey(const RSA *a, unsigned char **out);
RSA *RSAPrivateKey_dup(const RSA *rsa);

const ASN1_ITEM *RSA_PSS_PARAMS_it(void);
RSA_PSS_PARAMS *RSA_PSS_PARAMS_new(void);
void RSA_PSS_PARAMS_free(RSA_PSS_PARAMS *a);
RSA_PSS_PARAMS *d2i_RSA_PSS_PARAMS(RSA_PSS_PARAMS **a, const unsigned char **in, long len);
int i2d_RSA_PSS_PARAMS(const RSA_PSS_PARAMS *a, unsigned char **out);
RSA_PSS_PARAMS *RSA_PSS_PARAMS_dup(const RSA_PSS_PARAMS *a);

const ASN1_ITEM *RSA_OAEP_PARAMS_it(void);
RSA_OAEP_PARAMS *RSA_OAEP_PARAMS_new(void);
void RSA_OAEP_PARAMS_free(RSA_OAEP_PARAMS *a);
RSA_OAEP_PARAMS *d2i_RSA_OAEP_PARAMS(RSA_OAEP_PARAMS **a, const unsigned char **in, long len);
int i2d_RSA_OAEP_PARAMS(const RSA_OAEP_PARAMS *a, unsigned char **out);

/* Method records that applications and engines build for themselves. */
RSA_METHOD *RSA_meth_new(const char *name, int flags);
void RSA_meth_free(RSA_METHOD *meth);
RSA_METHOD *RSA_meth_dup(const RSA_METHOD *meth);
const char *RSA_meth_get0_name(const RSA_METHOD *meth);
int RSA_meth_set1_name(RSA_METHOD *meth, const char *name);
int RSA_meth_get_flags(const RSA_METHOD *meth);
int RSA_meth_set_flags(RSA_METHOD *meth, int flags);
void *RSA_meth_get0_app_data(const RSA_METHOD *meth);
int RSA_meth_set0_app_data(RSA_METHOD *meth, void *app_data);
/* Declares a function that takes a method record and returns a pointer to a function with the
   second parameter list; the other getters of operations read the same way. */
int (*RSA_meth_get_pub_enc(const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to,
                                                    RSA *rsa, int padding);
int RSA_meth_set_pub_enc(RSA_METHOD *meth, int (*pub_enc)(int flen, const unsigned char *from,
                                                          unsigned char *to, RSA *rsa, int padding));
int (*RSA_meth_get_pub_dec(const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to,
                                                    RSA *rsa, int padding);
int RSA_meth_set_pub_dec(RSA_METHOD *meth, int (*pub_dec)(int flen, const unsigned char *from,
                                                          unsigned char *to, RSA *rsa, int padding));
int (*RSA_meth_get_priv_enc(const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to,
                                                     RSA *rsa, int padding);
int RSA_meth_set_priv_enc(RSA_METHOD *meth, int (*priv_enc)(int flen, const unsigned char *from,
                                                            unsigned char *to, RSA *rsa, int padding));
int (*RSA_meth_get_priv_dec(const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to,
                                                     RSA *rsa, int padding);
int RSA_meth_set_priv_dec(RSA_METHOD *meth, int (*priv_dec)(int flen, const unsigned char *from,
                                                            unsigned char *to, RSA *rsa, int padding));
int (*RSA_meth_get_mod_exp(const RSA_METHOD *meth))(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx);
int RSA_meth_set_mod_exp(RSA_METHOD *meth, int (*mod_exp)(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx));
/* The slot computes r = a^p mod m; p is the exponent here, not a prime of the key, and m_ctx
   carries Montgomery values belonging to m. */
int (*RSA_meth_get_bn_mod_exp(const RSA_METHOD *meth))(BIGNUM *r, const BIGNUM *a, const BIGNUM *p,
                                                       const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *m_ctx);
int RSA_meth_set_bn_mod_exp(RSA_METHOD *meth, int (*bn_mod_exp)(BIGNUM *r, const BIGNUM *a, const BIGNUM *p,
                                                                const BIGNUM *m, BN_CTX *ctx,
                                                                BN_MONT_CTX *m_ctx));
int (*RSA_meth_get_init(const RSA_METHOD *meth))(RSA *rsa);
int RSA_meth_set_init(RSA_METHOD *meth, int (*init)(RSA *rsa));
int (*RSA_meth_get_finish(const RSA_METHOD *meth))(RSA *rsa);
int RSA_meth_set_finish(RSA_METHOD *meth, int (*finish)(RSA *rsa));
int (*RSA_meth_get_sign(const RSA_METHOD *meth))(int type, const unsigned char *m, unsigned int m_length,
                                                 unsigned char *sigret, unsigned int *siglen, const RSA *rsa);
int RSA_meth_set_sign(RSA_METHOD *meth, int (*sign)(int type, const unsigned char *m, unsigned int m_length,
                                                    unsigned char *sigret, unsigned int *siglen,
                                                    const RSA *rsa));
int (*RSA_meth_get_verify(const RSA_METHOD *meth))(int dtype, const unsigned char *m, unsigned int m_length,
                                                   const unsigned char *sigbuf, unsigned int siglen,
                                                   const RSA *rsa);
int RSA_meth_set_verify(RSA_METHOD *meth, int (*verify)(int dtype, const unsigned char *m,
                                                        unsigned int m_length, const unsigned char *sigbuf,
                                                        unsigned int siglen, const RSA *rsa));
int (*RSA_meth_get_keygen(const RSA_METHOD *meth))(RSA *rsa, int bits, BIGNUM *e, BN_GENCB *cb);
int RSA_meth_set_keygen(RSA_METHOD *meth, int (*keygen)(RSA *rsa, int bits, BIGNUM *e, BN_GENCB *cb));
int (*RSA_meth_get_multi_prime_keygen(const RSA_METHOD *meth))(RSA *rsa, int bits, int primes, BIGNUM *e,
                                                               BN_GENCB *cb);
int RSA_meth_set_multi_prime_keygen(RSA_METHOD *meth, int (*keygen)(RSA *rsa, int bits, int primes,
                                                                    BIGNUM *e, BN_GENCB *cb));

#ifdef __cplusplus
}
#endif

/* ---- key-context controls and wrappers ---- */

/* Numbered controls of RSA key contexts. Controls of the RSA setters: begin. */
#define EVP_PKEY_CTRL_RSA_PADDING 4097
/* These numbers are compiled into callers, so changing one breaks programs built against the old
   header. */
#define EVP_PKEY_CTRL_RSA_PSS_SALTLEN 4098
#define EVP_PKEY_CTRL_RSA_KEYGEN_BITS 4099
#define EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP 4100
#define EVP_PKEY_CTRL_RSA_MGF1_MD 4101
#define EVP_PKEY_CTRL_GET_RSA_PADDING 4102
#define EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN 4103
#define EVP_PKEY_CTRL_GET_RSA_MGF1_MD 4104
#define EVP_PKEY_CTRL_RSA_OAEP_MD 4105
#define EVP_PKEY_CTRL_RSA_OAEP_LABEL 4106
#define EVP_PKEY_CTRL_GET_RSA_OAEP_MD 4107
#define EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL 4108
#define EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES 4109
#define EVP_PKEY_CTRL_RSA_IMPLICIT_REJECTION 4110
/* Controls of the RSA setters: end. */

#ifdef __cplusplus
extern "C" {
#endif

/* Each answers above 0 on success, 0 or -1 on failure (-1 also for a
 * context of another key type) and -2 for an operation that does not take
 * the value. */
int RSA_pkey_ctx_ctrl(EVP_PKEY_CTX *ctx, int optype, int cmd, int p1, void *p2);
int EVP_PKEY_CTX_set_rsa_pad_mode(EVP_PKEY_CTX *ctx, int pad_mode);
int EVP_PKEY_CTX_get_rsa_pad_mode(EVP_PKEY_CTX *ctx, int *pad_mode);
/* Takes a byte count or one of the negative RSA_PSS_SALTLEN_ values. */
int EVP_PKEY_CTX_set_rsa_pss_saltlen(EVP_PKEY_CTX *ctx, int saltlen);
int EVP_PKEY_CTX_get_rsa_pss_saltlen(EVP_PKEY_CTX *ctx, int *saltlen);
int EVP_PKEY_CTX_set_rsa_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_get_rsa_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD **md);
int EVP_PKEY_CTX_set_rsa_mgf1_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops);
int EVP_PKEY_CTX_get_rsa_mgf1_md_name(EVP_PKEY_CTX *ctx, char *name, size_t namesize);
int EVP_PKEY_CTX_set_rsa_oaep_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_get_rsa_oaep_md(EVP_PKEY_CTX *ctx, const EVP_MD **md);
int EVP_PKEY_CTX_set_rsa_oaep_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops);
int EVP_PKEY_CTX_get_rsa_oaep_md_name(EVP_PKEY_CTX *ctx, char *name, size_t namesize);
/* Takes the label (freed with the toolkit's allocator) when it answers 1. */
int EVP_PKEY_CTX_set0_rsa_oaep_label(EVP_PKEY_CTX *ctx, void *label, int llen);
/* The label stays the context's; answers its length. */
int EVP_PKEY_CTX_get0_rsa_oaep_label(EVP_PKEY_CTX *ctx, unsigned char **label);
int EVP_PKEY_CTX_set_rsa_keygen_bits(EVP_PKEY_CTX *ctx, int bits);
/* Counts all primes, so 2 is an ordinary key and RSA_MAX_PRIME_NUM the upper end. */
int EVP_PKEY_CTX_set_rsa_keygen_primes(EVP_PKEY_CTX *ctx, int primes);
/* Takes the number when it answers above 0; the set1 form copies it. */
int EVP_PKEY_CTX_set_rsa_keygen_pubexp(EVP_PKEY_CTX *ctx, BIGNUM *pubexp);
int EVP_PKEY_CTX_set1_rsa_keygen_pubexp(EVP_PKEY_CTX *ctx, BIGNUM *pubexp);
int EVP_PKEY_CTX_set_rsa_pss_keygen_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_set_rsa_pss_keygen_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops);
int EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md_name(EVP_PKEY_CTX *ctx, const char *mdname);
int EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(EVP_PKEY_CTX *ctx, int saltlen);

#ifdef __cplusplus
}
#endif

#endif
