// The client's request: entries by certificate identifier, the requestor's
// name, certificates, the signature over the request information, and the
// readers of a request's entries.
#include "crypto/ocsp/ocsp_local.h"
#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Drops the signature record a failed signing was building.
int drop_signature(OCSP_REQUEST *req) {
  OCSP_SIGNATURE_free(req->optionalSignature);
  req->optionalSignature = nullptr;
  return 0;
}

// The signature over the DER of the request information, in the signer
// certificate's library context.
int sign_info(OCSP_REQUEST *req, OCSP_SIGNATURE *sig, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst) {
  KRVN_RAISE_RETURN_IF(X509_check_private_key(signer, key) == 0, ERR_LIB_OCSP,
                       OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, 0);
  return ASN1_item_sign_ex(OCSP_REQINFO_it(), &sig->signatureAlgorithm, nullptr, sig->signature, &req->tbsRequest,
                           nullptr, key, dgst, krvn::ocsp::cert_libctx(signer), krvn::ocsp::cert_propq(signer)) > 0
             ? 1
             : 0;
}

}  // namespace

extern "C" {

OCSP_ONEREQ *OCSP_request_add0_id(OCSP_REQUEST *req, OCSP_CERTID *cid) {
  OCSP_ONEREQ *one = OCSP_ONEREQ_new();
  if (one == nullptr) return nullptr;
  OCSP_CERTID_free(one->reqCert);
  one->reqCert = cid;
  if (req != nullptr && sk_OCSP_ONEREQ_push(req->tbsRequest.requestList, one) == 0) {
    // The identifier stays the caller's.
    one->reqCert = nullptr;
    OCSP_ONEREQ_free(one);
    return nullptr;
  }
  return one;
}

int OCSP_request_set1_name(OCSP_REQUEST *req, const X509_NAME *nm) {
  GENERAL_NAME *gen = GENERAL_NAME_new();
  if (gen == nullptr) return 0;
  X509_NAME *copy = X509_NAME_dup(nm);
  if (copy == nullptr) {
    GENERAL_NAME_free(gen);
    return 0;
  }
  GENERAL_NAME_set0_value(gen, GEN_DIRNAME, copy);
  GENERAL_NAME_free(req->tbsRequest.requestorName);
  req->tbsRequest.requestorName = gen;
  return 1;
}

int OCSP_request_add1_cert(OCSP_REQUEST *req, X509 *cert) {
  if (req->optionalSignature == nullptr) {
    req->optionalSignature = OCSP_SIGNATURE_new();
    if (req->optionalSignature == nullptr) return 0;
  }
  if (cert == nullptr) return 1;
  return krvn_x509_add_cert_new(&req->optionalSignature->certs, cert, X509_ADD_FLAG_UP_REF);
}

// A failure keeps the requestor name already set: the caller discards the
// request either way.
int OCSP_request_sign(OCSP_REQUEST *req, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst,
                      KORVANE_STACK_OF(X509) *certs, unsigned long flags) {
  if (OCSP_request_set1_name(req, X509_get0_subject_name(signer)) == 0) return 0;
  OCSP_SIGNATURE_free(req->optionalSignature);
  req->optionalSignature = OCSP_SIGNATURE_new();
  OCSP_SIGNATURE *sig = req->optionalSignature;
  if (sig == nullptr) return 0;
  // Without a key the record keeps an empty algorithm and signature.
  if (key != nullptr && sign_info(req, sig, signer, key, dgst) == 0) return drop_signature(req);
  if ((flags & OCSP_NOCERTS) == 0 && krvn::ocsp::add1_signer_certs(&sig->certs, signer, certs) == 0)
    return drop_signature(req);
  return 1;
}

int OCSP_request_onereq_count(OCSP_REQUEST *req) { return sk_OCSP_ONEREQ_num(req->tbsRequest.requestList); }

OCSP_ONEREQ *OCSP_request_onereq_get0(OCSP_REQUEST *req, int i) {
  return sk_OCSP_ONEREQ_value(req->tbsRequest.requestList, i);
}

OCSP_CERTID *OCSP_onereq_get0_id(OCSP_ONEREQ *one) { return one->reqCert; }

int OCSP_request_is_signed(OCSP_REQUEST *req) { return req->optionalSignature != nullptr ? 1 : 0; }

}  // extern "C"
