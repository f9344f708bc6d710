// Signed requests verified: the signer by the requestor's directory name
// among the request's certificates, then the caller's; unsigned requests
// and other kinds of requestor name refused; the flags one by one.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ocsp/verify/ocsp_verify_fixture.h"

namespace {

using qtest::OcspVerifyTest;
using Store = OcspVerifyTest::Store;

// Builds signed and unsigned OCSP requests, some of them altered after signing, and verifies them
// against different stores and flags. The kind picks the request, the store and the extra
// certificate names pick what the verifier may draw on, and the outcome is compared by return
// value and by the OCSP reasons left in the error queue. Requests are signed with the leaf's key,
// so the leaf is the signer to be found.
class OcspRequestVerify : public OcspVerifyTest {
 protected:
  enum class Kind { kUnsigned, kSigned, kSignedNoCerts, kDnsRequestor, kChanged };

  qtest::RequestPtr request(Kind kind) {
    qtest::RequestPtr req(OCSP_REQUEST_new());
    // The request takes the id over, so it is not freed here.
    EXPECT_NE(OCSP_request_add0_id(req.get(), OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get())), nullptr);
    if (kind == Kind::kUnsigned) return req;
    const unsigned long flags = kind == Kind::kSignedNoCerts ? OCSP_NOCERTS : 0;
    EXPECT_EQ(OCSP_request_sign(req.get(), leaf_.get(), leaf_key_.get(), EVP_sha256(), nullptr, flags), 1);
    if (kind == Kind::kChanged) {
      // A nonce added now changes the signed data but not the signature, which then no longer
      // fits.
      EXPECT_EQ(OCSP_request_add1_nonce(req.get(), nullptr, 0), 1);
    }
    if (kind == Kind::kDnsRequestor) {
      GENERAL_NAME *gen = GENERAL_NAME_new();
      ASN1_IA5STRING *dns = ASN1_IA5STRING_new();
      EXPECT_EQ(ASN1_STRING_set(dns, "ocsp.example", -1), 1);
      GENERAL_NAME_set0_value(gen, GEN_DNS, dns);
      // The name from signing is released before the new one takes its place; the request frees
      // that one later. The swap also breaks the signature, yet the case expects 129 rather than
      // the 117 of a changed request, so the kind of name is looked at first.
      GENERAL_NAME_free(req->tbsRequest.requestorName);
      req->tbsRequest.requestorName = gen;
    }
    return req;
  }
};

TEST_F(OcspRequestVerify, FlagsAndRefusals) {
  struct Case {
    const char *what;
    Kind kind;
    Store store;
    unsigned long flags;
    std::vector<std::string> extra;
    int result;
    std::vector<int> reasons;
  };
  const Case cases[] = {
      {"unsigned", Kind::kUnsigned, Store::kCa, 0, {}, 0, {128}},
      {"requestor by DNS name", Kind::kDnsRequestor, Store::kCa, 0, {}, 0, {129}},
      {"signed", Kind::kSigned, Store::kCa, 0, {}, 1, {}},
      {"signed, chain without the request's certificates", Kind::kSigned, Store::kCa, OCSP_NOCHAIN, {}, 1, {}},
      {"changed after signing", Kind::kChanged, Store::kCa, 0, {}, 0, {117}},
      {"changed, signatures not checked", Kind::kChanged, Store::kEmpty, OCSP_NOSIGS | OCSP_NOVERIFY, {}, 1, {}},
      {"unknown issuer", Kind::kSigned, Store::kEmpty, 0, {}, 0, {101}},
      {"request's certificates not searched", Kind::kSigned, Store::kCa, OCSP_NOINTERN, {}, 0, {118}},
      {"no certificates, caller's", Kind::kSignedNoCerts, Store::kCa, 0, {"leaf"}, 1, {}},
      {"no certificates, none given", Kind::kSignedNoCerts, Store::kCa, 0, {}, 0, {118}},
      {"caller's signer trusted", Kind::kSignedNoCerts, Store::kEmpty, OCSP_TRUSTOTHER, {"leaf"}, 1, {}},
      // The request's own copy comes first and is not trusted by itself.
      {"request's signer not trusted", Kind::kSigned, Store::kEmpty, OCSP_TRUSTOTHER, {"leaf"}, 0, {101}},
      {"caller's signer, request's skipped", Kind::kSigned, Store::kEmpty, OCSP_TRUSTOTHER | OCSP_NOINTERN, {"leaf"},
       1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::RequestPtr req = request(c.kind);
    qtest::StoreOwner st = store(c.store);
    qtest::CertList extra = certs(c.extra);
    ERR_clear_error();
    // With no names a null list is passed rather than an empty one.
    EXPECT_EQ(OCSP_request_verify(req.get(), c.extra.empty() ? nullptr : extra.get(), st.get(), c.flags), c.result);
    EXPECT_EQ(qtest::ocsp_reasons(), c.reasons);
  }
}

}  // namespace
