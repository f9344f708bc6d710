// Requests built and signed here: entries, the requestor's name, the
// certificate list and the signature record with and without certificates
// and key; a key that is not the signer's; and on the host ocsptool reading
// our unsigned request and python3-asn1crypto with python3-ecdsa our signed
// ones.
#include <gtest/gtest.h>

#include <string>

#include "tests/ocsp/ocsp_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;
using qtest::RequestPtr;

// Builds requests with two entries from the fixture's certificates, signs them in several ways,
// and reads the resulting records directly through their fields. Derived tests reuse the same
// requests and keys to let other programs read the encoded form. The entries come in a fixed
// order, leaf first and then the other certificate, and the expected outputs depend on it.
class OcspRequest : public ::testing::Test {
 protected:
  // A request for the leaf and the other certificate.
  RequestPtr two_entry_request() {
    RequestPtr req(OCSP_REQUEST_new());
    EXPECT_NE(req, nullptr);
    for (const X509 *subject : {leaf_.get(), other_.get()}) {
      // The request takes over the identifier when the entry is added, so it has no owner here.
      OCSP_CERTID *id = OCSP_cert_to_id(nullptr, subject, ca_.get());
      EXPECT_NE(OCSP_request_add0_id(req.get(), id), nullptr);
    }
    return req;
  }
  // Gives an empty string when there is no name or it is not a directory name, so a comparison
  // with the expected text fails cleanly. The result is copied out of the local buffer on return;
  // a name beyond 127 characters would be cut.
  std::string requestor(const OCSP_REQUEST *req) {
    const GENERAL_NAME *gen = req->tbsRequest.requestorName;
    if (gen == nullptr || gen->type != GEN_DIRNAME) return "";
    char buf[128];
    return X509_NAME_oneline(gen->d.directoryName, buf, sizeof buf);
  }

  qtest::CertPtr ca_ = qtest::load_ocsp_cert("ca");
  qtest::CertPtr leaf_ = qtest::load_ocsp_cert("leaf");
  qtest::CertPtr other_ = qtest::load_ocsp_cert("other");
  qtest::Pkey leaf_key_ = qtest::load_ocsp_key("leaf");
  qtest::Pkey other_key_ = qtest::load_ocsp_key("other");
};

TEST_F(OcspRequest, EntriesNamesAndCertificates) {
  // Without a request the entry stands alone and owns its identifier.
  qtest::OneReqPtr alone(OCSP_request_add0_id(nullptr, OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get())));
  ASSERT_NE(alone, nullptr);
  EXPECT_NE(OCSP_onereq_get0_id(alone.get()), nullptr);

  RequestPtr req = two_entry_request();
  EXPECT_EQ(OCSP_request_onereq_count(req.get()), 2);
  // Set twice on purpose: the second name must replace the first.
  ASSERT_EQ(OCSP_request_set1_name(req.get(), X509_get0_subject_name(other_.get())), 1);
  ASSERT_EQ(OCSP_request_set1_name(req.get(), X509_get0_subject_name(leaf_.get())), 1);
  EXPECT_EQ(requestor(req.get()), "/CN=OCSP Test Leaf");

  // A null certificate only makes the signature record.
  ASSERT_EQ(OCSP_request_add1_cert(req.get(), nullptr), 1);
  // Being signed means here that the signature record exists, not that it holds a signature: none
  // has been made at this point.
  EXPECT_EQ(OCSP_request_is_signed(req.get()), 1);
  EXPECT_EQ(req->optionalSignature->certs, nullptr);
  ASSERT_EQ(OCSP_request_add1_cert(req.get(), ca_.get()), 1);
  EXPECT_EQ(sk_X509_num(req->optionalSignature->certs), 1);
  // The list holds the very same certificate object, not a copy. As both the request and ca_
  // release it, the list needs a reference of its own.
  EXPECT_EQ(sk_X509_value(req->optionalSignature->certs, 0), ca_.get());
}

