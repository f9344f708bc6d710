// What the builders of password-based encryption identifiers share: the
// defaults for iteration count and salt, and the encryption half of PBES2.
#ifndef QUORIX_CRYPTO_ASN1_PBE_LOCAL_H
#define QUORIX_CRYPTO_ASN1_PBE_LOCAL_H

#include "include/korvane/types.h"
#include "include/korvane/x509.h"

namespace krvn::asn1 {

constexpr int kPbeDefaultIterations = 2048;
constexpr int kPbes2SaltLength = 16;
constexpr int kNidPbkdf2 = 69;
constexpr int kNidPbes2 = 161;
constexpr int kNidHmacWithSha1 = 163;
constexpr int kNidHmacWithSha256 = 799;
constexpr int kNidRc2Cbc = 37;
constexpr int kNidScrypt = 973;

int pbe_iteration_count(int iter);

// The salt length to build, or -1 when the request is refused: a negative
// length, or a salt given with length 0. The default applies only when no
// salt is given.
int pbe_salt_length(const unsigned char *salt, int saltlen, int default_length);

// Copies the caller's salt or draws a random one.
int pbe_fill_salt(unsigned char *dst, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx);

// A new PBE2PARAM whose encryption identifier names the cipher and carries
// its parameters with the IV `aiv` (random when null). With `prf_nid` not
// null and holding -1, it receives the cipher's PRF preference, else 799.
PBE2PARAM *pbe2_with_encryption(const EVP_CIPHER *cipher, unsigned char *aiv, int *prf_nid,
                                KRVN_LIB_CTX *libctx);

// The PBES2 identifier around a finished PBE2PARAM; frees nothing.
X509_ALGOR *pbe2_algor(PBE2PARAM *pbe2);

}  // namespace krvn::asn1

#endif
