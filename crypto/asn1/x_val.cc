// X509_VAL: the validity period of a certificate, two times.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"

namespace {

const ASN1_TEMPLATE kValFields[] = {
    KRVN_ASN1_TT(0, 0, X509_VAL, notBefore, ASN1_TIME),
    KRVN_ASN1_TT(0, 0, X509_VAL, notAfter, ASN1_TIME),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_VAL, X509_VAL, kValFields, nullptr)
KRVN_ITEM_FUNCS(X509_VAL)
