// OCTET STRING values: the string operations under their OCTET STRING names.
#include "crypto/asn1/asn1_local.h"

extern "C" {

ASN1_OCTET_STRING *ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING *a) { return ASN1_STRING_dup(a); }

int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING *a, const ASN1_OCTET_STRING *b) {
  return ASN1_STRING_cmp(a, b);
}

int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING *s, const unsigned char *data, int len) {
  return ASN1_STRING_set(s, data, len);
}

}  // extern "C"
