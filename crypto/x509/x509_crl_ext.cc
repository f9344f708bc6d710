// The extension-list operations on a list's body and on its entries. A
// change to the body's extensions marks the body modified, as the
// certificate's accessors do: a decoded list changed here must not go on
// writing the bytes it was read from. An entry keeps no encoding of its
// own; the list's signing marks the body anyway.
#include "include/internal/x509_crl.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" {

int X509_CRL_count_exts(const X509_CRL *crl) { return X509v3_count_exts(crl->crl.extensions); }

int X509_CRL_find_ext_by_nid(const X509_CRL *crl, int nid, int lastpos) {
  return X509v3_find_ext_by_nid(crl->crl.extensions, nid, lastpos);
}

int X509_CRL_find_ext_by_object(const X509_CRL *crl, const ASN1_OBJECT *obj, int lastpos) {
  return X509v3_find_ext_by_object(crl->crl.extensions, obj, lastpos);
}

int X509_CRL_find_ext_by_critical(const X509_CRL *crl, int crit, int lastpos) {
  return X509v3_find_ext_by_critical(crl->crl.extensions, crit, lastpos);
}

X509_EXTENSION *X509_CRL_ext_at(const X509_CRL *crl, int loc) { return X509v3_ext_at(crl->crl.extensions, loc); }

X509_EXTENSION *X509_CRL_remove_ext_at(X509_CRL *crl, int loc) {
  X509_EXTENSION *ex = X509v3_remove_ext_at(crl->crl.extensions, loc);
  if (ex != nullptr) crl->crl.enc.modified = 1;
  return ex;
}

int X509_CRL_add_ext(X509_CRL *crl, X509_EXTENSION *ex, int loc) {
  if (X509v3_add_ext(&crl->crl.extensions, ex, loc) == nullptr) return 0;
  crl->crl.enc.modified = 1;
  return 1;
}

int X509_REVOKED_count_exts(const X509_REVOKED *rev) { return X509v3_count_exts(rev->extensions); }

int X509_REVOKED_find_ext_by_nid(const X509_REVOKED *rev, int nid, int lastpos) {
  return X509v3_find_ext_by_nid(rev->extensions, nid, lastpos);
}

int X509_REVOKED_find_ext_by_object(const X509_REVOKED *rev, const ASN1_OBJECT *obj, int lastpos) {
  return X509v3_find_ext_by_object(rev->extensions, obj, lastpos);
}

int X509_REVOKED_find_ext_by_critical(const X509_REVOKED *rev, int crit, int lastpos) {
  return X509v3_find_ext_by_critical(rev->extensions, crit, lastpos);
}

X509_EXTENSION *X509_REVOKED_ext_at(const X509_REVOKED *rev, int loc) { return X509v3_ext_at(rev->extensions, loc); }

X509_EXTENSION *X509_REVOKED_remove_ext_at(X509_REVOKED *rev, int loc) {
  return X509v3_remove_ext_at(rev->extensions, loc);
}

int X509_REVOKED_add_ext(X509_REVOKED *rev, X509_EXTENSION *ex, int loc) {
  return X509v3_add_ext(&rev->extensions, ex, loc) != nullptr ? 1 : 0;
}

void *X509_CRL_get_ext_decoded(const X509_CRL *crl, int nid, int *crit, int *idx) {
  return X509V3_get_ext_decoded(crl->crl.extensions, nid, crit, idx);
}

int X509_CRL_add1_ext_i2d(X509_CRL *crl, int nid, void *value, int crit, unsigned long flags) {
  const int r = X509V3_add1_i2d(&crl->crl.extensions, nid, value, crit, flags);
  if (r == 1) crl->crl.enc.modified = 1;
  return r;
}

void *X509_REVOKED_get_ext_decoded(const X509_REVOKED *rev, int nid, int *crit, int *idx) {
  return X509V3_get_ext_decoded(rev->extensions, nid, crit, idx);
}

int X509_REVOKED_add1_ext_i2d(X509_REVOKED *rev, int nid, void *value, int crit, unsigned long flags) {
  return X509V3_add1_i2d(&rev->extensions, nid, value, crit, flags);
}

}  // extern "C"
