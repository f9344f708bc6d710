// What the password-based encryption generators share with the PBE table:
// a method object fetched by name that falls back to the built-in record.
#ifndef QUORIX_CRYPTO_EVP_PBE_LOCAL_H
#define QUORIX_CRYPTO_EVP_PBE_LOCAL_H

#include "include/korvane/types.h"

namespace krvn::evp {

// The cipher of that name from the library context, else the built-in
// record; `fetched` receives what the caller frees (null for a built-in
// record). A fetch that fails but finds a built-in record leaves no error.
const EVP_CIPHER *pbe_cipher_by_name(const char *name, KRVN_LIB_CTX *libctx, const char *propq,
                                     EVP_CIPHER **fetched);
const EVP_MD *pbe_digest_by_name(const char *name, KRVN_LIB_CTX *libctx, const char *propq, EVP_MD **fetched);

// A password of length -1 is a C string; a null password is empty.
int pbe_password_length(const char *pass, int passlen);

}  // namespace krvn::evp

// The PBKDF2 half of the PBES2 generator, for the PBE table's PBKDF2 row:
// programs reach it through PKCS5_v2_PBE_keyivgen and the table.
extern "C" {
int PKCS5_v2_PBKDF2_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                                const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                                const char *propq);
int PKCS5_v2_PBKDF2_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);
}

#endif
