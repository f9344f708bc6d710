// Distribution points built here from configuration text read back through
// GnuTLS as the points and reasons written; a list given an issuing
// distribution point built here, and signed here, GnuTLS accepts under the
// issuer certificate certtool made.
#include <gnutls/x509-ext.h>
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/x509/crl/crl_fixture.h"
#include "tests/x509/crl/crl_gnutls.h"
#include "tests/x509v3/ext_text.h"

namespace {

using qtest::Bytes;

// Checks encodings made by this library against GnuTLS as an independent reader. The first test
// turns text into an extension and passes its value octets, taken out by value_of, to the GnuTLS
// distribution point parser. The second adds an extension to a loaded list, signs and encodes it,
// then decodes that encoding with both libraries and compares the extension's octets.
Bytes value_of(const X509_EXTENSION *ex) {
  const ASN1_OCTET_STRING *v = X509_EXTENSION_get0_value(ex);
  return Bytes(ASN1_STRING_get0_data(v), ASN1_STRING_get0_data(v) + ASN1_STRING_length(v));
}

TEST(CrldGnutls, ReadsPointsBuiltHere) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
  qtest::Ext ex(X509V3_EXT_nconf_nid(nullptr, &ctx, 103, "URI:http://a.example/1.crl, URI:http://b.example/2.crl"));
  ASSERT_NE(ex, nullptr);
  const Bytes der = value_of(ex.get());
  gnutls_x509_crl_dist_points_t dp;
  ASSERT_EQ(gnutls_x509_crl_dist_points_init(&dp), 0);
  gnutls_datum_t d = qtest::GnutlsCrl::datum(der);
  ASSERT_EQ(gnutls_x509_ext_import_crl_dist_points(&d, dp, 0), 0);
  const char *want[] = {"http://a.example/1.crl", "http://b.example/2.crl"};
  for (unsigned i = 0; i < 2; ++i) {
    // Starts at 1 so that the zero expected below must have been written by GnuTLS.
    unsigned type = 0, reasons = 1;
    gnutls_datum_t name;
    ASSERT_EQ(gnutls_x509_crl_dist_points_get(dp, i, &type, &name, &reasons), 0) << i;
    EXPECT_EQ(type, static_cast<unsigned>(GNUTLS_SAN_URI));
    // The name is a pointer with a size and need not end in a zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(name.data), name.size), want[i]);
    EXPECT_EQ(reasons, 0u);
  }
  gnutls_x509_crl_dist_points_deinit(dp);
}

TEST(CrldGnutls, AcceptsAListWithAnIssuingDistributionPointBuiltHere) {
  qtest::CrlPtr crl = qtest::load_crl("x509_crl/crl.der");
  ASSERT_NE(crl, nullptr);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, crl.get(), 0);
  X509_EXTENSION *idp = X509V3_EXT_nconf_nid(nullptr, &ctx, 770,
                                             "critical, fullname:URI:http://crl.example/idp.crl, onlyuser:TRUE");
  ASSERT_NE(idp, nullptr);
  // Added before signing, because the signature covers the extensions. The list takes a copy, so
  // idp is freed here.
  ASSERT_EQ(X509_CRL_add_ext(crl.get(), idp, -1), 1);
  X509_EXTENSION_free(idp);
  qtest::Pkey key = qtest::issuer_key();
  ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), nullptr), 0);
  const Bytes der = qtest::crl_der(crl.get());
  const Bytes ca_der = qtest::read_vector("x509_crl/ca.der");

  // Read back here, the list carries the point it was given.
  qtest::CrlPtr back = qtest::decode_crl(der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags & (kCrlInvalid | kCrlCriticalUnhandled), 0u);
  EXPECT_EQ(back->idp_flags, kIdpPresent | kIdpOnlyUser);

  qtest::GnutlsCrl g(der, ca_der);
  ASSERT_TRUE(g.imported());
  EXPECT_TRUE(g.verifies());
  // GnuTLS finds the extension where it was put, critical, with the bytes
  // written here.
  const Bytes want = [&] {
    // An extension that is not found gives empty bytes, which cannot match the value GnuTLS
    // returns.
    for (int i = 0; i < sk_X509_EXTENSION_num(back->crl.extensions); ++i) {
      const X509_EXTENSION *ex = sk_X509_EXTENSION_value(back->crl.extensions, i);
      if (OBJ_obj2nid(X509_EXTENSION_get0_oid(ex)) == 770) return value_of(ex);
    }
    return Bytes();
  }();
  bool seen = false;
  for (unsigned i = 0;; ++i) {
    char oid[64];
    // Set again on each pass, since the call takes the buffer size in and writes the used length
    // back.
    size_t oid_size = sizeof oid;
    unsigned int critical = 0;
    // The loop has no bound of its own; it ends at the first index GnuTLS refuses.
    if (gnutls_x509_crl_get_extension_info(g.get(), i, oid, &oid_size, &critical) != 0) break;
    if (std::string(oid) != "2.5.29.28") continue;
    seen = true;
    EXPECT_EQ(critical, 1u);
    gnutls_datum_t data;
    ASSERT_EQ(gnutls_x509_crl_get_extension_data2(g.get(), i, &data), 0);
    EXPECT_EQ(Bytes(data.data, data.data + data.size), want);
    // gnutls_x509_crl_get_extension_data2 allocates the data, so the caller releases it.
    gnutls_free(data.data);
  }
  // Without this the test would pass when no extension matched, as the checks in the loop would
  // not run.
  EXPECT_TRUE(seen);
}

}  // namespace
