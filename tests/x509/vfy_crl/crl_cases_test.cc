// Every case of cases.txt through X509_verify_cert: result, code and
// depth, and agreement with certtool's verdict on the same chain.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/kat_file.h"
#include "tests/x509/vfy_crl/vfy_crl_fixture.h"

namespace {

struct FlagName {
  const char *name;
  unsigned long flag;
};

constexpr FlagName kFlags[] = {
    {"CRL_CHECK", X509_V_FLAG_CRL_CHECK},
    {"CRL_CHECK_ALL", X509_V_FLAG_CRL_CHECK_ALL},
    {"EXTENDED_CRL_SUPPORT", X509_V_FLAG_EXTENDED_CRL_SUPPORT},
    {"USE_DELTAS", X509_V_FLAG_USE_DELTAS},
    {"IGNORE_CRITICAL", X509_V_FLAG_IGNORE_CRITICAL},
};

unsigned long flags_of(const std::string &names) {
  unsigned long out = 0;
  for (const auto &n : qtest::split_names(names)) {
    bool known = false;
    for (const auto &f : kFlags)
      if (n == f.name) {
        out |= f.flag;
        known = true;
      }
    if (!known) ADD_FAILURE() << "unknown flag " << n;
  }
  return out;
}

std::map<std::string, std::string> certtool_verdicts() {
  std::map<std::string, std::string> out;
  std::ifstream in(qtest::crl_vector("certtool.txt"));
  if (!in) ADD_FAILURE() << "no certtool.txt";
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[qtest::trim(line.substr(0, eq))] = qtest::trim(line.substr(eq + 1));
  }
  return out;
}

TEST(VerifyCrlCases, KnownAnswers) {
  const auto verdicts = certtool_verdicts();
  const auto cases = qtest::read_kat(qtest::crl_vector("cases.txt"));
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Case"]);
    qtest::CrlSetup s(c["Trusted"], c["Chain"], c["CRLs"], c.get("StoreCRLs").value_or(""));
    X509_VERIFY_PARAM_set_flags(s.param(), flags_of(c["Flags"]));
    if (auto h = c.get("Host")) {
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
      const bool certtool_ok = it->second.rfind("Verified.", 0) == 0;
      EXPECT_EQ(certtool_ok, result == 1) << it->second;
    }
  }
}

}  // namespace
