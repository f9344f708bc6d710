// A list signed here that GnuTLS accepts under the issuer certificate
// certtool made, and whose entries it reads as written.
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include "include/korvane/x509.h"
#include "tests/x509/crl/crl_fixture.h"

namespace {

using qtest::Bytes;

gnutls_datum_t datum(const Bytes &b) {
  return {const_cast<unsigned char *>(b.data()), static_cast<unsigned int>(b.size())};
}

TEST(CrlGnutls, AcceptsAListSignedHere) {
  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  ASSERT_NE(ca, nullptr);
  // Start from certtool's list so GnuTLS sees every field it wrote, then
  // add an entry and sign the body afresh.
  qtest::CrlPtr crl = qtest::load_crl("x509_crl/crl.der");
  ASSERT_NE(crl, nullptr);
  X509_REVOKED *rev = X509_REVOKED_dup(sk_X509_REVOKED_value(X509_CRL_get_revoked(crl.get()), 0));
  ASN1_INTEGER *serial = qtest::new_serial(77);
  ASSERT_EQ(X509_REVOKED_set_serialNumber(rev, serial), 1);
  ASN1_INTEGER_free(serial);
  ASSERT_EQ(X509_CRL_add0_revoked(crl.get(), rev), 1);
  ASSERT_EQ(X509_CRL_sort(crl.get()), 1);
  qtest::Pkey key = qtest::issuer_key();
  ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), nullptr), 0);
  const Bytes der = qtest::crl_der(crl.get());
  const Bytes ca_der = qtest::read_vector("x509_crl/ca.der");

  gnutls_x509_crl_t g_crl;
  gnutls_x509_crt_t g_ca;
  ASSERT_EQ(gnutls_x509_crl_init(&g_crl), 0);
  ASSERT_EQ(gnutls_x509_crt_init(&g_ca), 0);
  gnutls_datum_t d = datum(der), c = datum(ca_der);
  ASSERT_EQ(gnutls_x509_crl_import(g_crl, &d, GNUTLS_X509_FMT_DER), 0);
  ASSERT_EQ(gnutls_x509_crt_import(g_ca, &c, GNUTLS_X509_FMT_DER), 0);
  unsigned int status = 1;
  EXPECT_EQ(gnutls_x509_crl_verify(g_crl, &g_ca, 1, 0, &status), 0);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(gnutls_x509_crl_get_crt_count(g_crl), 3);
  const unsigned char want[3][2] = {{0x0A, 0}, {0x4D, 0}, {0x12, 0x34}};
  for (unsigned i = 0; i < 3; ++i) {
    unsigned char buf[8];
    size_t len = sizeof(buf);
    ASSERT_EQ(gnutls_x509_crl_get_crt_serial(g_crl, i, buf, &len, nullptr), 0);
    EXPECT_EQ(Bytes(buf, buf + len), Bytes(want[i], want[i] + (i == 2 ? 2 : 1))) << i;
  }
  gnutls_x509_crt_deinit(g_ca);
  gnutls_x509_crl_deinit(g_crl);
}

}  // namespace
