// The signed public key and challenge: SEQUENCE { SEQUENCE { public key,
// challenge }, signature algorithm, signature }.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"

namespace {

// Describes a public key with its challenge string, and an outer record that adds the signature
// algorithm and the signature. The inner record has an item of its own, so it can be encoded
// separately from the signature.
const ASN1_TEMPLATE kSpkacFields[] = {
    KRVN_ASN1_TT(0, 0, NETSCAPE_SPKAC, pubkey, X509_PUBKEY),
    KRVN_ASN1_TT(0, 0, NETSCAPE_SPKAC, challenge, ASN1_IA5STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(NETSCAPE_SPKAC, NETSCAPE_SPKAC, kSpkacFields, nullptr)
KRVN_ITEM_FUNCS(NETSCAPE_SPKAC)

namespace {

// EMBED places sig_algor inside the outer struct, so it is no separate allocation to free; spkac
// and signature are pointers.
const ASN1_TEMPLATE kSpkiFields[] = {
    KRVN_ASN1_TT(0, 0, NETSCAPE_SPKI, spkac, NETSCAPE_SPKAC),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, NETSCAPE_SPKI, sig_algor, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, NETSCAPE_SPKI, signature, ASN1_BIT_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(NETSCAPE_SPKI, NETSCAPE_SPKI, kSpkiFields, nullptr)
KRVN_ITEM_FUNCS(NETSCAPE_SPKI)
