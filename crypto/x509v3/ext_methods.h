// The standard extension method records, one line each:
//   extern const X509V3_EXT_METHOD krvn_v3_<name>;
// Their rows in standard_exts.inc put them in the registry.
#ifndef QUORIX_CRYPTO_X509V3_EXT_METHODS_H
#define QUORIX_CRYPTO_X509V3_EXT_METHODS_H

#include "include/korvane/x509v3.h"

#endif
