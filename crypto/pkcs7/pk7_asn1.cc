// The message templates: the content-info record with its body chosen by
// the content type, the six bodies, signers, recipients and encrypted
// content, the two attribute-list encodings, and the record families.
#include <cstddef>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/x509_libctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"

namespace {

// Every known body sits under an explicit tag, may be absent, and may be written with indefinite
// length. The last flag is what lets a body be streamed before its size is known.
constexpr uint32_t kBodyFlags = ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL | ASN1_TFLG_NDEF;

// Each row pairs a content type with the member of the union d that holds its body and with the
// item that codes it. All rows share tag 0, so the tag cannot tell the bodies apart; only the type
// can. A type with no row here falls to kBodyOther.
const ASN1_ADB_TABLE kBodyRows[] = {
    {krvn::pkcs7::kNidData, KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.data, ASN1_OCTET_STRING_NDEF)},
    {krvn::pkcs7::kNidSigned, KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.sign, PKCS7_SIGNED)},
    {krvn::pkcs7::kNidEnveloped, KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.enveloped, PKCS7_ENVELOPE)},
    {krvn::pkcs7::kNidSignedAndEnveloped,
     KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.signed_and_enveloped, PKCS7_SIGN_ENVELOPE)},
    {krvn::pkcs7::kNidDigest, KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.digest, PKCS7_DIGEST)},
    {krvn::pkcs7::kNidEncrypted, KRVN_ASN1_TT(kBodyFlags, 0, PKCS7, d.encrypted, PKCS7_ENCRYPT)},
};
// A content type of no one's body keeps whatever it carries.
const ASN1_TEMPLATE kBodyOther = KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, PKCS7, d.other, ASN1_ANY);
// The engine reads the object at the offset of type, turns it into its NID and looks that up in
// kBodyRows. The second last entry is the fallback for a NID not found; the null last entry means
// there is no template for a record whose type is missing altogether.
const ASN1_ADB kBodyAdb = {
    0, static_cast<uint32_t>(offsetof(PKCS7, type)), nullptr, kBodyRows, KRVN_ASN1_COUNT(kBodyRows), &kBodyOther,
    nullptr,
};
// A template's item slot can only return an ASN1_ITEM pointer, so the table is passed under that
// type. ASN1_TFLG_ADB_OID in kPkcs7Fields is what makes the engine read it as an ASN1_ADB again;
// without the flag it would be misread as an item.
const ASN1_ITEM *body_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kBodyAdb); }

// The type must stay ahead of the body: fields are decoded in this order, and the body's template
// is chosen from the type already stored.
const ASN1_TEMPLATE kPkcs7Fields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "PKCS7", body_adb_it},
};

// The encoder streams a message through the chain that writes its
// content, and finishes it once the content is through.
int pkcs7_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  auto *p7 = reinterpret_cast<PKCS7 *>(*pval);
  // The argument is a stream argument only for the stream and detached operations. The context
  // queries below pass something else through exarg, so sarg must not be touched there.
  auto *sarg = static_cast<ASN1_STREAM_ARG *>(exarg);
  switch (operation) {
    case ASN1_OP_STREAM_PRE:
      // Streaming first makes the content a streamed one and takes the boundary at which the
      // encoder will insert it. Detached content has no such place in the encoding, so that
      // operation enters one case further down.
      if (PKCS7_stream(&sarg->boundary, p7) <= 0) return 0;
      [[fallthrough]];
    case ASN1_OP_DETACHED_PRE:
      // The chain is built over the caller's output, and the encoder writes the content into
      // ndef_bio. A null chain is reported as 0, which stops the encoding.
      sarg->ndef_bio = PKCS7_dataInit(p7, sarg->out);
      return sarg->ndef_bio != nullptr ? 1 : 0;
    case ASN1_OP_STREAM_POST:
    case ASN1_OP_DETACHED_POST:
      // This must be given the same chain that the matching PRE step stored, since its filters
      // hold the state gathered while the content passed through.
      return PKCS7_dataFinal(p7, sarg->ndef_bio) > 0 ? 1 : 0;
    case ASN1_OP_FREE_POST:
      // The context is not a template field, so the engine would not release the string by itself.
      // The record's memory is still there at this step, and clearing the pointer keeps it from
      // being freed twice.
      KRVN_free(p7->ctx.propq);
      p7->ctx.propq = nullptr;
      return 1;
    case ASN1_OP_GET0_LIBCTX:
    case ASN1_OP_GET0_PROPQ:
      // This lets the ASN.1 engine ask a message for its own library context and property query.
      return krvn::x509::answer_context(operation, &p7->ctx, exarg);
    default:
      return 1;
  }
}

