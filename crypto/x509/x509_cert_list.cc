// Certificate lists as chains and stores build them: additions with their
// flags, copies that hold references, and the searches by issuer and
// serial or by subject.
#include "include/internal/err.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"

namespace {

bool already_listed(KORVANE_STACK_OF(X509) *sk, const X509 *cert) {
  const int n = sk_X509_num(sk);
  for (int i = 0; i < n; i++) {
    const X509 *member = sk_X509_value(sk, i);
    // The pointer test spares a full comparison for the same record. A comparison that fails with
    // -2 counts as different.
    if (member == cert || X509_compare_certs(member, cert) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" {

// Returns 1 also when a flag makes it skip the certificate, so 1 does not prove that the list
// grew. A null cert gives 0 with no error raised.
int X509_add_cert(KORVANE_STACK_OF(X509) *sk, X509 *cert, int flags) {
  KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (cert == nullptr) return 0;
  if ((flags & X509_ADD_FLAG_NO_DUP) != 0 && already_listed(sk, cert)) return 1;
  if ((flags & X509_ADD_FLAG_NO_SS) != 0) {
    const int r = X509_self_signed(cert, 0);
    // A self-signed certificate is skipped as a success; a negative result, where the check itself
    // failed, is a failure.
    if (r != 0) return r > 0 ? 1 : 0;
  }
  // In a list of three, appending inserts at 3 and prepending at 0.
  const int where = (flags & X509_ADD_FLAG_PREPEND) != 0 ? 0 : sk_X509_num(sk);
  KRVN_RAISE_RETURN_IF(sk_X509_insert(sk, cert, where) == 0, ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  if ((flags & X509_ADD_FLAG_UP_REF) != 0) X509_add_ref(cert);
  return 1;
}

// Makes the list on first use. It stays in *sk even if the add then fails or skips the
// certificate, so the caller has to free it either way.
int krvn_x509_add_cert_new(KORVANE_STACK_OF(X509) **sk, X509 *cert, int flags) {
  if (*sk == nullptr) {
    *sk = sk_X509_new_null();
    KRVN_RAISE_RETURN_IF(*sk == nullptr, ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  return X509_add_cert(*sk, cert, flags);
}

// Stops at the first failure and leaves the certificates added so far in the list.
int krvn_x509_add_all_certs_new(KORVANE_STACK_OF(X509) **sk, KORVANE_STACK_OF(X509) *certs, int flags) {
  const int n = sk_X509_num(certs);
  // Added last to first at the front, they keep their order there.
  const bool prepend = (flags & X509_ADD_FLAG_PREPEND) != 0;
  for (int i = 0; i < n; i++) {
    X509 *cert = sk_X509_value(certs, prepend ? n - 1 - i : i);
    if (krvn_x509_add_cert_new(sk, cert, flags) == 0) return 0;
  }
  return 1;
}

int X509_add_certs(KORVANE_STACK_OF(X509) *sk, KORVANE_STACK_OF(X509) *certs, int flags) {
  KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Passing the address of the local parameter is enough: sk is not null, so no new list is made
  // that the caller would miss.
  return krvn_x509_add_all_certs_new(&sk, certs, flags);
}

KORVANE_STACK_OF(X509) *X509_chain_dup_with_refs(KORVANE_STACK_OF(X509) *chain) {
  // Copies the pointers only; the loop below then takes a reference for each entry, so that the
  // copy can outlive the original.
  KORVANE_STACK_OF(X509) *copy = sk_X509_dup(chain);
  if (copy == nullptr) return nullptr;
  const int n = sk_X509_num(copy);
  for (int i = 0; i < n; i++) {
    if (X509_add_ref(sk_X509_value(copy, i)) != 0) continue;
    // A count that cannot grow belongs to a record on its way out, not
    // ours to drop; the references taken before it are.
    for (int j = 0; j < i; j++) X509_free(sk_X509_value(copy, j));
    // Frees the list alone, as the references taken have just been dropped.
    sk_X509_free(copy);
    return nullptr;
  }
  return copy;
}

// Drops one reference per entry along with the list, so it suits only lists that own their
// entries, such as those from X509_chain_dup_with_refs.
void X509_stack_free_all(KORVANE_STACK_OF(X509) *sk) { sk_X509_pop_free(sk, X509_free); }

X509 *X509_find_by_issuer_and_serial(KORVANE_STACK_OF(X509) *sk, const X509_NAME *name,
                                     const ASN1_INTEGER *serial) {
  const int n = sk_X509_num(sk);
  for (int i = 0; i < n; i++) {
    X509 *x = sk_X509_value(sk, i);
    // A serial number is unique only within one issuer, so both must match.
    if (ASN1_INTEGER_cmp(X509_get0_serial_number(x), serial) == 0 &&
        X509_NAME_compare(X509_get0_issuer_name(x), name) == 0)
      return x;
  }
  return nullptr;
}

// Returns the first match without taking a reference; further certificates with the same subject
// are not reported.
X509 *X509_find_by_subject(KORVANE_STACK_OF(X509) *sk, const X509_NAME *name) {
  const int n = sk_X509_num(sk);
  for (int i = 0; i < n; i++) {
    X509 *x = sk_X509_value(sk, i);
    if (X509_NAME_compare(X509_get0_subject_name(x), name) == 0) return x;
  }
  return nullptr;
}

}  // extern "C"
