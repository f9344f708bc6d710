// The pieces the PEM block code and the encryption headers share.
#ifndef QUORIX_CRYPTO_PEM_PEM_LOCAL_H
#define QUORIX_CRYPTO_PEM_PEM_LOCAL_H

#include "include/korvane/pem.h"

namespace krvn::pem {

// The key of an encrypted block: MD5 over passphrase and the first 8 IV
// bytes, one round, as many blocks as the cipher's key needs. `key` holds
// EVP_MAX_KEY_LENGTH bytes. 1 or 0.
int derive_key(const EVP_CIPHER *cipher, const unsigned char *iv, const char *pass, int pass_len,
               unsigned char *key);

}  // namespace krvn::pem

#endif
