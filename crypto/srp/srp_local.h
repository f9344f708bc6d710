// What the SRP files share: SHA-1 of padded numbers, and the base64 form of
// verifier files and verifier texts.
#ifndef QUORIX_CRYPTO_SRP_SRP_LOCAL_H
#define QUORIX_CRYPTO_SRP_SRP_LOCAL_H

#include <cstddef>

#include "include/korvane/srp.h"

extern "C" {

constexpr int kSrpDigestLen = 20;

struct SrpPiece {
  const void *data;
  size_t len;
};

// SHA-1, fetched as "SHA1" from the library context, of the pieces in
// order; 1 or 0.
int krvn_srp_sha1(const SrpPiece *pieces, int n, unsigned char out[kSrpDigestLen],
                  KRVN_LIB_CTX *libctx, const char *propq);

// r = base^exp mod N in time independent of exp and base (N odd); 1 or 0.
int krvn_srp_exp_secret(BIGNUM *r, const BIGNUM *base, const BIGNUM *exp, const BIGNUM *N,
                        BN_CTX *ctx);

// Characters (with the terminator) that krvn_srp_tob64 writes for `size`
// bytes.
size_t krvn_srp_b64_size(int size);
// The SRP base64 form of `size` (> 0) bytes into dst; 1 or 0.
int krvn_srp_tob64(char *dst, const unsigned char *src, int size);
// Decodes the SRP base64 text src into at most alen bytes; the byte count,
// or -1 for text that is no such form or does not fit.
int krvn_srp_fromb64(unsigned char *a, size_t alen, const char *src);
// The number of an SRP base64 text of at least min_len bytes, or null.
BIGNUM *krvn_srp_b64_to_bn(const char *text, int min_len);
// The SRP base64 text of a non-zero number in a new block, or null.
char *krvn_srp_bn_to_b64(const BIGNUM *bn);
}

#endif
