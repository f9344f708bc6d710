// The certificate items: the record with its reference count and codec
// hook, the body that keeps its encoding, the trust data, and the calls
// on the record as a whole (library context, extra data, signature,
// distinguishing identifier, the kinds of its key and signature).
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_libctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Describes the certificate, its body and its trust data to the ASN.1 engine, and ties the state
// derived from a certificate to the life of its record. The engine creates, decodes, copies and
// frees by these tables and calls x509_cb on the way, which resets the derived fields for a new
// record, releases and resets them before a decode, and releases them at the end. The calls
// further down read or replace single parts of the record, and X509_certificate_type folds the
// key's and the signer's algorithms into one bit mask.
const ASN1_TEMPLATE kCinfFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, X509_CINF, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CINF, serialNumber, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CINF, signature, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, X509_CINF, issuer, X509_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CINF, validity, X509_VAL),
    KRVN_ASN1_TT(0, 0, X509_CINF, subject, X509_NAME),
    KRVN_ASN1_TT(0, 0, X509_CINF, key, X509_PUBKEY),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, X509_CINF, issuerUID, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 2, X509_CINF, subjectUID, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 3, X509_CINF, extensions,
                 X509_EXTENSION),
};

// No callback is needed for the body, just the place of its kept encoding: the issuer signed those
// exact bytes, so they must come out again as they came in.
const ASN1_AUX kCinfAux = {nullptr, ASN1_AFLG_ENCODING, 0, 0, nullptr,
                           static_cast<int32_t>(offsetof(X509_CINF, enc)), nullptr};

// trust and reject are both optional sequences of object identifiers, so the tag 0 on reject is
// what tells them apart: an untagged sequence is read as trust. In the same way other carries tag
// 1.
const ASN1_TEMPLATE kAuxFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_CERT_AUX, trust, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_CERT_AUX, reject,
                 ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_CERT_AUX, alias, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_CERT_AUX, keyid, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 1, X509_CERT_AUX, other,
                 X509_ALGOR),
};

// All three parts are embedded in the record, which is why X509_get0_signature can hand out their
// addresses without a null check.
const ASN1_TEMPLATE kX509Fields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509, cert_info, X509_CINF),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509, sig_alg, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509, signature, ASN1_BIT_STRING),
};

// Fresh derived state, as a new record and a record about to be decoded
// into both need it.
int reset_derived(X509 *x) {
  // -1 stands for no limit, since 0 is a real path length: it allows no further intermediate CA
  // below.
  x->ex_pathlen = -1;
  x->ex_pcpathlen = -1;
  x->ex_flags = 0;
  x->ex_kusage = 0;
  x->ex_xkusage = 0;
  x->ex_nscert = 0;
  x->ex_cached = 0;
  // The pointers are overwritten, not freed, so a record that has been in use must go through
  // release_derived first.
  x->skid = nullptr;
  x->akid = nullptr;
  x->policy_cache = nullptr;
  x->crldp = nullptr;
  x->altname = nullptr;
  x->nc = nullptr;
  x->rfc3779_addr = nullptr;
  x->rfc3779_asid = nullptr;
  x->distinguishing_id = nullptr;
  x->aux = nullptr;
  x->siginf = X509_SIG_INFO{0, 0, -1, 0};
  // The one step here that can fail; its result becomes the callback's, so a failure stops the
  // creation or the decode.
  return CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509, x, &x->ex_data);
}

void release_derived(X509 *x) {
  // Extra data goes first, because the program's free callbacks are handed x and should find the
  // rest of the record still in place.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509, x, &x->ex_data);
  X509_CERT_AUX_free(x->aux);
  x->aux = nullptr;
  krvn_x509v3_release_cache(x);
  ASN1_OCTET_STRING_free(x->distinguishing_id);
  x->distinguishing_id = nullptr;
}

