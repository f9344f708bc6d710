// PBKDF2-HMAC in one call with a library context and query, for the
// library's own password-based code.
#ifndef QUORIX_INCLUDE_INTERNAL_PBKDF2_H
#define QUORIX_INCLUDE_INTERNAL_PBKDF2_H

#include "include/korvane/types.h"

extern "C" {

// A null password derives as the empty one, a length of -1 is the
// password's string length; a null salt of length 0 is the empty salt.
int krvn_pkcs5_pbkdf2_hmac_ex(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
                              const EVP_MD *digest, int keylen, unsigned char *out, KRVN_LIB_CTX *libctx,
                              const char *propq);
}

#endif
