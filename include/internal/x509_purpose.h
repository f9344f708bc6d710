// The issuer tests and the cache release that the certificate code, chain
// building and the extension cache share.
#ifndef QUORIX_INTERNAL_X509_PURPOSE_H
#define QUORIX_INTERNAL_X509_PURPOSE_H

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {

// 0 when issuer plausibly issued subject (names, key identifiers and the
// signature algorithm against the issuer's key), else a verification code.
int krvn_x509_likely_issued(X509 *issuer, X509 *subject);
// 0 when the issuer's key usage lets it sign subject, else a verification
// code.
int krvn_x509_signing_allowed(const X509 *issuer, const X509 *subject);
// 0 when subject's signature algorithm belongs to the kind of pkey, else a
// verification code.
int krvn_x509_sigalg_fits_key(const EVP_PKEY *pkey, const X509 *subject);
// Frees what the extension cache decoded; the certificate is being freed
// or read afresh.
void krvn_x509v3_release_cache(X509 *x);

// Fills the certificate's extension cache once: 1, or 0 when the
// certificate is invalid or its lock cannot be had.
int krvn_x509v3_cache_extensions(X509 *x);

}

#endif
