// PKCS#8 EncryptedPrivateKeyInfo written with PBES2 and PBKDF2: a fresh
// salt and IV, the default iteration count, the cipher's own PRF or
// hmacWithSHA256.
#ifndef QUORIX_INCLUDE_INTERNAL_PKCS8_ENCRYPT_H
#define QUORIX_INCLUDE_INTERNAL_PKCS8_ENCRYPT_H

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {

// A new EncryptedPrivateKeyInfo of the record under the passphrase, or null
// with the reason recorded.
X509_SIG *krvn_pkcs8_encrypt(const EVP_CIPHER *cipher, const char *pass, int passlen,
                             const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx);
}

#endif
