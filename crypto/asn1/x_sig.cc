// X509_SIG: an algorithm identifier and an OCTET STRING, the DigestInfo of
// signatures and the container of encrypted private keys.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"

namespace {

const ASN1_TEMPLATE kSigFields[] = {
    KRVN_ASN1_TT(0, 0, X509_SIG, algor, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, X509_SIG, digest, ASN1_OCTET_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_SIG, X509_SIG, kSigFields, nullptr)
KRVN_ITEM_FUNCS(X509_SIG)

extern "C" {

void X509_SIG_get0(const X509_SIG *sig, const X509_ALGOR **palg,
                   const ASN1_OCTET_STRING **pdigest) {
  if (palg != nullptr) *palg = sig->algor;
  if (pdigest != nullptr) *pdigest = sig->digest;
}

void X509_SIG_getm(X509_SIG *sig, X509_ALGOR **palg, ASN1_OCTET_STRING **pdigest) {
  if (palg != nullptr) *palg = sig->algor;
  if (pdigest != nullptr) *pdigest = sig->digest;
}

}  // extern "C"
