// An ANY value holding SEQUENCE { OCTET STRING, INTEGER }: the order of
// the GCM parameters, the mirror of the public int-octet pair.
#ifndef QUORIX_INTERNAL_ASN1_OCTET_INT_H
#define QUORIX_INTERNAL_ASN1_OCTET_INT_H

#include "include/korvane/asn1.h"

extern "C" {

int krvn_asn1_type_set_octetstring_int(ASN1_TYPE *a, long num, const unsigned char *data, int len);
int krvn_asn1_type_get_octetstring_int(const ASN1_TYPE *a, long *num, unsigned char *data, int max_len);
}

#endif
