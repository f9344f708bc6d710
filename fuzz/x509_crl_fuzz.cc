// Fuzz target of CRLs: the decoder and encoder, the printers, every
// extension of the list and of its entries, and the look-ups by serial
// number and by certificate (a fixed one, whose issuer is the list's
// usual signer).
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

void look_ups(X509_CRL *crl, X509 *cert) {
  KORVANE_STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_revoked(crl);
  for (int i = 0; i < sk_X509_REVOKED_num(revoked) && i < 64; i++) {
    const X509_REVOKED *rev = sk_X509_REVOKED_value(revoked, i);
    qfuzz::walk_extensions(X509_REVOKED_get0_extensions(rev));
    X509_REVOKED *found = nullptr;
    X509_CRL_get0_by_serial(crl, &found, X509_REVOKED_get0_serialNumber(rev));
  }
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  for (long s : {0L, 1L, 0x10L, 0x11L, 0x12L}) {
    ASN1_INTEGER_set(serial, s);
    X509_REVOKED *found = nullptr;
    X509_CRL_get0_by_serial(crl, &found, serial);
  }
  ASN1_INTEGER_free(serial);
  X509_REVOKED *found = nullptr;
  X509_CRL_get0_by_cert(crl, &found, cert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static X509 *const leaf = qfuzz::vector_cert("x509_vfy_crl/leaf_revoked.pem");
  const unsigned char *p = data;
  X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(size));
  if (crl != nullptr) {
    unsigned char *der = nullptr;
    const int len = i2d_X509_CRL(crl, &der);
    if (len > 0) KRVN_free(der);
    BIO *out = qfuzz::sink();
    X509_CRL_print_ex(out, crl, XN_FLAG_ONELINE);
    X509_CRL_print(out, crl);
    BIO_free(out);
    qfuzz::walk_extensions(X509_CRL_get0_extensions(crl));
    look_ups(crl, leaf);
    X509_CRL *copy = X509_CRL_dup(crl);
    if (copy != nullptr) X509_CRL_cmp(crl, copy);
    X509_CRL_free(copy);
    X509_CRL_free(crl);
  }
  qfuzz::settle();
  return 0;
}
