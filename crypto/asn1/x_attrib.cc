// The attribute record and its item: an object identifier and a SET OF ANY.
#include "crypto/asn1/item_funcs.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"

namespace {

const ASN1_TEMPLATE kAttributeFields[] = {
    KRVN_ASN1_TT(0, 0, X509_ATTRIBUTE, object, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, X509_ATTRIBUTE, set, ASN1_ANY),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_ATTRIBUTE, X509_ATTRIBUTE, kAttributeFields, nullptr)
KRVN_ITEM_FUNCS(X509_ATTRIBUTE)

extern "C" X509_ATTRIBUTE *X509_ATTRIBUTE_dup(const X509_ATTRIBUTE *a) {
  return static_cast<X509_ATTRIBUTE *>(ASN1_item_dup(X509_ATTRIBUTE_it(), a));
}
