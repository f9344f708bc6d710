// The message templates: the content info with its content chosen by the
// content type, every content type with its signers and recipients, the
// receipt types, the shared information of key agreement, the two forms of
// a signed-attribute set, and the hooks that release the working fields.
#include <cstddef>

#include "crypto/cms/cms_local.h"
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

using namespace krvn::cms;

namespace {

// These combinations recur in the tables below. An implicit tag replaces the tag of the field's
// own type, while an explicit tag wraps the complete value in another layer.
constexpr uint32_t kImplicit = ASN1_TFLG_IMPLICIT;
constexpr uint32_t kImplicitOpt = ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL;
constexpr uint32_t kImplicitSetOpt = ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL;
constexpr uint32_t kExplicitOpt = ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL;

// ---- identifiers, certificates and revocation information ----

const ASN1_TEMPLATE kIasFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_IssuerAndSerialNumber, issuer, X509_NAME),
    KRVN_ASN1_TT(0, 0, CMS_IssuerAndSerialNumber, serialNumber, ASN1_INTEGER),
};

// The object identifier says how to read the value after it. Since the format is open, the value
// is kept as ASN1_ANY and not decoded further.
const ASN1_TEMPLATE kOtherCertFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OtherCertificateFormat, otherCertFormat, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_OtherCertificateFormat, otherCert, ASN1_ANY),
};

// In a CHOICE table the row index becomes the value of the type member, so the order of rows is
// part of the interface. The index differs from the tag here: v1AttrCert has tag 1 but is row 2.
// The old and the attribute certificates stay as raw sequences.
const ASN1_TEMPLATE kCertChoiceFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_CertificateChoices_st, d.certificate, X509),
    KRVN_ASN1_TT(kImplicit, 0, CMS_CertificateChoices_st, d.extendedCertificate, ASN1_SEQUENCE),
    KRVN_ASN1_TT(kImplicit, 1, CMS_CertificateChoices_st, d.v1AttrCert, ASN1_SEQUENCE),
    KRVN_ASN1_TT(kImplicit, 2, CMS_CertificateChoices_st, d.v2AttrCert, ASN1_SEQUENCE),
    KRVN_ASN1_TT(kImplicit, 3, CMS_CertificateChoices_st, d.other, CMS_OtherCertificateFormat),
};

// The alternatives are told apart by their tag: an untagged SEQUENCE is issuer and serial number,
// and tag 0 is a key identifier. kKtriFields uses the same type to name its recipient.
const ASN1_TEMPLATE kSidFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_SignerIdentifier, d.issuerAndSerialNumber, CMS_IssuerAndSerialNumber),
    KRVN_ASN1_TT(kImplicit, 0, CMS_SignerIdentifier, d.subjectKeyIdentifier, ASN1_OCTET_STRING),
};

const ASN1_TEMPLATE kOtherRevFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OtherRevocationInfoFormat, otherRevInfoFormat, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_OtherRevocationInfoFormat, otherRevInfo, ASN1_ANY),
};

// A plain CRL is untagged and the alternative form carries tag 1. There is no row for tag 0, so a
// value with that tag does not decode.
const ASN1_TEMPLATE kRevChoiceFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_RevocationInfoChoice_st, d.crl, X509_CRL),
    KRVN_ASN1_TT(kImplicit, 1, CMS_RevocationInfoChoice_st, d.other, CMS_OtherRevocationInfoFormat),
};

// Both sets may be left out, and tags 0 and 1 show which of them is present when there is just
// one.
const ASN1_TEMPLATE kOriginatorInfoFields[] = {
    KRVN_ASN1_TT(kImplicitSetOpt, 0, CMS_OriginatorInfo, certificates, CMS_CertificateChoices),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_OriginatorInfo, crls, CMS_RevocationInfoChoice),
};

// ---- signed data ----

const ASN1_TEMPLATE kEncapFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_EncapsulatedContentInfo, eContentType, ASN1_OBJECT),
    KRVN_ASN1_TT(kExplicitOpt | ASN1_TFLG_NDEF, 0, CMS_EncapsulatedContentInfo, eContent, ASN1_OCTET_STRING_NDEF),
};

