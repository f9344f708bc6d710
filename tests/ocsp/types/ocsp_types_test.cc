// Every status-message type read from python3-asn1crypto's encodings and
// written again byte for byte, through the item the item list names and
// through the copy; the fields of the cases the edge cases name; and the
// reason texts of the status library.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "tests/ocsp/ocsp_fixture.h"

namespace {

using qtest::Bytes;

using OwnedInfo = qtest::OwnedBy<OCSP_REQINFO, OCSP_REQINFO_free>;

// Runs the ASN.1 descriptions of the OCSP types over encodings from a vector file. Each case there
// gives a name, an item name and the DER; one test puts the whole file through decode, encode and
// copy, and others fetch single cases by name and look at the decoded fields. A decoder moves the
// pointer it is given, so tests keep the buffer itself apart and can use the moved pointer to see
// how much was read. The last test covers the error texts and needs no vectors.
std::vector<qtest::KatCase> structures() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ocsp/structures.txt");
}

// The file is read again on each call and the first case with the name wins. An unknown name
// records a failure and returns no bytes, so the caller goes on and stops at its own check of the
// decoded pointer.
Bytes der_of(const std::string &name) {
  for (const auto &c : structures())
    if (c["Name"] == name) return qtest::unhex(c["Der"]);
  ADD_FAILURE() << "no case " << name;
  return {};
}

TEST(OcspTypes, EveryTypeRoundTripsThroughItsItem) {
  const auto cases = structures();
  // With no cases the loop below would pass without checking a thing.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c["Name"]);
    const ASN1_ITEM *it = ASN1_ITEM_lookup(c["Item"].c_str());
    ASSERT_NE(it, nullptr) << "the item list names " << c["Item"];
    const Bytes der = qtest::unhex(c["Der"]);
    const unsigned char *p = der.data();
    ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
    ASSERT_NE(v, nullptr);
    // The decoder stops at the end of the value, so bytes left over would not make it fail; the
    // pointer shows them.
    EXPECT_EQ(p, der.data() + der.size());
    EXPECT_EQ(qtest::item_der(v, it), der);
    void *copy = ASN1_item_dup(it, v);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::item_der(copy, it), der);
    // Both are freed on their own, so a copy that shared memory with the original would be
    // released twice.
    ASN1_item_free(static_cast<ASN1_VALUE *>(copy), it);
    ASN1_item_free(v, it);
  }
}

TEST(OcspTypes, TheNamedDescriptorsAreTheListedOnes) {
  EXPECT_EQ(ASN1_ITEM_lookup("OCSP_REQUEST"), OCSP_REQUEST_it());
  EXPECT_EQ(ASN1_ITEM_lookup("OCSP_RESPONSE"), OCSP_RESPONSE_it());
  EXPECT_EQ(ASN1_ITEM_lookup("OCSP_BASICRESP"), OCSP_BASICRESP_it());
}

