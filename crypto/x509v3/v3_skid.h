// The key identifier shared by the subject and authority key identifiers.
#ifndef QUORIX_CRYPTO_X509V3_V3_SKID_H
#define QUORIX_CRYPTO_X509V3_V3_SKID_H

#include "include/korvane/x509.h"

// The SHA-1 of the key's bits (the BIT STRING content), fetched with the
// record's library context and property query; null on any failure.
ASN1_OCTET_STRING *krvn_x509_pubkey_hash(X509_PUBKEY *pubkey);

#endif
