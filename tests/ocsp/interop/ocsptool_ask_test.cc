// ocsptool asks our responder over loopback HTTP, with and without a
// nonce, and reports the status we set; an answer with a changed
// signature bit fails its verification.
#include <gtest/gtest.h>

#include <string>

#include "tests/ocsp/ocsp_fixture.h"
#include "tests/support/python_peer.h"

namespace {

// Runs ocsptool as a child process against a relay and judges it by its printed text and exit
// status alone. SetUp starts the relay with the path of our answering program, and ask then builds
// one shell command that names the relay's port. The relay has to be up before ask runs, since the
// port is known only then.
class OcsptoolAsk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.start(QUORIX_SYSTEM_PYTHON3, QUORIX_OCSP_RELAY, QUORIX_OCSP_ANSWER))
        << "the relay names its port and process";
  }
  void TearDown() override { relay_.stop(); }
  // The URL path selects the answer, and the CA serves both as issuer and as trust anchor. Path
  // goes into a shell command unquoted, so it must hold no shell characters. Input comes from
  // /dev/null so that the tool can't wait for a terminal.
  std::string ask(const std::string &path, bool nonce, int *rc) {
    const std::string vectors = std::string(QUORIX_VECTORS_DIR) + "/ocsp/";
    return qtest::run_command(std::string(QUORIX_OCSPTOOL) + " --ask=http://127.0.0.1:" + std::to_string(relay_.port()) +
                                  path + " --load-issuer " + vectors + "ca_cert.pem --load-cert " + vectors +
                                  "leaf_cert.pem --load-trust " + vectors + "ca_cert.pem" +
                                  (nonce ? " --nonce" : "") + " < /dev/null",
                              rc);
  }

  qtest::PythonPeer relay_;
};

TEST_F(OcsptoolAsk, ReportsTheStatusWeSet) {
  struct Case {
    const char *path;
    bool nonce;
    const char *reported;
  };
  const Case cases[] = {
      {"/good", false, "Certificate Status: good"},
      {"/good", true, "Certificate Status: good"},
      {"/revoked", true, "Certificate Status: revoked"},
      {"/unknown", false, "Certificate Status: unknown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.nonce ? " with nonce" : ""));
    int rc = -1;
    const std::string out = ask(c.path, c.nonce, &rc);
    EXPECT_NE(out.find(c.reported), std::string::npos) << out;
    EXPECT_NE(out.find("Verifying OCSP Response: Success."), std::string::npos) << out;
    // The nonce ocsptool sent came back.
    EXPECT_EQ(out.find("Nonce: ") != std::string::npos, c.nonce) << out;
    EXPECT_EQ(rc, 0);
  }
}

TEST_F(OcsptoolAsk, ChangedSignatureFailsVerification) {
  int rc = -1;
  // The response still parses, because only the lowest bit of the signature's last byte differs;
  // verification is the step that must fail.
  const std::string out = ask("/good/tampered", true, &rc);
  EXPECT_NE(out.find("Verifying OCSP Response: Failure, Signature failure."), std::string::npos) << out;
  // rc is the wait status from pclose, not a plain exit code, so it is compared with zero and not
  // with a number.
  EXPECT_NE(rc, 0);
}

}  // namespace
