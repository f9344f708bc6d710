// Fuzz target of certificate requests: the decoder and encoder, the
// printers, the requested extensions and the other attributes, the e-mail
// addresses, and the self-signature under the request's own key.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  X509_REQ *req = d2i_X509_REQ(nullptr, &p, static_cast<long>(size));
  if (req != nullptr) {
    unsigned char *der = nullptr;
    const int len = i2d_X509_REQ(req, &der);
    if (len > 0) KRVN_free(der);
    BIO *out = qfuzz::sink();
    X509_REQ_print_ex(out, req, XN_FLAG_ONELINE, X509_FLAG_COMPAT);
    X509_REQ_print(out, req);
    BIO_free(out);
    X509_EXTENSIONS *exts = X509_REQ_extensions_decoded(req);
    qfuzz::walk_extensions(exts);
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    for (int i = 0; i < X509_REQ_get_attr_count(req); i++) {
      X509_ATTRIBUTE *attr = X509_REQ_get_attr(req, i);
      for (int j = 0; j < X509_ATTRIBUTE_value_count(attr); j++) X509_ATTRIBUTE_get0_type(attr, j);
    }
    X509_email_free(X509_REQ_get1_email(req));
    EVP_PKEY *key = X509_REQ_get0_pubkey(req);
    if (key != nullptr) X509_REQ_verify(req, key);
    X509_REQ_free(req);
  }
  qfuzz::settle();
  return 0;
}
