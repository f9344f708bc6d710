// ocsptool shows our responses and verifies their signatures against the
// signer it is given: the CA directly (RSA-2048) and the delegated
// responder (P-256), by name and by key, with every status, several
// entries, no certificates and a caller's production time; one changed
// byte in the signed data makes it refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/ocsp/responder/ocsp_responder_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

#if defined(QUORIX_OCSPTOOL)
using qtest::Bytes;

// Checks our encoder and signer against an independent tool. Each case fills a basic response with
// four entries, signs it, wraps it, and hands the DER to the tool through a file in a temporary
// folder. The tool runs three times per case: to print the response, to verify it against the
// signer's certificate, and to verify a copy with one altered byte, which has to fail. Without
// QUORIX_OCSPTOOL, which gives the tool's command, the test is not built.
class OcspResponderPeer : public qtest::OcspResponderTest {
 protected:
  // The file is written anew on each call, so the altered response replaces the good one. The
  // tool's output is returned for the text checks, and its exit status goes to rc.
  std::string ocsptool(const Bytes &response, const std::string &args, int *rc) {
    const std::string path = (dir_.path() / "resp.der").string();
    qtest::write_file(path, response);
    return qtest::run_command(std::string(QUORIX_OCSPTOOL) + " " + args + " --load-response " + path, rc);
  }
  // Has to follow the same choice as the signing key, or a good response would fail to verify.
  std::string signer_file(bool delegated) {
    return std::string(QUORIX_VECTORS_DIR) + (delegated ? "/ocsp/responder_cert.pem" : "/ocsp/ca_cert.pem");
  }
  qtest::TempFolder dir_{"ocsp_resp"};
};

TEST_F(OcspResponderPeer, OcsptoolShowsAndVerifiesOurResponses) {
  struct Case {
    const char *what;
    bool delegated;
    unsigned long flags;
    const char *shown;
  };
  // The preset production time shows up just in the last case; without OCSP_NOTIME signing
  // replaces it with the current time.
  const Case cases[] = {
      {"CA by name", false, 0, "Responder ID: CN=OCSP Test CA"},
      {"CA by key", false, OCSP_RESPID_KEY, "Responder Key ID: "},
      {"delegated by name", true, 0, "Responder ID: CN=OCSP Test Responder"},
      {"delegated by key, no certificates", true, OCSP_RESPID_KEY | OCSP_NOCERTS, "Responder Key ID: "},
      {"caller's time", true, OCSP_NOTIME, "Produced At: Wed Dec 30 11:59:00 UTC 2026"},
  };
  qtest::CertIdPtr leaf(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  qtest::CertIdPtr other(OCSP_cert_to_id(nullptr, other_.get(), ca_.get()));
  qtest::CertIdPtr responder(OCSP_cert_to_id(nullptr, responder_.get(), ca_.get()));
  qtest::TimePtr at = time_of("20261201000000Z");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::BasicPtr bs(OCSP_BASICRESP_new());
    // The leaf's good entry goes in first because the byte to alter is looked for from the front,
    // and the leaf appears again in the last entry.
    ASSERT_NE(OCSP_basic_add1_status(bs.get(), leaf.get(), V_OCSP_CERTSTATUS_GOOD, -1, nullptr, nullptr, nullptr),
              nullptr);
    ASSERT_NE(OCSP_basic_add1_status(bs.get(), other.get(), V_OCSP_CERTSTATUS_REVOKED,
                                     OCSP_REVOKED_STATUS_KEYCOMPROMISE, at.get(), nullptr, nullptr),
              nullptr);
    ASSERT_NE(OCSP_basic_add1_status(bs.get(), responder.get(), V_OCSP_CERTSTATUS_REVOKED, -1, at.get(), nullptr,
                                     nullptr),
              nullptr);
    ASSERT_NE(OCSP_basic_add1_status(bs.get(), leaf.get(), V_OCSP_CERTSTATUS_UNKNOWN, -1, nullptr, nullptr, nullptr),
              nullptr);
    qtest::TimePtr preset = time_of("20261230115900Z");
    // The time is part of the signed data, so it is set before signing.
    ASSERT_NE(ASN1_TIME_to_generalizedtime(preset.get(), &bs->tbsResponseData.producedAt), nullptr);
    ASSERT_EQ(OCSP_basic_sign(bs.get(), c.delegated ? responder_.get() : ca_.get(),
                              c.delegated ? responder_key_.get() : ca_key_.get(), EVP_sha256(), nullptr, c.flags),
              1);
    qtest::ResponsePtr rsp(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()));
    ASSERT_NE(rsp, nullptr);
    const Bytes der = qtest::item_der(rsp.get(), OCSP_RESPONSE_it());

    int rc = 0;
    std::string out = ocsptool(der, "-j", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    EXPECT_NE(out.find("Serial Number: 1001"), std::string::npos) << out;
    EXPECT_NE(out.find("Certificate Status: good"), std::string::npos) << out;
    EXPECT_NE(out.find("Certificate Status: revoked"), std::string::npos) << out;
    EXPECT_NE(out.find("Revocation time: Tue Dec 01 00:00:00 UTC 2026"), std::string::npos) << out;
    EXPECT_NE(out.find("Certificate Status: unknown"), std::string::npos) << out;

    out = ocsptool(der, "-e --load-signer " + signer_file(c.delegated), &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("Verifying OCSP Response: Success"), std::string::npos) << out;

    // The last serial byte of the first entry, inside the signed data.
    Bytes changed = der;
    const Bytes serial = {0x02, 0x02, 0x10, 0x01};
    const auto at_serial = std::search(changed.begin(), changed.end(), serial.begin(), serial.end());
    ASSERT_NE(at_serial, changed.end());
    // The match starts at the integer's tag, so index 3 is the last value byte: 0x01 becomes 0x00
    // and serial 0x1001 reads as 0x1000. Lengths stay the same and the DER still parses, which
    // leaves the signature as the reason to refuse.
    at_serial[3] ^= 0x01;
    out = ocsptool(changed, "-e --load-signer " + signer_file(c.delegated), &rc);
    EXPECT_NE(rc, 0) << out;
    EXPECT_EQ(out.find("Verifying OCSP Response: Success"), std::string::npos) << out;
  }
}
#endif

}  // namespace
