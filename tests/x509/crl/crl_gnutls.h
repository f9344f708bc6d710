// A list and its issuer certificate as GnuTLS reads them, for the tests
// that hold lists made here against it.
#ifndef QUORIX_TESTS_X509_CRL_CRL_GNUTLS_H
#define QUORIX_TESTS_X509_CRL_CRL_GNUTLS_H

#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include <vector>

namespace qtest {

class GnutlsCrl {
 public:
  GnutlsCrl(const std::vector<unsigned char> &crl_der, const std::vector<unsigned char> &ca_der) {
    EXPECT_EQ(gnutls_x509_crl_init(&crl_), 0);
    EXPECT_EQ(gnutls_x509_crt_init(&ca_), 0);
    gnutls_datum_t d = datum(crl_der), c = datum(ca_der);
    imported_ = gnutls_x509_crl_import(crl_, &d, GNUTLS_X509_FMT_DER) == 0 &&
                gnutls_x509_crt_import(ca_, &c, GNUTLS_X509_FMT_DER) == 0;
  }
  ~GnutlsCrl() {
    gnutls_x509_crt_deinit(ca_);
    gnutls_x509_crl_deinit(crl_);
  }
  GnutlsCrl(const GnutlsCrl &) = delete;
  GnutlsCrl &operator=(const GnutlsCrl &) = delete;

  bool imported() const { return imported_; }
  // True when the signature verifies under the issuer with no complaint.
  bool verifies() {
    unsigned int status = 1;
    return gnutls_x509_crl_verify(crl_, &ca_, 1, 0, &status) == 0 && status == 0;
  }
  gnutls_x509_crl_t get() { return crl_; }

  static gnutls_datum_t datum(const std::vector<unsigned char> &b) {
    return {const_cast<unsigned char *>(b.data()), static_cast<unsigned int>(b.size())};
  }

 private:
  gnutls_x509_crl_t crl_ = nullptr;
  gnutls_x509_crt_t ca_ = nullptr;
  bool imported_ = false;
};

}  // namespace qtest

#endif
