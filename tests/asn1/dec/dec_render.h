// A decoded value written out as text by walking its item, so that tables
// can state what a decode must produce:
//   absent "-", BOOLEAN "B:<n>", NULL "NULL", OBJECT "O:<hex>",
//   strings "<type>:<hex>" (BIT STRING adds "/<flags & 0xf>"),
//   ANY "ANY(<type>:...)", SEQUENCE "{name=value,...}",
//   CHOICE "<name=value>" ("<>" none chosen), SET OF "[value,...]".
#ifndef QUORIX_TESTS_ASN1_DEC_DEC_RENDER_H
#define QUORIX_TESTS_ASN1_DEC_DEC_RENDER_H

#include <string>

#include "include/korvane/asn1t.h"

std::string dec_render(ASN1_VALUE **pval, const ASN1_ITEM *it);

#endif
