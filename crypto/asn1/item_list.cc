// The item list: a fixed table of item getters that programs search by
// name or index. The order is part of the interface. A row whose type is not
// part of the toolkit yet holds no getter and answers NULL; when the type
// arrives, its row takes the getter (and this file the header declaring it).
#include <cstddef>
#include <cstring>

#include "include/internal/cms.h"
#include "include/internal/ocsp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cms.h"
#include "include/korvane/dh.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509v3.h"

namespace {

ASN1_ITEM_EXP *const kItemList[] = {
    nullptr,                    // 0 ACCESS_DESCRIPTION
    ASIdOrRange_it,             // 1 ASIdOrRange
    ASIdentifierChoice_it,      // 2 ASIdentifierChoice
    ASIdentifiers_it,           // 3 ASIdentifiers
    ASN1_ANY_it,                // 4 ASN1_ANY
    ASN1_BIT_STRING_it,         // 5 ASN1_BIT_STRING
    ASN1_BMPSTRING_it,          // 6 ASN1_BMPSTRING
    ASN1_BOOLEAN_it,            // 7 ASN1_BOOLEAN
    ASN1_ENUMERATED_it,         // 8 ASN1_ENUMERATED
    ASN1_FBOOLEAN_it,           // 9 ASN1_FBOOLEAN
    ASN1_GENERALIZEDTIME_it,    // 10 ASN1_GENERALIZEDTIME
    ASN1_GENERALSTRING_it,      // 11 ASN1_GENERALSTRING
    ASN1_IA5STRING_it,          // 12 ASN1_IA5STRING
    ASN1_INTEGER_it,            // 13 ASN1_INTEGER
    ASN1_NULL_it,               // 14 ASN1_NULL
    ASN1_OBJECT_it,             // 15 ASN1_OBJECT
    ASN1_OCTET_STRING_NDEF_it,  // 16 ASN1_OCTET_STRING_NDEF
    ASN1_OCTET_STRING_it,       // 17 ASN1_OCTET_STRING
    ASN1_PRINTABLESTRING_it,    // 18 ASN1_PRINTABLESTRING
    ASN1_PRINTABLE_it,          // 19 ASN1_PRINTABLE
    ASN1_SEQUENCE_ANY_it,       // 20 ASN1_SEQUENCE_ANY
    ASN1_SEQUENCE_it,           // 21 ASN1_SEQUENCE
    ASN1_SET_ANY_it,            // 22 ASN1_SET_ANY
    ASN1_T61STRING_it,          // 23 ASN1_T61STRING
    ASN1_TBOOLEAN_it,           // 24 ASN1_TBOOLEAN
    ASN1_TIME_it,               // 25 ASN1_TIME
    ASN1_UNIVERSALSTRING_it,    // 26 ASN1_UNIVERSALSTRING
    ASN1_UTCTIME_it,            // 27 ASN1_UTCTIME
    ASN1_UTF8STRING_it,         // 28 ASN1_UTF8STRING
    ASN1_VISIBLESTRING_it,      // 29 ASN1_VISIBLESTRING
    ASRange_it,                 // 30 ASRange
    nullptr,                    // 31 AUTHORITY_INFO_ACCESS
    nullptr,                    // 32 AUTHORITY_KEYID
    nullptr,                    // 33 BASIC_CONSTRAINTS
    BIGNUM_it,                  // 34 BIGNUM
    CBIGNUM_it,                 // 35 CBIGNUM
    nullptr,                    // 36 CERTIFICATEPOLICIES
    CMS_ContentInfo_it,         // 37 CMS_ContentInfo
    CMS_EnvelopedData_it,       // 38 CMS_EnvelopedData
    CMS_ReceiptRequest_it,      // 39 CMS_ReceiptRequest
    CRL_DIST_POINTS_it,         // 40 CRL_DIST_POINTS
    DHparams_it,                // 41 DHparams
    DIRECTORYSTRING_it,         // 42 DIRECTORYSTRING
    DISPLAYTEXT_it,             // 43 DISPLAYTEXT
    DIST_POINT_NAME_it,         // 44 DIST_POINT_NAME
    DIST_POINT_it,              // 45 DIST_POINT
    nullptr,                    // 46 ECPARAMETERS
    nullptr,                    // 47 ECPKPARAMETERS
    nullptr,                    // 48 EDIPARTYNAME
    nullptr,                    // 49 EXTENDED_KEY_USAGE
    nullptr,                    // 50 GENERAL_NAMES
    nullptr,                    // 51 GENERAL_NAME
    nullptr,                    // 52 GENERAL_SUBTREE
    IPAddressChoice_it,         // 53 IPAddressChoice
    IPAddressFamily_it,         // 54 IPAddressFamily
    IPAddressOrRange_it,        // 55 IPAddressOrRange
    IPAddressRange_it,          // 56 IPAddressRange
    ISSUING_DIST_POINT_it,      // 57 ISSUING_DIST_POINT
    LONG_it,                    // 58 LONG
    nullptr,                    // 59 NAME_CONSTRAINTS
    NETSCAPE_CERT_SEQUENCE_it,  // 60 NETSCAPE_CERT_SEQUENCE
    NETSCAPE_SPKAC_it,          // 61 NETSCAPE_SPKAC
    NETSCAPE_SPKI_it,           // 62 NETSCAPE_SPKI
    nullptr,                    // 63 NOTICEREF
    OCSP_BASICRESP_it,          // 64 OCSP_BASICRESP
    OCSP_CERTID_it,             // 65 OCSP_CERTID
    OCSP_CERTSTATUS_it,         // 66 OCSP_CERTSTATUS
    OCSP_CRLID_it,              // 67 OCSP_CRLID
    OCSP_ONEREQ_it,             // 68 OCSP_ONEREQ
    OCSP_REQINFO_it,            // 69 OCSP_REQINFO
    OCSP_REQUEST_it,            // 70 OCSP_REQUEST
    OCSP_RESPBYTES_it,          // 71 OCSP_RESPBYTES
    OCSP_RESPDATA_it,           // 72 OCSP_RESPDATA
    OCSP_RESPID_it,             // 73 OCSP_RESPID
    OCSP_RESPONSE_it,           // 74 OCSP_RESPONSE
    OCSP_REVOKEDINFO_it,        // 75 OCSP_REVOKEDINFO
    OCSP_SERVICELOC_it,         // 76 OCSP_SERVICELOC
    OCSP_SIGNATURE_it,          // 77 OCSP_SIGNATURE
    OCSP_SINGLERESP_it,         // 78 OCSP_SINGLERESP
    nullptr,                    // 79 OTHERNAME
    PBE2PARAM_it,               // 80 PBE2PARAM
    PBEPARAM_it,                // 81 PBEPARAM
    PBKDF2PARAM_it,             // 82 PBKDF2PARAM
    PKCS12_AUTHSAFES_it,        // 83 PKCS12_AUTHSAFES
    PKCS12_BAGS_it,             // 84 PKCS12_BAGS
    PKCS12_MAC_DATA_it,         // 85 PKCS12_MAC_DATA
    PKCS12_SAFEBAGS_it,         // 86 PKCS12_SAFEBAGS
    PKCS12_SAFEBAG_it,          // 87 PKCS12_SAFEBAG
    PKCS12_it,                  // 88 PKCS12
    PKCS7_ATTR_SIGN_it,         // 89 PKCS7_ATTR_SIGN
    PKCS7_ATTR_VERIFY_it,       // 90 PKCS7_ATTR_VERIFY
    PKCS7_DIGEST_it,            // 91 PKCS7_DIGEST
    PKCS7_ENCRYPT_it,           // 92 PKCS7_ENCRYPT
    PKCS7_ENC_CONTENT_it,       // 93 PKCS7_ENC_CONTENT
    PKCS7_ENVELOPE_it,          // 94 PKCS7_ENVELOPE
    PKCS7_ISSUER_AND_SERIAL_it, // 95 PKCS7_ISSUER_AND_SERIAL
    PKCS7_RECIP_INFO_it,        // 96 PKCS7_RECIP_INFO
    PKCS7_SIGNED_it,            // 97 PKCS7_SIGNED
    PKCS7_SIGNER_INFO_it,       // 98 PKCS7_SIGNER_INFO
    PKCS7_SIGN_ENVELOPE_it,     // 99 PKCS7_SIGN_ENVELOPE
    PKCS7_it,                   // 100 PKCS7
    PKCS8_PRIV_KEY_INFO_it,     // 101 PKCS8_PRIV_KEY_INFO
    nullptr,                    // 102 PKEY_USAGE_PERIOD
    nullptr,                    // 103 POLICYINFO
    nullptr,                    // 104 POLICYQUALINFO
    nullptr,                    // 105 POLICY_CONSTRAINTS
    nullptr,                    // 106 POLICY_MAPPINGS
    nullptr,                    // 107 POLICY_MAPPING
    nullptr,                    // 108 PROXY_CERT_INFO_EXTENSION
    nullptr,                    // 109 PROXY_POLICY
    RSAPrivateKey_it,           // 110 RSAPrivateKey
    RSAPublicKey_it,            // 111 RSAPublicKey
    RSA_OAEP_PARAMS_it,         // 112 RSA_OAEP_PARAMS
    RSA_PSS_PARAMS_it,          // 113 RSA_PSS_PARAMS
    SCRYPT_PARAMS_it,           // 114 SCRYPT_PARAMS
    nullptr,                    // 115 SXNETID
    nullptr,                    // 116 SXNET
    nullptr,                    // 117 ISSUER_SIGN_TOOL
    nullptr,                    // 118 USERNOTICE
    X509_ACERT_it,              // 119 X509_ACERT
    X509_ALGORS_it,             // 120 X509_ALGORS
    X509_ALGOR_it,              // 121 X509_ALGOR
    X509_ATTRIBUTE_it,          // 122 X509_ATTRIBUTE
    X509_CERT_AUX_it,           // 123 X509_CERT_AUX
    X509_CINF_it,               // 124 X509_CINF
    X509_CRL_INFO_it,           // 125 X509_CRL_INFO
    X509_CRL_it,                // 126 X509_CRL
    X509_EXTENSIONS_it,         // 127 X509_EXTENSIONS
    X509_EXTENSION_it,          // 128 X509_EXTENSION
    X509_NAME_ENTRY_it,         // 129 X509_NAME_ENTRY
    X509_NAME_it,               // 130 X509_NAME
    X509_PUBKEY_it,             // 131 X509_PUBKEY
    X509_REQ_INFO_it,           // 132 X509_REQ_INFO
    X509_REQ_it,                // 133 X509_REQ
    X509_REVOKED_it,            // 134 X509_REVOKED
    X509_SIG_it,                // 135 X509_SIG
    X509_VAL_it,                // 136 X509_VAL
    X509_it,                    // 137 X509
    ZLONG_it,                   // 138 ZLONG
    INT32_it,                   // 139 INT32
    UINT32_it,                  // 140 UINT32
    ZINT32_it,                  // 141 ZINT32
    ZUINT32_it,                 // 142 ZUINT32
    INT64_it,                   // 143 INT64
    UINT64_it,                  // 144 UINT64
    ZINT64_it,                  // 145 ZINT64
    ZUINT64_it,                 // 146 ZUINT64
};

constexpr size_t kItemCount = sizeof(kItemList) / sizeof(kItemList[0]);
static_assert(kItemCount == 147, "the item list has 147 rows");

}  // namespace

// The getters are the toolkit's own native functions, so they are called
// directly rather than through the bridge.
extern "C" const ASN1_ITEM *ASN1_ITEM_lookup(const char *name) {
  if (name == nullptr) return nullptr;
  for (ASN1_ITEM_EXP *getter : kItemList) {
    if (getter == nullptr) continue;
    const ASN1_ITEM *it = getter();
    if (it->sname != nullptr && std::strcmp(it->sname, name) == 0) return it;
  }
  return nullptr;
}

extern "C" const ASN1_ITEM *ASN1_ITEM_get(size_t i) {
  if (i >= kItemCount || kItemList[i] == nullptr) return nullptr;
  return kItemList[i]();
}
