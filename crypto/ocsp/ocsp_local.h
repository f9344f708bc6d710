// What the status-message files share among themselves.
#ifndef QUORIX_CRYPTO_OCSP_OCSP_LOCAL_H
#define QUORIX_CRYPTO_OCSP_OCSP_LOCAL_H

#include "include/korvane/ocsp.h"

namespace krvn::ocsp {

constexpr int kKeyHashLength = 20;

// The SHA-1 hash of cert's public key bits, SHA-1 fetched from libctx with
// propq. 1, or 0 when the fetch or the hash fails.
int key_hash(const X509 *cert, KRVN_LIB_CTX *libctx, const char *propq, unsigned char out[kKeyHashLength]);

// The signer and then every extra certificate, each with a new reference,
// appended to *sk (created when absent). 1, or 0 when an append fails.
int add1_signer_certs(KORVANE_STACK_OF(X509) **sk, X509 *signer, KORVANE_STACK_OF(X509) *extra);

// The library context and property query a certificate was made with.
KRVN_LIB_CTX *cert_libctx(const X509 *cert);
const char *cert_propq(const X509 *cert);

}  // namespace krvn::ocsp

#endif
