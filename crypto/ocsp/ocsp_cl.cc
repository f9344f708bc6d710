// The client's request: entries by certificate identifier, the requestor's
// name, certificates, the signature over the request information, and the
// readers of a request's entries; then the client's reading of a response.
#include <ctime>

#include "crypto/ocsp/ocsp_local.h"
#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// Drops the signature record a failed signing was building.
int drop_signature(OCSP_REQUEST *req) {
  // Clearing the pointer matters as much as the free: OCSP_request_is_signed goes by it, and the
  // request would otherwise keep a dangling record. The 0 lets OCSP_request_sign return this call
  // directly.
  OCSP_SIGNATURE_free(req->optionalSignature);
  req->optionalSignature = nullptr;
  return 0;
}

// The signature over the DER of the request information, in the signer
// certificate's library context.
int sign_info(OCSP_REQUEST *req, OCSP_SIGNATURE *sig, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst) {
  // Checked first, because a signature by another key could not be verified with the certificate
  // that is sent along.
  KRVN_RAISE_RETURN_IF(X509_check_private_key(signer, key) == 0, ERR_LIB_OCSP,
                       OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, 0);
  // The signing call yields the signature's length on success, which is reduced to 1 here.
  return ASN1_item_sign_ex(OCSP_REQINFO_it(), &sig->signatureAlgorithm, nullptr, sig->signature, &req->tbsRequest,
                           nullptr, key, dgst, krvn::ocsp::cert_libctx(signer), krvn::ocsp::cert_propq(signer)) > 0
             ? 1
             : 0;
}

}  // namespace

extern "C" {

// On success the entry takes over cid, and the request, if there is one, takes over the entry; the
// returned pointer is then borrowed. With a null req the entry stands alone and belongs to the
// caller.
OCSP_ONEREQ *OCSP_request_add0_id(OCSP_REQUEST *req, OCSP_CERTID *cid) {
  OCSP_ONEREQ *one = OCSP_ONEREQ_new();
  if (one == nullptr) return nullptr;
  // The new entry comes with an identifier of its own, which would leak if it were just
  // overwritten.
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

// Copies nm, so the caller keeps its own. The new name is complete before the old one is freed, so
// a failed allocation leaves the request as it was.
int OCSP_request_set1_name(OCSP_REQUEST *req, const X509_NAME *nm) {
  GENERAL_NAME *gen = GENERAL_NAME_new();
  if (gen == nullptr) return 0;
  X509_NAME *copy = X509_NAME_dup(nm);
  if (copy == nullptr) {
    GENERAL_NAME_free(gen);
    return 0;
  }
  // From here gen owns copy, and freeing gen frees both.
  GENERAL_NAME_set0_value(gen, GEN_DIRNAME, copy);
  GENERAL_NAME_free(req->tbsRequest.requestorName);
  req->tbsRequest.requestorName = gen;
  return 1;
}

// Creates the signature record when there is none, even for a null cert, and from then on
// OCSP_request_is_signed answers 1. The certificate's reference count is raised, so the caller
// still releases its own reference.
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
  // The requestor name is part of tbsRequest, which the signature covers, so it has to be set
  // before signing.
  if (OCSP_request_set1_name(req, X509_get0_subject_name(signer)) == 0) return 0;
  // Any earlier record goes, along with certificates put there by OCSP_request_add1_cert; extra
  // certificates are passed in certs or added after this call.
  OCSP_SIGNATURE_free(req->optionalSignature);
  req->optionalSignature = OCSP_SIGNATURE_new();
  OCSP_SIGNATURE *sig = req->optionalSignature;
  if (sig == nullptr) return 0;
  // Without a key the record keeps an empty algorithm and signature.
  if (key != nullptr && sign_info(req, sig, signer, key, dgst) == 0) return drop_signature(req);
  // The certificates lie outside the signed tbsRequest, so attaching them after the signature does
  // not invalidate it.
  if ((flags & OCSP_NOCERTS) == 0 && krvn::ocsp::add1_signer_certs(&sig->certs, signer, certs) == 0)
    return drop_signature(req);
  return 1;
}

int OCSP_request_onereq_count(OCSP_REQUEST *req) { return sk_OCSP_ONEREQ_num(req->tbsRequest.requestList); }

// The entry still belongs to the request and must not be freed by the caller; indexes run from 0
// to OCSP_request_onereq_count minus 1.
OCSP_ONEREQ *OCSP_request_onereq_get0(OCSP_REQUEST *req, int i) {
  return sk_OCSP_ONEREQ_value(req->tbsRequest.requestList, i);
}

OCSP_CERTID *OCSP_onereq_get0_id(OCSP_ONEREQ *one) { return one->reqCert; }

// Tells only that a signature record exists. It verifies nothing, and a record made without a key
// counts as well.
int OCSP_request_is_signed(OCSP_REQUEST *req) { return req->optionalSignature != nullptr ? 1 : 0; }

}  // extern "C"

