// The client's reading of responses: the basic response unwrapped or
// refused, its parts and responder id, entries found by identifier and
// their status, and the update times against the clock.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "include/korvane/objects.h"
#include "tests/ocsp/ocsp_fixture.h"
#include "tests/ocsp/verify/ocsp_verify_fixture.h"

namespace {

using qtest::BasicPtr;
using qtest::CertIdPtr;
using qtest::ResponsePtr;
using qtest::TimePtr;

// Loads the certificates and builds the identifiers anew for each test. Members are initialised in
// the order they are declared, so ca_, leaf_ and other_ must stay above the two identifiers made
// from them.
class OcspAccess : public ::testing::Test {
 protected:
  TimePtr time_of(const char *text) {
    TimePtr t(ASN1_TIME_new());
    EXPECT_EQ(ASN1_TIME_set_string(t.get(), text), 1);
    return t;
  }
  // Entries: the leaf good, the other leaf revoked without a reason, the
  // leaf again revoked for key compromise with a next update.
  BasicPtr three_entries() {
    // The tests rely on the order of the entries: the leaf at 0 and 2, the other leaf at 1. The
    // repeated identifier is what lets a search be carried on past its first match.
    BasicPtr bs(OCSP_BASICRESP_new());
    TimePtr at = time_of("20261230120000Z");
    TimePtr next = time_of("20270106120000Z");
    EXPECT_NE(OCSP_basic_add1_status(bs.get(), leaf_id_.get(), V_OCSP_CERTSTATUS_GOOD, -1, nullptr, at.get(),
                                     nullptr),
              nullptr);
    // The -1 stands for no reason given and is read back as OCSP_REVOKED_STATUS_NOSTATUS.
    EXPECT_NE(OCSP_basic_add1_status(bs.get(), other_id_.get(), V_OCSP_CERTSTATUS_REVOKED, -1, at.get(), at.get(),
                                     nullptr),
              nullptr);
    EXPECT_NE(OCSP_basic_add1_status(bs.get(), leaf_id_.get(), V_OCSP_CERTSTATUS_REVOKED,
                                     OCSP_REVOKED_STATUS_KEYCOMPROMISE, at.get(), at.get(), next.get()),
              nullptr);
    return bs;
  }

  qtest::CertPtr ca_ = qtest::load_ocsp_cert("ca");
  qtest::CertPtr leaf_ = qtest::load_ocsp_cert("leaf");
  qtest::CertPtr other_ = qtest::load_ocsp_cert("other");
  qtest::CertPtr responder_ = qtest::load_ocsp_cert("responder");
  qtest::Pkey responder_key_ = qtest::load_ocsp_key("responder");
  CertIdPtr leaf_id_{OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get())};
  CertIdPtr other_id_{OCSP_cert_to_id(nullptr, other_.get(), ca_.get())};
};

TEST_F(OcspAccess, BasicResponseUnwrappedOrRefused) {
  ResponsePtr later(OCSP_response_create(OCSP_RESPONSE_STATUS_TRYLATER, nullptr));
  EXPECT_EQ(OCSP_response_status(later.get()), OCSP_RESPONSE_STATUS_TRYLATER);
  ERR_clear_error();
  EXPECT_EQ(OCSP_response_get1_basic(later.get()), nullptr);
  EXPECT_EQ(qtest::ocsp_reasons(), std::vector<int>{OCSP_R_NO_RESPONSE_DATA});

  BasicPtr bs = three_entries();
  ASSERT_EQ(OCSP_basic_sign(bs.get(), responder_.get(), responder_key_.get(), EVP_sha256(), nullptr, 0), 1);
  ResponsePtr ok(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()));
  BasicPtr back(OCSP_response_get1_basic(ok.get()));
  ASSERT_NE(back, nullptr);
  // Equal encodings show that wrapping and unwrapping changed nothing in the signed response.
  EXPECT_EQ(qtest::item_der(back.get(), OCSP_BASICRESP_it()), qtest::item_der(bs.get(), OCSP_BASICRESP_it()));

  // Another response type, then bytes that are no basic response.
  ASN1_OBJECT_free(ok->responseBytes->responseType);
  // Only the type changes while the response bytes stay as they were, so the refusal must come
  // from the type check.
  ok->responseBytes->responseType = OBJ_nid2obj(366);
  ERR_clear_error();
  EXPECT_EQ(OCSP_response_get1_basic(ok.get()), nullptr);
  EXPECT_EQ(qtest::ocsp_reasons(), std::vector<int>{OCSP_R_NOT_BASIC_RESPONSE});
  // With 365 the type check passes again, so the next failure comes from decoding the new bytes.
  ok->responseBytes->responseType = OBJ_nid2obj(365);
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  ASSERT_EQ(ASN1_OCTET_STRING_set(ok->responseBytes->response, junk, sizeof(junk)), 1);
  ERR_clear_error();
  EXPECT_EQ(OCSP_response_get1_basic(ok.get()), nullptr);
  // Only the library is compared, because the error is raised by the ASN.1 decoder and not by the
  // OCSP code.
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_ASN1);
}

