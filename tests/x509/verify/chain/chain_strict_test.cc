// Strict-mode profile checks on intermediates certtool cannot make: a CA
// whose basic constraints are not critical and that has no key usage,
// and a version 1 CA that carries extensions. Each is made here under
// the intermediate's key and signed by the root, so the certtool leaf
// chains through it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509v3.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

constexpr time_t kCheckTime = 1811808000;  // 2027-06-01
constexpr int kBasicConstraints = 87;
constexpr int kKeyUsage = 83;

struct KeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

KeyPtr load_key(const std::string &name) {
  BIO *in = BIO_new_file(qtest::verify_vector(name + ".key").c_str(), "r");
  if (in == nullptr) return nullptr;
  EVP_PKEY *k = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return KeyPtr(k);
}

void add_ext(X509 *x, int nid, const char *value) {
  X509_EXTENSION *ex = X509V3_EXT_conf_nid(nullptr, nullptr, nid, value);
  ASSERT_NE(ex, nullptr) << value;
  ASSERT_GT(X509_add_ext(x, ex, -1), 0);
  X509_EXTENSION_free(ex);
}

// "Verify rsa Intermediate" under the intermediate's key, issued by the
// root, with the given version and extensions.
qtest::CertPtr make_intermediate(long version, const std::vector<std::pair<int, const char *>> &exts) {
  qtest::CertPtr root = qtest::load_chain_cert("rsa_root");
  qtest::CertPtr model = qtest::load_chain_cert("rsa_int");
  KeyPtr root_key = load_key("rsa_root");
  KeyPtr int_key = load_key("rsa_int");
  if (!root || !model || !root_key || !int_key) return nullptr;
  qtest::CertPtr x(X509_new());
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  ASN1_INTEGER_set(serial, 99);
  ASN1_TIME *from = ASN1_TIME_new();
  ASN1_TIME *until = ASN1_TIME_new();
  ASN1_TIME_set_string(from, "200101000000Z");
  ASN1_TIME_set_string(until, "491231235959Z");
  const bool ok = X509_set_version(x.get(), version) == 1 && X509_set_serial_number(x.get(), serial) == 1 &&
                  X509_set_issuer_name(x.get(), X509_get0_subject_name(root.get())) == 1 &&
                  X509_set_subject_name(x.get(), X509_get0_subject_name(model.get())) == 1 &&
                  X509_set1_notBefore(x.get(), from) == 1 && X509_set1_notAfter(x.get(), until) == 1 &&
                  X509_set_public_key(x.get(), int_key.get()) == 1;
  ASN1_INTEGER_free(serial);
  ASN1_TIME_free(from);
  ASN1_TIME_free(until);
  if (!ok) return nullptr;
  for (const auto &[nid, value] : exts) add_ext(x.get(), nid, value);
  if (X509_sign(x.get(), root_key.get(), EVP_sha256()) <= 0) return nullptr;
  if (version == X509_get_version(x.get())) return x;
  // Signing raises the version of a certificate with extensions: sign the
  // body again by hand under the version asked for.
  if (X509_set_version(x.get(), version) != 1) return nullptr;
  unsigned char *tbs = nullptr;
  const int tbs_len = i2d_re_X509_tbs(x.get(), &tbs);
  if (tbs_len <= 0) return nullptr;
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  unsigned char sig[512];
  size_t sig_len = sizeof(sig);
  const bool signed_ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, root_key.get()) == 1 &&
                         EVP_DigestSign(md, sig, &sig_len, tbs, static_cast<size_t>(tbs_len)) == 1;
  EVP_MD_CTX_free(md);
  CRYPTO_free(tbs, __FILE__, __LINE__);
  if (!signed_ok || ASN1_BIT_STRING_set(&x->signature, sig, static_cast<int>(sig_len)) != 1) return nullptr;
  return x;
}

std::vector<std::pair<int, int>> g_reports;  // (depth, code) the callback saw

int record_and_accept(int ok, X509_STORE_CTX *ctx) {
  if (ok == 0) g_reports.emplace_back(X509_STORE_CTX_get_error_depth(ctx), X509_STORE_CTX_error_code(ctx));
  return 1;
}

// The codes reported at depth 1 when the leaf chains through x.
struct Outcome {
  int result;
  int error;
  std::vector<int> at_depth_1;
};

Outcome verify_through(X509 *x, bool strict, bool accept) {
  qtest::ChainSetup s("rsa_root", "rsa_leaf");
  sk_X509_push(s.untrusted.get(), x);
  X509_add_ref(x);
  EXPECT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), s.target.get(), s.untrusted.get()), 1);
  s.at(kCheckTime);
  if (strict) X509_VERIFY_PARAM_set_flags(s.param(), X509_V_FLAG_X509_STRICT);
  if (accept) X509_STORE_CTX_set_verify_callback(s.ctx.get(), record_and_accept);
  g_reports.clear();
  Outcome out;
  out.result = X509_verify_cert(s.ctx.get());
  out.error = X509_STORE_CTX_error_code(s.ctx.get());
  for (const auto &[depth, code] : g_reports)
    if (depth == 1) out.at_depth_1.push_back(code);
  return out;
}

TEST(VerifyChainStrict, CaConstraintsNotCriticalAndNoKeyUsage) {
  qtest::CertPtr x = make_intermediate(2, {{kBasicConstraints, "CA:TRUE"}});
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(verify_through(x.get(), false, false).result, 1);

  const Outcome refused = verify_through(x.get(), true, false);
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.error, X509_V_ERR_CA_BCONS_NOT_CRITICAL);

  // Accepting the first report shows the second one right after it.
  const Outcome accepted = verify_through(x.get(), true, true);
  EXPECT_EQ(accepted.result, 1);
  ASSERT_GE(accepted.at_depth_1.size(), 2u);
  EXPECT_EQ(accepted.at_depth_1[0], X509_V_ERR_CA_BCONS_NOT_CRITICAL);
  EXPECT_EQ(accepted.at_depth_1[1], X509_V_ERR_CA_CERT_MISSING_KEY_USAGE);
  EXPECT_NE(accepted.error, X509_V_OK);
}

TEST(VerifyChainStrict, VersionOneWithExtensions) {
  qtest::CertPtr x =
      make_intermediate(0, {{kBasicConstraints, "critical,CA:TRUE"}, {kKeyUsage, "critical,keyCertSign,cRLSign"}});
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(verify_through(x.get(), false, false).result, 1);
  const Outcome strict = verify_through(x.get(), true, true);
  EXPECT_EQ(strict.at_depth_1, std::vector<int>{X509_V_ERR_EXTENSIONS_REQUIRE_VERSION_3});
  const Outcome refused = verify_through(x.get(), true, false);
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.error, X509_V_ERR_EXTENSIONS_REQUIRE_VERSION_3);
}

}  // namespace
