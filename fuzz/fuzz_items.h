// The structured types the decoder fuzz target reads besides the universal
// items: every kind of field and tagging the templates can express.
#ifndef QUORIX_FUZZ_FUZZ_ITEMS_H
#define QUORIX_FUZZ_FUZZ_ITEMS_H

#include "include/korvane/asn1t.h"

extern "C" {
KRVN_DECLARE_ASN1_ITEM(fz_RECORD);
KRVN_DECLARE_ASN1_ITEM(fz_CACHED_RECORD);
KRVN_DECLARE_ASN1_ITEM(fz_CHOICE);
KRVN_DECLARE_ASN1_ITEM(fz_SET_OF);
KRVN_DECLARE_ASN1_ITEM(fz_STREAM);
}

#endif
