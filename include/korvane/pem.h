/* The PEM text form: blocks of a BEGIN line naming a type, optional header
 * lines, a base64 body and an END line; the encryption headers that say a
 * body is encrypted under a passphrase; and the password callbacks. */
#ifndef KORVANE_PEM_H
#define KORVANE_PEM_H

#include "korvane/asn1.h"
#include "korvane/evp.h"
#include "korvane/pemerr.h"
#include "korvane/types.h"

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

#ifdef __cplusplus
}
#endif

#endif
