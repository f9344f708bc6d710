// The key-method records of PKCS #3 DH (key id 28) and X9.42 DH (920)
// keys, for the key-method registry.
#ifndef QUORIX_INCLUDE_INTERNAL_DH_AMETH_H
#define QUORIX_INCLUDE_INTERNAL_DH_AMETH_H

#include "include/internal/asn1_method.h"

extern const EVP_PKEY_ASN1_METHOD krvn_dh_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD krvn_dhx_asn1_meth;

#endif
