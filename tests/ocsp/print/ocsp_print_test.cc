// Requests and responses as text against stored texts: a status only, a
// type that is no basic response, entries of every status with and
// without a reason, and each of the seven extension methods; the code
// texts; noCheck made from configuration text; the nonce's decoder
// filling the caller's string.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/objects.h"
#include "tests/ocsp/ocsp_fixture.h"

namespace {

using qtest::BasicPtr;
using qtest::Bytes;
using qtest::RequestPtr;
using qtest::ResponsePtr;
using qtest::TimePtr;

using BioPtr = qtest::OwnedBy<BIO, BIO_free_all>;

// Prints requests and responses into a memory BIO and compares the text with stored files, then
// checks the code texts and two extension methods directly. A stored text can match only if every
// run builds the same message, so times and nonces are constants and the signatures come from the
// CA's RSA key. The fixture's print captures a printer's output and return value, while
// full_response assembles the one response that two of the cases share.
std::string bio_text(BIO *b) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  return std::string(p, static_cast<size_t>(n));
}

// Binary mode keeps line ends as stored. A file that can't be opened leaves the stream failed
// without eof, so the check names it and the caller goes on to compare with an empty string.
std::string stored(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/ocsp/print/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << name;
  return s.str();
}

TimePtr time_of(const char *text) {
  TimePtr t(ASN1_TIME_new());
  EXPECT_EQ(ASN1_TIME_set_string(t.get(), text), 1);
  return t;
}

// The zero makes the extension non-critical. The value is only encoded, so the caller still owns
// it and frees it afterwards; the returned extension is the caller's too and usually goes straight
// to add_owned.
X509_EXTENSION *ext_of(int nid, void *value) {
  X509_EXTENSION *ext = X509V3_EXT_i2d(nid, 0, value);
  EXPECT_NE(ext, nullptr) << nid;
  return ext;
}

class OcspPrint : public ::testing::Test {
 protected:
  // The printer is a template argument, so one helper serves requests and responses alike. Its
  // result goes out through ret because the text is the return value.
  template <class M, int (*Print)(BIO *, M *, unsigned long)>
  std::string print(M *msg, int *ret) {
    // The memory BIO owns the bytes it collects, so bio_text has to copy them into a string before
    // this owner frees the BIO on return.
    BioPtr out(BIO_new(BIO_s_mem()));
    *ret = Print(out.get(), msg, 0);
    return bio_text(out.get());
  }

  // Entries of every status and every extension method on them; signed by
  // the CA with RSA, which signs the same bytes the same way every time.
  ResponsePtr full_response() {
    BasicPtr bs(OCSP_BASICRESP_new());
    TimePtr at = time_of("20261230120000Z");
    TimePtr next = time_of("20270106120000Z");
    qtest::CertIdPtr leaf(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
    qtest::CertIdPtr other(OCSP_cert_to_id(EVP_sha256(), other_.get(), ca_.get()));
    // The stored text fixes the order of the four entries. A reason of -1 means that none is
    // given, and a good entry has no revocation time either.
    OCSP_SINGLERESP *good =
        OCSP_basic_add1_status(bs.get(), leaf.get(), V_OCSP_CERTSTATUS_GOOD, -1, nullptr, at.get(), next.get());
    // Revoked with a time but no reason, and with no next update: the printer has to leave both
    // out. The held entry below differs by carrying a reason.
    OCSP_SINGLERESP *bare =
        OCSP_basic_add1_status(bs.get(), other.get(), V_OCSP_CERTSTATUS_REVOKED, -1, at.get(), at.get(), nullptr);
    OCSP_SINGLERESP *held = OCSP_basic_add1_status(bs.get(), leaf.get(), V_OCSP_CERTSTATUS_REVOKED,
                                                   OCSP_REVOKED_STATUS_CERTIFICATEHOLD, at.get(), at.get(), nullptr);
    EXPECT_NE(OCSP_basic_add1_status(bs.get(), other.get(), V_OCSP_CERTSTATUS_UNKNOWN, -1, nullptr, at.get(),
                                     nullptr),
              nullptr);
    EXPECT_TRUE(good != nullptr && bare != nullptr && held != nullptr);
    long seven = 7;
    char url[] = "http://127.0.0.1/crl", when[] = "20261230120000Z";
    // Each extension is built in the argument and handed to add_owned, which frees it, so no
    // pointer to it remains here.
    add_owned(good, OCSP_crlID_new(url, &seven, when));
    add_owned(good, OCSP_archive_cutoff_new(when));
    add_owned(bare, X509V3_EXT_conf_nid(nullptr, nullptr, kNidNoCheck, "whatever it says"));
    ASN1_GENERALIZEDTIME *invalid = ASN1_GENERALIZEDTIME_new();
    EXPECT_EQ(ASN1_GENERALIZEDTIME_set_string(invalid, "20261229000000Z"), 1);
    // ext_of takes a void pointer, so the compiler can't check that the number's method expects
    // this type of value. Change the number and the value together.
    add_owned(held, ext_of(142, invalid));
    ASN1_GENERALIZEDTIME_free(invalid);
    ASN1_OBJECT *hold = OBJ_txt2obj("1.2.840.10040.2.2", 1);
    add_owned(held, ext_of(430, hold));
    ASN1_OBJECT_free(hold);
    unsigned char nonce[16];
    // Sixteen fixed bytes, 0xa0 to 0xaf, where a random nonce would change both the text and the
    // signature.
    for (int i = 0; i < 16; i++) nonce[i] = static_cast<unsigned char>(0xa0 + i);
    EXPECT_EQ(OCSP_basic_add1_nonce(bs.get(), nonce, 16), 1);
    // The production time lies inside the signed data, so it is set before signing. OCSP_NOTIME
    // below stops the signing call from replacing it with the current time, which would break the
    // match with the stored text.
    EXPECT_EQ(ASN1_GENERALIZEDTIME_set_string(bs->tbsResponseData.producedAt, "20261230120100Z"), 1);
    EXPECT_EQ(OCSP_basic_sign(bs.get(), ca_.get(), ca_key_.get(), EVP_sha256(), nullptr,
                              OCSP_NOTIME | OCSP_NOCERTS | OCSP_RESPID_KEY),
              1);
    return ResponsePtr(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()));
  }

