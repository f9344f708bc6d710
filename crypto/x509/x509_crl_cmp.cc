// Comparing two lists: by issuer name, and by the fingerprints kept from
// decoding.
#include <cstring>

#include "include/internal/x509_crl.h"
#include "include/korvane/x509.h"

extern "C" {

int X509_CRL_cmp(const X509_CRL *a, const X509_CRL *b) { return X509_NAME_compare(a->crl.issuer, b->crl.issuer); }

int X509_CRL_match(const X509_CRL *a, const X509_CRL *b) {
  if ((a->flags & kCrlNoFingerprint) != 0 || (b->flags & kCrlNoFingerprint) != 0) return -2;
  const int c = memcmp(a->sha1_hash, b->sha1_hash, sizeof(a->sha1_hash));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // extern "C"
