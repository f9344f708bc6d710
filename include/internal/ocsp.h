// The records of the status messages, in encoding order. Fields held by
// value are the ones the codec never leaves absent; a null pointer is an
// absent OPTIONAL field. The response access, verification and printing
// code and the TLS library's status extension read them.
#ifndef QUORIX_INTERNAL_OCSP_H
#define QUORIX_INTERNAL_OCSP_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

struct ocsp_cert_id_st {
  X509_ALGOR hashAlgorithm;
  ASN1_OCTET_STRING issuerNameHash;
  ASN1_OCTET_STRING issuerKeyHash;
  ASN1_INTEGER serialNumber;
};

struct ocsp_one_request_st {
  OCSP_CERTID *reqCert;
  KORVANE_STACK_OF(X509_EXTENSION) *singleRequestExtensions;
};

struct ocsp_req_info_st {
  ASN1_INTEGER *version;  // absent reads as 0 (version 1)
  GENERAL_NAME *requestorName;
  KORVANE_STACK_OF(OCSP_ONEREQ) *requestList;
  KORVANE_STACK_OF(X509_EXTENSION) *requestExtensions;
};

struct ocsp_signature_st {
  X509_ALGOR signatureAlgorithm;
  ASN1_BIT_STRING *signature;
  KORVANE_STACK_OF(X509) *certs;
};

struct ocsp_request_st {
  OCSP_REQINFO tbsRequest;
  OCSP_SIGNATURE *optionalSignature;
};

struct ocsp_resp_bytes_st {
  ASN1_OBJECT *responseType;
  ASN1_OCTET_STRING *response;
};

struct ocsp_response_st {
  ASN1_ENUMERATED *responseStatus;
  OCSP_RESPBYTES *responseBytes;
};

// type: V_OCSP_RESPID_NAME or V_OCSP_RESPID_KEY.
struct ocsp_responder_id_st {
  int32_t type;
  union {
    X509_NAME *byName;
    ASN1_OCTET_STRING *byKey;
  } value;
};

struct ocsp_revoked_info_st {
  ASN1_GENERALIZEDTIME *revocationTime;
  ASN1_ENUMERATED *revocationReason;
};

// type: V_OCSP_CERTSTATUS_GOOD, _REVOKED or _UNKNOWN.
struct ocsp_cert_status_st {
  int32_t type;
  union {
    ASN1_NULL *good;
    OCSP_REVOKEDINFO *revoked;
    ASN1_NULL *unknown;
  } value;
};

struct ocsp_single_response_st {
  OCSP_CERTID *certId;
  OCSP_CERTSTATUS *certStatus;
  ASN1_GENERALIZEDTIME *thisUpdate;
  ASN1_GENERALIZEDTIME *nextUpdate;
  KORVANE_STACK_OF(X509_EXTENSION) *singleExtensions;
};

struct ocsp_response_data_st {
  ASN1_INTEGER *version;  // absent reads as 0 (version 1)
  OCSP_RESPID responderId;
  ASN1_GENERALIZEDTIME *producedAt;
  KORVANE_STACK_OF(OCSP_SINGLERESP) *responses;
  KORVANE_STACK_OF(X509_EXTENSION) *responseExtensions;
};

struct ocsp_basic_response_st {
  OCSP_RESPDATA tbsResponseData;
  X509_ALGOR signatureAlgorithm;
  ASN1_BIT_STRING *signature;
  KORVANE_STACK_OF(X509) *certs;
};

struct ocsp_crl_id_st {
  ASN1_IA5STRING *crlUrl;
  ASN1_INTEGER *crlNum;
  ASN1_GENERALIZEDTIME *crlTime;
};

struct ocsp_service_locator_st {
  X509_NAME *issuer;
  KORVANE_STACK_OF(ACCESS_DESCRIPTION) *locator;  // may be absent
};

// The template functions of the inner types and the responder id's item:
// the codec, the item list and the tests use them, programs reach the
// structures through the accessors of the public header.
extern "C" {
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_CERTSTATUS)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_CRLID)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_ONEREQ)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_REQINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPBYTES)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPDATA)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_REVOKEDINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SERVICELOC)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SIGNATURE)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SINGLERESP)
const ASN1_ITEM *OCSP_RESPID_it(void);
}

#endif
