// Every chain of cases.txt through X509_verify_cert with policy checking:
// result, code, depth and the explicit-policy flag, and agreement with
// certtool's verdict where a chain names one.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/x509v3/policy_tree/policy_fixture.h"

namespace {

// Verifies one chain per record, with fresh certificates and a fresh context each time, so no
// record affects another. Build lines run first, then PolicyRun sets up the context, and flags and
// policies are added before verification.
constexpr qtest::FlagName kFlags[] = {
    {"EXPLICIT_POLICY", X509_V_FLAG_EXPLICIT_POLICY},
    {"INHIBIT_ANY", X509_V_FLAG_INHIBIT_ANY},
    {"INHIBIT_MAP", X509_V_FLAG_INHIBIT_MAP},
};

unsigned long flags_of(const std::string &names) { return qtest::flags_of(names, kFlags); }

TEST(PolicyTreeCases, KnownAnswers) {
  const auto verdicts = qtest::certtool_verdicts("x509_vfy_policy");
  const auto cases = qtest::read_kat(qtest::policy_vector("cases.txt"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Case"]);
    qtest::PolicyChains chains;
    // Build lines count from 1 and the first missing number ends the loop. Their order matters,
    // since a later certificate may name an earlier one as its issuer.
    for (int i = 1; c.has("Build" + std::to_string(i)); i++) chains.build(c["Build" + std::to_string(i)]);
    qtest::PolicyRun run(chains, c.get("Trusted").value_or("root"), c["Chain"]);
    // These flags are added to the policy check flag that PolicyRun has already set.
    if (auto f = c.get("Flags")) X509_VERIFY_PARAM_set_flags(run.param(), flags_of(*f));
    if (auto p = c.get("Policies")) run.set_policies(*p);
    const int result = X509_verify_cert(run.ctx.get());
    EXPECT_EQ(result, std::stoi(c["Result"]));
    EXPECT_EQ(X509_STORE_CTX_error_code(run.ctx.get()), std::stoi(c["Error"]));
    if (auto d = c.get("ErrorDepth")) {
      EXPECT_EQ(X509_STORE_CTX_get_error_depth(run.ctx.get()), std::stoi(*d));
    }
    if (auto e = c.get("Explicit")) {
      EXPECT_EQ(X509_STORE_CTX_get_explicit_policy(run.ctx.get()), std::stoi(*e));
    }
    if (auto name = c.get("Certtool")) {
      auto it = verdicts.find(*name);
      ASSERT_NE(it, verdicts.end()) << *name;
      // Any verdict other than "verified" has to go with a result other than 1.
      EXPECT_EQ(it->second == "verified", result == 1) << "certtool: " << it->second;
    }
  }
}

}  // namespace
