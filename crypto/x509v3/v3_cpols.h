// What the certificate-policies sources share: the reader of the
// configuration text and the printers of qualifiers and notices.
#ifndef QUORIX_CRYPTO_X509V3_V3_CPOLS_H
#define QUORIX_CRYPTO_X509V3_V3_CPOLS_H

#include "include/korvane/x509v3.h"

void *r2i_certpol(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *text);

// Each returns 1, or 0 when a write to out failed.
int print_qualifiers(BIO *out, const KORVANE_STACK_OF(POLICYQUALINFO) *quals, int indent);
int print_notice(BIO *out, const USERNOTICE *notice, int indent);

#endif
