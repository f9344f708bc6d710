// Certificates made by an independent tool: each extension decodes through
// the registry to the value its method prints as that tool shows it, and
// the value encodes back to the bytes of the certificate.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/exts/cert_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

// Walks the cases of certs.txt in step with the extensions of each certificate: the case supplies
// NID, criticality and printed text, the certificate supplies the bytes. Each value is decoded,
// printed through i2s or i2v, then encoded with the method's item and compared with the octets in
// the extension. The cases of one certificate must therefore stand together, in extension order.
TEST(CertificateExtensions, DecodePrintAndEncodeBack) {
  std::string cert_name;
  qtest::Cert cert;
  int index = 0;
  for (const auto &c : qtest::read_kat(qtest::kExtVectors + "certs.txt")) {
    SCOPED_TRACE(c.where());
    // A new name loads its certificate and starts again at extension 0; a repeated name moves on,
    // so three cases in a row for one file read extensions 0, 1 and 2.
    if (c["Cert"] != cert_name) {
      cert_name = c["Cert"];
      cert = qtest::load_cert(cert_name);
      index = 0;
    }
    ASSERT_TRUE(cert);
    const X509_EXTENSION *ext = X509v3_ext_at(X509_get0_extensions(cert.get()), index++);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(ext)), std::stoi(c["Nid"]));
    EXPECT_EQ(X509_EXTENSION_is_critical(ext), std::stoi(c["Critical"]));
    const X509V3_EXT_METHOD *m = X509V3_EXT_get(ext);
    ASSERT_NE(m, nullptr);
    void *value = X509V3_EXT_d2i(ext);
    ASSERT_NE(value, nullptr);
    std::string out;
    if (m->i2s != nullptr) {
      char *s = m->i2s(m, value);
      out = s != nullptr ? s : "<null>";
      KRVN_free(s);
    } else {
      qtest::ConfList list(m->i2v(m, value, nullptr));
      out = qtest::pairs_text(list.get());
    }
    EXPECT_EQ(out, c["Out"]);
    unsigned char *der = nullptr;
    const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(value), &der, m->item());
    const ASN1_OCTET_STRING *orig = X509_EXTENSION_get0_value(ext);
    // A failed encoding counts as length 0, since a negative n cast to size_t would become a huge
    // length.
    EXPECT_EQ(qtest::hex(der, static_cast<size_t>(n > 0 ? n : 0)),
              qtest::hex(ASN1_STRING_get0_data(orig), static_cast<size_t>(ASN1_STRING_length(orig))));
    KRVN_free(der);
    ASN1_item_free(static_cast<ASN1_VALUE *>(value), m->item());
  }
}

}  // namespace
