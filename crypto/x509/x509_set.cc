// The certificate's field setters and getters. Every setter that changes
// the body marks its kept encoding stale, so the body is encoded from its
// fields next time.
#include "include/internal/refcount.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Gives access to a certificate's fields, where setters copy what they are given and getters
// return pointers into the certificate. The setters funnel through set_name, set_time or a direct
// copy, and set cert_info.enc.modified once the field has changed. A setter that fails before
// changing its field leaves the flag alone, so the kept encoding still matches.
// krvn_x509_set1_time takes the flag and the slot as pointers, so it does not depend on the
// certificate type.
void mark_modified(X509 *x) { x->cert_info.enc.modified = 1; }

// The member pointer picks issuer or subject, so both setters share one copy-then-mark sequence.
int set_name(X509 *x, X509_NAME *X509_CINF::*field, const X509_NAME *name) {
  if (x == nullptr) return 0;
  if (X509_NAME_set_copy(&(x->cert_info.*field), name) == 0) return 0;
  mark_modified(x);
  return 1;
}

// A null time is refused here because krvn_x509_set1_time would take it as a request to clear the
// field.
int set_time(X509 *x, ASN1_TIME *X509_VAL::*field, const ASN1_TIME *tm) {
  if (x == nullptr || tm == nullptr) return 0;
  return krvn_x509_set1_time(&x->cert_info.enc.modified, &(x->cert_info.validity.*field), tm);
}

}  // namespace

extern "C" {

// The caller already holds a reference, so a good count after adding is at least 2.
int X509_add_ref(X509 *x) { return krvn::refcount::add(x->references) > 1 ? 1 : 0; }

long X509_get_version(const X509 *x) { return ASN1_INTEGER_get(x->cert_info.version); }

int X509_set_version(X509 *x, long version) {
  if (x == nullptr) return 0;
  // Setting the version already present leaves the kept encoding untouched.
  if (version == X509_get_version(x)) return 1;
  // Version 0 is the field's DER default, and DER leaves defaults out, so the field is removed
  // instead of holding a 0.
  if (version == 0) {
    ASN1_INTEGER_free(x->cert_info.version);
    x->cert_info.version = nullptr;
    mark_modified(x);
    return 1;
  }
  if (x->cert_info.version == nullptr) {
    x->cert_info.version = ASN1_INTEGER_new();
    if (x->cert_info.version == nullptr) return 0;
  }
  // The field is there now: whatever happens next, the kept bytes no
  // longer describe the body.
  mark_modified(x);
  return ASN1_INTEGER_set(x->cert_info.version, version);
}

int X509_set_serial_number(X509 *x, ASN1_INTEGER *serial) {
  if (x == nullptr || serial == nullptr) return 0;
  ASN1_INTEGER *in = &x->cert_info.serialNumber;
  // The serial is embedded in the body, so its contents are copied; copying it onto itself is
  // skipped.
  if (in != serial && ASN1_STRING_copy(in, serial) == 0) return 0;
  mark_modified(x);
  return 1;
}

int X509_set_issuer_name(X509 *x, const X509_NAME *name) { return set_name(x, &X509_CINF::issuer, name); }

int X509_set_subject_name(X509 *x, const X509_NAME *name) { return set_name(x, &X509_CINF::subject, name); }

// Replaces the time in slot with a copy of tm, or clears it when tm is null. modified may be null
// if the caller keeps no such flag.
int krvn_x509_set1_time(int *modified, ASN1_TIME **slot, const ASN1_TIME *tm) {
  if (*slot == tm) return 1;
  ASN1_TIME *copy = nullptr;
  if (tm != nullptr) {
    // The copy is made before the old time is freed, so running out of memory keeps the old value.
    copy = ASN1_TIME_dup(tm);
    if (copy == nullptr) return 0;
  }
  ASN1_TIME_free(*slot);
  *slot = copy;
  if (modified != nullptr) *modified = 1;
  return 1;
}

const ASN1_TIME *X509_get0_notBefore(const X509 *x) { return x->cert_info.validity.notBefore; }

const ASN1_TIME *X509_get0_notAfter(const X509 *x) { return x->cert_info.validity.notAfter; }

// Writing through this pointer does not mark the body modified; code that does so sets the flag
// itself, as set_validity does.
ASN1_TIME *X509_getm_notBefore(const X509 *x) { return x->cert_info.validity.notBefore; }

ASN1_TIME *X509_getm_notAfter(const X509 *x) { return x->cert_info.validity.notAfter; }

int X509_set1_notBefore(X509 *x, const ASN1_TIME *tm) { return set_time(x, &X509_VAL::notBefore, tm); }

int X509_set1_notAfter(X509 *x, const ASN1_TIME *tm) { return set_time(x, &X509_VAL::notAfter, tm); }

int X509_set_public_key(X509 *x, EVP_PKEY *pkey) {
  if (x == nullptr) return 0;
  if (X509_PUBKEY_set(&x->cert_info.key, pkey) == 0) return 0;
  mark_modified(x);
  return 1;
}

X509_PUBKEY *X509_get0_public_key_info(const X509 *x) { return x->cert_info.key; }

ASN1_BIT_STRING *X509_get0_pubkey_bits(const X509 *x) {
  if (x == nullptr || x->cert_info.key == nullptr) return nullptr;
  return x->cert_info.key->public_key;
}

const X509_EXTENSIONS *X509_get0_extensions(const X509 *x) { return x->cert_info.extensions; }

void X509_get0_uids(const X509 *x, const ASN1_BIT_STRING **piuid, const ASN1_BIT_STRING **psuid) {
  if (piuid != nullptr) *piuid = x->cert_info.issuerUID;
  if (psuid != nullptr) *psuid = x->cert_info.subjectUID;
}

// This is the algorithm named inside the signed body; X509_get_signature_type reads the outer
// sig_alg.
const X509_ALGOR *X509_get0_tbs_sigalg(const X509 *x) { return &x->cert_info.signature; }

int X509_get_signature_type(const X509 *x) { return EVP_PKEY_type(OBJ_obj2nid(x->sig_alg.algorithm)); }

}  // extern "C"
