// The responder's side: single responses added to a basic response, the
// responder id by name or by key hash, signing the response data, and the
// outer response that carries a status and the packed basic response.
#include <cstring>

#include "crypto/ocsp/ocsp_local.h"
#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"

namespace {

using krvn::ocsp::kKeyHashLength;

// Builds a response from the inside out. OCSP_basic_add1_status appends entries, OCSP_basic_sign
// or OCSP_basic_sign_ctx fills in the responder id and time and signs, and OCSP_response_create
// packs the result into the outer message. That order matters: the signature covers the response
// data, so entries added after signing are not covered, and changes made after packing do not
// reach the packed copy. The responder id setters and matchers share one key hash, so an id set by
// key can be matched again from the same certificate.
constexpr int kNidBasicResponse = 365;

// The value a single response's status carries: revocation details, or a
// NULL for good and unknown. The selector is set last, so a status that is
// refused leaves the record as it was made.
int fill_status(OCSP_CERTSTATUS *cs, int status, int reason, const ASN1_TIME *revtime) {
  switch (status) {
    case V_OCSP_CERTSTATUS_REVOKED: {
      // A revoked status must say when, so a missing time is refused before anything is allocated.
      KRVN_RAISE_RETURN_IF(revtime == nullptr, ERR_LIB_OCSP, OCSP_R_NO_REVOKED_TIME, 0);
      OCSP_REVOKEDINFO *ri = OCSP_REVOKEDINFO_new();
      if (ri == nullptr) return 0;
      // The details are attached to cs before the steps that can still fail, so those returns need
      // no free of their own. A failure past here leaves cs marked revoked, and
      // OCSP_basic_add1_status then drops the whole entry.
      cs->value.revoked = ri;
      cs->type = status;
      if (ASN1_TIME_to_generalizedtime(revtime, &ri->revocationTime) == nullptr) return 0;
      // NOSTATUS means that no reason was given; the field is left out, and no reason is encoded.
      if (reason == OCSP_REVOKED_STATUS_NOSTATUS) return 1;
      ri->revocationReason = ASN1_ENUMERATED_new();
      return ri->revocationReason != nullptr && ASN1_ENUMERATED_set(ri->revocationReason, reason) != 0 ? 1 : 0;
    }
    case V_OCSP_CERTSTATUS_GOOD:
    case V_OCSP_CERTSTATUS_UNKNOWN:
      cs->value.good = ASN1_NULL_new();
      if (cs->value.good == nullptr) return 0;
      cs->type = status;
      return 1;
    default:
      return 0;
  }
}

// Releases the responder id's value by the kind it has.
void clear_respid(OCSP_RESPID *respid) {
  if (respid->type == V_OCSP_RESPID_NAME)
    X509_NAME_free(respid->value.byName);
  else if (respid->type == V_OCSP_RESPID_KEY)
    ASN1_OCTET_STRING_free(respid->value.byKey);
  // The type is left as it was, so each caller must set a new type and value straight after.
  respid->value.byName = nullptr;
}

}  // namespace

