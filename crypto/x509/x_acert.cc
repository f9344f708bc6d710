// The attribute-certificate records in their encoded order: the holder, the
// issuer in its two forms, the issuer-serial and object-digest records, the
// body and the signed whole; and the PEM form.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/x509_acert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509v3.h"

namespace {

// Reading and writing share this label, so what the writer produces is what the reader looks for.
constexpr char kPemLabel[] = "ATTRIBUTE CERTIFICATE";

// Row order is encoding order. EMBED says that the struct holds the member itself, the other rows
// that it holds a pointer, so each flag must agree with the struct's declaration or the codec
// would misread memory.
const ASN1_TEMPLATE kIssuerSerialFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, KRVN_ISSUER_SERIAL, issuer, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, KRVN_ISSUER_SERIAL, serial, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_ISSUER_SERIAL, issuerUID, ASN1_BIT_STRING),
};

// The optional object type in the middle needs no tag of its own: it is an OBJECT IDENTIFIER and
// the algorithm after it is a SEQUENCE, so the decoder can see whether it was left out.
const ASN1_TEMPLATE kObjectDigestInfoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, KRVN_OBJECT_DIGEST_INFO, digestedObjectType, ASN1_ENUMERATED),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_OBJECT_DIGEST_INFO, otherObjectTypeID, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, KRVN_OBJECT_DIGEST_INFO, digestAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, KRVN_OBJECT_DIGEST_INFO, objectDigest, ASN1_BIT_STRING),
};

}  // namespace

// Both items are defined before the holder and issuer tables, whose rows refer to them.
KRVN_ASN1_SEQUENCE_ITEM(KRVN_ISSUER_SERIAL, KRVN_ISSUER_SERIAL, kIssuerSerialFields, nullptr)
KRVN_ITEM_FUNCS(KRVN_ISSUER_SERIAL)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_OBJECT_DIGEST_INFO, KRVN_OBJECT_DIGEST_INFO, kObjectDigestInfoFields, nullptr)
KRVN_ITEM_FUNCS(KRVN_OBJECT_DIGEST_INFO)

namespace {

// An implicit tag replaces a member's own SEQUENCE tag, so the numbers 0, 1 and 2 are what tells
// the three forms apart. All three are optional, so the table itself accepts a holder with none or
// several of them; a rule on which must be present belongs to the code that uses the record.
const ASN1_TEMPLATE kHolderFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, X509_HOLDER, baseCertificateID, KRVN_ISSUER_SERIAL),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 1, X509_HOLDER, entityName,
                 GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 2, X509_HOLDER, objectDigestInfo,
                 KRVN_OBJECT_DIGEST_INFO),
};

// The 0 in the first row is not a tag, because that row has no tagging flag: issuerName keeps its
// plain SEQUENCE tag. The next two rows carry the tags 0 and 1, which is how the decoder tells
// them from issuerName and from each other.
const ASN1_TEMPLATE kV2FormFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_ACERT_ISSUER_V2FORM, issuerName, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, X509_ACERT_ISSUER_V2FORM, baseCertificateId,
                 KRVN_ISSUER_SERIAL),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, X509_ACERT_ISSUER_V2FORM, objectDigestInfo,
                 KRVN_OBJECT_DIGEST_INFO),
};

}  // namespace

// The holder gets an item but no function set here; the certificate body embeds it and reaches it
// through the item.
KRVN_ASN1_SEQUENCE_ITEM(X509_HOLDER, X509_HOLDER, kHolderFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(X509_ACERT_ISSUER_V2FORM, X509_ACERT_ISSUER_V2FORM, kV2FormFields, nullptr)
KRVN_ITEM_FUNCS(X509_ACERT_ISSUER_V2FORM)

namespace {

// The selector is the template index: v1Form 0, v2Form 1.
const ASN1_TEMPLATE kIssuerChoice[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, X509_ACERT_ISSUER, u.v1Form, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, X509_ACERT_ISSUER, u.v2Form, X509_ACERT_ISSUER_V2FORM),
};

}  // namespace

// The type member records which row matched, so it must be read before the union: 0 means
// u.v1Form, 1 means u.v2Form. On the wire the first form starts with a plain SEQUENCE tag and the
// second with context tag 0.
KRVN_ASN1_CHOICE_ITEM(X509_ACERT_ISSUER, X509_ACERT_ISSUER, type, kIssuerChoice, nullptr)

namespace {

// The signature row holds an algorithm identifier, not the signature bits, and the outer record
// has a second one in sig_alg. Decoding fills both without comparing them. The two optional
// members at the end need no context tags, since one is a BIT STRING and the other a SEQUENCE.
const ASN1_TEMPLATE kInfoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, holder, X509_HOLDER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, issuer, X509_ACERT_ISSUER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, signature, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, serialNumber, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT_INFO, validityPeriod, X509_VAL),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, X509_ACERT_INFO, attributes, X509_ATTRIBUTE),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_ACERT_INFO, issuerUID, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_ACERT_INFO, extensions, X509_EXTENSION),
};

// The body is held by pointer, while the algorithm and the signature bits lie inside the record.
const ASN1_TEMPLATE kAcertFields[] = {
    KRVN_ASN1_TT(0, 0, X509_ACERT, acinfo, X509_ACERT_INFO),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT, sig_alg, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_ACERT, signature, ASN1_BIT_STRING),
};

}  // namespace

// The body's item comes first because the outer table names it; the PEM functions below use the
// encoder and decoder of the outer one.
KRVN_ASN1_SEQUENCE_ITEM(X509_ACERT_INFO, X509_ACERT_INFO, kInfoFields, nullptr)
KRVN_ITEM_FUNCS(X509_ACERT_INFO)
KRVN_ASN1_SEQUENCE_ITEM(X509_ACERT, X509_ACERT, kAcertFields, nullptr)
KRVN_ITEM_FUNCS(X509_ACERT)

extern "C" X509_ACERT *X509_ACERT_dup(const X509_ACERT *a) {
  // The copy is made by encoding and decoding again, so it shares no memory with the original.
  return static_cast<X509_ACERT *>(ASN1_item_dup(X509_ACERT_it(), a));
}

// The casts fit the typed decoder to the generic PEM reader, which works on void pointers; the
// result is cast back to the type that decoder yields. The callback and its argument are passed on
// for input that needs a password.
extern "C" X509_ACERT *PEM_read_bio_X509_ACERT(BIO *bp, X509_ACERT **x, pem_password_cb *cb, void *u) {
  return static_cast<X509_ACERT *>(PEM_ASN1_read_bio(reinterpret_cast<d2i_of_void *>(d2i_X509_ACERT), kPemLabel,
                                                     bp, reinterpret_cast<void **>(x), cb, u));
}

extern "C" int PEM_write_bio_X509_ACERT(BIO *bp, const X509_ACERT *x) {
  // The null cipher and the empty key and password arguments mean that the text is written
  // unencrypted.
  return PEM_ASN1_write_bio(reinterpret_cast<i2d_of_void *>(i2d_X509_ACERT), kPemLabel, bp, x, nullptr, nullptr,
                            0, nullptr, nullptr);
}