// ASN1_TFLG_EMBED marks version as a value inside the structure instead of a pointer. The two
// attribute sets have the same type and may both be absent, so they depend on tags 0 and 1. The
// structure's key and context members are not listed, which is why cms_si_cb has to release them.
const ASN1_TEMPLATE kSignerFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_SignerInfo_st, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_SignerInfo_st, sid, CMS_SignerIdentifier),
    KRVN_ASN1_TT(0, 0, CMS_SignerInfo_st, digestAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(kImplicitSetOpt, 0, CMS_SignerInfo_st, signedAttrs, X509_ATTRIBUTE),
    KRVN_ASN1_TT(0, 0, CMS_SignerInfo_st, signatureAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_SignerInfo_st, signature, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_SignerInfo_st, unsignedAttrs, X509_ATTRIBUTE),
};

// certificates and crls may be absent, while the two untagged sets are part of the sequence. The
// order of rows is the order in the encoding and must not change.
const ASN1_TEMPLATE kSignedDataFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_SignedData_st, version, INT32),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, CMS_SignedData_st, digestAlgorithms, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_SignedData_st, encapContentInfo, CMS_EncapsulatedContentInfo),
    KRVN_ASN1_TT(kImplicitSetOpt, 0, CMS_SignedData_st, certificates, CMS_CertificateChoices),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_SignedData_st, crls, CMS_RevocationInfoChoice),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, CMS_SignedData_st, signerInfos, CMS_SignerInfo),
};

// ---- recipients ----

const ASN1_TEMPLATE kEncContentFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_EncryptedContentInfo, contentType, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, CMS_EncryptedContentInfo, contentEncryptionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(kImplicitOpt | ASN1_TFLG_NDEF, 0, CMS_EncryptedContentInfo, encryptedContent,
                 ASN1_OCTET_STRING_NDEF),
};

// The structure also holds pkey, recip and pctx, which are never encoded. This type has no hook of
// its own; cms_ri_cb on the enclosing recipient frees them.
const ASN1_TEMPLATE kKtriFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_KeyTransRecipientInfo, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_KeyTransRecipientInfo, rid, CMS_SignerIdentifier),
    KRVN_ASN1_TT(0, 0, CMS_KeyTransRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_KeyTransRecipientInfo, encryptedKey, ASN1_OCTET_STRING),
};

const ASN1_TEMPLATE kOtherKeyAttrFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OtherKeyAttribute_st, keyAttrId, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_OtherKeyAttribute_st, keyAttr, ASN1_ANY),
};

// date and other may both be missing without ambiguity, because a GeneralizedTime and a SEQUENCE
// have different universal tags.
const ASN1_TEMPLATE kRKeyIdFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_RecipientKeyIdentifier, subjectKeyIdentifier, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_RecipientKeyIdentifier, date, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_RecipientKeyIdentifier, other, CMS_OtherKeyAttribute),
};

// Tag 0 here holds a whole sequence with a key identifier, an optional date and other data. In
// kSidFields the same tag holds the bare key identifier.
const ASN1_TEMPLATE kKariIdFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_KeyAgreeRecipientIdentifier, d.issuerAndSerialNumber, CMS_IssuerAndSerialNumber),
    KRVN_ASN1_TT(kImplicit, 0, CMS_KeyAgreeRecipientIdentifier, d.rKeyId, CMS_RecipientKeyIdentifier),
};

// One entry per recipient of a key agreement. The recipient's pkey is working state outside the
// encoding and is released by cms_rek_cb.
const ASN1_TEMPLATE kRekFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_RecipientEncryptedKey_st, rid, CMS_KeyAgreeRecipientIdentifier),
    KRVN_ASN1_TT(0, 0, CMS_RecipientEncryptedKey_st, encryptedKey, ASN1_OCTET_STRING),
};