  // Appends at the end (-1) and then frees the caller's extension, as the entry keeps its own
  // copy. A null extension is reported and ends only this helper; the calling test continues.
  static void add_owned(OCSP_SINGLERESP *single, X509_EXTENSION *ext) {
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(OCSP_SINGLERESP_add_ext(single, ext, -1), 1);
    X509_EXTENSION_free(ext);
  }

  static constexpr int kNidNoCheck = 369;
  qtest::CertPtr ca_ = qtest::load_ocsp_cert("ca");
  qtest::CertPtr leaf_ = qtest::load_ocsp_cert("leaf");
  qtest::CertPtr other_ = qtest::load_ocsp_cert("other");
  qtest::Pkey ca_key_ = qtest::load_ocsp_key("ca");
};

TEST_F(OcspPrint, ResponsesAgainstStoredText) {
  // A status other than successful carries no basic response, hence the null.
  ResponsePtr later(OCSP_response_create(OCSP_RESPONSE_STATUS_TRYLATER, nullptr));
  ResponsePtr other_type = full_response();
  // Only the type is swapped; the bytes inside are still a complete basic response. This shows
  // that the printer goes by the type and doesn't try to decode the content. The old object is
  // freed first because the field owned it.
  ASN1_OBJECT_free(other_type->responseBytes->responseType);
  other_type->responseBytes->responseType = OBJ_nid2obj(366);
  ResponsePtr full = full_response();
  struct Case {
    const char *file;
    OCSP_RESPONSE *resp;
  };
  // The rows borrow raw pointers, so the three owners above must outlive the loop.
  const Case cases[] = {{"trylater.txt", later.get()}, {"unknown_type.txt", other_type.get()},
                        {"response.txt", full.get()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    int ret = 0;
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // template arguments.
    EXPECT_EQ((print<OCSP_RESPONSE, OCSP_RESPONSE_print>(c.resp, &ret)), stored(c.file));
    EXPECT_EQ(ret, 1);
  }
}

TEST_F(OcspPrint, RequestAgainstStoredText) {
  RequestPtr req(OCSP_REQUEST_new());
  OCSP_ONEREQ *one = OCSP_request_add0_id(req.get(), OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(OCSP_request_add0_id(req.get(), OCSP_cert_to_id(EVP_sha256(), other_.get(), ca_.get())), nullptr);
  // The list of locations ends at the null pointer.
  const char *urls[] = {"http://127.0.0.1/ocsp", "http://127.0.0.1/other", nullptr};
  X509_EXTENSION *loc = OCSP_url_svcloc_new(X509_get0_subject_name(ca_.get()), urls);
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(OCSP_ONEREQ_add_ext(one, loc, -1), 1);
  X509_EXTENSION_free(loc);
  unsigned char nonce[16];
  for (int i = 0; i < 16; i++) nonce[i] = static_cast<unsigned char>(i);
  // The nonce and the entry's extension are both part of what is signed, so they are added before
  // OCSP_request_sign.
  ASSERT_EQ(OCSP_request_add1_nonce(req.get(), nonce, 16), 1);
  ASSERT_EQ(OCSP_request_sign(req.get(), ca_.get(), ca_key_.get(), EVP_sha256(), nullptr, OCSP_NOCERTS), 1);
  int ret = 0;
  EXPECT_EQ((print<OCSP_REQUEST, OCSP_REQUEST_print>(req.get(), &ret)), stored("request.txt"));
  EXPECT_EQ(ret, 1);
}

TEST_F(OcspPrint, CarriedCertificatesAsTextAndPem) {
  RequestPtr req(OCSP_REQUEST_new());
  ASSERT_NE(OCSP_request_add0_id(req.get(), OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get())), nullptr);
  // With flags 0 the signer's certificate travels in the request, unlike the stored request above,
  // which is signed with OCSP_NOCERTS.
  ASSERT_EQ(OCSP_request_sign(req.get(), ca_.get(), ca_key_.get(), EVP_sha256(), nullptr, 0), 1);
  int ret = 0;
  const std::string text = print<OCSP_REQUEST, OCSP_REQUEST_print>(req.get(), &ret);
  EXPECT_EQ(ret, 1);
  EXPECT_NE(text.find("Subject: CN=OCSP Test CA"), std::string::npos) << text;
  EXPECT_NE(text.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
}

TEST(OcspCodeText, KnownAndUnknownCodes) {
  EXPECT_STREQ(OCSP_response_status_str(0), "successful");
  EXPECT_STREQ(OCSP_response_status_str(6), "unauthorized");
  // Code 4 is a gap between known values, as is reason 7 below, so a lookup that tests only the
  // upper bound would fail here. Certificate status 3 is the first value past the end.
  EXPECT_STREQ(OCSP_response_status_str(4), "(UNKNOWN)");
  EXPECT_STREQ(OCSP_cert_status_str(2), "unknown");
  EXPECT_STREQ(OCSP_cert_status_str(3), "(UNKNOWN)");
  EXPECT_STREQ(OCSP_crl_reason_str(6), "certificateHold");
  EXPECT_STREQ(OCSP_crl_reason_str(10), "aACompromise");
  EXPECT_STREQ(OCSP_crl_reason_str(7), "(UNKNOWN)");
  EXPECT_STREQ(OCSP_crl_reason_str(-1), "(UNKNOWN)");
}

TEST(OcspExtensionMethods, NoCheckFromTextIsNullAndNonceFillsTheCallersString) {
  X509_EXTENSION *nocheck = X509V3_EXT_conf_nid(nullptr, nullptr, 369, "any text at all");
  ASSERT_NE(nocheck, nullptr);
  // 05 00 is the DER of NULL: the configuration text has no influence on the value.
  EXPECT_EQ(qtest::octets(X509_EXTENSION_get0_value(nocheck)), (Bytes{0x05, 0x00}));
  X509_EXTENSION_free(nocheck);

  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(366);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->d2i, nullptr);
  // The first four bytes are a DER octet string holding ab cd, and ee is a stray byte after it.
  // The decoder takes the given length as it is: length 4 yields 04 02 ab cd, with tag and length
  // kept, and length 5 takes in ee as well.
  const unsigned char raw[] = {0x04, 0x02, 0xab, 0xcd, 0xee};
  ASN1_OCTET_STRING *mine = ASN1_OCTET_STRING_new();
  const unsigned char *p = raw;
  // Given an existing string, the decoder fills and returns that same object and moves p past the
  // bytes it used.
  EXPECT_EQ(m->d2i(&mine, &p, 4), mine);
  EXPECT_EQ(p, raw + 4);
  EXPECT_EQ(qtest::octets(mine), (Bytes{0x04, 0x02, 0xab, 0xcd}));
  ASN1_OCTET_STRING_free(mine);
  p = raw;
  auto *fresh = static_cast<ASN1_OCTET_STRING *>(m->d2i(nullptr, &p, 5));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(qtest::octets(fresh), Bytes(raw, raw + 5));
  unsigned char out[5] = {}, *q = out;
  // A null output only asks for the length; the second call writes the bytes and moves q to the
  // end.
  EXPECT_EQ(m->i2d(fresh, nullptr), 5);
  EXPECT_EQ(m->i2d(fresh, &q), 5);
  EXPECT_EQ(q, out + 5);
  EXPECT_EQ(Bytes(out, out + 5), Bytes(raw, raw + 5));
  ASN1_OCTET_STRING_free(fresh);
}

}  // namespace
