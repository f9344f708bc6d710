// Distribution points built from a configuration section match what an
// independent encoder writes and print as the printing rules give; the
// refused texts leave their reasons; relative point names complete against
// the issuer into the full names an independent encoder writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/exts/cert_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kNidCrlDistPoints = 103;
constexpr int kNidIssuingDistPoint = 770;

const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_crld/";

// What the extension's method prints for its value at indent 0.
std::string printed_value(const X509_EXTENSION *ex) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get(ex);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return "<no method>";
  void *value = X509V3_EXT_d2i(ex);
  EXPECT_NE(value, nullptr);
  if (value == nullptr) return "<no value>";
  std::string out;
  if (m->i2r != nullptr) {
    out = qtest::printed([&](BIO *b) { EXPECT_EQ(m->i2r(m, value, b, 0), 1); });
  } else {
    char *s = m->i2s(m, value);
    out = s != nullptr ? s : "<null>";
    KRVN_free(s);
  }
  ASN1_item_free(static_cast<ASN1_VALUE *>(value), m->item());
  return out;
}

X509_EXTENSION *ext_from_hex(const std::string &hex) {
  const Bytes der = qtest::unhex(hex);
  const unsigned char *p = der.data();
  return d2i_X509_EXTENSION(nullptr, &p, static_cast<long>(der.size()));
}

struct Conf {
  CONF *conf = NCONF_new(nullptr);
  X509V3_CTX ctx;
  Conf() {
    long eline = 0;
    EXPECT_EQ(NCONF_load(conf, (kDir + "crld.cnf").c_str(), &eline), 1);
    X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
    X509V3_set_nconf(&ctx, conf);
  }
  ~Conf() { NCONF_free(conf); }
};

TEST(DistributionPoints, SectionBuildsTheIndependentEncodingAndPrintsByTheRules) {
  Conf c;
  X509_EXTENSIONS *exts = nullptr;
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(c.conf, &c.ctx, "exts", &exts), 1) << qtest::one_error().data;
  const auto cases = qtest::read_kat(kDir + "crld.txt");
  ASSERT_EQ(sk_X509_EXTENSION_num(exts), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].where());
    const X509_EXTENSION *built = sk_X509_EXTENSION_value(exts, static_cast<int>(i));
    EXPECT_EQ(qtest::encoded_hex(built, i2d_X509_EXTENSION), cases[i]["Der"]);
    qtest::Ext decoded(ext_from_hex(cases[i]["Der"]));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(printed_value(decoded.get()), qtest::unescape_newlines(cases[i]["Print"]));
  }
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
}

// certtool writes both addresses as the full name of one point.
TEST(DistributionPoints, CerttoolCertificateDecodesAndPrints) {
  qtest::Cert cert = qtest::load_cert("dp_cert.der", kDir);
  ASSERT_NE(cert, nullptr);
  const X509_EXTENSIONS *exts = X509_get0_extensions(cert.get());
  const X509_EXTENSION *dp = nullptr;
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(exts, i);
    if (OBJ_obj2nid(X509_EXTENSION_get0_oid(ex)) == kNidCrlDistPoints) dp = ex;
  }
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(printed_value(dp),
            "Full Name:\n  URI:http://crl.example.org/a.crl\n  URI:http://crl.example.org/b.crl\n");
}

