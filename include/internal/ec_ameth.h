// The EC key-method record: how the key object decodes, encodes, prints,
// sizes, checks and transfers a legacy EC key. The registry lists it, and
// SM2 keys reach it through their alias row.
#ifndef QUORIX_INTERNAL_EC_AMETH_H
#define QUORIX_INTERNAL_EC_AMETH_H

#include "include/internal/asn1_method.h"

extern "C" {

extern const EVP_PKEY_ASN1_METHOD krvn_eckey_asn1_meth;

}  // extern "C"

#endif
