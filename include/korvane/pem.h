/* The PEM text form: blocks of a BEGIN line naming a type, optional header
 * lines, a base64 body and an END line; the encryption headers that say a
 * body is encrypted under a passphrase; and the password callbacks. */
#ifndef KORVANE_PEM_H
#define KORVANE_PEM_H

#include "korvane/asn1.h"
#include "korvane/evp.h"
#include "korvane/pemerr.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Read flags of PEM_read_bio_ex. COMPATIBLE and ONLY_B64 exclude each other. */
#define PEM_FLAG_SECURE 0x1
#define PEM_FLAG_COMPATIBLE 0x2
#define PEM_FLAG_ONLY_B64 0x4

/* Proc-Type kinds; only ENCRYPTED is ever read. */
#define PEM_TYPE_ENCRYPTED 10
#define PEM_TYPE_MIC_ONLY 20
#define PEM_TYPE_MIC_CLEAR 30

/* The size of the passphrase buffer a callback is handed. */
#define PEM_BUFSIZE 1024

/* Block reading and writing. The name, header and data handed out are the
 * caller's to free (with the secure free after PEM_FLAG_SECURE). */
int PEM_read_bio_ex(BIO *bp, char **name, char **header, unsigned char **data, long *len, unsigned int flags);
int PEM_read_bio(BIO *bp, char **name, char **header, unsigned char **data, long *len);
int PEM_bytes_read_bio(unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp,
                       pem_password_cb *cb, void *u);
int PEM_bytes_read_bio_secmem(unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp,
                              pem_password_cb *cb, void *u);
int PEM_write_bio(BIO *bp, const char *name, const char *hdr, const unsigned char *data, long len);

/* Objects through their DER decoder and encoder. */
void *PEM_ASN1_read_bio(d2i_of_void *d2i, const char *name, BIO *bp, void **x, pem_password_cb *cb, void *u);
int PEM_ASN1_write_bio(i2d_of_void *i2d, const char *name, BIO *bp, const void *x, const EVP_CIPHER *enc,
                       const unsigned char *kstr, int klen, pem_password_cb *cb, void *u);

/* Encryption headers. */
int PEM_get_EVP_CIPHER_INFO(char *header, EVP_CIPHER_INFO *cipher);
int PEM_do_header(EVP_CIPHER_INFO *cipher, unsigned char *data, long *len, pem_password_cb *callback, void *u);
void PEM_proc_type(char *buf, int type);
void PEM_dek_info(char *buf, const char *type, int len, const char *str);

/* The default callback: the user data as the passphrase when given, else a
 * prompt through the prompting framework. */
int PEM_def_callback(char *buf, int num, int rwflag, void *userdata);

/* Key BLOBs and PVK files: RSA and DSA keys in the little-endian layouts
 * other systems keep them in. The readers give a new key or null; the
 * writers the number of bytes written or -1. */
EVP_PKEY *b2i_PrivateKey(const unsigned char **in, long length);
EVP_PKEY *b2i_PublicKey(const unsigned char **in, long length);
EVP_PKEY *b2i_PrivateKey_bio(BIO *in);
EVP_PKEY *b2i_PublicKey_bio(BIO *in);
int i2b_PrivateKey_bio(BIO *out, const EVP_PKEY *pk);
int i2b_PublicKey_bio(BIO *out, const EVP_PKEY *pk);
EVP_PKEY *b2i_PVK_bio(BIO *in, pem_password_cb *cb, void *u);
EVP_PKEY *b2i_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);
int i2b_PVK_bio(BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u);
int i2b_PVK_bio_ex(BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                   const char *propq);

/* Whole keys, read through the provider decoders and then the key
 * methods, asking for a passphrase at most once. */
EVP_PKEY *PEM_read_bio_PrivateKey_ex(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                                     const char *propq);
EVP_PKEY *PEM_read_bio_PrivateKey(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u);
EVP_PKEY *PEM_read_bio_PUBKEY_ex(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                                 const char *propq);
EVP_PKEY *PEM_read_bio_PUBKEY(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u);
EVP_PKEY *PEM_read_bio_Parameters_ex(BIO *bp, EVP_PKEY **x, KRVN_LIB_CTX *libctx, const char *propq);
EVP_PKEY *PEM_read_bio_Parameters(BIO *bp, EVP_PKEY **x);

/* Whole keys written: public keys as SubjectPublicKeyInfo, private keys
 * as PKCS#8 (or, in the traditional form, the key type's own structure),
 * parameters in their own structure. 1 or 0. */
int PEM_write_bio_PUBKEY_ex(BIO *bp, const EVP_PKEY *x, KRVN_LIB_CTX *libctx, const char *propq);
int PEM_write_bio_PUBKEY(BIO *bp, const EVP_PKEY *x);
int PEM_write_bio_PrivateKey_ex(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr,
                                int klen, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);
int PEM_write_bio_PrivateKey(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                             pem_password_cb *cb, void *u);
int PEM_write_bio_PrivateKey_traditional(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc,
                                         const unsigned char *kstr, int klen, pem_password_cb *cb, void *u);
int PEM_write_bio_Parameters(BIO *bp, const EVP_PKEY *x);