TEST(DistributionPoints, PrintsEdgeValues) {
  struct Case {
    const char *der;
    const char *text;
  } cases[] = {
      // An issuing distribution point with nothing set.
      {"30090603551d1c04023000", "<EMPTY>\n"},
      {"300c0603551d1c04053003810101ff", "Only User Certificates\n"},
      // Reason codes: a named one, 7 which has no name, one too wide for
      // 32 bits.
      {"300a0603551d1504030a0108", "Remove From CRL"},
      {"300a0603551d1504030a0107", "7"},
      {"300e0603551d1504070a050100000000", "4294967296"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    qtest::Ext ex(ext_from_hex(c.der));
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(printed_value(ex.get()), c.text);
  }
}

// True when the queue held a record of X509V3 with reason (and data, when
// given); the queue is emptied.
bool raised(int reason, const std::string &data = "") {
  bool found = false;
  for (const auto &e : qtest::drain_errors())
    found = found || (ERR_GET_LIB(e.code) == ERR_LIB_X509V3 && ERR_GET_REASON(e.code) == reason &&
                      (data.empty() || e.data == data));
  return found;
}

TEST(DistributionPoints, RefusedTextsLeaveTheirReasons) {
  Conf c;
  struct Case {
    int nid;
    const char *value;
    int reason;  // 0: fails without a reason of its own
    const char *data;
  } cases[] = {
      {kNidCrlDistPoints, "both_names", X509V3_R_DISTPOINT_ALREADY_SET, ""},
      {kNidCrlDistPoints, "two_rdns", X509V3_R_INVALID_MULTIPLE_RDNS, ""},
      {kNidCrlDistPoints, "long_reason", 0, ""},
      {kNidCrlDistPoints, "no_such_section", 0, ""},
      {kNidIssuingDistPoint, "fullname", X509V3_R_MISSING_VALUE, ""},
      {kNidIssuingDistPoint, "relativename:no_such_section", X509V3_R_SECTION_NOT_FOUND, ""},
      {kNidIssuingDistPoint, "foo:bar", X509V3_R_INVALID_NAME, "name=foo, value=bar"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.value);
    ERR_clear_error();
    X509_EXTENSION *ex = X509V3_EXT_nconf_nid(c.conf, &c.ctx, k.nid, k.value);
    EXPECT_EQ(ex, nullptr);
    X509_EXTENSION_free(ex);
    if (k.reason != 0) {
      EXPECT_TRUE(raised(k.reason, k.data));
    }
    ERR_clear_error();
  }
}

struct NameFree {
  void operator()(X509_NAME *n) const { X509_NAME_free(n); }
};
using Name = std::unique_ptr<X509_NAME, NameFree>;
struct DpnFree {
  void operator()(DIST_POINT_NAME *d) const { DIST_POINT_NAME_free(d); }
};
using Dpn = std::unique_ptr<DIST_POINT_NAME, DpnFree>;

// A relative name is one RDN: completed, it adds one RDN holding all its
// attributes to the issuer's.
TEST(DistributionPoints, RelativeNamesCompleteAgainstTheIssuer) {
  for (const auto &c : qtest::read_kat(kDir + "dpname.txt")) {
    SCOPED_TRACE(c["Name"]);
    const Bytes issuer_der = qtest::unhex(c["Issuer"]);
    const unsigned char *p = issuer_der.data();
    Name issuer(d2i_X509_NAME(nullptr, &p, static_cast<long>(issuer_der.size())));
    const Bytes dpn_der = qtest::unhex(c["Dpn"]);
    p = dpn_der.data();
    Dpn dpn(d2i_DIST_POINT_NAME(nullptr, &p, static_cast<long>(dpn_der.size())));
    ASSERT_TRUE(issuer && dpn);
    ASSERT_EQ(DIST_POINT_set_dpname(dpn.get(), issuer.get()), 1);
    ASSERT_NE(dpn->dpname, nullptr);
    EXPECT_EQ(qtest::encoded_hex(dpn->dpname, i2d_X509_NAME), c["Full"]);
    // Completing again replaces the name rather than growing it.
    ASSERT_EQ(DIST_POINT_set_dpname(dpn.get(), issuer.get()), 1);
    EXPECT_EQ(qtest::encoded_hex(dpn->dpname, i2d_X509_NAME), c["Full"]);
  }
  // A full name is left alone.
  const Bytes full = qtest::unhex("a0088606687474703a2f");
  const unsigned char *p = full.data();
  Dpn dpn(d2i_DIST_POINT_NAME(nullptr, &p, static_cast<long>(full.size())));
  ASSERT_NE(dpn, nullptr);
  Name issuer(X509_NAME_new());
  EXPECT_EQ(DIST_POINT_set_dpname(dpn.get(), issuer.get()), 1);
  EXPECT_EQ(dpn->dpname, nullptr);
}

}  // namespace
