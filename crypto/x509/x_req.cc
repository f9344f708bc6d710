// The certificate request items: the body that keeps its encoding and
// always carries an attribute list, the record with its reference count,
// distinguishing identifier and library context, and the setters of the
// body's fields.
#include <cstddef>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/err.h"
#include "include/internal/x509_pubkey.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

// Describes the PKCS#10 request to the ASN.1 engine in two item tables, each with a callback, and
// adds the setters that edit a request in place. The engine walks the tables to create, decode,
// encode, copy and free, and calls req_cb at fixed points so that what lies outside the encoding
// (distinguishing_id, propq, libctx) follows the record's life. The body keeps its encoding in
// enc, so each setter of a body field marks it modified before changing the field.
const ASN1_TEMPLATE kReqInfoFields[] = {
    KRVN_ASN1_TT(0, 0, X509_REQ_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, X509_REQ_INFO, subject, X509_NAME),
    KRVN_ASN1_TT(0, 0, X509_REQ_INFO, pubkey, X509_PUBKEY),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, X509_REQ_INFO, attributes,
                 X509_ATTRIBUTE),
};

// PKCS#10 makes the attributes field mandatory, so a request made here
// always has a list to encode, even an empty one.
int rinf_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  X509_REQ_INFO *rinf = reinterpret_cast<X509_REQ_INFO *>(*pval);
  if (operation == ASN1_OP_NEW_POST) {
    // The table marks the field OPTIONAL, and a null list would be left out of the encoding; an
    // empty one is still written, as the two bytes A0 00.
    rinf->attributes = sk_X509_ATTRIBUTE_new_null();
    if (rinf->attributes == nullptr) return 0;
  }
  return 1;
}

// The offset of enc tells the engine where to keep the decoded bytes. They are written back
// unchanged until enc.modified is set, so a signature over the body still matches after a decode
// and re-encode.
const ASN1_AUX kReqInfoAux = {nullptr, ASN1_AFLG_ENCODING, 0, 0, rinf_cb,
                              static_cast<int32_t>(offsetof(X509_REQ_INFO, enc)), nullptr};

const ASN1_TEMPLATE kReqFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_REQ, req_info, X509_REQ_INFO),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_REQ, sig_alg, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, X509_REQ, signature, ASN1_BIT_STRING),
};

// The copy takes the source's key object itself, not the key its bytes
// would decode to, so a key only a provider understands survives.
int copy_key_object(X509_REQ *req, const X509_REQ *src) {
  EVP_PKEY *key = src->req_info.pubkey != nullptr ? src->req_info.pubkey->pkey : nullptr;
  // No key object on the source is not a failure: the copy then has just the key bytes it was
  // built from.
  if (key == nullptr) return 1;
  EVP_PKEY *dup = EVP_PKEY_dup(key);
  KRVN_RAISE_RETURN_IF(dup == nullptr, ERR_LIB_X509, ERR_R_EVP_LIB, 0);
  // X509_PUBKEY_set takes a reference of its own, so the one from EVP_PKEY_dup is dropped below
  // whether or not the set worked.
  const int ok = X509_PUBKEY_set(&req->req_info.pubkey, dup);
  EVP_PKEY_free(dup);
  KRVN_RAISE_RETURN_IF(ok == 0, ERR_LIB_X509, ERR_R_INTERNAL_ERROR, 0);
  return 1;
}

int req_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  X509_REQ *req = reinterpret_cast<X509_REQ *>(*pval);
  switch (operation) {
    // Decoding into an existing record: the old identifier is freed, then the shared step clears
    // the pointer. A new record enters one case lower, as it has nothing to free. libctx and propq
    // are kept, so the decode can still ask for them.
    case ASN1_OP_D2I_PRE:
      ASN1_OCTET_STRING_free(req->distinguishing_id);
      [[fallthrough]];
    case ASN1_OP_NEW_POST:
      req->distinguishing_id = nullptr;
      return 1;
    case ASN1_OP_FREE_POST:
      ASN1_OCTET_STRING_free(req->distinguishing_id);
      req->distinguishing_id = nullptr;
      // propq is the record's own copy and is freed with it; libctx is just borrowed and is left
      // alone.
      KRVN_free(req->propq);
      req->propq = nullptr;
      return 1;
    // Here exarg is the source record. The context is not part of the encoding, so it is carried
    // over by hand, before the key object.
    case ASN1_OP_DUP_POST: {
      const X509_REQ *src = static_cast<const X509_REQ *>(exarg);
      if (krvn_x509_req_set_library_context(req, src->libctx, src->propq) == 0) return 0;
      return copy_key_object(req, src);
    }
    // For the two context questions exarg is the address of the caller's pointer, and what is
    // stored there still belongs to the record.
    case ASN1_OP_GET0_LIBCTX:
      *static_cast<KRVN_LIB_CTX **>(exarg) = req->libctx;
      return 1;
    case ASN1_OP_GET0_PROPQ:
      *static_cast<const char **>(exarg) = req->propq;
      return 1;
    default:
      return 1;
  }
}

