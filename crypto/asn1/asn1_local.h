// What the ASN.1 modules share beyond the public header.
#ifndef QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H
#define QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H

#include "include/korvane/asn1.h"
#include "include/korvane/stack.h"

extern "C" {
void krvn_asn1_string_embed_free(ASN1_STRING *a, int embed);
void krvn_asn1_string_set_bits_left(ASN1_STRING *str, unsigned int num);
char *krvn_sk_ASN1_UTF8STRING2text(KORVANE_STACK *text, const char *sep, size_t max_len);
}

#endif
