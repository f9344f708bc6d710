// PKCS#8 EncryptedPrivateKeyInfo written with PBES2 and PBKDF2: a fresh
// salt and IV, the default iteration count, the cipher's own PRF or
// hmacWithSHA256; and the decryption of any password-based algorithm's
// ciphertext.
#ifndef QUORIX_INCLUDE_INTERNAL_PKCS8_ENCRYPT_H
#define QUORIX_INCLUDE_INTERNAL_PKCS8_ENCRYPT_H

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {

// A new EncryptedPrivateKeyInfo of the record under the passphrase, or null
// with the reason recorded.
X509_SIG *krvn_pkcs8_encrypt(const EVP_CIPHER *cipher, const char *pass, int passlen,
                             const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx);
// The plaintext of in under the algorithm and passphrase in a new block
// (*out, *outlen) that the caller wipes before freeing; 0 with the reason
// recorded and *out null.
int krvn_pbe_decrypt(const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in, int inlen,
                     unsigned char **out, int *outlen, KRVN_LIB_CTX *libctx, const char *propq);
}

#endif