const ASN1_AUX kReqAux = {nullptr,
                          ASN1_AFLG_REFCOUNT,
                          static_cast<int32_t>(offsetof(X509_REQ, references)),
                          static_cast<int32_t>(offsetof(X509_REQ, lock)),
                          req_cb,
                          0,
                          nullptr};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_REQ_INFO, X509_REQ_INFO, kReqInfoFields, &kReqInfoAux)
KRVN_ITEM_FUNCS(X509_REQ_INFO)

KRVN_ASN1_SEQUENCE_ITEM(X509_REQ, X509_REQ, kReqFields, &kReqAux)
KRVN_ITEM_FUNCS(X509_REQ)

extern "C" {

X509_REQ *X509_REQ_dup(const X509_REQ *a) { return static_cast<X509_REQ *>(ASN1_item_dup(X509_REQ_it(), a)); }

int krvn_x509_req_set_library_context(X509_REQ *req, KRVN_LIB_CTX *libctx, const char *propq) {
  if (req == nullptr) return 1;
  char *copy = nullptr;
  if (propq != nullptr) {
    // Copied before the old string is freed, so a failed allocation leaves the record as it was,
    // and propq may be the record's own string.
    copy = KRVN_strdup(propq);
    if (copy == nullptr) return 0;
  }
  KRVN_free(req->propq);
  req->propq = copy;
  req->libctx = libctx;
  return 1;
}

X509_REQ *X509_REQ_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq) {
  X509_REQ *req = reinterpret_cast<X509_REQ *>(ASN1_item_new_ex(X509_REQ_it(), libctx, propq));
  // If the allocation failed, req is null; the setter answers 1 for null, and null is returned
  // below.
  if (krvn_x509_req_set_library_context(req, libctx, propq) == 0) {
    X509_REQ_free(req);
    return nullptr;
  }
  return req;
}

// Takes over d_id, which req_cb later frees; null just clears the field.
void X509_REQ_set0_distinguishing_id(X509_REQ *x, ASN1_OCTET_STRING *d_id) {
  ASN1_OCTET_STRING_free(x->distinguishing_id);
  x->distinguishing_id = d_id;
}

ASN1_OCTET_STRING *X509_REQ_get0_distinguishing_id(X509_REQ *x) { return x->distinguishing_id; }

int X509_REQ_set_version(X509_REQ *x, long version) {
  // PKCS#10 knows one version, numbered 0; anything else would make a
  // request no peer accepts.
  KRVN_RAISE_RETURN_IF(x == nullptr || version != 0, ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Without this mark the next encoding would repeat the kept bytes with the old version. If the
  // set then fails, the mark merely costs a fresh encoding.
  x->req_info.enc.modified = 1;
  return ASN1_INTEGER_set(x->req_info.version, version);
}

int X509_REQ_set_subject_name(X509_REQ *req, const X509_NAME *name) {
  // A null request gives 0 with no error recorded, here and in X509_REQ_set_pubkey, while
  // X509_REQ_set_version raises one.
  if (req == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return X509_NAME_set_copy(&req->req_info.subject, name);
}

int X509_REQ_set_pubkey(X509_REQ *x, EVP_PKEY *pkey) {
  if (x == nullptr) return 0;
  x->req_info.enc.modified = 1;
  return X509_PUBKEY_set(&x->req_info.pubkey, pkey);
}

}  // extern "C"
