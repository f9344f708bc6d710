// Building a delta CRL from two complete CRLs of the same issuer and
// scope: the newer one's header and extensions, the entries the base
// lacks, and a critical delta indicator naming the base's number.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "include/internal/err.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

constexpr int kNidDeltaCrlIndicator = 140;

// The reason that makes the two CRLs unfit for a delta, 0 when none.
int unfit_reason(X509_CRL *base, X509_CRL *newer, EVP_PKEY *skey) {
  if (base->base_crl_number != nullptr || newer->base_crl_number != nullptr) return X509_R_CRL_ALREADY_DELTA;
  if (base->crl_number == nullptr || newer->crl_number == nullptr) return X509_R_NO_CRL_NUMBER;
  if (X509_NAME_compare(X509_CRL_get_issuer(base), X509_CRL_get_issuer(newer)) != 0) return X509_R_ISSUER_MISMATCH;
  if (krvn_x509_crl_extension_match(base, newer, kNidCrlAuthorityKeyId) == 0) return X509_R_AKID_MISMATCH;
  if (krvn_x509_crl_extension_match(base, newer, kNidCrlIssuingDistPoint) == 0) return X509_R_IDP_MISMATCH;
  if (ASN1_INTEGER_cmp(newer->crl_number, base->crl_number) <= 0) return X509_R_NEWER_CRL_NOT_NEWER;
  if (skey != nullptr && (X509_CRL_verify(base, skey) <= 0 || X509_CRL_verify(newer, skey) <= 0))
    return X509_R_CRL_VERIFY_FAILURE;
  return 0;
}

bool copy_header(X509_CRL *crl, X509_CRL *base, X509_CRL *newer) {
  if (X509_CRL_set_version(crl, 1) == 0 || X509_CRL_set_issuer_name(crl, X509_CRL_get_issuer(newer)) == 0 ||
      X509_CRL_set1_lastUpdate(crl, X509_CRL_get0_lastUpdate(newer)) == 0)
    return false;
  if (const ASN1_TIME *next = X509_CRL_get0_nextUpdate(newer); next != nullptr) {
    if (X509_CRL_set1_nextUpdate(crl, next) == 0) return false;
  }
  if (X509_CRL_add1_ext_i2d(crl, kNidDeltaCrlIndicator, base->crl_number, 1, 0) == 0) return false;
  // The newer CRL's own number comes along with its extensions.
  for (int i = 0; i < X509_CRL_count_exts(newer); ++i) {
    if (X509_CRL_add_ext(crl, X509_CRL_ext_at(newer, i), -1) == 0) return false;
  }
  return true;
}

}  // namespace

extern "C" {

X509_CRL *X509_CRL_diff(X509_CRL *base, X509_CRL *newer, EVP_PKEY *skey, const EVP_MD *md, unsigned int flags) {
  (void)flags;
  KRVN_RAISE_RETURN_IF(base == nullptr || newer == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (const int reason = unfit_reason(base, newer, skey); reason != 0) {
    ERR_raise(ERR_LIB_X509, reason);
    return nullptr;
  }
  X509_CRL *crl = X509_CRL_new_with_libctx(base->libctx, base->propq);
  bool ok = crl != nullptr && copy_header(crl, base, newer);
  KORVANE_STACK_OF(X509_REVOKED) *entries = X509_CRL_get_revoked(newer);
  for (int i = 0; ok && i < sk_X509_REVOKED_num(entries); ++i) {
    const X509_REVOKED *rev = sk_X509_REVOKED_value(entries, i);
    if (X509_CRL_get0_by_serial(base, nullptr, &rev->serialNumber) != 0) continue;
    X509_REVOKED *copy = X509_REVOKED_dup(rev);
    if (copy == nullptr) {
      ERR_raise(ERR_LIB_X509, ERR_R_ASN1_LIB);
      X509_CRL_free(crl);
      return nullptr;
    }
    if (X509_CRL_add0_revoked(crl, copy) == 0) {
      X509_REVOKED_free(copy);
      ok = false;
    }
  }
  // Signing derives the cached fields; an unsigned delta needs them too,
  // or a store would take it for a complete list.
  if (ok)
    ok = skey != nullptr && md != nullptr ? X509_CRL_sign(crl, skey, md) != 0 : krvn_x509_crl_refresh_derived(crl) != 0;
  if (!ok) {
    ERR_raise(ERR_LIB_X509, ERR_R_X509_LIB);
    X509_CRL_free(crl);
    return nullptr;
  }
  return crl;
}

}  // extern "C"