// Signing fills in the responder id: by name with flags 0, by key hash with OCSP_RESPID_KEY. Each
// pass checks that the part getters return pointers into the response itself, while the get1 form
// returns separate copies.
TEST_F(OcspAccess, PartsAndResponderId) {
  for (const unsigned long flags : {0UL, static_cast<unsigned long>(OCSP_RESPID_KEY)}) {
    SCOPED_TRACE(flags);
    BasicPtr bs = three_entries();
    ASSERT_EQ(OCSP_basic_sign(bs.get(), responder_.get(), responder_key_.get(), EVP_sha256(), nullptr, flags), 1);
    EXPECT_EQ(OCSP_resp_get0_respdata(bs.get()), &bs->tbsResponseData);
    EXPECT_EQ(OCSP_resp_get0_tbs_sigalg(bs.get()), &bs->signatureAlgorithm);
    EXPECT_EQ(OCSP_resp_get0_signature(bs.get()), bs->signature);
    EXPECT_EQ(OCSP_resp_get0_produced_at(bs.get()), bs->tbsResponseData.producedAt);
    EXPECT_EQ(OCSP_resp_get0_certs(bs.get()), bs->certs);

    const ASN1_OCTET_STRING *key = nullptr;
    const X509_NAME *name = nullptr;
    ASSERT_EQ(OCSP_resp_get0_id(bs.get(), &key, &name), 1);
    ASN1_OCTET_STRING *key1 = nullptr;
    X509_NAME *name1 = nullptr;
    ASSERT_EQ(OCSP_resp_get1_id(bs.get(), &key1, &name1), 1);
    if (flags == 0) {
      EXPECT_EQ(key, nullptr);
      EXPECT_EQ(X509_NAME_compare(name, X509_get0_subject_name(responder_.get())), 0);
      ASSERT_NE(name1, nullptr);
      // A different address with equal content shows a copy, which the test must free.
      EXPECT_NE(name1, name);
      EXPECT_EQ(X509_NAME_compare(name1, name), 0);
      EXPECT_EQ(key1, nullptr);
    } else {
      EXPECT_EQ(name, nullptr);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(key->length, 20);
      ASSERT_NE(key1, nullptr);
      EXPECT_NE(key1, key);
      EXPECT_EQ(ASN1_OCTET_STRING_cmp(key1, key), 0);
      EXPECT_EQ(name1, nullptr);
    }
    // One of the two is null in each pass, and freeing null does nothing.
    ASN1_OCTET_STRING_free(key1);
    X509_NAME_free(name1);
  }
  // A selector of neither kind stores nothing.
  BasicPtr unsigned_bs(OCSP_BASICRESP_new());
  unsigned_bs->tbsResponseData.responderId.type = 7;
  const ASN1_OCTET_STRING *key = nullptr;
  // Starts as a real name so that a null written by the refused call would show.
  const X509_NAME *name = X509_get0_subject_name(responder_.get());
  EXPECT_EQ(OCSP_resp_get0_id(unsigned_bs.get(), &key, &name), 0);
  EXPECT_EQ(name, X509_get0_subject_name(responder_.get()));
  // A valid selector is put back before unsigned_bs is destroyed, since the selector decides which
  // member is freed.
  unsigned_bs->tbsResponseData.responderId.type = V_OCSP_RESPID_NAME;
}

