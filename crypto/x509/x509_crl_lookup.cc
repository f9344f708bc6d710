// Revocation look-ups and the list's signature check, through the list's
// method; the built-in method sorts the entries once under the list's lock
// and then searches them by bisection.
#include <cstring>

#include "include/internal/x509_crl.h"
#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr int32_t kReasonRemoveFromCrl = 8;

// The issuer test of one entry. A direct entry belongs to the list's own
// issuer; an entry of an indirect list to the directory names it carries,
// against which the name asked for (else the list's issuer) is held.
bool issuer_matches(const X509_CRL *crl, const X509_REVOKED *rev, const X509_NAME *issuer) {
  if (rev->issuer == nullptr) return issuer == nullptr || X509_NAME_compare(issuer, crl->crl.issuer) == 0;
  const X509_NAME *wanted = issuer != nullptr ? issuer : crl->crl.issuer;
  for (int i = 0; i < sk_GENERAL_NAME_num(rev->issuer); ++i) {
    const GENERAL_NAME *gen = sk_GENERAL_NAME_value(rev->issuer, i);
    if (gen->type == GEN_DIRNAME && X509_NAME_compare(wanted, gen->d.directoryName) == 0) return true;
  }
  return false;
}

// The first index whose serial is not below serial.
int lower_bound(const KORVANE_STACK_OF(X509_REVOKED) *list, const ASN1_INTEGER *serial) {
  int lo = 0;
  int hi = sk_X509_REVOKED_num(list);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ASN1_STRING_cmp(&sk_X509_REVOKED_value(list, mid)->serialNumber, serial) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

extern "C" {

int krvn_x509_crl_default_lookup(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial,
                                 const X509_NAME *issuer) {
  KORVANE_STACK_OF(X509_REVOKED) *list = crl->crl.revoked;
  if (list == nullptr) return 0;
  // The sort is the only write a look-up makes; after it every task only
  // reads the list. Even the sorted mark is read under the lock, as another
  // task may be setting it.
  if (CRYPTO_THREAD_read_lock(crl->lock) == 0) return 0;
  const bool sorted = sk_X509_REVOKED_is_sorted(list) != 0;
  CRYPTO_THREAD_unlock(crl->lock);
  if (!sorted) {
    if (CRYPTO_THREAD_write_lock(crl->lock) == 0) return 0;
    sk_X509_REVOKED_sort(list);
    CRYPTO_THREAD_unlock(crl->lock);
  }
  for (int i = lower_bound(list, serial); i < sk_X509_REVOKED_num(list); ++i) {
    X509_REVOKED *rev = sk_X509_REVOKED_value(list, i);
    if (ASN1_STRING_cmp(&rev->serialNumber, serial) != 0) return 0;
    if (!issuer_matches(crl, rev, issuer)) continue;
    if (ret != nullptr) *ret = rev;
    return rev->reason == kReasonRemoveFromCrl ? 2 : 1;
  }
  return 0;
}

int krvn_x509_crl_default_verify(X509_CRL *crl, EVP_PKEY *pk) {
  // The outer algorithm is not signed: one that differs from the signed
  // one is a forgery or a fault, and the signature is not checked.
  if (X509_ALGOR_cmp(&crl->sig_alg, &crl->crl.sig_alg) != 0) return 0;
  return ASN1_item_verify_ex(X509_CRL_INFO_it(), &crl->sig_alg, &crl->signature, &crl->crl, nullptr, pk,
                             crl->libctx, crl->propq);
}

int X509_CRL_verify(X509_CRL *crl, EVP_PKEY *pk) {
  if (crl->meth->crl_verify == nullptr) return 0;
  return krvn_call(crl->meth->crl_verify, crl, pk);
}

int X509_CRL_get0_by_serial(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial) {
  if (crl->meth->crl_lookup == nullptr) return 0;
  return krvn_call(crl->meth->crl_lookup, crl, ret, serial, static_cast<const X509_NAME *>(nullptr));
}

int X509_CRL_get0_by_cert(X509_CRL *crl, X509_REVOKED **ret, X509 *x) {
  if (crl->meth->crl_lookup == nullptr) return 0;
  return krvn_call(crl->meth->crl_lookup, crl, ret, X509_get0_serial_number(x),
                   static_cast<const X509_NAME *>(X509_get0_issuer_name(x)));
}

}  // extern "C"
