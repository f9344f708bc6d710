// The reader of certificate policies from configuration text, for the
// method record beside the printers.
#ifndef QUORIX_CRYPTO_X509V3_V3_CPOLS_H
#define QUORIX_CRYPTO_X509V3_V3_CPOLS_H

#include "include/korvane/x509v3.h"

void *r2i_certpol(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *text);

#endif
