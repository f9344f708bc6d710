// What other modules use of the message syntax beyond its public face:
// the items of the codec's item list (enveloped data, content info,
// receipt request) and the attribute-rule
// check that signing and verification share.
#ifndef QUORIX_INTERNAL_CMS_H
#define QUORIX_INTERNAL_CMS_H

#include "include/korvane/asn1t.h"
#include "include/korvane/cms.h"

extern "C" {

const ASN1_ITEM *CMS_EnvelopedData_it(void);
const ASN1_ITEM *CMS_ContentInfo_it(void);
const ASN1_ITEM *CMS_ReceiptRequest_it(void);

// 1 when the signed and the unsigned attributes of si keep the attribute
// rules (where each type may stand, how often, with how many values); 0
// with "attribute error" otherwise.
int krvn_cms_si_check_attributes(const CMS_SignerInfo *si);

}

#endif
