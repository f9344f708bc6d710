// Every chain of cases.txt through X509_verify_cert: result, code, depth
// and where the chain ended, and agreement with certtool's verdict on the
// same chain.
#include <gtest/gtest.h>

#include "tests/support/kat_file.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

// Runs each record of cases.txt as one independent verification: a fresh store and context are
// built from the names in the record, optional fields then adjust the parameters, and a single
// X509_verify_cert call is judged through the state it leaves in the context. An optional field
// that is absent leaves a default in force or skips its check. certtool's verdicts are loaded
// once, ahead of the loop, and looked up by name.
constexpr qtest::FlagName kFlags[] = {
    {"PARTIAL_CHAIN", X509_V_FLAG_PARTIAL_CHAIN},           {"X509_STRICT", X509_V_FLAG_X509_STRICT},
    {"CHECK_SS_SIGNATURE", X509_V_FLAG_CHECK_SS_SIGNATURE}, {"NO_ALT_CHAINS", X509_V_FLAG_NO_ALT_CHAINS},
    {"TRUSTED_FIRST", X509_V_FLAG_TRUSTED_FIRST},
};

unsigned long flags_of(const std::string &names) { return qtest::flags_of(names, kFlags); }

TEST(VerifyChainCases, KnownAnswers) {
  const auto verdicts = qtest::certtool_verdicts();
  const auto cases = qtest::read_kat(qtest::verify_vector("cases.txt"));
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Case"]);
    // A verification time past 2038 has no value where time_t is 32 bits.
    const long long when = std::stoll(c["Time"]);
    // The round trip detects truncation: 4102444800 comes back from a signed 32-bit time_t as
    // -192522496, so the record is passed over rather than failed.
    if (static_cast<long long>(static_cast<time_t>(when)) != when) continue;
    qtest::ChainSetup s(c["Trusted"], c["Chain"]);
    s.at(static_cast<time_t>(when));
    // These setters write to the context's own parameters, so they belong between its init and the
    // verification. ClearFlags runs after Flags, so a name given in both ends up cleared; it is
    // also the way to switch off a default such as TRUSTED_FIRST.
    if (auto f = c.get("Flags")) X509_VERIFY_PARAM_set_flags(s.param(), flags_of(*f));
    if (auto f = c.get("ClearFlags")) X509_VERIFY_PARAM_clear_flags(s.param(), flags_of(*f));
    if (auto d = c.get("Depth")) X509_VERIFY_PARAM_set_depth(s.param(), std::stoi(*d));
    if (auto l = c.get("Level")) X509_VERIFY_PARAM_set_auth_level(s.param(), std::stoi(*l));

    const int result = X509_verify_cert(s.ctx.get());
    EXPECT_EQ(result, std::stoi(c["Result"]));
    EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), std::stoi(c["Error"]));
    if (auto d = c.get("ErrorDepth")) {
      EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), std::stoi(*d));
    }
    if (auto e = c.get("ErrorCert")) {
      qtest::CertPtr want = qtest::load_chain_cert(*e);
      X509 *got = X509_STORE_CTX_get_current_cert(s.ctx.get());
      // A failed ASSERT ends the whole test, later records included, because the loop runs in the
      // test body.
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(X509_compare_certs(got, want.get()), 0);
    }
    KORVANE_STACK_OF(X509) *chain = X509_STORE_CTX_get0_built_chain(s.ctx.get());
    if (auto a = c.get("Anchor")) {
      qtest::CertPtr want = qtest::load_chain_cert(*a);
      // The chain runs from the target at index 0 to its end at num - 1, so index 2 of three
      // certificates; an empty chain would give index -1.
      ASSERT_GT(sk_X509_num(chain), 0);
      EXPECT_EQ(X509_compare_certs(sk_X509_value(chain, sk_X509_num(chain) - 1), want.get()), 0);
    }
    if (result == 1) {
      // An accepted chain must end in something taken from the store: 2 untrusted out of 3 passes,
      // 3 out of 3 would mean that no trusted certificate was reached.
      EXPECT_LT(X509_STORE_CTX_get_num_untrusted(s.ctx.get()), sk_X509_num(chain));
    }

    if (auto name = c.get("Certtool")) {
      auto it = verdicts.find(*name);
      ASSERT_NE(it, verdicts.end()) << *name;
      const bool ours = result == 1;
      // Any word other than "accept" counts as a refusal.
      const bool theirs = it->second == "accept";
      if (c.has("CerttoolDiffers")) {
        // A recorded disagreement has to persist: once both sides agree the check fails and prints
        // the stated reason, so the marker cannot go stale.
        EXPECT_NE(ours, theirs) << c["CerttoolDiffers"];
      } else {
        EXPECT_EQ(ours, theirs);
      }
    }
  }
}

}  // namespace
