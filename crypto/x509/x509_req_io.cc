// Signing, verifying and digesting certificate requests, and reading and
// writing them as DER on streams.
#include "include/internal/asn1_digest.h"
#include "include/internal/err.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

extern "C" {

// Applies the generic ASN.1 item routines to a request. Signing and verifying cover only the inner
// body, through X509_REQ_INFO_it, while digests and stream input and output take the whole request
// with its signature, through X509_REQ_it. Both signers mark the body modified, then have sig_alg
// and signature filled in place.
int X509_REQ_sign(X509_REQ *x, EVP_PKEY *pkey, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The signature covers the fields as they are now, not bytes once read.
  x->req_info.enc.modified = 1;
  return ASN1_item_sign_ex(X509_REQ_INFO_it(), &x->sig_alg, nullptr, x->signature, &x->req_info,
                           x->distinguishing_id, pkey, md, x->libctx, x->propq);
}

int X509_REQ_sign_ctx(X509_REQ *x, EVP_MD_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  x->req_info.enc.modified = 1;
  return ASN1_item_sign_ctx(X509_REQ_INFO_it(), &x->sig_alg, nullptr, x->signature, &x->req_info, ctx);
}

// Gives -1 for a null request or a version other than 0, so callers must test for a result above
// 0, not for non-zero. The library context and property query come from the caller, not from the
// request.
int X509_REQ_verify_ex(X509_REQ *a, EVP_PKEY *r, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(a == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(X509_REQ_get_version(a) != 0, ERR_LIB_X509, X509_R_UNSUPPORTED_VERSION, -1);
  return ASN1_item_verify_ex(X509_REQ_INFO_it(), &a->sig_alg, a->signature, &a->req_info, a->distinguishing_id, r,
                             libctx, propq);
}

int X509_REQ_verify(X509_REQ *a, EVP_PKEY *r) { return X509_REQ_verify_ex(a, r, nullptr, nullptr); }

// The digest covers the signature too, so signing a request again can change it.
int X509_REQ_digest(const X509_REQ *data, const EVP_MD *type, unsigned char *md, unsigned int *len) {
  KRVN_RAISE_RETURN_IF(data == nullptr || type == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  return krvn_asn1_item_digest_ex(X509_REQ_it(), type, const_cast<X509_REQ *>(data), md, len, data->libctx,
                                  data->propq);
}

X509_REQ *d2i_X509_REQ_bio(BIO *bp, X509_REQ **req) {
  // A request handed in to decode into keeps its context for the key.
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  // Both levels are tested, since callers may pass no slot at all or a slot holding null.
  if (req != nullptr && *req != nullptr) {
    libctx = (*req)->libctx;
    propq = (*req)->propq;
  }
  return static_cast<X509_REQ *>(ASN1_item_d2i_bio_ex(X509_REQ_it(), bp, req, libctx, propq));
}

int i2d_X509_REQ_bio(BIO *bp, const X509_REQ *req) { return ASN1_item_i2d_bio(X509_REQ_it(), bp, req); }

}  // extern "C"