int x509_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  X509 *x = reinterpret_cast<X509 *>(*pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      return reset_derived(x);
    // The derived state belongs to the certificate held before, so it is released before the new
    // one is read.
    case ASN1_OP_D2I_PRE:
      release_derived(x);
      return reset_derived(x);
    case ASN1_OP_FREE_POST:
      release_derived(x);
      // propq is freed here and not in release_derived, because a decode into an existing record
      // runs that too and must keep its library context.
      KRVN_free(x->propq);
      x->propq = nullptr;
      return 1;
    // exarg is the source record; its context is not in the encoded bytes, so it has to be handed
    // on separately.
    case ASN1_OP_DUP_POST: {
      const X509 *src = static_cast<const X509 *>(exarg);
      return krvn_x509_set_library_context(x, src->libctx, src->propq);
    }
    case ASN1_OP_GET0_LIBCTX:
    case ASN1_OP_GET0_PROPQ:
      return krvn::x509::answer_context(operation, x, exarg);
    default:
      return 1;
  }
}

const ASN1_AUX kX509Aux = {nullptr,
                           ASN1_AFLG_REFCOUNT,
                           static_cast<int32_t>(offsetof(X509, references)),
                           static_cast<int32_t>(offsetof(X509, lock)),
                           x509_cb,
                           0,
                           nullptr};

// Object-table numbers of the key and signer kinds.
constexpr int kNidRsaEncryption = 6;
// RSA and DSA have two numbers each. signer_kind accepts both, while kKeyKinds lists 6 and 116 and
// not 19 or 67.
constexpr int kNidRsa = 19;
constexpr int kNidDsaOld = 67;
constexpr int kNidDsa = 116;
constexpr int kNidRsassaPss = 912;
constexpr int kNidEcPublicKey = 408;
constexpr int kNidEd25519 = 1087;
constexpr int kNidEd448 = 1088;
constexpr int kNidDh = 28;
constexpr int kNidGost2001 = 811;
constexpr int kNidGost2012_256 = 979;
constexpr int kNidGost2012_512 = 980;

// One row of the key table: bits joins the algorithm family (EVP_PK_) with the uses the key allows
// (EVP_PKT_).
struct KeyKind {
  int nid;
  int bits;
};

// Some rows have uses but no family bit, as with Ed25519, so a caller can't count on an EVP_PK_
// bit being set. A PSS key differs from a plain RSA key in lacking EVP_PKT_ENC.
constexpr KeyKind kKeyKinds[] = {
    {kNidRsaEncryption, EVP_PK_RSA | EVP_PKT_SIGN | EVP_PKT_ENC},
    {kNidRsassaPss, EVP_PK_RSA | EVP_PKT_SIGN},
    {kNidDsa, EVP_PK_DSA | EVP_PKT_SIGN},
    {kNidEcPublicKey, EVP_PK_EC | EVP_PKT_SIGN | EVP_PKT_EXCH},
    {kNidEd25519, EVP_PKT_SIGN},
    {kNidEd448, EVP_PKT_SIGN},
    {kNidDh, EVP_PK_DH | EVP_PKT_EXCH},
    {kNidGost2001, EVP_PKT_SIGN | EVP_PKT_EXCH},
    {kNidGost2012_256, EVP_PKT_SIGN | EVP_PKT_EXCH},
    {kNidGost2012_512, EVP_PKT_SIGN | EVP_PKT_EXCH},
};

int key_kind(int nid) {
  for (const KeyKind &k : kKeyKinds)
    if (k.nid == nid) return k.bits;
  // A key with no row adds no bits and is not an error: 912 gives EVP_PK_RSA | EVP_PKT_SIGN, 19
  // gives 0.
  return 0;
}

// Takes the key algorithm behind a signature, not the signature algorithm itself. Kinds without a
// case, such as 912 or 1087, give 0.
int signer_kind(int pknid) {
  switch (pknid) {
    case kNidRsaEncryption:
    case kNidRsa:
      return EVP_PKS_RSA;
    case kNidDsaOld:
    case kNidDsa:
      return EVP_PKS_DSA;
    case kNidEcPublicKey:
      return EVP_PKS_EC;
    default:
      return 0;
  }
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_CINF, X509_CINF, kCinfFields, &kCinfAux)
KRVN_ITEM_FUNCS(X509_CINF)

