// The key-method record of DSA keys (key id 116), for the key-method
// registry.
#ifndef QUORIX_INCLUDE_INTERNAL_DSA_AMETH_H
#define QUORIX_INCLUDE_INTERNAL_DSA_AMETH_H

#include "include/internal/asn1_method.h"

extern const EVP_PKEY_ASN1_METHOD krvn_dsa_asn1_meth;

#endif
