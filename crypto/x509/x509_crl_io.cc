// Signing a list, its digest (the fingerprint kept from decoding answers
// SHA-1), and reading and writing it as DER on a stream.
#include <cstring>

#include "crypto/x509/x509_local.h"
#include "include/internal/asn1_digest.h"
#include "include/internal/err.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

// A list signed in memory is put to use at once (stores, deltas): it
// gets what decoding would derive from its new bytes, so a delta built
// here never passes for a complete list, nor a stale number for its own.
int signed_and_derived(X509_CRL *crl, int signed_len) {
  if (signed_len <= 0) return signed_len;
  KRVN_RAISE_RETURN_IF(krvn_x509_crl_refresh_derived(crl) == 0, ERR_LIB_X509, ERR_R_X509_LIB, 0);
  return signed_len;
}

}  // namespace

extern "C" {

int X509_CRL_sign(X509_CRL *crl, EVP_PKEY *pkey, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(crl == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The signature covers the body as its fields are now, not as it was read.
  crl->crl.enc.modified = 1;
  return signed_and_derived(crl, ASN1_item_sign_ex(X509_CRL_INFO_it(), &crl->crl.sig_alg, &crl->sig_alg,
                                                   &crl->signature, &crl->crl, nullptr, pkey, md, crl->libctx,
                                                   crl->propq));
}

int X509_CRL_sign_ctx(X509_CRL *crl, EVP_MD_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(crl == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  crl->crl.enc.modified = 1;
  return signed_and_derived(
      crl, ASN1_item_sign_ctx(X509_CRL_INFO_it(), &crl->crl.sig_alg, &crl->sig_alg, &crl->signature, &crl->crl, ctx));
}

int X509_CRL_digest(const X509_CRL *crl, const EVP_MD *md, unsigned char *out, unsigned int *len) {
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (EVP_MD_is_a(md, "SHA1") != 0 && (crl->flags & kCrlDerived) != 0 && (crl->flags & kCrlNoFingerprint) == 0) {
    memcpy(out, crl->sha1_hash, sizeof(crl->sha1_hash));
    if (len != nullptr) *len = sizeof(crl->sha1_hash);
    return 1;
  }
  return krvn_asn1_item_digest_ex(X509_CRL_it(), md, const_cast<X509_CRL *>(crl), out, len, crl->libctx, crl->propq);
}

X509_CRL *d2i_X509_CRL_bio(BIO *bp, X509_CRL **crl) {
  ASN1_VALUE *slot = crl != nullptr ? reinterpret_cast<ASN1_VALUE *>(*crl) : nullptr;
  void *got = ASN1_item_d2i_bio(X509_CRL_it(), bp, crl != nullptr ? &slot : nullptr);
  if (crl != nullptr) *crl = reinterpret_cast<X509_CRL *>(slot);
  return static_cast<X509_CRL *>(got);
}

int i2d_X509_CRL_bio(BIO *bp, const X509_CRL *crl) { return ASN1_item_i2d_bio(X509_CRL_it(), bp, crl); }

}  // extern "C"