namespace {

constexpr int kNidBasicResponse = 365;

// A time the clock comparison cannot place is no finding here: its format
// check has already spoken.
bool later_than(const ASN1_GENERALIZEDTIME *t, time_t ref) { return X509_cmp_time(t, &ref) > 0; }
bool earlier_than(const ASN1_GENERALIZEDTIME *t, time_t ref) { return X509_cmp_time(t, &ref) < 0; }

}  // namespace

extern "C" {

// The responder's outer status, which says whether the request was answered at all. What it says
// about a certificate comes from OCSP_single_get0_status.
int OCSP_response_status(OCSP_RESPONSE *resp) { return static_cast<int>(ASN1_ENUMERATED_get(resp->responseStatus)); }

// Decodes the inner response anew on each call, so every result is a separate structure for the
// caller to free. Null stands for a response without bytes, one of another type, or bytes that do
// not decode.
OCSP_BASICRESP *OCSP_response_get1_basic(OCSP_RESPONSE *resp) {
  const OCSP_RESPBYTES *rb = resp->responseBytes;
  KRVN_RAISE_RETURN_IF(rb == nullptr, ERR_LIB_OCSP, OCSP_R_NO_RESPONSE_DATA, nullptr);
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(rb->responseType) != kNidBasicResponse, ERR_LIB_OCSP,
                       OCSP_R_NOT_BASIC_RESPONSE, nullptr);
  return static_cast<OCSP_BASICRESP *>(ASN1_item_unpack(rb->response, OCSP_BASICRESP_it()));
}

// This and the following get0 readers return pointers into bs, which stay usable only as long as
// bs does.
const OCSP_RESPDATA *OCSP_resp_get0_respdata(const OCSP_BASICRESP *bs) { return &bs->tbsResponseData; }

const X509_ALGOR *OCSP_resp_get0_tbs_sigalg(const OCSP_BASICRESP *bs) { return &bs->signatureAlgorithm; }

const ASN1_OCTET_STRING *OCSP_resp_get0_signature(const OCSP_BASICRESP *bs) { return bs->signature; }

const ASN1_GENERALIZEDTIME *OCSP_resp_get0_produced_at(const OCSP_BASICRESP *bs) {
  return bs->tbsResponseData.producedAt;
}

const KORVANE_STACK_OF(X509) *OCSP_resp_get0_certs(const OCSP_BASICRESP *bs) { return bs->certs; }

// The responder is identified by name or by key hash, never both: the matching output is set and
// the other becomes null. An unknown type returns 0 and writes neither. The results are borrowed
// from bs.
int OCSP_resp_get0_id(const OCSP_BASICRESP *bs, const ASN1_OCTET_STRING **pid, const X509_NAME **pname) {
  const OCSP_RESPID *rid = &bs->tbsResponseData.responderId;
  if (rid->type == V_OCSP_RESPID_NAME) {
    *pname = rid->value.byName;
    *pid = nullptr;
    return 1;
  }
  if (rid->type == V_OCSP_RESPID_KEY) {
    *pid = rid->value.byKey;
    *pname = nullptr;
    return 1;
  }
  return 0;
}

// Makes the same choice as OCSP_resp_get0_id but hands out copies that the caller frees. When the
// copy fails, both outputs are null and the result is 0.
int OCSP_resp_get1_id(const OCSP_BASICRESP *bs, ASN1_OCTET_STRING **pid, X509_NAME **pname) {
  const OCSP_RESPID *rid = &bs->tbsResponseData.responderId;
  if (rid->type == V_OCSP_RESPID_NAME) {
    *pname = X509_NAME_dup(rid->value.byName);
    *pid = nullptr;
    return *pname != nullptr ? 1 : 0;
  }
  if (rid->type == V_OCSP_RESPID_KEY) {
    *pid = ASN1_OCTET_STRING_dup(rid->value.byKey);
    *pname = nullptr;
    return *pid != nullptr ? 1 : 0;
  }
  return 0;
}

// -1 marks a missing response, to keep it apart from 0 for one without entries.
int OCSP_resp_count(OCSP_BASICRESP *bs) {
  if (bs == nullptr) return -1;
  return sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses);
}

OCSP_SINGLERESP *OCSP_resp_get0(OCSP_BASICRESP *bs, int idx) {
  if (bs == nullptr) return nullptr;
  return sk_OCSP_SINGLERESP_value(bs->tbsResponseData.responses, idx);
}

// Searches after index last, so passing each hit back in walks through all matches. With matches
// at 1 and 4, last = -1 gives 1, last = 1 gives 4, and last = 4 gives -1.
int OCSP_resp_find(OCSP_BASICRESP *bs, OCSP_CERTID *id, int last) {
  if (bs == nullptr) return -1;
  const KORVANE_STACK_OF(OCSP_SINGLERESP) *sk = bs->tbsResponseData.responses;
  for (int i = last < 0 ? 0 : last + 1; i < sk_OCSP_SINGLERESP_num(sk); i++) {
    const OCSP_SINGLERESP *single = sk_OCSP_SINGLERESP_value(sk, i);
    if (OCSP_id_cmp(id, single->certId) == 0) return i;
  }
  return -1;
}

