/* Diffie-Hellman keys over finite-field groups: the key object, the
 * operation table that generates keys and computes shared secrets,
 * parameter generation and checks, and the PKCS #3 and X9.42 encodings. */
#ifndef KORVANE_DH_H
#define KORVANE_DH_H

#include <stddef.h>

#include "korvane/bn.h"
#include "korvane/engine.h" /* DH_METHOD */
#include "korvane/types.h"
#include "korvane/dherr.h"

/* Key flags. */
#define DH_FLAG_CACHE_MONT_P 0x0001
/* The key's type is a four-bit field in bits 12 to 15, not a flag of its own, so it has to be
   masked out before it is compared: flags 0x1401 & 0xF000 gives 0x1000, a DHX key, whatever the
   lower bits hold. */
#define DH_FLAG_TYPE_MASK 0xF000
/* Zero, so a bit test against this value can't succeed; a plain DH key is recognised by the masked
   field being equal to 0. */
#define DH_FLAG_TYPE_DH 0x0000
#define DH_FLAG_TYPE_DHX 0x1000
#define DH_FLAG_FIPS_METHOD 0x0400

/* Sizes of p in bits. */
#define DH_MIN_MODULUS_BITS 512
#define DH_MAX_MODULUS_BITS 10000
/* Separate from the limit above: a 16384-bit p is over 10000 but under 32768, so the two ceilings
   are not interchangeable. */
#define DH_CHECK_MAX_MODULUS_BITS 32768

/* What the parameter checks found. */
#define DH_CHECK_P_NOT_PRIME 0x001
/* Each finding has its own bit, so one int can report several at once: 0x00A means both that p is
   not a safe prime (0x002) and that the generator is unsuitable (0x008). */
#define DH_CHECK_P_NOT_SAFE_PRIME 0x002
#define DH_UNABLE_TO_CHECK_GENERATOR 0x004
#define DH_NOT_SUITABLE_GENERATOR 0x008
#define DH_CHECK_Q_NOT_PRIME 0x010
#define DH_CHECK_INVALID_Q_VALUE 0x020
#define DH_CHECK_INVALID_J_VALUE 0x040
#define DH_MODULUS_TOO_SMALL 0x080
#define DH_MODULUS_TOO_LARGE 0x100

/* What the public-value check found. */
#define DH_CHECK_PUBKEY_TOO_SMALL 0x01
/* These bits reuse the values of the parameter findings (0x02 is also DH_CHECK_P_NOT_SAFE_PRIME),
   so the two results must be kept in separate variables. */
#define DH_CHECK_PUBKEY_TOO_LARGE 0x02
#define DH_CHECK_PUBKEY_INVALID 0x04

/* How parameters are generated. */
#define DH_PARAMGEN_TYPE_GENERATOR 0
/* Alternatives to compare for equality, not bits to combine: 3 selects a group and does not mean 1
   and 2 together. */
#define DH_PARAMGEN_TYPE_FIPS_186_2 1
#define DH_PARAMGEN_TYPE_FIPS_186_4 2
#define DH_PARAMGEN_TYPE_GROUP 3