// No flags are set, so the record has neither a reference count nor a saved encoding: one
// PKCS7_free ends it, and encoding it again works from its fields.
const ASN1_AUX kPkcs7Aux = {nullptr, 0, 0, 0, pkcs7_cb, 0, nullptr};

// The certificates are a SEQUENCE OF and the lists around them SET OF. The implicit tag 0 replaces
// the universal one, so the choice shows only in the order: a SET OF is sorted when encoded, while
// the certificates keep the order they are held in. The contents are a PKCS7 again, so the type
// lookup runs once more for the inner message.
const ASN1_TEMPLATE kSignedFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNED, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_SIGNED, md_algs, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNED, contents, PKCS7),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, PKCS7_SIGNED, cert, X509),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 1, PKCS7_SIGNED, crl, X509_CRL),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_SIGNED, signer_info, PKCS7_SIGNER_INFO),
};

// The key and certificate a signer or recipient holds are references of
// its own, dropped with it.
int signer_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  // The pkey member is not listed in kSignerFields, so the walk over the templates does not reach
  // it.
  if (operation == ASN1_OP_FREE_POST) EVP_PKEY_free(reinterpret_cast<PKCS7_SIGNER_INFO *>(*pval)->pkey);
  return 1;
}

int recipient_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  // As with the signer's key, cert is missing from kRecipientFields and has to be dropped here.
  if (operation == ASN1_OP_FREE_POST) X509_free(reinterpret_cast<PKCS7_RECIP_INFO *>(*pval)->cert);
  return 1;
}

const ASN1_AUX kSignerAux = {nullptr, 0, 0, 0, signer_cb, 0, nullptr};
const ASN1_AUX kRecipientAux = {nullptr, 0, 0, 0, recipient_cb, 0, nullptr};

// Both attribute lists are optional and hold the same element type, so only their tags, 0 for the
// signed and 1 for the unsigned, tell a decoder which one is present.
const ASN1_TEMPLATE kSignerFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNER_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNER_INFO, issuer_and_serial, PKCS7_ISSUER_AND_SERIAL),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNER_INFO, digest_alg, X509_ALGOR),
    // Kept in its stored order: signing sorts it through the signing item,
    // and verifying hashes what was received.
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, PKCS7_SIGNER_INFO, auth_attr,
                 X509_ATTRIBUTE),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNER_INFO, digest_enc_alg, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGNER_INFO, enc_digest, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 1, PKCS7_SIGNER_INFO, unauth_attr,
                 X509_ATTRIBUTE),
};

// This pair names a certificate without carrying it. Reading matches it against the recipient's
// certificate to find the wrapped key, and against the message's certificates to find a signer's.
const ASN1_TEMPLATE kIssuerSerialFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_ISSUER_AND_SERIAL, issuer, X509_NAME),
    KRVN_ASN1_TT(0, 0, PKCS7_ISSUER_AND_SERIAL, serial, ASN1_INTEGER),
};

const ASN1_TEMPLATE kEnvelopeFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_ENVELOPE, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_ENVELOPE, recipientinfo, PKCS7_RECIP_INFO),
    KRVN_ASN1_TT(0, 0, PKCS7_ENVELOPE, enc_data, PKCS7_ENC_CONTENT),
};

