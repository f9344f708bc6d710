// The templates of the PKCS#12 records: the PFX, its list of safes, MAC
// data, safe bags (the value
// chosen by the bag type), the inner bag of certificates, CRLs and secrets,
// and the list of bags a safe holds.
#include <cstddef>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"

using krvn::pkcs12::kNidCertBag;
using krvn::pkcs12::kNidCrlBag;
using krvn::pkcs12::kNidKeyBag;
using krvn::pkcs12::kNidSafeContentsBag;
using krvn::pkcs12::kNidSdsiCertificate;
using krvn::pkcs12::kNidSecretBag;
using krvn::pkcs12::kNidShroudedKeyBag;
using krvn::pkcs12::kNidX509Certificate;
using krvn::pkcs12::kNidX509Crl;

namespace {

// Explicit tagging wraps the value in an outer context tag and keeps its own tag inside; with tag
// 0 the wrapper's first byte is A0.
constexpr uint32_t kExp = ASN1_TFLG_EXPLICIT;

// The order of the rows is the order on the wire. iter may be absent, which leaves the pointer
// null; the PKCS#12 standard gives the count a default of 1.
const ASN1_TEMPLATE kMacDataFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS12_MAC_DATA, dinfo, X509_SIG),
    KRVN_ASN1_TT(0, 0, PKCS12_MAC_DATA, salt, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PKCS12_MAC_DATA, iter, ASN1_INTEGER),
};

// Maps the type's NID to the union member that holds the value. A new row needs a matching member
// in PKCS12_BAGS.
const ASN1_ADB_TABLE kBagRows[] = {
    {kNidX509Certificate, KRVN_ASN1_TT(kExp, 0, PKCS12_BAGS, value.x509cert, ASN1_OCTET_STRING)},
    {kNidX509Crl, KRVN_ASN1_TT(kExp, 0, PKCS12_BAGS, value.x509crl, ASN1_OCTET_STRING)},
    {kNidSdsiCertificate, KRVN_ASN1_TT(kExp, 0, PKCS12_BAGS, value.sdsicert, ASN1_IA5STRING)},
};
// Types not in the table are kept as ANY, so an unknown identifier still decodes and can be
// encoded again.
const ASN1_TEMPLATE kBagOther = KRVN_ASN1_TT(kExp, 0, PKCS12_BAGS, value.other, ASN1_ANY);
// The offset tells the decoder where the selecting OID lies in the structure; the row table, its
// count and the fallback template follow.
const ASN1_ADB kBagAdb = {
    0,       static_cast<uint32_t>(offsetof(PKCS12_BAGS, type)),
    nullptr, kBagRows,
    KRVN_ASN1_COUNT(kBagRows), &kBagOther,
    nullptr,
};
// An ANY DEFINED BY template names its ADB record through the item getter.
const ASN1_ITEM *bag_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kBagAdb); }

// The type must come first: the second row picks its template by the OID already decoded into it.
const ASN1_TEMPLATE kBagFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS12_BAGS, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "PKCS12_BAGS", bag_adb_it},
};

// Three of the bag types share the PKCS12_BAGS form and differ only in the type. A safe-contents
// bag holds a sequence of further safe bags, so the structure is recursive.
const ASN1_ADB_TABLE kSafeBagRows[] = {
    {kNidKeyBag, KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.keybag, PKCS8_PRIV_KEY_INFO)},
    {kNidShroudedKeyBag, KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.shkeybag, X509_SIG)},
    {kNidSafeContentsBag,
     KRVN_ASN1_TT(kExp | ASN1_TFLG_SEQUENCE_OF, 0, PKCS12_SAFEBAG, value.safes, PKCS12_SAFEBAG)},
    {kNidCertBag, KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.bag, PKCS12_BAGS)},
    {kNidCrlBag, KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.bag, PKCS12_BAGS)},
    {kNidSecretBag, KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.bag, PKCS12_BAGS)},
};
// The same fallback as for the inner bags: a bag type without a row keeps its value as ANY.
const ASN1_TEMPLATE kSafeBagOther = KRVN_ASN1_TT(kExp, 0, PKCS12_SAFEBAG, value.other, ASN1_ANY);
const ASN1_ADB kSafeBagAdb = {
    0,       static_cast<uint32_t>(offsetof(PKCS12_SAFEBAG, type)),
    nullptr, kSafeBagRows,
    KRVN_ASN1_COUNT(kSafeBagRows), &kSafeBagOther,
    nullptr,
};
// The pointer is really an ASN1_ADB. It may be read as one only because its template carries
// ASN1_TFLG_ADB_OID.
const ASN1_ITEM *safebag_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kSafeBagAdb); }

// Attributes are an optional SET OF, so attrib stays null on a bag that has none.
const ASN1_TEMPLATE kSafeBagFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS12_SAFEBAG, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "PKCS12_SAFEBAG", safebag_adb_it},
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, PKCS12_SAFEBAG, attrib, X509_ATTRIBUTE),
};

// The MAC is optional, which lets PKCS12_create_ex2 leave it out when mac_iter is -1.
const ASN1_TEMPLATE kPfxFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS12, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS12, authsafes, PKCS7),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PKCS12, mac, PKCS12_MAC_DATA),
};

// A bare SEQUENCE OF without a structure around it: the C value is the stack itself, which is why
// the pack and unpack calls pass a stack directly.
const ASN1_TEMPLATE kAuthSafesList = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "PKCS12_AUTHSAFES", PKCS7);

const ASN1_TEMPLATE kSafeBagsList = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "PKCS12_SAFEBAGS", PKCS12_SAFEBAG);

}  // namespace

// The items that have a structure also get their new, free, encode and decode functions here. The
// two list items get none and are used through their item getters.
KRVN_ASN1_SEQUENCE_ITEM(PKCS12, PKCS12, kPfxFields, nullptr)
KRVN_ITEM_FUNCS(PKCS12)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(PKCS12_AUTHSAFES, kAuthSafesList)
KRVN_ASN1_SEQUENCE_ITEM(PKCS12_MAC_DATA, PKCS12_MAC_DATA, kMacDataFields, nullptr)
KRVN_ITEM_FUNCS(PKCS12_MAC_DATA)
KRVN_ASN1_SEQUENCE_ITEM(PKCS12_BAGS, PKCS12_BAGS, kBagFields, nullptr)
KRVN_ITEM_FUNCS(PKCS12_BAGS)
KRVN_ASN1_SEQUENCE_ITEM(PKCS12_SAFEBAG, PKCS12_SAFEBAG, kSafeBagFields, nullptr)
KRVN_ITEM_FUNCS(PKCS12_SAFEBAG)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(PKCS12_SAFEBAGS, kSafeBagsList)
