// Signing basic responses: responder id by name or key hash, certificates
// or none, the production time set or left, the signature over the
// response data; and the keys and contexts that are refused.
#include <gtest/gtest.h>

#include "tests/ocsp/responder/ocsp_responder_fixture.h"

namespace {

// Signs a basic response and examines what signing wrote into it: the responder id, the
// certificate list, the production time and the signature. The first test walks through the flags
// for both signers, the second sets and matches responder ids on their own, and the third passes
// keys and contexts that cannot sign. Signing has to settle the id and the time before it computes
// the signature, since both lie in the signed data.
class OcspSign : public qtest::OcspResponderTest {};

TEST_F(OcspSign, ResponderIdsCertificatesAndTime) {
  struct Case {
    const char *what;
    bool delegated;
    unsigned long flags;
    int id_kind;
    int certs;  // -1: no list
    bool time_kept;
  };
  // The signer's own certificate counts as one. A delegated signer also passes the CA as an extra,
  // which makes two; with OCSP_NOCERTS the extra is dropped as well and no list exists.
  const Case cases[] = {
      {"CA by name", false, 0, V_OCSP_RESPID_NAME, 1, false},
      {"CA by key", false, OCSP_RESPID_KEY, V_OCSP_RESPID_KEY, 1, false},
      {"delegated by key", true, OCSP_RESPID_KEY, V_OCSP_RESPID_KEY, 2, false},
      {"delegated without certificates", true, OCSP_NOCERTS, V_OCSP_RESPID_NAME, -1, false},
      {"time left as set", true, OCSP_NOTIME | OCSP_NOCERTS, V_OCSP_RESPID_NAME, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    X509 *signer = c.delegated ? responder_.get() : ca_.get();
    EVP_PKEY *key = c.delegated ? responder_key_.get() : ca_key_.get();
    qtest::BasicPtr bs = basic_for_leaf();
    qtest::TimePtr preset = time_of("20261230115900Z");
    ASSERT_NE(ASN1_TIME_to_generalizedtime(preset.get(), &bs->tbsResponseData.producedAt), nullptr);
    KORVANE_STACK_OF(X509) *extra = sk_X509_new_null();
    // The push takes no reference, and sk_X509_free frees the stack alone, so ca_ stays with the
    // fixture. Signing must take its own reference, because this list is gone before bs->certs is
    // read.
    sk_X509_push(extra, ca_.get());
    ASSERT_EQ(OCSP_basic_sign(bs.get(), signer, key, EVP_sha256(), c.delegated ? extra : nullptr, c.flags), 1);
    sk_X509_free(extra);

    OCSP_RESPID *rid = &bs->tbsResponseData.responderId;
    EXPECT_EQ(rid->type, c.id_kind);
    if (c.id_kind == V_OCSP_RESPID_KEY) {
      // A SHA-1 hash of the public key, 20 bytes.
      EXPECT_EQ(ASN1_STRING_length(rid->value.byKey), 20);
    }
    EXPECT_EQ(OCSP_RESPID_match(rid, signer), 1);
    EXPECT_EQ(OCSP_RESPID_match(rid, leaf_.get()), 0);
    EXPECT_EQ(c.certs < 0 ? bs->certs == nullptr : sk_X509_num(bs->certs) == c.certs, true);
    if (c.certs > 0) {
      EXPECT_EQ(sk_X509_value(bs->certs, 0), signer);
    }
    EXPECT_EQ(ASN1_TIME_compare(bs->tbsResponseData.producedAt, preset.get()) == 0, c.time_kept);
    // Checked straight against the signer's public key, with no store or chain involved.
    EXPECT_EQ(ASN1_item_verify(OCSP_RESPDATA_it(), &bs->signatureAlgorithm, bs->signature, &bs->tbsResponseData,
                               X509_get0_public_key(signer)),
              1);
  }
}

TEST_F(OcspSign, ResponderIdsSetAndMatched) {
  qtest::RespIdPtr rid(OCSP_RESPID_new());
  EXPECT_EQ(OCSP_RESPID_set_by_key(rid.get(), nullptr), 0);
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), nullptr), 0);
  // Each setting releases the value of the kind before it.
  ASSERT_EQ(OCSP_RESPID_set_by_name(rid.get(), responder_.get()), 1);
  ASSERT_EQ(OCSP_RESPID_set_by_key(rid.get(), responder_.get()), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), responder_.get()), 1);
  ASSERT_EQ(OCSP_RESPID_set_by_key_ex(rid.get(), ca_.get(), nullptr, nullptr), 1);
  EXPECT_EQ(OCSP_RESPID_match_ex(rid.get(), ca_.get(), nullptr, nullptr), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), responder_.get()), 0);
  // A key hash of another length never matches.
  ASSERT_EQ(ASN1_OCTET_STRING_set(rid->value.byKey, ASN1_STRING_get0_data(rid->value.byKey), 19), 1);
  // The 19 bytes left are a correct prefix of the CA's hash, so a comparison over the shorter
  // length would wrongly match.
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), ca_.get()), 0);
  ASSERT_EQ(OCSP_RESPID_set_by_name(rid.get(), ca_.get()), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), ca_.get()), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid.get(), responder_.get()), 0);
}

TEST_F(OcspSign, KeysAndContextsThatAreRefused) {
  qtest::BasicPtr bs = basic_for_leaf();
  ERR_clear_error();
  EXPECT_EQ(OCSP_basic_sign(bs.get(), ca_.get(), responder_key_.get(), EVP_sha256(), nullptr, 0), 0);
  EXPECT_EQ(qtest::last_ocsp_reason(), OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  ERR_clear_error();
  EXPECT_EQ(OCSP_basic_sign_ctx(bs.get(), ca_.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(qtest::last_ocsp_reason(), OCSP_R_NO_SIGNER_KEY);
  ERR_clear_error();
  // A context that was not set up for signing holds no key, and gets the same reason as a null
  // one.
  qtest::MdCtx bare(EVP_MD_CTX_new());
  EXPECT_EQ(OCSP_basic_sign_ctx(bs.get(), ca_.get(), bare.get(), nullptr, 0), 0);
  EXPECT_EQ(qtest::last_ocsp_reason(), OCSP_R_NO_SIGNER_KEY);
  // The refusals come before certificates are attached, so bs is left without a list.
  EXPECT_EQ(bs->certs, nullptr);
  ERR_clear_error();
}

}  // namespace
