// The per-signature secret of DSA and ECDSA drawn deterministically from
// the private value and the message hash (RFC 6979 section 3.2).
#ifndef QUORIX_INTERNAL_DETERMINISTIC_NONCE_H
#define QUORIX_INTERNAL_DETERMINISTIC_NONCE_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

// k in [1, q - 1] into out from the private value and the hash, through an
// HMAC DRBG over the named digest; 1, or 0 on failure.
int krvn_gen_deterministic_nonce_rfc6979(BIGNUM *out, const BIGNUM *q, const BIGNUM *priv,
                                         const unsigned char *hm, size_t hmlen, const char *mdname,
                                         KRVN_LIB_CTX *libctx, const char *propq);
// The candidate after `skip` acceptable ones: a caller that must refuse a
// nonce for its own reason (an ECDSA r of zero) takes the next one the
// generator would have given, never the same one again.
int krvn_gen_deterministic_nonce_rfc6979_nth(BIGNUM *out, const BIGNUM *q, const BIGNUM *priv,
                                             const unsigned char *hm, size_t hmlen, const char *mdname,
                                             KRVN_LIB_CTX *libctx, const char *propq, size_t skip);
}

#endif
