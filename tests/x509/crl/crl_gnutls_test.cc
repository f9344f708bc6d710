// A list signed here that GnuTLS accepts under the issuer certificate
// certtool made, and whose entries it reads as written.
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include "include/korvane/x509.h"
#include "tests/x509/crl/crl_fixture.h"
#include "tests/x509/crl/crl_gnutls.h"

namespace {

using qtest::Bytes;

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

  qtest::GnutlsCrl g(der, ca_der);
  ASSERT_TRUE(g.imported());
  EXPECT_TRUE(g.verifies());
  ASSERT_EQ(gnutls_x509_crl_get_crt_count(g.get()), 3);
  const unsigned char want[3][2] = {{0x0A, 0}, {0x4D, 0}, {0x12, 0x34}};
  for (unsigned i = 0; i < 3; ++i) {
    unsigned char buf[8];
    size_t len = sizeof(buf);
    ASSERT_EQ(gnutls_x509_crl_get_crt_serial(g.get(), i, buf, &len, nullptr), 0);
    EXPECT_EQ(Bytes(buf, buf + len), Bytes(want[i], want[i] + (i == 2 ? 2 : 1))) << i;
  }
}

}  // namespace