const ASN1_TEMPLATE kOrigPubKeyFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OriginatorPublicKey, algorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_OriginatorPublicKey, publicKey, ASN1_BIT_STRING),
};

// Besides the two ways to refer to a certificate, tag 1 lets the originator send its public key
// directly, as is usual with a key made for one message.
const ASN1_TEMPLATE kOrigIdFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OriginatorIdentifierOrKey, d.issuerAndSerialNumber, CMS_IssuerAndSerialNumber),
    KRVN_ASN1_TT(kImplicit, 0, CMS_OriginatorIdentifierOrKey, d.subjectKeyIdentifier, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kImplicit, 1, CMS_OriginatorIdentifierOrKey, d.originatorKey, CMS_OriginatorPublicKey),
};

// originator has to be tagged explicitly because its type is a CHOICE, which has no single tag of
// its own that an implicit tag could replace. One such structure can serve several recipients,
// each with its own entry in recipientEncryptedKeys.
const ASN1_TEMPLATE kKariFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_KeyAgreeRecipientInfo, version, INT32),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 0, CMS_KeyAgreeRecipientInfo, originator, CMS_OriginatorIdentifierOrKey),
    KRVN_ASN1_TT(kExplicitOpt, 1, CMS_KeyAgreeRecipientInfo, ukm, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, CMS_KeyAgreeRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, CMS_KeyAgreeRecipientInfo, recipientEncryptedKeys,
                 CMS_RecipientEncryptedKey),
};

const ASN1_TEMPLATE kKekIdFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_KEKIdentifier, keyIdentifier, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_KEKIdentifier, date, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_KEKIdentifier, other, CMS_OtherKeyAttribute),
};

// The key-encryption key and its length are kept in the structure but left out of this table, so
// they are never written to the message. cms_ri_cb wipes them.
const ASN1_TEMPLATE kKekriFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_KEKRecipientInfo, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_KEKRecipientInfo, kekid, CMS_KEKIdentifier),
    KRVN_ASN1_TT(0, 0, CMS_KEKRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_KEKRecipientInfo, encryptedKey, ASN1_OCTET_STRING),
};

// Both algorithm fields have the same type and the first one is optional. Without tag 0 a decoder
// could not tell a missing derivation algorithm from a present one.
const ASN1_TEMPLATE kPwriFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_PasswordRecipientInfo, version, INT32),
    KRVN_ASN1_TT(kImplicitOpt, 0, CMS_PasswordRecipientInfo, keyDerivationAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_PasswordRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_PasswordRecipientInfo, encryptedKey, ASN1_OCTET_STRING),
};

// Covers recipient kinds that this code does not know: oriType names the kind, and the value is
// carried along undecoded.
const ASN1_TEMPLATE kOriFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_OtherRecipientInfo, oriType, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, CMS_OtherRecipientInfo, oriValue, ASN1_ANY),
};

// The row index is stored in type, and cms_ri_cb switches on the CMS_RECIPINFO constants for it,
// so rows and constants must stay in step. In this table the index equals the tag for rows 1 to 4;
// row 0, key transport, is untagged.
const ASN1_TEMPLATE kRecipientFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_RecipientInfo_st, d.ktri, CMS_KeyTransRecipientInfo),
    KRVN_ASN1_TT(kImplicit, 1, CMS_RecipientInfo_st, d.kari, CMS_KeyAgreeRecipientInfo),
    KRVN_ASN1_TT(kImplicit, 2, CMS_RecipientInfo_st, d.kekri, CMS_KEKRecipientInfo),
    KRVN_ASN1_TT(kImplicit, 3, CMS_RecipientInfo_st, d.pwri, CMS_PasswordRecipientInfo),
    KRVN_ASN1_TT(kImplicit, 4, CMS_RecipientInfo_st, d.ori, CMS_OtherRecipientInfo),
};

// ---- the content types ----

