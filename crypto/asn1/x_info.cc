// X509_INFO: one certificate, list or key the PEM reader found together,
// a plain record.
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

extern "C" {

X509_INFO *X509_INFO_new(void) { return static_cast<X509_INFO *>(KRVN_zalloc(sizeof(X509_INFO))); }

void X509_INFO_free(X509_INFO *x) {
  if (x == nullptr) return;
  X509_free(x->x509);
  X509_CRL_free(x->crl);
  X509_PKEY_free(x->x_pkey);
  // Still encrypted: nothing in it needs wiping.
  KRVN_free(x->enc_data);
  KRVN_free(x->enc_name);
  KRVN_free(x);
}

}  // extern "C"
