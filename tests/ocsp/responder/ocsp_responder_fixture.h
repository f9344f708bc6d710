// The responder's credentials (the CA signs directly with RSA-2048, the
// delegated responder with P-256) and a basic response to fill.
#ifndef QUORIX_TESTS_OCSP_RESPONDER_OCSP_RESPONDER_FIXTURE_H
#define QUORIX_TESTS_OCSP_RESPONDER_OCSP_RESPONDER_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/ocsp/ocsp_fixture.h"

namespace qtest {

class OcspResponderTest : public ::testing::Test {
 protected:
  TimePtr time_of(const char *text) {
    TimePtr t(ASN1_TIME_new());
    EXPECT_EQ(ASN1_TIME_set_string(t.get(), text), 1);
    return t;
  }
  // One good entry for the leaf; thisUpdate as given.
  BasicPtr basic_for_leaf() {
    BasicPtr bs(OCSP_BASICRESP_new());
    CertIdPtr id(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
    TimePtr now = time_of("20261230120000Z");
    EXPECT_NE(OCSP_basic_add1_status(bs.get(), id.get(), V_OCSP_CERTSTATUS_GOOD, -1, nullptr, now.get(), nullptr),
              nullptr);
    return bs;
  }

  CertPtr ca_ = load_ocsp_cert("ca");
  CertPtr leaf_ = load_ocsp_cert("leaf");
  CertPtr other_ = load_ocsp_cert("other");
  CertPtr responder_ = load_ocsp_cert("responder");
  Pkey ca_key_ = load_ocsp_key("ca");
  Pkey responder_key_ = load_ocsp_key("responder");
};

}  // namespace qtest

#endif
