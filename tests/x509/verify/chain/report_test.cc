// The ready-made verification callback: a refusal becomes one error record
// whose text is the whole report; an acceptance records nothing.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

TEST(VerifyReport, ARefusalLeavesOneRecordWithTheWholeReport) {
  ERR_clear_error();
  // The intermediate and leaf without their root: the issuer is missing.
  qtest::ChainSetup s("", "rsa_leaf rsa_int");
  X509_STORE_CTX_set_verify_callback(s.ctx.get(), X509_STORE_CTX_print_verify_cb);
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_X509);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), X509_R_CERTIFICATE_VERIFICATION_FAILED);
  const std::string &report = errs[0].data;
  const int code = X509_STORE_CTX_error_code(s.ctx.get());
  const std::string head = "Certificate verification at depth = " +
                           std::to_string(X509_STORE_CTX_get_error_depth(s.ctx.get())) +
                           " error = " + std::to_string(code) + " (" + X509_verify_error_text(code) + ")\n";
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_NE(report.find("Failure for:\n    certificate\n"), std::string::npos);
  EXPECT_NE(report.find("Non-trusted certs:\n"), std::string::npos);
  EXPECT_NE(report.find("Certs in trust store:\n    (no certificates)"), std::string::npos) << report;

  // An accepted step is passed through with nothing recorded.
  EXPECT_EQ(X509_STORE_CTX_print_verify_cb(1, s.ctx.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_print_verify_cb(0, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
