/* Password-based encryption of buffers under an algorithm identifier
 * (PKCS#12 PBE, PKCS#5 PBES1 and PBES2) and of PKCS#8 private keys. */
#ifndef KORVANE_PKCS12_H
#define KORVANE_PKCS12_H

#include "korvane/asn1.h"
#include "korvane/pkcs12err.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encrypts (en_de 1) or decrypts (0) in under the identifier's scheme; a
 * new buffer, also stored in *data and *datalen when they are given, or
 * null. */
unsigned char *PKCS12_pbe_crypt_ex(const X509_ALGOR *algor, const char *pass, int passlen,
                                   const unsigned char *in, int inlen, unsigned char **data, int *datalen,
                                   int en_de, KRVN_LIB_CTX *libctx, const char *propq);
unsigned char *PKCS12_pbe_crypt(const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in,
                                int inlen, unsigned char **data, int *datalen, int en_de);

/* pbe_nid -1: PBES2 with the cipher and its preferred PRF; a PRF's number:
 * PBES2 with that PRF; any other number: that PBE algorithm. A null salt
 * is random (length 0: the scheme's default), iter 0 or less is 2048. */
X509_SIG *PKCS8_encrypt_ex(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen,
                           unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8,
                           KRVN_LIB_CTX *libctx, const char *propq);
X509_SIG *PKCS8_encrypt(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen, unsigned char *salt,
                        int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8);
PKCS8_PRIV_KEY_INFO *PKCS8_decrypt_ex(const X509_SIG *p8, const char *pass, int passlen, KRVN_LIB_CTX *libctx,
                                      const char *propq);
PKCS8_PRIV_KEY_INFO *PKCS8_decrypt(const X509_SIG *p8, const char *pass, int passlen);

#ifdef __cplusplus
}
#endif

#endif