const ASN1_TEMPLATE kEnvelopedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_EnvelopedData, version, INT32),
    KRVN_ASN1_TT(kImplicitOpt, 0, CMS_EnvelopedData, originatorInfo, CMS_OriginatorInfo),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, CMS_EnvelopedData, recipientInfos, CMS_RecipientInfo),
    KRVN_ASN1_TT(0, 0, CMS_EnvelopedData, encryptedContentInfo, CMS_EncryptedContentInfo),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_EnvelopedData, unprotectedAttrs, X509_ATTRIBUTE),
};

const ASN1_TEMPLATE kDigestedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_DigestedData, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_DigestedData, digestAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_DigestedData, encapContentInfo, CMS_EncapsulatedContentInfo),
    KRVN_ASN1_TT(0, 0, CMS_DigestedData, digest, ASN1_OCTET_STRING),
};

// unprotectedAttrs has tag 1 although no field uses tag 0, the same tag it has in
// kEnvelopedFields.
const ASN1_TEMPLATE kEncryptedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_EncryptedData, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_EncryptedData, encryptedContentInfo, CMS_EncryptedContentInfo),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_EncryptedData, unprotectedAttrs, X509_ATTRIBUTE),
};

// authAttrs comes before mac and unauthAttrs after it. Tags 1 and 2 keep the two optional sets
// distinct when one of them is absent.
const ASN1_TEMPLATE kAuthEnvelopedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_AuthEnvelopedData, version, INT32),
    KRVN_ASN1_TT(kImplicitOpt, 0, CMS_AuthEnvelopedData, originatorInfo, CMS_OriginatorInfo),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, CMS_AuthEnvelopedData, recipientInfos, CMS_RecipientInfo),
    KRVN_ASN1_TT(0, 0, CMS_AuthEnvelopedData, authEncryptedContentInfo, CMS_EncryptedContentInfo),
    KRVN_ASN1_TT(kImplicitSetOpt, 1, CMS_AuthEnvelopedData, authAttrs, X509_ATTRIBUTE),
    KRVN_ASN1_TT(0, 0, CMS_AuthEnvelopedData, mac, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kImplicitSetOpt, 2, CMS_AuthEnvelopedData, unauthAttrs, X509_ATTRIBUTE),
};

// The optional digestAlgorithm takes tag 1, since untagged it would look like a second
// macAlgorithm. The attribute sets therefore have tags 2 and 3 here, against 1 and 2 in
// kAuthEnvelopedFields.
const ASN1_TEMPLATE kAuthenticatedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_AuthenticatedData, version, INT32),
    KRVN_ASN1_TT(kImplicitOpt, 0, CMS_AuthenticatedData, originatorInfo, CMS_OriginatorInfo),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, CMS_AuthenticatedData, recipientInfos, CMS_RecipientInfo),
    KRVN_ASN1_TT(0, 0, CMS_AuthenticatedData, macAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(kImplicitOpt, 1, CMS_AuthenticatedData, digestAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_AuthenticatedData, encapContentInfo, CMS_EncapsulatedContentInfo),
    KRVN_ASN1_TT(kImplicitSetOpt, 2, CMS_AuthenticatedData, authAttrs, X509_ATTRIBUTE),
    KRVN_ASN1_TT(0, 0, CMS_AuthenticatedData, mac, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kImplicitSetOpt, 3, CMS_AuthenticatedData, unauthAttrs, X509_ATTRIBUTE),
};

const ASN1_TEMPLATE kCompressedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_CompressedData, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_CompressedData, compressionAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, CMS_CompressedData, encapContentInfo, CMS_EncapsulatedContentInfo),
};

// The NDEF flag permits an indefinite-length encoding, which streaming needs because the length of
// the content is not known when its header is written.
constexpr uint32_t kContentFlags = ASN1_TFLG_EXPLICIT | ASN1_TFLG_NDEF;