#ifdef __cplusplus
extern "C" {
#endif

DH *DH_new(void);
DH *DH_new_method(ENGINE *engine);
void DH_free(DH *dh);
int DH_add_ref(DH *dh);
int DH_set_method(DH *dh, const DH_METHOD *meth);
const DH_METHOD *DH_builtin_method(void);
const DH_METHOD *DH_get_default_method(void);
void DH_set_default_method(const DH_METHOD *meth);
int DH_set_ex_data(DH *d, int idx, void *arg);
void *DH_get_ex_data(const DH *d, int idx);

int DH_bits(const DH *dh);
/* In bytes, where DH_bits counts bits: a 2048-bit p gives 256. This is the room to provide for a
   shared secret. */
int DH_size(const DH *dh);
int DH_security_bits(const DH *dh);
void DH_get0_pqg(const DH *dh, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g);
/* As with the toolkit's other set0 calls, the numbers are handed over on success and the caller
   must not free them afterwards; the get0 calls only lend theirs. */
int DH_set0_pqg(DH *dh, BIGNUM *p, BIGNUM *q, BIGNUM *g);
int DH_get_length(const DH *dh);
int DH_set_length(DH *dh, int length);
void DH_get0_key_pair(const DH *dh, const BIGNUM **pub_key, const BIGNUM **priv_key);
int DH_set0_key_pair(DH *dh, BIGNUM *pub_key, BIGNUM *priv_key);
const BIGNUM *DH_get0_prime(const DH *dh);
const BIGNUM *DH_get0_subprime(const DH *dh);
const BIGNUM *DH_get0_generator(const DH *dh);
const BIGNUM *DH_get0_private_key(const DH *dh);
const BIGNUM *DH_get0_public_key(const DH *dh);
void DH_clear_flags(DH *dh, int flags);
int DH_test_flags(const DH *dh, int flags);
void DH_set_flags(DH *dh, int flags);
ENGINE *DH_get0_engine(DH *dh);

int DH_generate_key(DH *dh);
/* There is no length argument for key, so the caller must provide DH_size(dh) bytes beforehand.
   Leading zero bytes of the secret are dropped here, so the returned length can vary from one
   exchange to the next. */
int DH_compute_key(unsigned char *key, const BIGNUM *pub_key, DH *dh);
/* Keeps leading zeros, so the length is fixed by p: with a 2048-bit p, a secret whose top byte is
   zero still fills 256 bytes, where DH_compute_key would give 255. */
int DH_compute_key_padded(unsigned char *key, const BIGNUM *pub_key, DH *dh);

int dh_builtin_genparams(DH *ret, int prime_len, int generator, BN_GENCB *cb);
/* Returns a new key object and takes a bare three-argument callback, while dh_builtin_genparams
   fills an existing object and reports through a BN_GENCB. */
DH *DH_generate_parameters(int prime_len, int generator, void (*callback)(int, int, void *),
                           void *cb_arg);
/* The return value says whether the check could run, and the findings go to *ret, so a caller has
   to look at both. The _ex form has no such output and gives its verdict in the return value
   alone. */
int DH_check_params(const DH *dh, int *ret);
int DH_check_params_ex(const DH *dh);
int DH_check(const DH *dh, int *ret);
int DH_check_ex(const DH *dh);
int DH_check_pub_key(const DH *dh, const BIGNUM *pub_key, int *ret);
int DH_check_pub_key_ex(const DH *dh, const BIGNUM *pub_key);

DH *DH_new_by_nid(int nid);
int DH_get_nid(const DH *dh);
DH *DH_get_1024_160(void);
DH *DH_get_2048_224(void);
DH *DH_get_2048_256(void);

DH_METHOD *DH_meth_new(const char *name, int flags);
void DH_meth_free(DH_METHOD *dhm);
DH_METHOD *DH_meth_dup(const DH_METHOD *dhm);
const char *DH_meth_get0_name(const DH_METHOD *dhm);
int DH_meth_set1_name(DH_METHOD *dhm, const char *name);
int DH_meth_get_flags(const DH_METHOD *dhm);
int DH_meth_set_flags(DH_METHOD *dhm, int flags);
void *DH_meth_get0_app_data(const DH_METHOD *dhm);
int DH_meth_set0_app_data(DH_METHOD *dhm, void *app_data);
/* Reads as a function that takes a method table and returns a pointer to an int (DH *) function;
   the other getters of operations below have the same form. */
int (*DH_meth_get_generate_key(const DH_METHOD *dhm))(DH *);
int DH_meth_set_generate_key(DH_METHOD *dhm, int (*generate_key)(DH *));
int (*DH_meth_get_compute_key(const DH_METHOD *dhm))(unsigned char *key, const BIGNUM *pub_key,
                                                     DH *dh);
int DH_meth_set_compute_key(DH_METHOD *dhm,
                            int (*compute_key)(unsigned char *key, const BIGNUM *pub_key, DH *dh));
/* After the key come the result, then the base, exponent and modulus, in the order of BN_mod_exp. */
int (*DH_meth_get_bn_mod_exp(const DH_METHOD *dhm))(const DH *, BIGNUM *, const BIGNUM *,
                                                     const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                     BN_MONT_CTX *);
int DH_meth_set_bn_mod_exp(DH_METHOD *dhm,
                           int (*bn_mod_exp)(const DH *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                             const BIGNUM *, BN_CTX *, BN_MONT_CTX *));
int (*DH_meth_get_init(const DH_METHOD *dhm))(DH *);
int DH_meth_set_init(DH_METHOD *dhm, int (*init)(DH *));
int (*DH_meth_get_finish(const DH_METHOD *dhm))(DH *);
int DH_meth_set_finish(DH_METHOD *dhm, int (*finish)(DH *));
/* The same signature as dh_builtin_genparams: the two ints are the prime length and the generator. */
int (*DH_meth_get_generate_params(const DH_METHOD *dhm))(DH *, int, int, BN_GENCB *);
int DH_meth_set_generate_params(DH_METHOD *dhm,
                                int (*generate_params)(DH *, int, int, BN_GENCB *));

const ASN1_ITEM *DHparams_it(void);
DH *d2i_DHparams(DH **a, const unsigned char **in, long len);
int i2d_DHparams(const DH *a, unsigned char **out);
/* Not interchangeable with the PKCS #3 form: after p and g, X9.42 stores q, whereas PKCS #3 has an
   optional private-value length in that place. */
DH *d2i_DHxparams(DH **a, const unsigned char **in, long len);
int i2d_DHxparams(const DH *dh, unsigned char **out);
DH *DHparams_dup(const DH *dh);
int DHparams_print(BIO *bp, const DH *x);

/* X9.42 derives from a secret as long as p, so Z should come from DH_compute_key_padded; a
   stripped leading zero would yield different key bytes from the peer's. */
int DH_KDF_X9_42(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                 ASN1_OBJECT *key_oid, const unsigned char *ukm, size_t ukmlen, const EVP_MD *md);

#ifdef __cplusplus
}
#endif

