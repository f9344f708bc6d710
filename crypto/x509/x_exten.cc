// The extension record: SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE,
// extnValue OCTET STRING }, and the bare SEQUENCE OF them.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509/x509_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"

namespace {

// Describes an extension and a list of them as template tables, from which the item macros derive
// creating, freeing, decoding and encoding; row order is the order on the wire.
const ASN1_TEMPLATE kExtensionFields[] = {
    KRVN_ASN1_TT(0, 0, X509_EXTENSION, object, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_EXTENSION, critical, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_EXTENSION, value, ASN1_OCTET_STRING),
};

// Serves as the whole X509_EXTENSIONS item, so the list has no enclosing record with fields.
const ASN1_TEMPLATE kExtensionsTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "Extension", X509_EXTENSION);

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_EXTENSION, X509_EXTENSION, kExtensionFields, nullptr)
KRVN_ITEM_FUNCS(X509_EXTENSION)

KRVN_ASN1_ITEM_TEMPLATE_ITEM(X509_EXTENSIONS, kExtensionsTemplate)
KRVN_ITEM_CODEC_FUNCS(X509_EXTENSIONS, X509_EXTENSIONS)

extern "C" X509_EXTENSION *X509_EXTENSION_dup(const X509_EXTENSION *a) {
  // Copying is driven by the item, so a field missing from kExtensionFields would not be carried
  // over.
  return static_cast<X509_EXTENSION *>(ASN1_item_dup(X509_EXTENSION_it(), a));
}
