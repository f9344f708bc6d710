// The certificate sequence: a type object (nsCertSequence for every new
// value) and an optional [0] EXPLICIT SEQUENCE OF certificates.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Describes a type object followed by an optional, explicitly tagged list of certificates. A
// callback attached to the item gives new values their type.
constexpr int kNidNsCertSequence = 79;

int cert_sequence_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_NEW_POST) {
    auto *seq = reinterpret_cast<NETSCAPE_CERT_SEQUENCE *>(*pval);
    // NEW_POST comes after the members are set up, so this assignment is not overwritten by
    // construction.
    seq->type = OBJ_nid2obj(kNidNsCertSequence);
  }
  // Other operations pass through unchanged, so the type of a decoded value is not checked here.
  return 1;
}

const ASN1_AUX kCertSequenceAux = {nullptr, 0, 0, 0, cert_sequence_cb, 0, nullptr};

const ASN1_TEMPLATE kCertSequenceFields[] = {
    KRVN_ASN1_TT(0, 0, NETSCAPE_CERT_SEQUENCE, type, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0,
                 NETSCAPE_CERT_SEQUENCE, certs, X509),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(NETSCAPE_CERT_SEQUENCE, NETSCAPE_CERT_SEQUENCE, kCertSequenceFields,
                        &kCertSequenceAux)
KRVN_ITEM_FUNCS(NETSCAPE_CERT_SEQUENCE)
