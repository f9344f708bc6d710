// The extension-list operations on a certificate body's extensions. A
// change marks the body modified, as the field setters do: a decoded
// certificate changed here must not go on writing the bytes it was read
// from.
#include "include/internal/x509_cert.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" {

int X509_count_exts(const X509 *x) { return X509v3_count_exts(x->cert_info.extensions); }

int X509_find_ext_by_nid(const X509 *x, int nid, int lastpos) {
  return X509v3_find_ext_by_nid(x->cert_info.extensions, nid, lastpos);
}

int X509_find_ext_by_object(const X509 *x, const ASN1_OBJECT *obj, int lastpos) {
  return X509v3_find_ext_by_object(x->cert_info.extensions, obj, lastpos);
}

int X509_find_ext_by_critical(const X509 *x, int crit, int lastpos) {
  return X509v3_find_ext_by_critical(x->cert_info.extensions, crit, lastpos);
}

X509_EXTENSION *X509_ext_at(const X509 *x, int loc) { return X509v3_ext_at(x->cert_info.extensions, loc); }

X509_EXTENSION *X509_remove_ext_at(X509 *x, int loc) {
  X509_EXTENSION *ex = X509v3_remove_ext_at(x->cert_info.extensions, loc);
  if (ex != nullptr) x->cert_info.enc.modified = 1;
  return ex;
}

int X509_add_ext(X509 *x, X509_EXTENSION *ex, int loc) {
  if (X509v3_add_ext(&x->cert_info.extensions, ex, loc) == nullptr) return 0;
  x->cert_info.enc.modified = 1;
  return 1;
}

void *X509_get_ext_decoded(const X509 *x, int nid, int *crit, int *idx) {
  return X509V3_get_ext_decoded(x->cert_info.extensions, nid, crit, idx);
}

int X509_add1_ext_i2d(X509 *x, int nid, void *value, int crit, unsigned long flags) {
  const int r = X509V3_add1_i2d(&x->cert_info.extensions, nid, value, crit, flags);
  if (r == 1) x->cert_info.enc.modified = 1;
  return r;
}

}  // extern "C"
