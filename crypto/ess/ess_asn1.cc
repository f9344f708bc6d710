// The signing-certificate templates: an issuer and serial, the identifiers
// of both versions and the two attribute values.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/ess.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Describes the signing-certificate structures as tables from which the generic ASN.1 code
// encodes, decodes, allocates and frees them. The tables nest: an attribute value holds
// identifiers, and an identifier may hold an issuer and serial. Row order is the order of the
// fields in the DER, so moving a row changes the encoding. The item lines tie each table to its
// struct, and the function macro builds the typed functions on those items.
const ASN1_TEMPLATE kIssuerSerialFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ESS_issuer_serial, issuer, GENERAL_NAME),
    KRVN_ASN1_TT(0, 0, ESS_issuer_serial, serial, ASN1_INTEGER),
};

// No field names a digest here, so a reader has to assume one; identifier_digest takes SHA1. An
// absent issuer_serial is a null pointer.
const ASN1_TEMPLATE kCertIdFields[] = {
    KRVN_ASN1_TT(0, 0, ESS_cert_id, hash, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ESS_cert_id, issuer_serial, ESS_ISSUER_SERIAL),
};

const ASN1_TEMPLATE kSigningCertFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ESS_signing_cert, cert_ids, ESS_CERT_ID),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, ESS_signing_cert, policy_info, POLICYINFO),
};

// Both optional fields are SEQUENCEs. The mandatory OCTET STRING between them lets a decoder tell
// by tag whether hash_alg was left out.
const ASN1_TEMPLATE kCertIdV2Fields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ESS_cert_id_v2_st, hash_alg, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, ESS_cert_id_v2_st, hash, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ESS_cert_id_v2_st, issuer_serial, ESS_ISSUER_SERIAL),
};

// SEQUENCE OF admits zero elements, so an empty cert_ids still decodes;
// KRVN_ESS_check_signing_certs is what rejects it.
const ASN1_TEMPLATE kSigningCertV2Fields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ESS_signing_cert_v2_st, cert_ids, ESS_CERT_ID_V2),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, ESS_signing_cert_v2_st, policy_info, POLICYINFO),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(ESS_ISSUER_SERIAL, ESS_issuer_serial, kIssuerSerialFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(ESS_CERT_ID, ESS_cert_id, kCertIdFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(ESS_SIGNING_CERT, ESS_signing_cert, kSigningCertFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(ESS_CERT_ID_V2, ESS_cert_id_v2_st, kCertIdV2Fields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(ESS_SIGNING_CERT_V2, ESS_signing_cert_v2_st, kSigningCertV2Fields, nullptr)

// The five codec operations of each type, the copy by encoding and
// decoding.
#define KRVN_ESS_FUNCS(type)                                                                   \
  KRVN_ITEM_FUNCS(type)                                                                        \
  extern "C" type *type##_dup(const type *a) { return static_cast<type *>(ASN1_item_dup(type##_it(), a)); }

KRVN_ESS_FUNCS(ESS_ISSUER_SERIAL)
KRVN_ESS_FUNCS(ESS_CERT_ID)
KRVN_ESS_FUNCS(ESS_SIGNING_CERT)
KRVN_ESS_FUNCS(ESS_CERT_ID_V2)
KRVN_ESS_FUNCS(ESS_SIGNING_CERT_V2)