KRVN_ASN1_SEQUENCE_ITEM(X509_CERT_AUX, X509_CERT_AUX, kAuxFields, nullptr)
KRVN_ITEM_FUNCS(X509_CERT_AUX)

KRVN_ASN1_SEQUENCE_ITEM(X509, X509, kX509Fields, &kX509Aux)
KRVN_ITEM_FUNCS(X509)

extern "C" {

X509 *X509_dup(const X509 *a) { return static_cast<X509 *>(ASN1_item_dup(X509_it(), a)); }

int krvn_x509_set_library_context(X509 *x, KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn::x509::bind_library_context(x, libctx, propq);
}

X509 *X509_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq) {
  X509 *x = reinterpret_cast<X509 *>(ASN1_item_new_ex(X509_it(), libctx, propq));
  // If the context can't be bound, the new record is freed, so the caller never gets one with the
  // wrong context.
  if (krvn_x509_set_library_context(x, libctx, propq) == 0) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

int X509_set_ex_data(X509 *x, int idx, void *arg) { return CRYPTO_set_ex_data(&x->ex_data, idx, arg); }

void *X509_get_ex_data(const X509 *x, int idx) { return CRYPTO_get_ex_data(&x->ex_data, idx); }

// Either output may be null to skip it. The pointers lead into x, so they must not be freed and
// last no longer than x does.
void X509_get0_signature(const ASN1_BIT_STRING **psig, const X509_ALGOR **palg, const X509 *x) {
  if (psig != nullptr) *psig = &x->signature;
  if (palg != nullptr) *palg = &x->sig_alg;
}

// Reads the algorithm beside the signature, not the copy inside the signed body; an identifier
// missing from the object table gives NID_undef.
int X509_get_signature_nid(const X509 *x) { return OBJ_obj2nid(x->sig_alg.algorithm); }

// The record takes over id and frees it on release or before a decode; null clears the field.
void X509_set0_distinguishing_id(X509 *x, ASN1_OCTET_STRING *id) {
  ASN1_OCTET_STRING_free(x->distinguishing_id);
  x->distinguishing_id = id;
}

ASN1_OCTET_STRING *X509_get0_distinguishing_id(X509 *x) { return x->distinguishing_id; }

int i2d_re_X509_tbs(X509 *x, unsigned char **out) {
  // Drops the kept bytes so that the body is encoded from its fields as they stand now, which a
  // caller needs before signing a changed certificate.
  x->cert_info.enc.modified = 1;
  return i2d_X509_CINF(&x->cert_info, out);
}

int X509_certificate_type(const X509 *x, const EVP_PKEY *pkey) {
  if (x == nullptr) return 0;
  // A key passed in takes the place of the certificate's own. Both are just borrowed, so nothing
  // is freed here.
  const EVP_PKEY *key = pkey != nullptr ? pkey : X509_PUBKEY_get0(x->cert_info.key);
  // Without a usable key the answer is 0, even when the signer's kind could be told.
  if (key == nullptr) return 0;
  int ret = key_kind(EVP_PKEY_get_id(key));
  const int signid = X509_get_signature_nid(x);
  int mdnid = 0;
  int pknid = 0;
  // The key bits describe the subject and these the issuer, so they may differ: an RSA key in a
  // certificate signed with ECDSA gives EVP_PK_RSA | EVP_PKT_SIGN | EVP_PKT_ENC | EVP_PKS_EC. An
  // unknown signature algorithm leaves the key bits alone.
  if (signid != NID_undef && OBJ_find_sigid_algs(signid, &mdnid, &pknid) != 0) ret |= signer_kind(pknid);
  return ret;
}

}  // extern "C"
