// The digest of an item's DER encoding in a given library context, for the
// certificate code.
#ifndef QUORIX_INTERNAL_ASN1_DIGEST_H
#define QUORIX_INTERNAL_ASN1_DIGEST_H

#include "include/korvane/evp.h"
#include "include/korvane/types.h"

extern "C" {
int krvn_asn1_item_digest_ex(const ASN1_ITEM *it, const EVP_MD *md, void *asn, unsigned char *data, unsigned int *len,
                             KRVN_LIB_CTX *libctx, const char *propq);
}

#endif
