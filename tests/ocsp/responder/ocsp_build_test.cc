// Single responses by status code, with and without revocation details,
// the current time for a missing thisUpdate, and the outer response with
// and without a basic response.
#include <gtest/gtest.h>

#include "include/korvane/objects.h"
#include "tests/ocsp/responder/ocsp_responder_fixture.h"

namespace {

using qtest::Bytes;

// Builds OCSP answers from the fixture's certificates and checks the resulting structures field by
// field. An entry is added to a fresh basic response, encoded and decoded again, and compared with
// the inputs; a refused entry must leave the list as it was. The basic response has to be signed
// before the outer response can pack its encoding, and it stays with the caller afterwards.
// Entries returned by the add call belong to the basic response and are not freed here.
class OcspBuild : public qtest::OcspResponderTest {};

TEST_F(OcspBuild, StatusCodesAndRevocationDetails) {
  struct Case {
    const char *what;
    int status;
    int reason;
    // False passes a null revocation time, which a revoked entry cannot do without.
    bool revtime;
    bool added;
    int reason_out;  // -2: no revocation record; -1: no reason field
    int ocsp_reason;
  };
  // An input reason of -1 means none is given. Reason 0 is a real value and has to come back as 0,
  // while -1 on a revoked entry comes back as no field. Codes 3 and -1 are refused without an OCSP
  // error, so their expected reason is 0.
  const Case cases[] = {
      {"good", 0, -1, false, true, -2, 0},
      {"revoked with a reason", 1, 1, true, true, 1, 0},
      {"revoked, unspecified", 1, 0, true, true, 0, 0},
      {"revoked without a reason", 1, -1, true, true, -1, 0},
      {"unknown", 2, -1, false, true, -2, 0},
      {"revoked without a time", 1, 1, false, false, 0, OCSP_R_NO_REVOKED_TIME},
      {"code 3", 3, -1, true, false, 0, 0},
      {"code -1", -1, -1, true, false, 0, 0},
  };
  qtest::CertIdPtr id(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  qtest::TimePtr revoked_at = time_of("20261201000000Z");
  qtest::TimePtr this_update = time_of("20261230120000Z");
  qtest::TimePtr next_update = time_of("20270106120000Z");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::BasicPtr bs(OCSP_BASICRESP_new());
    ERR_clear_error();
    OCSP_SINGLERESP *single = OCSP_basic_add1_status(bs.get(), id.get(), c.status, c.reason,
                                                     c.revtime ? revoked_at.get() : nullptr, this_update.get(),
                                                     next_update.get());
    EXPECT_EQ(single != nullptr, c.added);
    EXPECT_EQ(qtest::last_ocsp_reason(), c.ocsp_reason);
    // A refused status must not leave a half-built entry in the list: the count stays 0.
    EXPECT_EQ(sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses), c.added ? 1 : 0);
    if (single == nullptr) continue;
    // Read back from the encoding, as a peer would.
    const Bytes der = qtest::item_der(single, OCSP_SINGLERESP_it());
    const unsigned char *p = der.data();
    qtest::OwnedBy<OCSP_SINGLERESP, OCSP_SINGLERESP_free> back(
        d2i_OCSP_SINGLERESP(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->certStatus->type, c.status);
    EXPECT_EQ(OCSP_id_cmp(back->certId, id.get()), 0);
    EXPECT_NE(back->certId, id.get());
    // OCSP times are GeneralizedTime, while an ASN1_TIME can also hold a UTCTime.
    EXPECT_EQ(back->thisUpdate->type, V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(ASN1_TIME_compare(back->thisUpdate, this_update.get()), 0);
    EXPECT_EQ(ASN1_TIME_compare(back->nextUpdate, next_update.get()), 0);
    // The status value is a union; its revoked member is there to read for a revoked entry alone.
    if (c.reason_out == -2) continue;
    const OCSP_REVOKEDINFO *ri = back->certStatus->value.revoked;
    EXPECT_EQ(ASN1_TIME_compare(ri->revocationTime, revoked_at.get()), 0);
    if (c.reason_out == -1)
      EXPECT_EQ(ri->revocationReason, nullptr);
    else
      EXPECT_EQ(ASN1_ENUMERATED_get(ri->revocationReason), c.reason_out);
  }
  ERR_clear_error();
}

TEST_F(OcspBuild, AMissingThisUpdateIsNowAndNextUpdateStaysOut) {
  qtest::BasicPtr bs(OCSP_BASICRESP_new());
  qtest::CertIdPtr id(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  OCSP_SINGLERESP *single = OCSP_basic_add1_status(bs.get(), id.get(), 0, -1, nullptr, nullptr, nullptr);
  ASSERT_NE(single, nullptr);
  int days = 0, secs = 0;
  // A null end time means now, so the difference runs from thisUpdate to the present: 0 to 600
  // seconds allows for a slow run but not for a time in the future.
  ASSERT_EQ(ASN1_TIME_diff(&days, &secs, single->thisUpdate, nullptr), 1);
  EXPECT_EQ(days, 0);
  EXPECT_LE(secs, 600);
  EXPECT_GE(secs, 0);
  EXPECT_EQ(single->nextUpdate, nullptr);
}

TEST_F(OcspBuild, TheOuterResponseCarriesTheStatusAndThePackedBasicResponse) {
  qtest::ResponsePtr bare(OCSP_response_create(OCSP_RESPONSE_STATUS_MALFORMEDREQUEST, nullptr));
  ASSERT_NE(bare, nullptr);
  // The status alone: no empty field stands in for the missing basic response.
  EXPECT_EQ(qtest::item_der(bare.get(), OCSP_RESPONSE_it()), (Bytes{0x30, 0x03, 0x0A, 0x01, 0x01}));

  // Until it is signed a basic response has no algorithm to encode.
  qtest::BasicPtr bs = basic_for_leaf();
  ERR_clear_error();
  EXPECT_EQ(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()), nullptr);
  ERR_clear_error();
  ASSERT_EQ(OCSP_basic_sign(bs.get(), ca_.get(), ca_key_.get(), EVP_sha256(), nullptr, 0), 1);
  qtest::ResponsePtr full(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()));
  ASSERT_NE(full, nullptr);
  ASSERT_NE(full->responseBytes, nullptr);
  EXPECT_EQ(OBJ_obj2nid(full->responseBytes->responseType), 365);
  EXPECT_EQ(qtest::octets(full->responseBytes->response), qtest::item_der(bs.get(), OCSP_BASICRESP_it()));
  // The basic response is still the caller's.
  EXPECT_EQ(sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses), 1);
}

TEST_F(OcspBuild, CertificatesJoinTheResponseWithAReference) {
  qtest::BasicPtr bs = basic_for_leaf();
  ASSERT_EQ(OCSP_basic_add1_cert(bs.get(), ca_.get()), 1);
  ASSERT_EQ(OCSP_basic_add1_cert(bs.get(), responder_.get()), 1);
  ASSERT_EQ(sk_X509_num(bs->certs), 2);
  // The same pointer, not a copy: the list holds its own reference, and the fixture still releases
  // the one it had.
  EXPECT_EQ(sk_X509_value(bs->certs, 1), responder_.get());
}

}  // namespace
