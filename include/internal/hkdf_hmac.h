// HKDF (RFC 5869) and the TLS 1.3 HkdfLabel over a caller's HMAC context,
// which keeps its key from one call to the next: a caller that derives
// several values from one secret keys the context once, and one that
// derives many keeps one context instead of making one a step.
#ifndef QUORIX_INTERNAL_HKDF_HMAC_H
#define QUORIX_INTERNAL_HKDF_HMAC_H

#include <cstddef>

#include "include/korvane/types.h"

namespace krvn::hkdf {

// prk = HMAC(salt, ikm), the digest's size; a null salt or ikm stands for
// as many zero bytes as the digest's output (the empty salt of RFC 5869
// gives the same key). 1 on success.
int extract(HMAC_CTX *h, const EVP_MD *md, const unsigned char *salt, size_t saltlen, const unsigned char *ikm,
            size_t ikmlen, unsigned char *prk);

// okm = T(1) | T(2) | ... with T(i) = HMAC(prk, T(i-1) | info | i), at most
// 255 blocks. A null prk expands under the key h already holds. 1 on
// success.
int expand(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *info,
           size_t infolen, unsigned char *okm, size_t okmlen);

// expand with the info of a TLS 1.3 HkdfLabel: the output length in two
// bytes, prefix and label behind one length byte, data behind another.
// 0 for a label or data too long for its byte.
int expand_label(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *prefix,
                 size_t prefixlen, const unsigned char *label, size_t labellen, const unsigned char *data,
                 size_t datalen, unsigned char *out, size_t outlen);

}  // namespace krvn::hkdf

#endif