// Each row ties a content type to the member of the union d that holds its content. Reading
// another member than the one chosen by contentType would misinterpret the pointer, and a new
// content type needs a row here as well as its own item.
const ASN1_ADB_TABLE kContentRows[] = {
    {kNidData, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.data, ASN1_OCTET_STRING_NDEF)},
    {kNidSigned, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.signedData, CMS_SignedData)},
    {kNidEnveloped, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.envelopedData, CMS_EnvelopedData)},
    {kNidDigested, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.digestedData, CMS_DigestedData)},
    {kNidEncrypted, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.encryptedData, CMS_EncryptedData)},
    {kNidAuthEnveloped,
     KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.authEnvelopedData, CMS_AuthEnvelopedData)},
    {kNidAuthData, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.authenticatedData, CMS_AuthenticatedData)},
    {kNidCompressed, KRVN_ASN1_TT(kContentFlags, 0, CMS_ContentInfo_st, d.compressedData, CMS_CompressedData)},
};
// A content type of no one's member keeps what it carries, and never
// streams it: nothing here knows how to write it piece by piece.
const ASN1_TEMPLATE kContentOther = KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 0, CMS_ContentInfo_st, d.other, ASN1_ANY);
// The offset tells the decoder where to find the contentType that selects a row. kContentOther
// catches identifiers without a row, and the final null leaves no template for a content type that
// is absent altogether.
const ASN1_ADB kContentAdb = {
    0,       static_cast<uint32_t>(offsetof(CMS_ContentInfo_st, contentType)),
    nullptr, kContentRows,
    KRVN_ASN1_COUNT(kContentRows), &kContentOther,
    nullptr,
};
// A template refers to its type through a function returning an ASN1_ITEM, so the selector table
// is passed under that type. The ASN1_TFLG_ADB_OID flag in the template below makes the library
// cast it back before use.
const ASN1_ITEM *content_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kContentAdb); }

// contentType must remain the first row: the second has no fixed type and is resolved from the
// identifier already decoded.
const ASN1_TEMPLATE kContentInfoFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_ContentInfo_st, contentType, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "CMS_ContentInfo", content_adb_it},
};

// ---- receipts and shared information ----

const ASN1_TEMPLATE kReceiptsFromFields[] = {
    KRVN_ASN1_TT(kImplicit | ASN1_TFLG_EMBED, 0, CMS_ReceiptsFrom, d.allOrFirstTier, INT32),
    KRVN_ASN1_TT(kImplicit | ASN1_TFLG_SEQUENCE_OF, 1, CMS_ReceiptsFrom, d.receiptList, GENERAL_NAMES),
};

// receiptsTo is a sequence whose elements are themselves GENERAL_NAMES, so it is a list of lists
// of names.
const ASN1_TEMPLATE kReceiptRequestFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_ReceiptRequest_st, signedContentIdentifier, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, CMS_ReceiptRequest_st, receiptsFrom, CMS_ReceiptsFrom),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, CMS_ReceiptRequest_st, receiptsTo, GENERAL_NAMES),
};

const ASN1_TEMPLATE kReceiptFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, CMS_Receipt_st, version, INT32),
    KRVN_ASN1_TT(0, 0, CMS_Receipt_st, contentType, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, CMS_Receipt_st, signedContentIdentifier, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, CMS_Receipt_st, originatorSignatureValue, ASN1_OCTET_STRING),
};

// The tags are 0 and 2, with none for 1. Both fields are optional and have the same type, so the
// tags alone tell them apart.
const ASN1_TEMPLATE kSharedInfoFields[] = {
    KRVN_ASN1_TT(0, 0, CMS_SharedInfo, keyInfo, X509_ALGOR),
    KRVN_ASN1_TT(kExplicitOpt, 0, CMS_SharedInfo, entityUInfo, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExplicitOpt, 2, CMS_SharedInfo, suppPubInfo, ASN1_OCTET_STRING),
};

// Encodes the attributes as a plain SET in DER order, and ASN1_TFLG_SET_ORDER also rearranges the
// list in memory to match. Suppose a list holds B and then A, where A sorts first: this form
// writes A, B, while kAttrVerify writes B, A and so reproduces the order that was received.
const ASN1_TEMPLATE kAttrSign = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_ORDER, 0, "CMS_ATTRIBUTES", X509_ATTRIBUTE);
// The held order under the SET tag: a SEQUENCE OF implicitly tagged as a
// universal SET.
const ASN1_TEMPLATE kAttrVerify =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, "CMS_ATTRIBUTES",
                      X509_ATTRIBUTE);

