// What the text conversions read of the certificate or request that an
// extension context is building.
#ifndef QUORIX_CRYPTO_X509V3_V3_CTX_SUBJECT_H
#define QUORIX_CRYPTO_X509V3_V3_CTX_SUBJECT_H

#include "include/korvane/x509v3.h"

// The subject name of the context's certificate, else of its request; null
// when the context has neither.
X509_NAME *krvn_v3_ctx_subject_name(const X509V3_CTX *ctx);

// The public-key info of the context's certificate, else of its request.
X509_PUBKEY *krvn_v3_ctx_subject_key(const X509V3_CTX *ctx);

// Records that the body of the context's certificate, else of its request,
// changed (its subject name lost entries), so it is encoded afresh.
void krvn_v3_ctx_subject_changed(const X509V3_CTX *ctx);

#endif
