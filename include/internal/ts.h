// The item descriptors of the time-stamp types that the public header does
// not name, for the modules and tools that decode them by descriptor.
#ifndef QUORIX_INTERNAL_TS_H
#define QUORIX_INTERNAL_TS_H

#include "include/korvane/asn1.h"
#include "include/korvane/ts.h"

extern "C" {

const ASN1_ITEM *TS_REQ_it(void);
const ASN1_ITEM *TS_TST_INFO_it(void);
const ASN1_ITEM *TS_RESP_it(void);

}

#endif
