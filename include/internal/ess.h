// The signing-certificate records, for the modules that sign and verify
// with them (message syntax and time stamps), and the single identifiers
// they are built from.
#ifndef QUORIX_INTERNAL_ESS_H
#define QUORIX_INTERNAL_ESS_H

#include "include/korvane/asn1.h"
#include "include/korvane/ess.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

struct ESS_issuer_serial {
  GENERAL_NAMES *issuer;
  ASN1_INTEGER *serial;
};

struct ESS_cert_id {
  ASN1_OCTET_STRING *hash;
  ESS_ISSUER_SERIAL *issuer_serial;
};

struct ESS_signing_cert {
  KORVANE_STACK_OF(ESS_CERT_ID) *cert_ids;
  KORVANE_STACK_OF(POLICYINFO) *policy_info;
};

// An absent hash_alg means SHA-256.
struct ESS_cert_id_v2_st {
  X509_ALGOR *hash_alg;
  ASN1_OCTET_STRING *hash;
  ESS_ISSUER_SERIAL *issuer_serial;
};

struct ESS_signing_cert_v2_st {
  KORVANE_STACK_OF(ESS_CERT_ID_V2) *cert_ids;
  KORVANE_STACK_OF(POLICYINFO) *policy_info;
};

extern "C" {

const ASN1_ITEM *ESS_ISSUER_SERIAL_it(void);
const ASN1_ITEM *ESS_CERT_ID_it(void);
const ASN1_ITEM *ESS_CERT_ID_V2_it(void);
const ASN1_ITEM *ESS_SIGNING_CERT_it(void);
const ASN1_ITEM *ESS_SIGNING_CERT_V2_it(void);

// The identifier of cert: its SHA-1 (version 1) or md digest (version 2),
// with its issuer and serial when set_issuer_serial is set. Null on
// failure, with the reason recorded.
ESS_CERT_ID *ESS_CERT_ID_new_init(const X509 *cert, int set_issuer_serial);
ESS_CERT_ID_V2 *ESS_CERT_ID_V2_new_init(const EVP_MD *hash_alg, const X509 *cert, int set_issuer_serial);

}

#endif