// ---- hooks ----

template <class T>
T *record(ASN1_VALUE **pval) {
  // An unchecked cast from the library's generic slot to the structure it holds. The caller names
  // the type, which must match the item the hook is attached to.
  return reinterpret_cast<T *>(*pval);
}

// Streamed and detached output run the content through the message's
// chain: streaming first makes the content string the encoder writes into.
int cms_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  // The library passes its streaming arguments through exarg. The pointer is used in the stream
  // and detached cases and left alone when the structure is being freed.
  auto *sarg = static_cast<ASN1_STREAM_ARG *>(exarg);
  switch (operation) {
    case ASN1_OP_STREAM_PRE:
      if (CMS_stream(&sarg->boundary, record<CMS_ContentInfo_st>(pval)) <= 0) return 0;
      // After preparing the content string, streaming needs the same processing chain as detached
      // output, so it continues into that case.
      [[fallthrough]];
    case ASN1_OP_DETACHED_PRE:
      // The chain is built on top of sarg->out, so content written to ndef_bio is processed on its
      // way to the output. A null chain makes the whole encoding fail.
      sarg->ndef_bio = CMS_dataInit(record<CMS_ContentInfo_st>(pval), sarg->out);
      return sarg->ndef_bio != nullptr ? 1 : 0;
    case ASN1_OP_STREAM_POST:
    case ASN1_OP_DETACHED_POST:
      // Runs when all content has passed through the chain, since values such as digests and
      // signatures can be completed only then.
      return CMS_dataFinal(record<CMS_ContentInfo_st>(pval), sarg->ndef_bio) > 0 ? 1 : 0;
    // The context's property string is not part of the encoding, so freeing by template would
    // leave it behind. At this point the fields are gone but the structure itself still exists.
    case ASN1_OP_FREE_POST: {
      auto *ci = record<CMS_ContentInfo_st>(pval);
      KRVN_free(ci->ctx.propq);
      ci->ctx.propq = nullptr;
      return 1;
    }
    default:
      return 1;
  }
}

// Frees the key, certificate and contexts that a signer collects while working. They are missing
// from kSignerFields, so the library does not know of them, and a new working member of this kind
// has to be added here too.
int cms_si_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_FREE_POST) {
    auto *si = record<CMS_SignerInfo_st>(pval);
    EVP_PKEY_free(si->pkey);
    X509_free(si->signer);
    EVP_MD_CTX_free(si->mctx);
    EVP_PKEY_CTX_free(si->pctx);
  }
  return 1;
}

// The content-encryption key is wiped before its memory is returned, so that it does not linger
// there. keylen must match the buffer for the wipe to cover all of it.
int cms_ec_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_FREE_POST) {
    auto *ec = record<CMS_EncryptedContentInfo>(pval);
    KRVN_clear_free(ec->key, ec->keylen);
  }
  return 1;
}

// Before the chosen body goes, while its kind is still known.
int cms_ri_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  // This hook runs before the fields are freed, unlike the other release hooks here, because it
  // follows pointers into the chosen body. Afterwards ri->d would point to freed memory.
  if (operation != ASN1_OP_FREE_PRE) return 1;
  auto *ri = record<CMS_RecipientInfo_st>(pval);
  switch (ri->type) {
    case CMS_RECIPINFO_TRANS:
      EVP_PKEY_free(ri->d.ktri->pkey);
      X509_free(ri->d.ktri->recip);
      EVP_PKEY_CTX_free(ri->d.ktri->pctx);
      break;
    case CMS_RECIPINFO_KEK:
      // Key and password are secrets and are wiped as they are freed, which the key transport case
      // above does not need for its reference-counted objects.
      KRVN_clear_free(ri->d.kekri->key, ri->d.kekri->keylen);
      break;
    case CMS_RECIPINFO_PASS:
      KRVN_clear_free(ri->d.pwri->pass, ri->d.pwri->passlen);
      break;
    // Key agreement recipients land here because their own item has cms_kari_cb. So does a
    // recipient for which no kind has been chosen yet, where d must not be followed.
    default:
      break;
  }
  return 1;
}

