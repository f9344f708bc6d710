// What the X.509 sources share beyond the public and internal headers.
#ifndef QUORIX_CRYPTO_X509_X509_LOCAL_H
#define QUORIX_CRYPTO_X509_X509_LOCAL_H

#include "include/korvane/asn1.h"
#include "include/korvane/x509.h"

// Critical when greater than 0; the setters write 255 or 0. An absent
// (DEFAULT FALSE) criticality decodes as 0.
struct X509_extension_st {
  ASN1_OBJECT *object;
  ASN1_BOOLEAN critical;
  ASN1_OCTET_STRING value;
};

extern "C" {

// Derives again what decoding derives from a list's fields (fingerprint,
// numbers, distribution point, entry issuers and reasons, flags), for a
// list built or signed in memory: it must answer revocation questions as
// the same bytes read back would. 0 when the method's hooks or an
// allocation fail.
int krvn_x509_crl_refresh_derived(X509_CRL *crl);

}  // extern "C"

#endif
