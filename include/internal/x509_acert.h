// The attribute-certificate items that only the toolkit's own code reaches:
// the issuer-and-serial and object-digest records that holders, issuers
// and targets embed, and the version-2 issuer form.
#ifndef QUORIX_INTERNAL_X509_ACERT_H
#define QUORIX_INTERNAL_X509_ACERT_H

#include "include/korvane/asn1.h"
#include "include/korvane/x509_acert.h"

extern "C" {

const ASN1_ITEM *KRVN_ISSUER_SERIAL_it(void);
const ASN1_ITEM *KRVN_OBJECT_DIGEST_INFO_it(void);
const ASN1_ITEM *X509_ACERT_ISSUER_V2FORM_it(void);

}

#endif