TEST_F(OcspAccess, EntriesFoundAndRead) {
  BasicPtr bs = three_entries();
  EXPECT_EQ(OCSP_resp_count(nullptr), -1);
  EXPECT_EQ(OCSP_resp_get0(nullptr, 0), nullptr);
  EXPECT_EQ(OCSP_resp_find(nullptr, leaf_id_.get(), -1), -1);
  EXPECT_EQ(OCSP_resp_count(bs.get()), 3);
  EXPECT_EQ(OCSP_resp_get0(bs.get(), 3), nullptr);
  EXPECT_EQ(OCSP_resp_get0(bs.get(), -1), nullptr);
  // The last argument is the index before the first one looked at, and a negative value starts at
  // 0. So -1 finds entry 0, 0 goes on from 1 and finds 2, and 2 starts at 3 and finds nothing.
  EXPECT_EQ(OCSP_resp_find(bs.get(), leaf_id_.get(), -1), 0);
  EXPECT_EQ(OCSP_resp_find(bs.get(), leaf_id_.get(), 0), 2);  // from index 1
  EXPECT_EQ(OCSP_resp_find(bs.get(), leaf_id_.get(), 2), -1);
  EXPECT_EQ(OCSP_resp_find(bs.get(), other_id_.get(), -5), 1);
  EXPECT_EQ(OCSP_id_cmp(OCSP_SINGLERESP_get0_id(OCSP_resp_get0(bs.get(), 1)), other_id_.get()), 0);

  // Untouched out arguments keep this marker.
  ASN1_GENERALIZEDTIME marker_time{};
  ASN1_GENERALIZEDTIME *const marker = &marker_time;
  struct Case {
    int index;
    int status;
    int reason;  // 99: left alone
    bool revtime;
    bool next;
  };
  const Case cases[] = {
      {0, V_OCSP_CERTSTATUS_GOOD, 99, false, false},
      {1, V_OCSP_CERTSTATUS_REVOKED, OCSP_REVOKED_STATUS_NOSTATUS, true, false},
      {2, V_OCSP_CERTSTATUS_REVOKED, OCSP_REVOKED_STATUS_KEYCOMPROMISE, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    OCSP_SINGLERESP *single = OCSP_resp_get0(bs.get(), c.index);
    int reason = 99;
    // The reason and revocation time are written for revoked entries only, whereas both update
    // times are written in each case, with null for an absent next update. The marker tells an
    // untouched argument from one set to null.
    ASN1_GENERALIZEDTIME *rev = marker, *thisupd = marker, *nextupd = marker;
    EXPECT_EQ(OCSP_single_get0_status(single, &reason, &rev, &thisupd, &nextupd), c.status);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(rev == marker, !c.revtime);
    EXPECT_EQ(thisupd, single->thisUpdate);
    EXPECT_EQ(nextupd, single->nextUpdate);
    EXPECT_EQ(nextupd != nullptr, c.next);
  }
  EXPECT_EQ(OCSP_single_get0_status(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(OCSP_single_get0_status(OCSP_resp_get0(bs.get(), 2), nullptr, nullptr, nullptr, nullptr), 1);

  int status = 99, reason = 99;
  ASN1_GENERALIZEDTIME *thisupd = marker;
  // The first match decides: entry 0 says good, and the later revoked entry for the same
  // certificate is not reported.
  ASSERT_EQ(OCSP_resp_find_status(bs.get(), leaf_id_.get(), &status, &reason, nullptr, &thisupd, nullptr), 1);
  EXPECT_EQ(status, V_OCSP_CERTSTATUS_GOOD);
  EXPECT_EQ(reason, 99);
  EXPECT_EQ(thisupd, OCSP_resp_get0(bs.get(), 0)->thisUpdate);
  qtest::CertPtr responder = qtest::load_ocsp_cert("responder");
  // The responder has no entry of its own, and a search that fails must leave the out arguments
  // alone.
  CertIdPtr absent(OCSP_cert_to_id(nullptr, responder.get(), ca_.get()));
  status = 99;
  thisupd = marker;
  EXPECT_EQ(OCSP_resp_find_status(bs.get(), absent.get(), &status, &reason, nullptr, &thisupd, nullptr), 0);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(thisupd, marker);
}

// Update times a fixed number of seconds from the clock; a fraction of a
// second and malformed texts are written into the string as they stand.
class OcspValidity : public ::testing::Test {
 protected:
  // 1073741824 seconds, about 34 years, far from the real offsets in the table.
  static constexpr long kNone = 1L << 30;

  TimePtr at(long offset, const char *fraction = nullptr) {
    TimePtr t(ASN1_GENERALIZEDTIME_adj(nullptr, std::time(nullptr), 0, offset));
    EXPECT_NE(t, nullptr);
    if (fraction != nullptr) {
      // The first 14 characters are the date and time without the Z, so a fraction goes in after
      // them: 20261230120000Z becomes 20261230120000.5Z.
      std::string text(reinterpret_cast<const char *>(ASN1_STRING_get0_data(t.get())), 14);
      text += std::string(fraction) + "Z";
      EXPECT_EQ(ASN1_STRING_set(t.get(), text.data(), static_cast<int>(text.size())), 1);
    }
    return t;
  }
  TimePtr malformed() {
    TimePtr t(ASN1_GENERALIZEDTIME_new());
    // The text stops after the hour. ASN1_STRING_set stores it without parsing, which is how a bad
    // time gets in, and -1 takes the length up to the terminator.
    EXPECT_EQ(ASN1_STRING_set(t.get(), "2026123012Z", -1), 1);
    return t;
  }
};

// nsec is the slack allowed against the clock: a thisUpdate 100 seconds ahead passes with 300 and
// fails with 0. A nextUpdate 20 seconds past is still current with 300, so only its order against
// thisUpdate fails. maxsec limits the age of thisUpdate, and -1 turns that limit off. Findings add
// up instead of stopping at the first, and the list holds them in the order they are raised.
TEST_F(OcspValidity, FindingsAgainstTheClock) {
  struct Case {
    const char *what;
    long thisupd, nextupd;  // seconds from now; kNone: absent (next only)
    long nsec, maxsec;
    int result;
    std::vector<int> reasons;
    const char *this_fraction = nullptr;
    const char *next_fraction = nullptr;
  };
  const Case cases[] = {
      {"future thisUpdate within tolerance", 100, kNone, 300, -1, 1, {}},
      {"future thisUpdate, no tolerance", 100, kNone, 0, -1, 0, {126}},
      {"old thisUpdate, no maximum age", -86400, kNone, 300, -1, 1, {}},
      {"an hour old, maximum age 100", -3600, kNone, 300, 100, 0, {127}},
      {"expired nextUpdate", -7200, -3600, 300, -1, 0, {125}},
      {"current window", -60, 3600, 300, 600, 1, {}},
      {"nextUpdate before thisUpdate in the window", -10, -20, 300, -1, 0, {124}},
      {"expired and before thisUpdate", -100, -1000, 300, -1, 0, {125, 124}},
      {"every finding", 1000, -1000, 300, -1, 0, {126, 125, 124}},
      // A fraction makes thisUpdate the longer text: as times the order holds.
      {"fractional thisUpdate, later nextUpdate", -60, 3600, 300, -1, 1, {}, ".5"},
      {"fractional nextUpdate, before thisUpdate", -60, -120, 300, -1, 0, {124}, nullptr, ".5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both at and the check read the clock, so an offset close to a limit would make a row depend
    // on how long the run takes.
    TimePtr thisupd = at(c.thisupd, c.this_fraction);
    TimePtr nextupd = c.nextupd == kNone ? nullptr : at(c.nextupd, c.next_fraction);
    ERR_clear_error();
    EXPECT_EQ(OCSP_check_validity(thisupd.get(), nextupd.get(), c.nsec, c.maxsec), c.result);
    EXPECT_EQ(qtest::ocsp_reasons(), c.reasons);
  }
}

TEST_F(OcspValidity, MalformedTimes) {
  TimePtr bad = malformed();
  TimePtr now = at(0);
  TimePtr next = at(3600);
  ERR_clear_error();
  EXPECT_EQ(OCSP_check_validity(bad.get(), next.get(), 300, -1), 0);
  EXPECT_EQ(qtest::ocsp_reasons(), std::vector<int>{OCSP_R_ERROR_IN_THISUPDATE_FIELD});
  // The queue is not cleared here, so the single reason expected below also needs ocsp_reasons to
  // have emptied it.
  EXPECT_EQ(OCSP_check_validity(now.get(), bad.get(), 300, -1), 0);
  EXPECT_EQ(qtest::ocsp_reasons(), std::vector<int>{OCSP_R_ERROR_IN_NEXTUPDATE_FIELD});
}

}  // namespace
