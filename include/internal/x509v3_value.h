// Freeing an extension value through the method that decoded it, for the
// certificate code that keeps decoded values of kinds it does not know.
#ifndef QUORIX_INTERNAL_X509V3_VALUE_H
#define QUORIX_INTERNAL_X509V3_VALUE_H

#include "include/korvane/x509v3.h"

// Frees a value decoded or built by method; nothing for null.
void krvn_v3_free_value(const X509V3_EXT_METHOD *method, void *value);

#endif