const OCSP_CERTID *OCSP_SINGLERESP_get0_id(const OCSP_SINGLERESP *x) { return x->certId; }

// Returns the status type, or -1 for a null entry. revtime and reason are written only for a
// revoked certificate, so callers should set them beforehand or look at the status first. The
// times are borrowed from single, and *nextupd becomes null when the responder gave no next
// update.
int OCSP_single_get0_status(OCSP_SINGLERESP *single, int *reason, ASN1_GENERALIZEDTIME **revtime,
                            ASN1_GENERALIZEDTIME **thisupd, ASN1_GENERALIZEDTIME **nextupd) {
  if (single == nullptr) return -1;
  const OCSP_CERTSTATUS *cst = single->certStatus;
  const int status = cst->type;
  if (status == V_OCSP_CERTSTATUS_REVOKED) {
    const OCSP_REVOKEDINFO *rev = cst->value.revoked;
    if (revtime != nullptr) *revtime = rev->revocationTime;
    if (reason != nullptr)
      *reason = rev->revocationReason != nullptr ? static_cast<int>(ASN1_ENUMERATED_get(rev->revocationReason))
                                                 : OCSP_REVOKED_STATUS_NOSTATUS;
  }
  if (thisupd != nullptr) *thisupd = single->thisUpdate;
  if (nextupd != nullptr) *nextupd = single->nextUpdate;
  return status;
}

int OCSP_resp_find_status(OCSP_BASICRESP *bs, OCSP_CERTID *id, int *status, int *reason,
                          ASN1_GENERALIZEDTIME **revtime, ASN1_GENERALIZEDTIME **thisupd,
                          ASN1_GENERALIZEDTIME **nextupd) {
  // Only the first match is used; further entries for the same certificate have to be reached
  // through OCSP_resp_find. If there is none, the result is 0 and no output is written.
  const int i = OCSP_resp_find(bs, id, -1);
  if (i < 0) return 0;
  const int s = OCSP_single_get0_status(OCSP_resp_get0(bs, i), reason, revtime, thisupd, nextupd);
  if (status != nullptr) *status = s;
  return 1;
}

// Every finding is raised, so a caller sees all that is wrong at once. The
// last step compares the two as times, not as text: a fractional second
// changes a GeneralizedTime's length without changing its place in time.
int OCSP_check_validity(ASN1_GENERALIZEDTIME *thisupd, ASN1_GENERALIZEDTIME *nextupd, long nsec, long maxsec) {
  int ret = 1;
  // Read once, so all comparisons below use the same moment.
  const time_t now = static_cast<time_t>(rt_time(nullptr));
  if (ASN1_GENERALIZEDTIME_check(thisupd) == 0) {
    ERR_raise(ERR_LIB_OCSP, OCSP_R_ERROR_IN_THISUPDATE_FIELD);
    ret = 0;
  } else {
    // nsec is the clock difference allowed in both directions. With now = 1000 and nsec = 300,
    // thisUpdate may be as late as 1300 and nextUpdate as early as 700 before either is reported.
    if (later_than(thisupd, now + nsec)) {
      ERR_raise(ERR_LIB_OCSP, OCSP_R_STATUS_NOT_YET_VALID);
      ret = 0;
    }
    // maxsec limits the age of the answer, and a negative value turns the limit off. With now =
    // 1000 and maxsec = 600, a thisUpdate of 300 is too old. nsec is not added here.
    if (maxsec >= 0 && earlier_than(thisupd, now - maxsec)) {
      ERR_raise(ERR_LIB_OCSP, OCSP_R_STATUS_TOO_OLD);
      ret = 0;
    }
  }
  // Without a nextUpdate there is no expiry to test and no order to compare, so the findings on
  // thisUpdate decide.
  if (nextupd == nullptr) return ret;
  if (ASN1_GENERALIZEDTIME_check(nextupd) == 0) {
    ERR_raise(ERR_LIB_OCSP, OCSP_R_ERROR_IN_NEXTUPDATE_FIELD);
    ret = 0;
  } else if (earlier_than(nextupd, now - nsec)) {
    ERR_raise(ERR_LIB_OCSP, OCSP_R_STATUS_EXPIRED);
    ret = 0;
  }
  // Only -1 means that nextUpdate comes first. A time that cannot be compared gives a different
  // value, and the format checks above have already set ret to 0 for it.
  const int order = ASN1_TIME_compare(nextupd, thisupd);
  KRVN_RAISE_RETURN_IF(order == -1, ERR_LIB_OCSP, OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE, 0);
  return ret;
}

}  // extern "C"
