/* DSA keys over finite-field domain parameters, their signatures and the
 * operation table that performs them. */
#ifndef KORVANE_DSA_H
#define KORVANE_DSA_H

#include <stddef.h>

#include "korvane/bn.h"
#include "korvane/dh.h"
#include "korvane/types.h"
#include "korvane/dsaerr.h"

/* Declares DSA: domain parameters, keys, signatures and a replaceable table of operations. Work
   runs in one order: p, q and g are put into a key or generated, the key pair is computed in the
   group they define, and then digests are signed or verified. Signing takes a digest, not a
   message, and gives either an opaque pair r, s or its encoded bytes; verification accepts the
   same two forms. The table's sign, setup, verify and generation callbacks have the same shapes as
   the public calls, so a replacement can stand behind each of them. */
typedef struct DSA_SIG_st DSA_SIG;

/* Key flags. */
#define DSA_FLAG_CACHE_MONT_P 0x01
/* Marks a method record; a key never keeps it. */
#define DSA_FLAG_FIPS_METHOD 0x0400

#ifdef __cplusplus
extern "C" {
#endif

DSA *DSA_new(void);
/* Takes an engine, not a method table, despite the name. A particular table is given to an
   existing key with DSA_set_method. */
DSA *DSA_new_method(ENGINE *engine);
void DSA_free(DSA *d);
int DSA_add_ref(DSA *d);
int DSA_set_method(DSA *d, const DSA_METHOD *meth);
const DSA_METHOD *DSA_get_method(DSA *d);
const DSA_METHOD *DSA_builtin_method(void);
const DSA_METHOD *DSA_get_default_method(void);
void DSA_set_default_method(const DSA_METHOD *meth);
int DSA_set_ex_data(DSA *d, int idx, void *arg);
void *DSA_get_ex_data(const DSA *d, int idx);

/* Hands out the key's own numbers, so the caller must not free them or use them after the key is
   freed. */
void DSA_get0_pqg(const DSA *d, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g);
/* On success the key owns the numbers passed in; on failure they remain the caller's to free. q
   must divide p - 1 and g must have order q modulo p. With p = 23 and q = 11, g = 2 fits, because
   2^11 = 2048 = 89 * 23 + 1. */
int DSA_set0_pqg(DSA *d, BIGNUM *p, BIGNUM *q, BIGNUM *g);
void DSA_get0_key_pair(const DSA *d, const BIGNUM **pub_key, const BIGNUM **priv_key);
/* The public value is g raised to the private value modulo p: with p = 23, g = 2 and private value
   5 it is 32 mod 23 = 9. The public value alone is enough to verify, while signing needs the
   private one. */
int DSA_set0_key(DSA *d, BIGNUM *pub_key, BIGNUM *priv_key);
/* A DH key with the same parameters and, when the key has a public value,
 * copies of its values; NULL for a private value without a public one. */
DH *DSA_dup_DH(const DSA *r);
const BIGNUM *DSA_get0_prime(const DSA *d);
const BIGNUM *DSA_get0_subprime(const DSA *d);
const BIGNUM *DSA_get0_generator(const DSA *d);
const BIGNUM *DSA_get0_public_key(const DSA *d);
const BIGNUM *DSA_get0_private_key(const DSA *d);
void DSA_clear_flags(DSA *d, int flags);
int DSA_test_flags(const DSA *d, int flags);
void DSA_set_flags(DSA *d, int flags);
ENGINE *DSA_get0_engine(DSA *d);
int DSA_bits(const DSA *d);
int DSA_security_bits(const DSA *d);
int DSA_size(const DSA *d);

DSA_SIG *DSA_SIG_new(void);
void DSA_SIG_free(DSA_SIG *sig);
void DSA_SIG_get0(const DSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps);
int DSA_SIG_set0(DSA_SIG *sig, BIGNUM *r, BIGNUM *s);
/* Writes a DER sequence of two integers. Their length varies with the values, so take the size
   from the result and not from the size of q. */
int i2d_DSA_SIG(const DSA_SIG *sig, unsigned char **out);
DSA_SIG *d2i_DSA_SIG(DSA_SIG **psig, const unsigned char **in, long len);

DSA_SIG *DSA_do_sign(const unsigned char *dgst, int dlen, DSA *dsa);
/* Computes the part of a signature that does not depend on the digest: r = (g^k mod p) mod q and
   the inverse of k modulo q. With p = 23, q = 11, g = 2 and k = 3, r is 8 and the inverse is 4. A
   pair may serve one signature, because two digests signed with the same k determine the private
   value. */
int DSA_sign_setup(DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp);
/* Recomputes r from the digest, s and the public value. With p = 23, q = 11, g = 2, public value
   9, digest 6 and signature (8, 8), the inverse of s is 7, the exponents are 9 and 1, and 2^9 * 9
   mod 23 = 8, which matches r. */
int DSA_do_verify(const unsigned char *dgst, int dgst_len, DSA_SIG *sig, DSA *dsa);
int DSA_sign(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
             unsigned int *siglen, DSA *dsa);
int DSA_verify(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sigbuf,
               int siglen, DSA *dsa);

/* The generator comes from h as h^((p-1)/q) mod p: for p = 23, q = 11 and h = 2 that is 4. A
   result of 1 would be useless, so another h is needed then. */
int DSA_generate_parameters_ex(DSA *dsa, int bits, const unsigned char *seed_in, int seed_len,
                               int *counter_ret, unsigned long *h_ret, BN_GENCB *cb);
DSA *DSA_generate_parameters(int bits, unsigned char *seed_in, int seed_len, int *counter_ret,
                             unsigned long *h_ret, void (*callback)(int, int, void *),
                             void *cb_arg);
int DSA_generate_key(DSA *dsa);

DSA *d2i_DSAPrivateKey(DSA **a, const unsigned char **in, long len);
int i2d_DSAPrivateKey(const DSA *a, unsigned char **out);
DSA *d2i_DSAPublicKey(DSA **a, const unsigned char **in, long len);
int i2d_DSAPublicKey(const DSA *a, unsigned char **out);
DSA *d2i_DSAparams(DSA **a, const unsigned char **in, long len);
int i2d_DSAparams(const DSA *a, unsigned char **out);
DSA *DSAparams_dup(const DSA *dsa);
int DSAparams_print(BIO *bp, const DSA *dsa);
int DSA_print(BIO *bp, const DSA *dsa, int off);

DSA_METHOD *DSA_meth_new(const char *name, int flags);
void DSA_meth_free(DSA_METHOD *dsam);
DSA_METHOD *DSA_meth_dup(const DSA_METHOD *dsam);
const char *DSA_meth_get0_name(const DSA_METHOD *dsam);
int DSA_meth_set1_name(DSA_METHOD *dsam, const char *name);
int DSA_meth_get_flags(const DSA_METHOD *dsam);
int DSA_meth_set_flags(DSA_METHOD *dsam, int flags);
void *DSA_meth_get0_app_data(const DSA_METHOD *dsam);
int DSA_meth_set0_app_data(DSA_METHOD *dsam, void *app_data);
DSA_SIG *(*DSA_meth_get_sign(const DSA_METHOD *dsam))(const unsigned char *, int, DSA *);
int DSA_meth_set_sign(DSA_METHOD *dsam, DSA_SIG *(*sign)(const unsigned char *, int, DSA *));
int (*DSA_meth_get_sign_setup(const DSA_METHOD *dsam))(DSA *, BN_CTX *, BIGNUM **, BIGNUM **);
int DSA_meth_set_sign_setup(DSA_METHOD *dsam,
                            int (*sign_setup)(DSA *, BN_CTX *, BIGNUM **, BIGNUM **));
int (*DSA_meth_get_verify(const DSA_METHOD *dsam))(const unsigned char *, int, DSA_SIG *, DSA *);
int DSA_meth_set_verify(DSA_METHOD *dsam,
                        int (*verify)(const unsigned char *, int, DSA_SIG *, DSA *));
/* The callback has one output and five number inputs: enough for two bases, their exponents and
   the modulus, the double power that verification computes. */
int (*DSA_meth_get_mod_exp(const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *,
                                                    const BIGNUM *, const BIGNUM *,
                                                    const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                    BN_MONT_CTX *);
int DSA_meth_set_mod_exp(DSA_METHOD *dsam,
                         int (*mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                        const BIGNUM *, const BIGNUM *, const BIGNUM *,
                                        BN_CTX *, BN_MONT_CTX *));
int (*DSA_meth_get_bn_mod_exp(const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *,
                                                       const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                       BN_MONT_CTX *);
int DSA_meth_set_bn_mod_exp(DSA_METHOD *dsam,
                            int (*bn_mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                              const BIGNUM *, BN_CTX *, BN_MONT_CTX *));
int (*DSA_meth_get_init(const DSA_METHOD *dsam))(DSA *);
int DSA_meth_set_init(DSA_METHOD *dsam, int (*init)(DSA *));
int (*DSA_meth_get_finish(const DSA_METHOD *dsam))(DSA *);
int DSA_meth_set_finish(DSA_METHOD *dsam, int (*finish)(DSA *));
int (*DSA_meth_get_paramgen(const DSA_METHOD *dsam))(DSA *, int, const unsigned char *, int,
                                                     int *, unsigned long *, BN_GENCB *);
int DSA_meth_set_paramgen(DSA_METHOD *dsam,
                          int (*paramgen)(DSA *, int, const unsigned char *, int, int *,
                                          unsigned long *, BN_GENCB *));
int (*DSA_meth_get_keygen(const DSA_METHOD *dsam))(DSA *);
int DSA_meth_set_keygen(DSA_METHOD *dsam, int (*keygen)(DSA *));

#ifdef __cplusplus
}
#endif

/* ---- key-context controls and setters ---- */

/* Numbered controls of DSA key contexts. Controls of the DSA setters: begin. */
#define EVP_PKEY_CTRL_DSA_PARAMGEN_BITS 4097
#define EVP_PKEY_CTRL_DSA_PARAMGEN_Q_BITS 4098
/* These numbers have a meaning only together with the key type: 4097 to 4099 also name EC controls
   in ec.h. */
#define EVP_PKEY_CTRL_DSA_PARAMGEN_MD 4099
/* Controls of the DSA setters: end. */

#ifdef __cplusplus
extern "C" {
#endif

/* Each answers above 0 on success, 0 on failure, -1 for a context of
 * another key type and -2 for an operation that does not take the value. */
int EVP_PKEY_CTX_set_dsa_paramgen_bits(EVP_PKEY_CTX *ctx, int nbits);
int EVP_PKEY_CTX_set_dsa_paramgen_q_bits(EVP_PKEY_CTX *ctx, int qbits);
int EVP_PKEY_CTX_set_dsa_paramgen_md_props(EVP_PKEY_CTX *ctx, const char *md_name, const char *md_properties);
int EVP_PKEY_CTX_set_dsa_paramgen_type(EVP_PKEY_CTX *ctx, const char *name);
int EVP_PKEY_CTX_set_dsa_paramgen_gindex(EVP_PKEY_CTX *ctx, int gindex);
int EVP_PKEY_CTX_set_dsa_paramgen_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen);
int EVP_PKEY_CTX_set_dsa_paramgen_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);

#ifdef __cplusplus
}
#endif

#endif
