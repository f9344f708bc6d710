// The list's field setters and getters and its entries' accessors. Every
// setter that changes the body marks its kept encoding stale, so the body
// is encoded from its fields next time.
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Both time setters come through here; the member pointer picks the field, and the body's modified
// mark is passed along with it. A null time is refused, so an optional nextUpdate cannot be
// cleared this way.
int set_time(X509_CRL *crl, ASN1_TIME *X509_CRL_INFO::*field, const ASN1_TIME *tm) {
  if (crl == nullptr || tm == nullptr) return 0;
  return krvn_x509_set1_time(&crl->crl.enc.modified, &(crl->crl.*field), tm);
}

}  // namespace

extern "C" {

// The number is the encoded one, one below the version's name: copy_header passes 1 for a v2 list.
// The integer is created on demand, since a body may carry none.
int X509_CRL_set_version(X509_CRL *crl, long version) {
  if (crl == nullptr) return 0;
  if (crl->crl.version == nullptr) {
    crl->crl.version = ASN1_INTEGER_new();
    if (crl->crl.version == nullptr) return 0;
  }
  crl->crl.enc.modified = 1;
  return ASN1_INTEGER_set(crl->crl.version, version);
}

int X509_CRL_set_issuer_name(X509_CRL *crl, const X509_NAME *name) {
  if (crl == nullptr) return 0;
  if (X509_NAME_set_copy(&crl->crl.issuer, name) == 0) return 0;
  // Marked only once the copy has succeeded; a failed copy returns before this.
  crl->crl.enc.modified = 1;
  return 1;
}

int X509_CRL_set1_lastUpdate(X509_CRL *crl, const ASN1_TIME *tm) { return set_time(crl, &X509_CRL_INFO::lastUpdate, tm); }

int X509_CRL_set1_nextUpdate(X509_CRL *crl, const ASN1_TIME *tm) { return set_time(crl, &X509_CRL_INFO::nextUpdate, tm); }

long X509_CRL_get_version(const X509_CRL *crl) { return ASN1_INTEGER_get(crl->crl.version); }

const ASN1_TIME *X509_CRL_get0_lastUpdate(const X509_CRL *crl) { return crl->crl.lastUpdate; }

const ASN1_TIME *X509_CRL_get0_nextUpdate(const X509_CRL *crl) { return crl->crl.nextUpdate; }

// This and the next getter hand out the list's own time for writing. A change made through the
// pointer passes no setter and so leaves the modified mark alone.
ASN1_TIME *X509_CRL_get_lastUpdate(X509_CRL *crl) { return crl->crl.lastUpdate; }

ASN1_TIME *X509_CRL_get_nextUpdate(X509_CRL *crl) { return crl->crl.nextUpdate; }

X509_NAME *X509_CRL_get_issuer(const X509_CRL *crl) { return crl->crl.issuer; }

const X509_EXTENSIONS *X509_CRL_get0_extensions(const X509_CRL *crl) { return crl->crl.extensions; }

// The stack stays the list's own and may be null. The built-in look-up sorts this same stack in
// place, so an index taken before a look-up may name another entry after it.
KORVANE_STACK_OF(X509_REVOKED) *X509_CRL_get_revoked(X509_CRL *crl) { return crl->crl.revoked; }

// Either output may be null. The algorithm is the outer one, which the built-in verify compares
// with the signed one in the body.
void X509_CRL_get0_signature(const X509_CRL *crl, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg) {
  if (psig != nullptr) *psig = &crl->signature;
  if (palg != nullptr) *palg = &crl->sig_alg;
}

int X509_CRL_get_signature_nid(const X509_CRL *crl) { return OBJ_obj2nid(crl->sig_alg.algorithm); }

int i2d_re_X509_CRL_tbs(X509_CRL *crl, unsigned char **out) {
  crl->crl.enc.modified = 1;
  return i2d_X509_CRL_INFO(&crl->crl, out);
}

const ASN1_INTEGER *X509_REVOKED_get0_serialNumber(const X509_REVOKED *rev) { return &rev->serialNumber; }

// Handing an entry its own serial succeeds without copying the string onto itself. Set the serial
// before the entry joins a list, as look-ups bisect by it once the list is sorted.
int X509_REVOKED_set_serialNumber(X509_REVOKED *rev, ASN1_INTEGER *serial) {
  if (rev == nullptr) return 0;
  if (&rev->serialNumber == serial) return 1;
  return ASN1_STRING_copy(&rev->serialNumber, serial);
}

const ASN1_TIME *X509_REVOKED_get0_revocationDate(const X509_REVOKED *rev) { return rev->revocationDate; }

int X509_REVOKED_set_revocationDate(X509_REVOKED *rev, ASN1_TIME *tm) {
  if (rev == nullptr || tm == nullptr) return 0;
  // An entry has no link back to its list, so there is no modified mark to pass.
  return krvn_x509_set1_time(nullptr, &rev->revocationDate, tm);
}

const X509_EXTENSIONS *X509_REVOKED_get0_extensions(const X509_REVOKED *rev) { return rev->extensions; }

}  // extern "C"
