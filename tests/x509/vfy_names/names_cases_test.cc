// Every chain of the name-constraint cases through X509_verify_cert:
// result, code, depth and the peer name kept, and agreement with
// certtool's verdict on the same chain.
#include <gtest/gtest.h>

#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

// Reads cases.txt and verifies the chain of each case with nc_root as the one trusted certificate.
// The flags, host flags and identity of a case go onto the verification parameters before
// X509_verify_cert runs. The result and error code are checked for each case; the depth, the peer
// name and certtool's verdict are checked where the case gives them.
constexpr const char *kDir = "x509_vfy_names";
constexpr time_t kWhen = 1811808000;  // 2027-06-01

constexpr qtest::FlagName kFlags[] = {{"ALLOW_PROXY_CERTS", X509_V_FLAG_ALLOW_PROXY_CERTS}};
constexpr qtest::FlagName kHostFlags[] = {{"NEVER_CHECK_SUBJECT", X509_CHECK_FLAG_NEVER_CHECK_SUBJECT},
                                          {"ALWAYS_CHECK_SUBJECT", X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT}};

// The identity a case asks for: each host name added in turn.
void ask_identity(X509_VERIFY_PARAM *param, const qtest::KatCase &c) {
  if (auto h = c.get("Hosts")) {
    for (const auto &name : qtest::split_names(*h)) {
      // Length 0 means the name is NUL-terminated. A key absent from the case leaves its parameter
      // untouched, so that kind of identity is not asked for.
      ASSERT_EQ(X509_VERIFY_PARAM_add1_host(param, name.c_str(), 0), 1);
    }
  }
  if (auto e = c.get("Email")) {
    ASSERT_EQ(X509_VERIFY_PARAM_set1_email(param, e->c_str(), e->size()), 1);
  }
  if (auto ip = c.get("IP")) {
    ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(param, ip->c_str()), 1);
  }
}

TEST(VerifyNameCases, KnownAnswers) {
  const auto verdicts = qtest::certtool_verdicts(kDir);
  const auto cases = qtest::read_kat(qtest::verify_vector("cases.txt", kDir));
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Case"]);
    // Built anew for each case, so flags and names set for one do not carry over to the next.
    qtest::ChainSetup s("nc_root", c["Chain"], kDir);
    s.at(kWhen);
    if (auto f = c.get("Flags")) X509_VERIFY_PARAM_set_flags(s.param(), qtest::flags_of(*f, kFlags));
    if (auto f = c.get("HostFlags")) X509_VERIFY_PARAM_set_hostflags(s.param(), qtest::flags_of(*f, kHostFlags));
    ask_identity(s.param(), c);

    const int result = X509_verify_cert(s.ctx.get());
    EXPECT_EQ(result, std::stoi(c["Result"]));
    EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), std::stoi(c["Error"]));
    if (auto d = c.get("ErrorDepth")) {
      EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), std::stoi(*d));
    }
    if (auto p = c.get("Peername")) {
      const char *peer = X509_VERIFY_PARAM_get0_peername(s.param());
      ASSERT_NE(peer, nullptr);
      EXPECT_STREQ(peer, p->c_str());
    }
    if (auto t = c.get("Certtool")) {
      const auto it = verdicts.find(*t);
      ASSERT_NE(it, verdicts.end()) << *t;
      // certtool's verdict has two values, so a result of 0 and a negative one both count as
      // "reject".
      EXPECT_EQ(it->second, result == 1 ? "accept" : "reject");
    }
  }
}

}  // namespace