extern "C" {

// With a null bs the result carries just the status, as error answers do. Otherwise bs is encoded
// into the response and stays the caller's.
OCSP_RESPONSE *OCSP_response_create(int status, OCSP_BASICRESP *bs) {
  krvn::Owned<OCSP_RESPONSE, OCSP_RESPONSE_free> rsp(OCSP_RESPONSE_new());
  if (!rsp || ASN1_ENUMERATED_set(rsp->responseStatus, status) == 0) return nullptr;
  if (bs == nullptr) return rsp.release();
  rsp->responseBytes = OCSP_RESPBYTES_new();
  OCSP_RESPBYTES *rb = rsp->responseBytes;
  if (rb == nullptr) return nullptr;
  // The type object made with the record is released before its slot is overwritten, or it would
  // leak.
  ASN1_OBJECT_free(rb->responseType);
  rb->responseType = OBJ_nid2obj(kNidBasicResponse);
  if (rb->responseType == nullptr || ASN1_item_pack(bs, OCSP_BASICRESP_it(), &rb->response) == nullptr)
    return nullptr;
  return rsp.release();
}

// Appends one entry and returns it, or null on failure. The entry belongs to rsp, so the caller
// may add to it but must not free it. cid is copied and remains the caller's.
OCSP_SINGLERESP *OCSP_basic_add1_status(OCSP_BASICRESP *rsp, OCSP_CERTID *cid, int status, int reason,
                                        ASN1_TIME *revtime, ASN1_TIME *thisupd, ASN1_TIME *nextupd) {
  OCSP_RESPDATA *rd = &rsp->tbsResponseData;
  // The list is created on first use, and it stays in place, empty, if a later step fails.
  if (rd->responses == nullptr) {
    rd->responses = sk_OCSP_SINGLERESP_new_null();
    if (rd->responses == nullptr) return nullptr;
  }
  krvn::Owned<OCSP_SINGLERESP, OCSP_SINGLERESP_free> single(OCSP_SINGLERESP_new());
  if (!single) return nullptr;
  // A null thisUpdate is the current time.
  if (ASN1_TIME_to_generalizedtime(thisupd, &single->thisUpdate) == nullptr) return nullptr;
  // A null nextupd leaves the optional field out, unlike a null thisupd.
  if (nextupd != nullptr && ASN1_TIME_to_generalizedtime(nextupd, &single->nextUpdate) == nullptr) return nullptr;
  // The identifier that came with the new entry is freed to make room for the copy.
  OCSP_CERTID_free(single->certId);
  single->certId = OCSP_CERTID_dup(cid);
  if (single->certId == nullptr || fill_status(single->certStatus, status, reason, revtime) == 0) return nullptr;
  // Ownership passes to the list only once the push succeeds; until then single frees the entry on
  // every return.
  if (sk_OCSP_SINGLERESP_push(rd->responses, single.get()) == 0) return nullptr;
  return single.release();
}

int OCSP_basic_add1_cert(OCSP_BASICRESP *resp, X509 *cert) {
  return krvn_x509_add_cert_new(&resp->certs, cert, X509_ADD_FLAG_UP_REF);
}

// The copy is made before the old value is cleared, so a failure leaves the previous responder id
// intact.
int OCSP_RESPID_set_by_name(OCSP_RESPID *respid, X509 *cert) {
  X509_NAME *copy = X509_NAME_dup(X509_get0_subject_name(cert));
  if (copy == nullptr) return 0;
  clear_respid(respid);
  respid->type = V_OCSP_RESPID_NAME;
  respid->value.byName = copy;
  return 1;
}

// Hash and string are both ready before the old id is cleared, so here too a failure changes
// nothing in respid.
int OCSP_RESPID_set_by_key_ex(OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq) {
  unsigned char md[kKeyHashLength];
  if (krvn::ocsp::key_hash(cert, libctx, propq, md) == 0) return 0;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> hash(ASN1_OCTET_STRING_new());
  if (!hash || ASN1_OCTET_STRING_set(hash.get(), md, kKeyHashLength) == 0) return 0;
  clear_respid(respid);
  respid->type = V_OCSP_RESPID_KEY;
  respid->value.byKey = hash.release();
  return 1;
}

// Takes the library context and property query from the certificate, hence the null check before
// they are read.
int OCSP_RESPID_set_by_key(OCSP_RESPID *respid, X509 *cert) {
  if (cert == nullptr) return 0;
  return OCSP_RESPID_set_by_key_ex(respid, cert, krvn::ocsp::cert_libctx(cert), krvn::ocsp::cert_propq(cert));
}

// Returns 1 on a match and 0 otherwise. A failed hash also gives 0, so callers cannot tell it from
// a mismatch.
int OCSP_RESPID_match_ex(OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq) {
  if (respid->type == V_OCSP_RESPID_KEY) {
    const ASN1_OCTET_STRING *given = respid->value.byKey;
    // The length is checked first because the comparison below reads exactly kKeyHashLength bytes
    // of the given value.
    if (given == nullptr || given->length != kKeyHashLength) return 0;
    unsigned char md[kKeyHashLength];
    if (krvn::ocsp::key_hash(cert, libctx, propq, md) == 0) return 0;
    return std::memcmp(given->data, md, kKeyHashLength) == 0 ? 1 : 0;
  }
  if (respid->type == V_OCSP_RESPID_NAME) {
    if (respid->value.byName == nullptr) return 0;
    return X509_NAME_compare(respid->value.byName, X509_get0_subject_name(cert)) == 0 ? 1 : 0;
  }
  return 0;
}

int OCSP_RESPID_match(OCSP_RESPID *respid, X509 *cert) {
  if (cert == nullptr) return 0;
  return OCSP_RESPID_match_ex(respid, cert, krvn::ocsp::cert_libctx(cert), krvn::ocsp::cert_propq(cert));
}

// A failure leaves what was already set (certificates, responder id,
// time): the caller discards the response either way.
int OCSP_basic_sign_ctx(OCSP_BASICRESP *brsp, X509 *signer, EVP_MD_CTX *ctx, KORVANE_STACK_OF(X509) *certs,
                        unsigned long flags) {
  // The signing key is taken from ctx, which must already be set up for signing. Key and
  // certificate are checked against each other before brsp is touched.
  EVP_PKEY_CTX *pctx = ctx != nullptr ? EVP_MD_CTX_get_pkey_ctx(ctx) : nullptr;
  KRVN_RAISE_RETURN_IF(pctx == nullptr, ERR_LIB_OCSP, OCSP_R_NO_SIGNER_KEY, 0);
  const EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(pctx);
  KRVN_RAISE_RETURN_IF(pkey == nullptr || X509_check_private_key(signer, pkey) == 0, ERR_LIB_OCSP,
                       OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, 0);
  // The certificates lie outside the signed data; they only help a verifier find the signer.
  if ((flags & OCSP_NOCERTS) == 0 && krvn::ocsp::add1_signer_certs(&brsp->certs, signer, certs) == 0) return 0;
  OCSP_RESPDATA *rd = &brsp->tbsResponseData;
  OCSP_RESPID *rid = &rd->responderId;
  // The id and the time are part of the signed data, so both have to be in place before the
  // signing call below.
  const int set = (flags & OCSP_RESPID_KEY) != 0 ? OCSP_RESPID_set_by_key(rid, signer)
                                                  : OCSP_RESPID_set_by_name(rid, signer);
  if (set == 0) return 0;
  // With OCSP_NOTIME, producedAt keeps whatever value the caller gave it.
  if ((flags & OCSP_NOTIME) == 0 && X509_set_time_now_plus(rd->producedAt, 0) == nullptr) return 0;
  return ASN1_item_sign_ctx(OCSP_RESPDATA_it(), &brsp->signatureAlgorithm, nullptr, brsp->signature, rd, ctx) > 0
             ? 1
             : 0;
}

// Sets up a signing context for key and lets OCSP_basic_sign_ctx do the rest. The context lives
// only for this call.
int OCSP_basic_sign(OCSP_BASICRESP *brsp, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst,
                    KORVANE_STACK_OF(X509) *certs, unsigned long flags) {
  krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
  if (!ctx) return 0;
  // A null dgst passes a null name, which leaves the choice of digest to EVP_DigestSignInit_ex.
  const char *mdname = dgst != nullptr ? EVP_MD_get0_name(dgst) : nullptr;
  if (EVP_DigestSignInit_ex(ctx.get(), nullptr, mdname, krvn::ocsp::cert_libctx(signer),
                            krvn::ocsp::cert_propq(signer), key, nullptr) <= 0)
    return 0;
  return OCSP_basic_sign_ctx(brsp, signer, ctx.get(), certs, flags);
}

}  // extern "C"