/* PKCS#8 private keys in PEM or DER, encrypted under a cipher (PBES2) or a
 * PBE algorithm's number, or plain. */
int PEM_write_bio_PKCS8PrivateKey(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen,
                                  pem_password_cb *cb, void *u);
int PEM_write_bio_PKCS8PrivateKey_nid(BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen,
                                      pem_password_cb *cb, void *u);
int i2d_PKCS8PrivateKey_bio(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen,
                            pem_password_cb *cb, void *u);
int i2d_PKCS8PrivateKey_nid_bio(BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen,
                                pem_password_cb *cb, void *u);
EVP_PKEY *d2i_PKCS8PrivateKey_bio(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u);
X509_SIG *PEM_read_bio_PKCS8(BIO *bp, X509_SIG **x, pem_password_cb *cb, void *u);
int PEM_write_bio_PKCS8(BIO *bp, const X509_SIG *x);
PKCS8_PRIV_KEY_INFO *PEM_read_bio_PKCS8_PRIV_KEY_INFO(BIO *bp, PKCS8_PRIV_KEY_INFO **x, pem_password_cb *cb,
                                                      void *u);
int PEM_write_bio_PKCS8_PRIV_KEY_INFO(BIO *bp, const PKCS8_PRIV_KEY_INFO *x);

/* Typed objects: each reader skips blocks of other names and reuses or
 * replaces *x; each writer writes one block, 1 or 0. */
X509 *PEM_read_bio_X509(BIO *bp, X509 **x, pem_password_cb *cb, void *u);
int PEM_write_bio_X509(BIO *bp, const X509 *x);
X509 *PEM_read_bio_X509_AUX(BIO *bp, X509 **x, pem_password_cb *cb, void *u);
int PEM_write_bio_X509_AUX(BIO *bp, const X509 *x);
X509_PUBKEY *PEM_read_bio_X509_PUBKEY(BIO *bp, X509_PUBKEY **x, pem_password_cb *cb, void *u);
int PEM_write_bio_X509_PUBKEY(BIO *bp, const X509_PUBKEY *x);
NETSCAPE_CERT_SEQUENCE *PEM_read_bio_NETSCAPE_CERT_SEQUENCE(BIO *bp, NETSCAPE_CERT_SEQUENCE **x,
                                                            pem_password_cb *cb, void *u);
int PEM_write_bio_NETSCAPE_CERT_SEQUENCE(BIO *bp, const NETSCAPE_CERT_SEQUENCE *x);
RSA *PEM_read_bio_RSAPrivateKey(BIO *bp, RSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_RSAPrivateKey(BIO *bp, const RSA *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                                pem_password_cb *cb, void *u);
RSA *PEM_read_bio_RSAPublicKey(BIO *bp, RSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_RSAPublicKey(BIO *bp, const RSA *x);
RSA *PEM_read_bio_RSA_PUBKEY(BIO *bp, RSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_RSA_PUBKEY(BIO *bp, const RSA *x);
DSA *PEM_read_bio_DSAPrivateKey(BIO *bp, DSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_DSAPrivateKey(BIO *bp, const DSA *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                                pem_password_cb *cb, void *u);
DSA *PEM_read_bio_DSA_PUBKEY(BIO *bp, DSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_DSA_PUBKEY(BIO *bp, const DSA *x);
DSA *PEM_read_bio_DSAparams(BIO *bp, DSA **x, pem_password_cb *cb, void *u);
int PEM_write_bio_DSAparams(BIO *bp, const DSA *x);
EC_KEY *PEM_read_bio_ECPrivateKey(BIO *bp, EC_KEY **x, pem_password_cb *cb, void *u);
int PEM_write_bio_ECPrivateKey(BIO *bp, const EC_KEY *x, const EVP_CIPHER *enc, const unsigned char *kstr,
                               int klen, pem_password_cb *cb, void *u);
EC_GROUP *PEM_read_bio_ECPKParameters(BIO *bp, EC_GROUP **x, pem_password_cb *cb, void *u);
int PEM_write_bio_ECPKParameters(BIO *bp, const EC_GROUP *x);
EC_KEY *PEM_read_bio_EC_PUBKEY(BIO *bp, EC_KEY **x, pem_password_cb *cb, void *u);
int PEM_write_bio_EC_PUBKEY(BIO *bp, const EC_KEY *x);
/* "DH PARAMETERS" or "X9.42 DH PARAMETERS", each with its own decoder. */
DH *PEM_read_bio_DHparams(BIO *bp, DH **x, pem_password_cb *cb, void *u);
int PEM_write_bio_DHparams(BIO *bp, const DH *x);
int PEM_write_bio_DHxparams(BIO *bp, const DH *x);

/* A digest signed and written as base64 without line breaks; sigret holds
 * four characters for every three signature bytes and a NUL. */
int PEM_SignInit(EVP_MD_CTX *ctx, EVP_MD *type);
int PEM_SignUpdate(EVP_MD_CTX *ctx, const unsigned char *d, unsigned int cnt);
int PEM_SignFinal(EVP_MD_CTX *ctx, unsigned char *sigret, unsigned int *siglen, EVP_PKEY *pkey);

#ifdef __cplusplus
}
#endif

#endif