// The one hook here that also acts on creation: it gives each key agreement recipient a cipher
// context, and releases both contexts at the end.
int cms_kari_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  auto *kari = record<CMS_KeyAgreeRecipientInfo>(pval);
  if (operation == ASN1_OP_NEW_POST) {
    kari->ctx = EVP_CIPHER_CTX_new();
    // Returning 0 makes the creation of the whole structure fail, so later code can rely on ctx
    // being set.
    if (kari->ctx == nullptr) return 0;
    // EVP refuses key-wrap ciphers on a context without this flag, and wrapping the content key is
    // what this context is for.
    EVP_CIPHER_CTX_set_flags(kari->ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    kari->pctx = nullptr;
  } else if (operation == ASN1_OP_FREE_POST) {
    EVP_PKEY_CTX_free(kari->pctx);
    EVP_CIPHER_CTX_free(kari->ctx);
  }
  return 1;
}

// Runs for each entry of recipientEncryptedKeys, so every recipient's key is released along with
// its own entry.
int cms_rek_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_FREE_POST) EVP_PKEY_free(record<CMS_RecipientEncryptedKey_st>(pval)->pkey);
  return 1;
}

// The fifth member is the hook. The zero flags and offsets mean that these types use neither the
// library's reference counting nor its cache of the received encoding.
const ASN1_AUX kContentInfoAux = {nullptr, 0, 0, 0, cms_cb, 0, nullptr};
const ASN1_AUX kSignerAux = {nullptr, 0, 0, 0, cms_si_cb, 0, nullptr};
const ASN1_AUX kEncContentAux = {nullptr, 0, 0, 0, cms_ec_cb, 0, nullptr};
const ASN1_AUX kRecipientAux = {nullptr, 0, 0, 0, cms_ri_cb, 0, nullptr};
const ASN1_AUX kKariAux = {nullptr, 0, 0, 0, cms_kari_cb, 0, nullptr};
const ASN1_AUX kRekAux = {nullptr, 0, 0, 0, cms_rek_cb, 0, nullptr};

}  // namespace

// These lines turn the tables into items. A CHOICE names the member that records the chosen row,
// and the last argument attaches a hook record or none. The NDEF form goes to the content types
// and the containers that carry content, so that they can be written with indefinite length;
// signer and recipient structures use the plain form.
KRVN_ASN1_SEQUENCE_ITEM(CMS_IssuerAndSerialNumber, CMS_IssuerAndSerialNumber, kIasFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OtherCertificateFormat, CMS_OtherCertificateFormat, kOtherCertFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_CertificateChoices, CMS_CertificateChoices_st, type, kCertChoiceFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_SignerIdentifier, CMS_SignerIdentifier, type, kSidFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_EncapsulatedContentInfo, CMS_EncapsulatedContentInfo, kEncapFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_SignerInfo, CMS_SignerInfo_st, kSignerFields, &kSignerAux)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OtherRevocationInfoFormat, CMS_OtherRevocationInfoFormat, kOtherRevFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_RevocationInfoChoice, CMS_RevocationInfoChoice_st, type, kRevChoiceFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_SignedData, CMS_SignedData_st, kSignedDataFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OriginatorInfo, CMS_OriginatorInfo, kOriginatorInfoFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_EncryptedContentInfo, CMS_EncryptedContentInfo, kEncContentFields,
                             &kEncContentAux)
