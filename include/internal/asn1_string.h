// The unused-bits count of a BIT STRING, for the modules that write one
// whole (a signature value is always a whole number of bytes).
#ifndef QUORIX_INTERNAL_ASN1_STRING_H
#define QUORIX_INTERNAL_ASN1_STRING_H

#include "include/korvane/types.h"

extern "C" {
void krvn_asn1_string_set_bits_left(ASN1_STRING *str, unsigned int num);
}

#endif