TEST(OcspTypes, AnUnsuccessfulResponseHasNoBytes) {
  const Bytes der = der_of("response-malformed");
  const unsigned char *p = der.data();
  qtest::ResponsePtr rsp(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(rsp, nullptr);
  EXPECT_EQ(ASN1_ENUMERATED_get(rsp->responseStatus), OCSP_RESPONSE_STATUS_MALFORMEDREQUEST);
  EXPECT_EQ(rsp->responseBytes, nullptr);
  EXPECT_EQ(qtest::der_with(i2d_OCSP_RESPONSE, static_cast<const OCSP_RESPONSE *>(rsp.get())), der);
}

TEST(OcspTypes, ABasicResponseReadsItsParts) {
  const Bytes der = der_of("response-successful");
  const unsigned char *p = der.data();
  qtest::ResponsePtr rsp(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(rsp, nullptr);
  ASSERT_NE(rsp->responseBytes, nullptr);
  EXPECT_EQ(OBJ_obj2nid(rsp->responseBytes->responseType), 365);
  // The basic response is a second DER encoding inside an octet string, so it needs a decode of
  // its own; p then walks the inner buffer.
  const Bytes inner = qtest::octets(rsp->responseBytes->response);
  p = inner.data();
  qtest::BasicPtr basic(d2i_OCSP_BASICRESP(nullptr, &p, static_cast<long>(inner.size())));
  ASSERT_NE(basic, nullptr);
  const OCSP_RESPDATA &rd = basic->tbsResponseData;
  EXPECT_EQ(rd.version, nullptr);
  EXPECT_EQ(rd.responderId.type, V_OCSP_RESPID_KEY);
  EXPECT_EQ(ASN1_STRING_length(rd.responderId.value.byKey), 20);
  ASSERT_EQ(sk_OCSP_SINGLERESP_num(rd.responses), 2);
  const OCSP_SINGLERESP *revoked = sk_OCSP_SINGLERESP_value(rd.responses, 0);
  EXPECT_EQ(revoked->certStatus->type, V_OCSP_CERTSTATUS_REVOKED);
  EXPECT_EQ(ASN1_ENUMERATED_get(revoked->certStatus->value.revoked->revocationReason),
            OCSP_REVOKED_STATUS_KEYCOMPROMISE);
  EXPECT_NE(revoked->nextUpdate, nullptr);
  EXPECT_EQ(sk_OCSP_SINGLERESP_value(rd.responses, 1)->certStatus->type, V_OCSP_CERTSTATUS_GOOD);
  EXPECT_EQ(sk_OCSP_SINGLERESP_value(rd.responses, 1)->nextUpdate, nullptr);
  EXPECT_EQ(sk_X509_num(basic->certs), 1);
}

// Absent versions stay absent; a version that came is kept.
TEST(OcspTypes, OptionalFieldsAsTheyCame) {
  struct Case {
    const char *name;
    bool version;
  };
  // A null version says the field was absent. Filling in the default on reading would hide the
  // difference between the two encodings.
  for (const Case c : {Case{"reqinfo", false}, Case{"reqinfo-version", true}}) {
    SCOPED_TRACE(c.name);
    const Bytes der = der_of(c.name);
    const unsigned char *p = der.data();
    OwnedInfo info(d2i_OCSP_REQINFO(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version != nullptr, c.version);
    EXPECT_EQ(info->requestorName->type, GEN_DIRNAME);
  }
  const Bytes plain = der_of("request-plain");
  const unsigned char *p = plain.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(plain.size())));
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->tbsRequest.version, nullptr);
  EXPECT_EQ(req->tbsRequest.requestorName, nullptr);
  EXPECT_EQ(OCSP_request_is_signed(req.get()), 0);

  const Bytes bare = der_of("serviceloc-bare");
  p = bare.data();
  OCSP_SERVICELOC *loc = d2i_OCSP_SERVICELOC(nullptr, &p, static_cast<long>(bare.size()));
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(loc->locator, nullptr);
  OCSP_SERVICELOC_free(loc);
}

// A TLS server reads each responder id of a client's list over the length
// the extension gives it, and refuses an entry the decoder does not use up.
TEST(OcspTypes, AResponderIdInALongerSpanLeavesTheCursorShort) {
  const Bytes id = der_of("respid-key");
  Bytes span = id;
  // Three bytes follow the id, so the decode succeeds and p stops 3 short of the end of the span.
  // A caller that compares p with that end sees that the entry was not used up.
  span.insert(span.end(), {0x04, 0x00, 0x00});
  const unsigned char *p = span.data();
  qtest::RespIdPtr rid(d2i_OCSP_RESPID(nullptr, &p, static_cast<long>(span.size())));
  ASSERT_NE(rid, nullptr);
  EXPECT_EQ(p, span.data() + id.size());
  EXPECT_EQ(rid->type, V_OCSP_RESPID_KEY);
  EXPECT_EQ(qtest::der_with(i2d_OCSP_RESPID, static_cast<const OCSP_RESPID *>(rid.get())), id);
  // With a null output the encoder writes nothing and returns the length.
  EXPECT_EQ(i2d_OCSP_RESPID(rid.get(), nullptr), static_cast<int>(id.size()));

  // The by-key hash sits inside the explicit [2] tag.
  EXPECT_EQ(id[0], 0xA2);
  // id[1] is the outer length in a single byte, which puts the inner tag at index 2.
  EXPECT_EQ(id[2], V_ASN1_OCTET_STRING);
}

TEST(OcspTypes, ReasonTextsOfTheStatusLibrary) {
  struct Case {
    int reason;
    const char *text;
  };
  // The codes are written as numbers, so a renumbered reason fails here even if its text is
  // unchanged.
  const Case cases[] = {
      {101, "certificate verify error"}, {102, "digest err"}, {109, "no revoked time"},
      {110, "private key does not match certificate"}, {120, "unknown nid"}, {128, "request not signed"},
      {130, "no signer key"},
  };
  ERR_load_OCSP_strings();
  for (const Case &c : cases) {
    const char *got = ERR_reason_error_string(ERR_PACK(ERR_LIB_OCSP, 0, c.reason));
    ASSERT_NE(got, nullptr) << c.reason;
    EXPECT_STREQ(got, c.text);
  }
  // Reason 0 will do here, since the lookup uses just the library part.
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_OCSP, 0, 0)), "OCSP routines");
}

}  // namespace