const ASN1_TEMPLATE kRecipientFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_RECIP_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS7_RECIP_INFO, issuer_and_serial, PKCS7_ISSUER_AND_SERIAL),
    KRVN_ASN1_TT(0, 0, PKCS7_RECIP_INFO, key_enc_algor, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS7_RECIP_INFO, enc_key, ASN1_OCTET_STRING),
};

// The encrypted octets may be missing, as when the ciphertext travels apart from the message; the
// reader then has to be given it through a BIO. Their implicit tag 0 replaces the OCTET STRING
// tag.
const ASN1_TEMPLATE kEncContentFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_ENC_CONTENT, content_type, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, PKCS7_ENC_CONTENT, algorithm, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, PKCS7_ENC_CONTENT, enc_data, ASN1_OCTET_STRING_NDEF),
};

const ASN1_TEMPLATE kSignEnvelopeFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_SIGN_ENVELOPE, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_SIGN_ENVELOPE, recipientinfo, PKCS7_RECIP_INFO),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_SIGN_ENVELOPE, md_algs, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS7_SIGN_ENVELOPE, enc_data, PKCS7_ENC_CONTENT),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, PKCS7_SIGN_ENVELOPE, cert, X509),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 1, PKCS7_SIGN_ENVELOPE, crl, X509_CRL),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, PKCS7_SIGN_ENVELOPE, signer_info, PKCS7_SIGNER_INFO),
};

const ASN1_TEMPLATE kEncryptFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_ENCRYPT, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS7_ENCRYPT, enc_data, PKCS7_ENC_CONTENT),
};

const ASN1_TEMPLATE kDigestFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS7_DIGEST, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS7_DIGEST, md, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS7_DIGEST, contents, PKCS7),
    KRVN_ASN1_TT(0, 0, PKCS7_DIGEST, digest, ASN1_OCTET_STRING),
};

// SET_ORDER sorts the encoding as DER requires and also puts the stack itself into that order.
// After signing, the stored list therefore has the order that was signed, and PKCS7_ATTR_VERIFY,
// which does not sort, gives the same bytes for it.
const ASN1_TEMPLATE kAttrSign = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_ORDER, 0, "PKCS7_ATTRIBUTES", X509_ATTRIBUTE);
// The received order under the SET tag: a SEQUENCE OF implicitly tagged
// as a universal SET.
const ASN1_TEMPLATE kAttrVerify =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, "PKCS7_ATTRIBUTES",
                      X509_ATTRIBUTE);

}  // namespace

