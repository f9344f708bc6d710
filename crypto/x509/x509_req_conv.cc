// A request turned into a self-issued certificate, and a certificate into
// a request for the same subject and key.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_pubkey.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// A certificate's stored version 2 is X.509 version 3.
constexpr long kVersion3 = 2;

// Keys whose signature scheme has its own hash (Ed25519, Ed448) say so by
// naming no default digest as mandatory.
bool signs_without_digest(EVP_PKEY *pkey) {
  char name[80] = "";
  return EVP_PKEY_get_default_digest_name(pkey, name, sizeof name) == 2 &&
         (name[0] == '\0' || std::strcmp(name, "UNDEF") == 0);
}

bool set_validity(X509 *x, int days) {
  const time_t now = static_cast<time_t>(rt_time(nullptr));
  x->cert_info.enc.modified = 1;
  return ASN1_TIME_adj(x->cert_info.validity.notBefore, now, 0, 0) != nullptr &&
         ASN1_TIME_adj(x->cert_info.validity.notAfter, now, days, 0) != nullptr;
}

bool sign_cert(X509 *x, EVP_PKEY *pkey) {
  return X509_sign(x, pkey, signs_without_digest(pkey) ? nullptr : EVP_sha256()) > 0;
}

}  // namespace

extern "C" {

X509 *X509_REQ_to_X509(X509_REQ *r, int days, EVP_PKEY *pkey) {
  X509 *ret = X509_new();
  KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
  const X509_NAME *subject = X509_REQ_get0_subject_name(r);
  EVP_PKEY *reqkey = X509_REQ_get0_public_key(r);
  const bool ok = (sk_X509_ATTRIBUTE_num(r->req_info.attributes) <= 0 || X509_set_version(ret, kVersion3) != 0) &&
                  X509_set_subject_name(ret, subject) != 0 && X509_set_issuer_name(ret, subject) != 0 &&
                  set_validity(ret, days) && reqkey != nullptr && X509_set_public_key(ret, reqkey) != 0 &&
                  sign_cert(ret, pkey);
  if (!ok) {
    X509_free(ret);
    return nullptr;
  }
  return ret;
}

X509_REQ *X509_to_X509_REQ(X509 *x, EVP_PKEY *pkey, const EVP_MD *md) {
  X509_REQ *ret = X509_REQ_new_with_libctx(x->libctx, x->propq);
  KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
  EVP_PKEY *key = X509_PUBKEY_get0(x->cert_info.key);
  const bool ok = X509_REQ_set_version(ret, 0) != 0 && X509_REQ_set_subject_name(ret, x->cert_info.subject) != 0 &&
                  key != nullptr && X509_REQ_set_pubkey(ret, key) != 0 &&
                  (pkey == nullptr || X509_REQ_sign(ret, pkey, md) > 0);
  if (!ok) {
    X509_REQ_free(ret);
    return nullptr;
  }
  return ret;
}

}  // extern "C"
