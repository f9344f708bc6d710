// Fuzz target of name constraints: the input's first part is a CA's
// nameConstraints value, the rest a leaf certificate, and the leaf's
// names (subject, alternative names, the common name as a host) are
// matched against the constraints; the constraints are printed too. The
// check fills the leaf's extension cache itself, so its alternative names
// reach the matchers of every kind. Seeded with the cases of
// tests/vectors/x509v3_purp/ncons.txt (fuzz/vector_seeds.cc).
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qfuzz::Reader in{data, size};
  const uint8_t *nc_der = nullptr, *leaf_der = nullptr;
  size_t nc_len = 0, leaf_len = 0;
  if (!in.next(&nc_der, &nc_len)) return 0;
  const unsigned char *p = nc_der;
  NAME_CONSTRAINTS *nc = reinterpret_cast<NAME_CONSTRAINTS *>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(nc_len), NAME_CONSTRAINTS_it()));
  if (nc != nullptr) {
    BIO *out = qfuzz::sink();
    i2r_NAME_CONSTRAINTS(nullptr, nc, out, 2);
    BIO_free(out);
    X509 *leaf = nullptr;
    if (in.next(&leaf_der, &leaf_len)) {
      p = leaf_der;
      leaf = d2i_X509(nullptr, &p, static_cast<long>(leaf_len));
    }
    if (leaf != nullptr) {
      NAME_CONSTRAINTS_check(leaf, nc);
      NAME_CONSTRAINTS_check_CN(leaf, nc);
      X509_free(leaf);
    }
    NAME_CONSTRAINTS_free(nc);
  }
  qfuzz::settle();
  return 0;
}
