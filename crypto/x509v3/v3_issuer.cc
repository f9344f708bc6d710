// Whether one certificate may have issued another: names, key
// identifiers, the signature algorithm against the issuer's key and the
// issuer's key usage. Chain building asks these before it checks any
// signature.
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidRsassaPss = 912;

}  // namespace

extern "C" {

int krvn_x509_sigalg_fits_key(const EVP_PKEY *pkey, const X509 *subject) {
  if (pkey == nullptr) return X509_V_ERR_NO_ISSUER_PUBLIC_KEY;
  int md_nid = NID_undef, pkey_nid = NID_undef;
  if (OBJ_find_sigid_algs(X509_get_signature_nid(subject), &md_nid, &pkey_nid) == 0)
    return X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM;
  if (EVP_PKEY_is_a(pkey, OBJ_nid2sn(pkey_nid)) != 0) return X509_V_OK;
  if (pkey_nid == kNidRsassaPss && EVP_PKEY_is_a(pkey, "RSA") != 0) return X509_V_OK;
  return X509_V_ERR_SIGNATURE_ALGORITHM_MISMATCH;
}

int X509_check_akid(const X509 *issuer, const AUTHORITY_KEYID *akid) {
  if (akid == nullptr) return X509_V_OK;
  if (akid->keyid != nullptr && issuer->skid != nullptr &&
      ASN1_OCTET_STRING_cmp(akid->keyid, issuer->skid) != 0)
    return X509_V_ERR_AKID_SKID_MISMATCH;
  if (akid->serial != nullptr && ASN1_INTEGER_cmp(X509_get0_serial_number(issuer), akid->serial) != 0)
    return X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH;
  if (akid->issuer != nullptr) {
    const X509_NAME *dir = nullptr;
    for (int i = 0; i < sk_GENERAL_NAME_num(akid->issuer) && dir == nullptr; ++i) {
      const GENERAL_NAME *gen = sk_GENERAL_NAME_value(akid->issuer, i);
      if (gen->type == GEN_DIRNAME) dir = gen->d.dirn;
    }
    if (dir != nullptr && X509_NAME_compare(dir, X509_get0_issuer_name(issuer)) != 0)
      return X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH;
  }
  return X509_V_OK;
}

int krvn_x509_likely_issued(X509 *issuer, X509 *subject) {
  if (X509_NAME_compare(X509_get0_subject_name(issuer), X509_get0_issuer_name(subject)) != 0)
    return X509_V_ERR_SUBJECT_ISSUER_MISMATCH;
  if (!krvn_x509v3_cache_extensions(issuer) || !krvn_x509v3_cache_extensions(subject))
    return X509_V_ERR_UNSPECIFIED;
  if (const int ret = X509_check_akid(issuer, subject->akid); ret != X509_V_OK) return ret;
  return krvn_x509_sigalg_fits_key(X509_get0_public_key(issuer), subject);
}

int krvn_x509_signing_allowed(const X509 *issuer, const X509 *subject) {
  const bool has_ku = (issuer->ex_flags & EXFLAG_KUSAGE) != 0;
  if ((subject->ex_flags & EXFLAG_PROXY) != 0) {
    if (has_ku && (issuer->ex_kusage & KU_DIGITAL_SIGNATURE) == 0)
      return X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE;
  } else if (has_ku && (issuer->ex_kusage & KU_KEY_CERT_SIGN) == 0) {
    return X509_V_ERR_KEYUSAGE_NO_CERTSIGN;
  }
  return X509_V_OK;
}

int X509_check_issuer_of(X509 *issuer, X509 *subject) {
  if (const int ret = krvn_x509_likely_issued(issuer, subject); ret != X509_V_OK) return ret;
  return krvn_x509_signing_allowed(issuer, subject);
}

}  // extern "C"