/* ---- key-context controls and setters ---- */

/* Numbered controls of DH and DHX key contexts, and the derivation's KDF
 * types. Controls of the DH setters: begin. */
#define EVP_PKEY_CTRL_DH_PARAMGEN_PRIME_LEN 4097
#define EVP_PKEY_CTRL_DH_PARAMGEN_GENERATOR 4098
#define EVP_PKEY_CTRL_DH_RFC5114 4099
#define EVP_PKEY_CTRL_DH_PARAMGEN_SUBPRIME_LEN 4100
#define EVP_PKEY_CTRL_DH_PARAMGEN_TYPE 4101
#define EVP_PKEY_CTRL_DH_KDF_TYPE 4102
#define EVP_PKEY_CTRL_DH_KDF_MD 4103
#define EVP_PKEY_CTRL_GET_DH_KDF_MD 4104
#define EVP_PKEY_CTRL_DH_KDF_OUTLEN 4105
#define EVP_PKEY_CTRL_GET_DH_KDF_OUTLEN 4106
#define EVP_PKEY_CTRL_DH_KDF_UKM 4107
#define EVP_PKEY_CTRL_GET_DH_KDF_UKM 4108
#define EVP_PKEY_CTRL_DH_KDF_OID 4109
#define EVP_PKEY_CTRL_GET_DH_KDF_OID 4110
#define EVP_PKEY_CTRL_DH_NID 4111
#define EVP_PKEY_CTRL_DH_PAD 4112
#define EVP_PKEY_DH_KDF_NONE 1
#define EVP_PKEY_DH_KDF_X9_42 2
/* Controls of the DH setters: end. */

#ifdef __cplusplus
extern "C" {
#endif

/* Each answers above 0 on success, 0 on failure, -1 for a context of
 * another key type and -2 for an operation that does not take the value. */
int EVP_PKEY_CTX_set_dh_paramgen_generator(EVP_PKEY_CTX *ctx, int gen);
int EVP_PKEY_CTX_set_dh_paramgen_gindex(EVP_PKEY_CTX *ctx, int gindex);
int EVP_PKEY_CTX_set_dh_paramgen_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen);
int EVP_PKEY_CTX_set_dh_paramgen_prime_len(EVP_PKEY_CTX *ctx, int pbits);
int EVP_PKEY_CTX_set_dh_paramgen_subprime_len(EVP_PKEY_CTX *ctx, int qbits);
int EVP_PKEY_CTX_set_dh_paramgen_type(EVP_PKEY_CTX *ctx, int type);
/* Here gen is the number of a predefined RFC 5114 group, not a generator value. */
int EVP_PKEY_CTX_set_dh_rfc5114(EVP_PKEY_CTX *ctx, int gen);
int EVP_PKEY_CTX_set_dhx_rfc5114(EVP_PKEY_CTX *ctx, int gen);
int EVP_PKEY_CTX_set_dh_nid(EVP_PKEY_CTX *ctx, int nid);
int EVP_PKEY_CTX_set_dh_pad(EVP_PKEY_CTX *ctx, int pad);
int EVP_PKEY_CTX_set_dh_kdf_type(EVP_PKEY_CTX *ctx, int kdf);
/* The type comes back as the result itself. Both types, 1 and 2, are above 0, so neither can be
   mistaken for the failure answers 0, -1 and -2. */
int EVP_PKEY_CTX_get_dh_kdf_type(EVP_PKEY_CTX *ctx);
int EVP_PKEY_CTX_set0_dh_kdf_oid(EVP_PKEY_CTX *ctx, ASN1_OBJECT *oid);
int EVP_PKEY_CTX_get0_dh_kdf_oid(EVP_PKEY_CTX *ctx, ASN1_OBJECT **oid);
int EVP_PKEY_CTX_set_dh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_get_dh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD **md);
int EVP_PKEY_CTX_set_dh_kdf_outlen(EVP_PKEY_CTX *ctx, int len);
int EVP_PKEY_CTX_get_dh_kdf_outlen(EVP_PKEY_CTX *ctx, int *len);
/* Takes the material (freed with the toolkit's allocator) when it answers 1. */
int EVP_PKEY_CTX_set0_dh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len);
/* The material stays the context's; answers its length. */
int EVP_PKEY_CTX_get0_dh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm);

#ifdef __cplusplus
}
#endif

#endif