KRVN_ASN1_SEQUENCE_ITEM(CMS_KeyTransRecipientInfo, CMS_KeyTransRecipientInfo, kKtriFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OtherKeyAttribute, CMS_OtherKeyAttribute_st, kOtherKeyAttrFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_RecipientKeyIdentifier, CMS_RecipientKeyIdentifier, kRKeyIdFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_KeyAgreeRecipientIdentifier, CMS_KeyAgreeRecipientIdentifier, type, kKariIdFields,
                      nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_RecipientEncryptedKey, CMS_RecipientEncryptedKey_st, kRekFields, &kRekAux)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OriginatorPublicKey, CMS_OriginatorPublicKey, kOrigPubKeyFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_OriginatorIdentifierOrKey, CMS_OriginatorIdentifierOrKey, type, kOrigIdFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_KeyAgreeRecipientInfo, CMS_KeyAgreeRecipientInfo, kKariFields, &kKariAux)
KRVN_ASN1_SEQUENCE_ITEM(CMS_KEKIdentifier, CMS_KEKIdentifier, kKekIdFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_KEKRecipientInfo, CMS_KEKRecipientInfo, kKekriFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_PasswordRecipientInfo, CMS_PasswordRecipientInfo, kPwriFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_OtherRecipientInfo, CMS_OtherRecipientInfo, kOriFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(CMS_RecipientInfo, CMS_RecipientInfo_st, type, kRecipientFields, &kRecipientAux)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_EnvelopedData, CMS_EnvelopedData, kEnvelopedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_DigestedData, CMS_DigestedData, kDigestedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_EncryptedData, CMS_EncryptedData, kEncryptedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_AuthEnvelopedData, CMS_AuthEnvelopedData, kAuthEnvelopedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_AuthenticatedData, CMS_AuthenticatedData, kAuthenticatedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_CompressedData, CMS_CompressedData, kCompressedFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(CMS_ContentInfo, CMS_ContentInfo_st, kContentInfoFields, &kContentInfoAux)
KRVN_ASN1_CHOICE_ITEM(CMS_ReceiptsFrom, CMS_ReceiptsFrom, type, kReceiptsFromFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_ReceiptRequest, CMS_ReceiptRequest_st, kReceiptRequestFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_Receipt, CMS_Receipt_st, kReceiptFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(CMS_SharedInfo, CMS_SharedInfo, kSharedInfoFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(CMS_Attributes_Sign, kAttrSign)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(CMS_Attributes_Verify, kAttrVerify)

KRVN_ITEM_FUNCS(CMS_ReceiptRequest)

extern "C" {

// Allocates through the item, so the members start out as the template prescribes. The result has
// to go back through CMS_SignedData_free.
CMS_SignedData *CMS_SignedData_new(void) { return krvn::asn1::item_new<CMS_SignedData>(CMS_SignedData_it()); }

// Freeing through the item walks the whole tree and runs the hooks of nested types, so cms_si_cb
// releases the keys and contexts of the signers. Releasing just the outer memory would leak all of
// that.
void CMS_SignedData_free(CMS_SignedData *a) { krvn::asn1::item_free(a, CMS_SignedData_it()); }

// Encodes the information that both sides of a key agreement feed into the key derivation. Both
// must produce identical bytes or they derive different keys.
int CMS_SharedInfo_encode(unsigned char **pder, X509_ALGOR *kekalg, ASN1_OCTET_STRING *ukm, int keylen) {
  unsigned char bits[4];
  // keylen is in bytes but the encoding wants bits, as four bytes with the highest first. A
  // 32-byte key gives 256, stored as 00 00 01 00.
  krvn::store_be32(bits, static_cast<uint32_t>(keylen) * 8u);
  // The string is built on the stack around bits, with length 4 and no flags. It is valid as long
  // as this function runs, which is enough because the encoder just reads it.
  ASN1_OCTET_STRING supp = {4, V_ASN1_OCTET_STRING, bits, 0};
  // The initialisers are positional: algorithm, user keying material, key length. A null ukm is
  // left out of the encoding, because entityUInfo is optional.
  CMS_SharedInfo info = {kekalg, ukm, &supp};
  // Returns the encoded length, or a value of 0 or less on failure. If *pder is null the encoder
  // allocates the buffer and the caller has to free it.
  return ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(&info), pder, CMS_SharedInfo_it());
}

}  // extern "C"
