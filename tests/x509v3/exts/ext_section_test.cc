// A certificate section in the manner of a certtool template builds, line
// by line, the extensions an independent encoder writes for the same
// structures: constraints, usages, alternative names with a copied address
// and an other name, and key identifiers of the subject and the issuer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/exts/cert_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

TEST(ExtensionSection, BuildsTheStructuresOfTheTemplate) {
  auto ca = qtest::load_cert("ca.der");
  auto leaf = qtest::load_cert("leaf.der");
  ASSERT_TRUE(ca && leaf);
  ASSERT_EQ(X509_NAME_add_entry_by_txt(leaf->cert_info.subject, "emailAddress", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char *>("ops@example.org"),
                                       -1, -1, 0),
            1);
  CONF *conf = NCONF_new(nullptr);
  long eline = 0;
  ASSERT_EQ(NCONF_load(conf, (qtest::kExtVectors + "section.cnf").c_str(), &eline), 1);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, ca.get(), leaf.get(), nullptr, nullptr, 0);
  X509V3_set_nconf(&ctx, conf);
  X509_EXTENSIONS *exts = nullptr;
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf, &ctx, "v3", &exts), 1) << qtest::one_error().reason;

  const auto cases = qtest::read_kat(qtest::kExtVectors + "section.txt");
  ASSERT_EQ(sk_X509_EXTENSION_num(exts), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].where());
    EXPECT_EQ(qtest::encoded_hex(sk_X509_EXTENSION_value(exts, static_cast<int>(i)),
                                 i2d_X509_EXTENSION),
              cases[i]["Der"]);
  }
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  NCONF_free(conf);
}

}  // namespace
