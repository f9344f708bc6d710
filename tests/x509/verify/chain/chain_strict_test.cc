// Strict-mode profile checks on intermediates certtool cannot make: a CA
// whose basic constraints are not critical and that has no key usage,
// and a version 1 CA that carries extensions. Each is made here under
// the intermediate's key and signed by the root, so the certtool leaf
// chains through it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "include/korvane/x509v3.h"
#include "tests/x509/verify/chain/chain_forge.h"

namespace {

constexpr time_t kCheckTime = 1811808000;  // 2027-06-01
constexpr int kBasicConstraints = 87;
constexpr int kKeyUsage = 83;

// "Verify rsa Intermediate" under the intermediate's key, issued by the
// root, with the given version and extensions.
qtest::CertPtr make_intermediate(long version, const std::vector<std::pair<int, const char *>> &exts) {
  qtest::CertPtr root = qtest::load_chain_cert("rsa_root");
  qtest::CertPtr model = qtest::load_chain_cert("rsa_int");
  qtest::PkeyPtr root_key = qtest::load_chain_key("rsa_root");
  qtest::PkeyPtr int_key = qtest::load_chain_key("rsa_int");
  if (!root || !model || !root_key || !int_key) return nullptr;
  qtest::CertPtr x = qtest::new_cert(X509_get0_subject_name(model.get()), int_key.get(),
                                     X509_get0_subject_name(root.get()), version, 99);
  if (x == nullptr) return nullptr;
  for (const auto &[nid, value] : exts) qtest::add_conf_ext(x.get(), nid, value);
  return qtest::sign_cert(x.get(), root_key.get()) ? std::move(x) : nullptr;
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