TEST_F(OcspRequest, SigningWithAndWithoutCertificates) {
  struct Case {
    const char *what;
    bool key;
    unsigned long flags;
    bool extra;
    int certs;  // -1: no list
  };
  // The signer's certificate comes first in the count and the extra one adds to it. OCSP_NOCERTS
  // drops both, even though an extra list is passed. Without a key the call still succeeds and
  // records the name and certificate, but leaves the signature empty.
  const Case cases[] = {
      {"signer", true, 0, false, 1},
      {"signer and extra", true, 0, true, 2},
      {"no certificates", true, OCSP_NOCERTS, true, -1},
      {"no key", false, 0, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RequestPtr req = two_entry_request();
    // The stack only borrows ca_, so it is released with sk_X509_free, which frees the stack but
    // not its elements. Freeing the elements too would release a certificate that the fixture
    // still owns.
    KORVANE_STACK_OF(X509) *extra = sk_X509_new_null();
    sk_X509_push(extra, ca_.get());
    ASSERT_EQ(OCSP_request_sign(req.get(), leaf_.get(), c.key ? leaf_key_.get() : nullptr, EVP_sha256(),
                                c.extra ? extra : nullptr, c.flags),
              1);
    sk_X509_free(extra);
    EXPECT_EQ(requestor(req.get()), "/CN=OCSP Test Leaf");
    const OCSP_SIGNATURE *sig = req->optionalSignature;
    ASSERT_NE(sig, nullptr);
    // -1 asks for a missing list, which is not the same as an empty one.
    EXPECT_EQ(c.certs < 0 ? sig->certs == nullptr : sk_X509_num(sig->certs) == c.certs, true);
    EXPECT_EQ(ASN1_STRING_length(sig->signature) > 0, c.key);
    if (c.key) {
      // The signature verifies over the request information here.
      EXPECT_EQ(ASN1_item_verify(OCSP_REQINFO_it(), &sig->signatureAlgorithm, sig->signature, &req->tbsRequest,
                                 X509_get0_public_key(leaf_.get())),
                1);
    }
  }
}

TEST_F(OcspRequest, AKeyThatIsNotTheSignersIsRefused) {
  RequestPtr req = two_entry_request();
  ERR_clear_error();
  EXPECT_EQ(OCSP_request_sign(req.get(), leaf_.get(), other_key_.get(), EVP_sha256(), nullptr, 0), 0);
  EXPECT_EQ(qtest::last_ocsp_reason(), OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  // The key is compared with the certificate before a signature record is made, so a refused
  // request doesn't count as signed.
  EXPECT_EQ(req->optionalSignature, nullptr);
  // The requestor name set before the check stays.
  EXPECT_EQ(requestor(req.get()), "/CN=OCSP Test Leaf");
  ERR_clear_error();
}

#if defined(QUORIX_OCSPTOOL) && defined(QUORIX_SYSTEM_PYTHON3)
// Built only when both outside programs are configured. The tests hand each of them the request's
// DER as a file.
class OcspRequestPeers : public OcspRequest {
 protected:
  // Each call overwrites the same req.der, so a path returned earlier then leads to the newest
  // request.
  std::string file_of(const OCSP_REQUEST *req) {
    const std::string path = (dir_.path() / "req.der").string();
    qtest::write_file(path, qtest::item_der(req, OCSP_REQUEST_it()));
    return path;
  }
  // The signer's certificate is passed along as the second argument, because a request signed with
  // OCSP_NOCERTS doesn't carry the key needed to check it.
  std::string python_reads(const OCSP_REQUEST *req, int *rc) {
    return qtest::run_command(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                                  "/ocsp/read_request.py " + file_of(req) + " " + QUORIX_VECTORS_DIR +
                                  "/ocsp/leaf_cert.der",
                              rc);
  }
  qtest::TempFolder dir_{"ocsp_req"};
};

TEST_F(OcspRequestPeers, OcsptoolReadsOurUnsignedRequest) {
  RequestPtr req = two_entry_request();
  int rc = 0;
  const std::string out = qtest::run_command(std::string(QUORIX_OCSPTOOL) + " -i --load-request " + file_of(req.get()), &rc);
  EXPECT_EQ(rc, 0) << out;
  // Forty hex digits, the length of a SHA-1 hash, as the entries were made with the null digest.
  EXPECT_NE(out.find("Issuer Name Hash: 087be7c8247773f14b35ca87d62ebf27ab8d77af"), std::string::npos) << out;
  // ocsptool prints serials in hexadecimal: 1001 and 1003 are the 4097 and 4099 that the Python
  // reader reports below.
  EXPECT_NE(out.find("Serial Number: 1001"), std::string::npos) << out;
  EXPECT_NE(out.find("Serial Number: 1003"), std::string::npos) << out;
}

TEST_F(OcspRequestPeers, Asn1cryptoAndEcdsaCheckOurSignedRequests) {
  struct Case {
    unsigned long flags;
    const char *certs;
  };
  for (const Case c : {Case{0, "certs=1"}, Case{OCSP_NOCERTS, "certs=0"}}) {
    SCOPED_TRACE(c.flags);
    RequestPtr req = two_entry_request();
    ASSERT_EQ(OCSP_request_sign(req.get(), leaf_.get(), leaf_key_.get(), EVP_sha256(), nullptr, c.flags), 1);
    int rc = 0;
    const std::string out = python_reads(req.get(), &rc);
    // A host whose Python lacks a needed module skips the test. The skip leaves the whole test,
    // not just this round of the loop.
    if (out.find("No module named") != std::string::npos) GTEST_SKIP() << out;
    EXPECT_EQ(rc, 0) << out;
    // The whole output is compared, so an additional line or another order of serials fails too.
    EXPECT_EQ(out, std::string("requestor=Common Name: OCSP Test Leaf\nserials=4097,4099\nalgorithm=sha256_ecdsa\n") +
                       c.certs + "\nsignature=ok\n");
  }
}
#endif

}  // namespace