// The records that enclose content are NDEF sequences, because an outer header with a definite
// length would need the size of everything inside it first. Signers, recipients and issuer-serial
// pairs enclose no content and stay plain sequences.
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7, PKCS7, kPkcs7Fields, &kPkcs7Aux)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_SIGNED, PKCS7_SIGNED, kSignedFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO, kSignerFields, &kSignerAux)
KRVN_ASN1_SEQUENCE_ITEM(PKCS7_ISSUER_AND_SERIAL, PKCS7_ISSUER_AND_SERIAL, kIssuerSerialFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_ENVELOPE, PKCS7_ENVELOPE, kEnvelopeFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(PKCS7_RECIP_INFO, PKCS7_RECIP_INFO, kRecipientFields, &kRecipientAux)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_ENC_CONTENT, PKCS7_ENC_CONTENT, kEncContentFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_SIGN_ENVELOPE, PKCS7_SIGN_ENVELOPE, kSignEnvelopeFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_ENCRYPT, PKCS7_ENCRYPT, kEncryptFields, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(PKCS7_DIGEST, PKCS7_DIGEST, kDigestFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(PKCS7_ATTR_SIGN, kAttrSign)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(PKCS7_ATTR_VERIFY, kAttrVerify)

KRVN_ITEM_FUNCS(PKCS7_SIGNED)
KRVN_ITEM_FUNCS(PKCS7_SIGNER_INFO)
KRVN_ITEM_FUNCS(PKCS7_ISSUER_AND_SERIAL)
KRVN_ITEM_FUNCS(PKCS7_ENVELOPE)
KRVN_ITEM_FUNCS(PKCS7_RECIP_INFO)
KRVN_ITEM_FUNCS(PKCS7_ENC_CONTENT)
KRVN_ITEM_FUNCS(PKCS7_SIGN_ENVELOPE)
KRVN_ITEM_FUNCS(PKCS7_ENCRYPT)
KRVN_ITEM_FUNCS(PKCS7_DIGEST)

extern "C" {

PKCS7 *PKCS7_new(void) { return krvn::asn1::item_new<PKCS7>(PKCS7_it()); }

// The library context is only pointed to and must outlive the record, while the property query is
// copied. If the copy fails, the half-made record is freed and null is returned.
PKCS7 *PKCS7_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  auto *p7 = reinterpret_cast<PKCS7 *>(ASN1_item_new_ex(PKCS7_it(), libctx, propq));
  if (p7 == nullptr) return nullptr;
  p7->ctx.libctx = libctx;
  if (krvn_pkcs7_set1_propq(p7, propq) == 0) {
    PKCS7_free(p7);
    return nullptr;
  }
  return p7;
}

// The property-query copy goes with the record, through the item's free
// step, so that a nested message frees its own too.
void PKCS7_free(PKCS7 *p7) { krvn::asn1::item_free(p7, PKCS7_it()); }

PKCS7 *d2i_PKCS7(PKCS7 **a, const unsigned char **in, long len) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  // A record passed in for reuse also supplies the context to decode under. With a null a or a
  // null *a, decoding uses the default context.
  if (a != nullptr && *a != nullptr) {
    libctx = (*a)->ctx.libctx;
    propq = (*a)->ctx.propq;
  }
  ASN1_VALUE *slot = a != nullptr ? reinterpret_cast<ASN1_VALUE *>(*a) : nullptr;
  auto *ret = reinterpret_cast<PKCS7 *>(ASN1_item_d2i_ex(a != nullptr ? &slot : nullptr, in, len, PKCS7_it(), libctx, propq));
  // The slot is written back on failure too, since the decoder may have freed the record it was
  // given, and the caller must not be left holding the old pointer.
  if (a != nullptr) *a = reinterpret_cast<PKCS7 *>(slot);
  // The carried certificates and signers exist only after decoding, so this is the first point at
  // which they can be given the message's context.
  if (ret != nullptr) krvn_pkcs7_resolve_libctx(ret);
  return ret;
}

int i2d_PKCS7(const PKCS7 *a, unsigned char **out) { return krvn::asn1::item_i2d(a, out, PKCS7_it()); }

int i2d_PKCS7_NDEF(const PKCS7 *a, unsigned char **out) {
  return ASN1_item_ndef_i2d(reinterpret_cast<const ASN1_VALUE *>(a), out, PKCS7_it());
}

// The copy is made by encoding and decoding again, so what the templates do not list, such as a
// signer's pkey or a recipient's cert, is not carried over.
PKCS7 *PKCS7_dup(const PKCS7 *p7) { return static_cast<PKCS7 *>(ASN1_item_dup(PKCS7_it(), p7)); }

int PKCS7_print_ctx(BIO *out, const PKCS7 *x, int indent, const ASN1_PCTX *pctx) {
  return ASN1_item_print(out, reinterpret_cast<const ASN1_VALUE *>(x), indent, PKCS7_it(), pctx);
}

// Content written to the returned BIO comes out wrapped in the message's encoding. Setting it up
// and finishing it run the stream operations of pkcs7_cb.
BIO *BIO_new_PKCS7(BIO *out, PKCS7 *p7) { return BIO_new_NDEF(out, reinterpret_cast<ASN1_VALUE *>(p7), PKCS7_it()); }

}  // extern "C"
