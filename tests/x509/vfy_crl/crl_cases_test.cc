// Every case of cases.txt through X509_verify_cert: result, code and
// depth, and agreement with certtool's verdict on the same chain.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/kat_file.h"
#include "tests/x509/vfy_crl/vfy_crl_fixture.h"

namespace {

// Runs each case of a text file through certificate verification with CRLs and compares the
// outcome with the recorded values. A case names its certificates, CRLs and flags; the table here
// turns flag names into bits. Result and error code are compared in every case, while host, peer
// name, depth and certtool's verdict are used only where the case gives them.
constexpr qtest::FlagName kFlags[] = {
    {"CRL_CHECK", X509_V_FLAG_CRL_CHECK},
    {"CRL_CHECK_ALL", X509_V_FLAG_CRL_CHECK_ALL},
    {"EXTENDED_CRL_SUPPORT", X509_V_FLAG_EXTENDED_CRL_SUPPORT},
    {"USE_DELTAS", X509_V_FLAG_USE_DELTAS},
    {"IGNORE_CRITICAL", X509_V_FLAG_IGNORE_CRITICAL},
};

unsigned long flags_of(const std::string &names) { return qtest::flags_of(names, kFlags); }

TEST(VerifyCrlCases, KnownAnswers) {
  const auto verdicts = qtest::certtool_verdicts("x509_vfy_crl");
  const auto cases = qtest::read_kat(qtest::crl_vector("cases.txt"));
  // Without this an empty case list would pass, as the loop would never run.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Case"]);
    qtest::CrlSetup s(c["Trusted"], c["Chain"], c["CRLs"], c.get("StoreCRLs").value_or(""));
    X509_VERIFY_PARAM_set_flags(s.param(), flags_of(c["Flags"]));
    if (auto h = c.get("Host")) {
      // Length 0 means the host name is read up to its terminating null.
      ASSERT_EQ(X509_VERIFY_PARAM_set1_host(s.param(), h->c_str(), 0), 1);
    }
    const int result = X509_verify_cert(s.ctx.get());
    if (auto peer = c.get("PeerName")) {
      const char *got = X509_VERIFY_PARAM_get0_peername(s.param());
      EXPECT_STREQ(got, peer->c_str());
    }
    EXPECT_EQ(result, std::stoi(c["Result"]));
    EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), std::stoi(c["Error"]));
    if (auto d = c.get("ErrorDepth")) {
      EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), std::stoi(*d));
    }
    if (auto name = c.get("Certtool")) {
      auto it = verdicts.find(*name);
      ASSERT_NE(it, verdicts.end()) << *name;
      // A prefix test: rfind from position 0 can match only at the start, so any other verdict
      // text counts as a refusal.
      const bool certtool_ok = it->second.rfind("Verified.", 0) == 0;
      EXPECT_EQ(certtool_ok, result == 1) << it->second;
    }
  }
}

}  // namespace
