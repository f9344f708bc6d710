// Text output of each message against stored expected text (print/*.txt):
// the independent encodings of structures.txt and values built for the
// cases that matter (a nonce's hexadecimal, a status out of bounds, several
// failure bits, a rejection without token, an accuracy of seconds only),
// and the shared printers' results.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/korvane/bn.h"
#include "tests/ts/ts_fixture.h"

namespace {

using qtest::Bytes;

// The result owns its own data, since the encoding it was read from is gone on return; the caller
// releases it. A name that ts_structure does not know yields empty input and so no value.
template <typename T>
T *decoded(T *(*d2i)(T **, const unsigned char **, long), const std::string &name) {
  const Bytes der = qtest::ts_structure(name);
  // d2i moves the pointer it is given past what it has read, so it gets a copy rather than the
  // vector's own pointer.
  const unsigned char *p = der.data();
  return d2i(nullptr, &p, static_cast<long>(der.size()));
}

// The bytes are taken as they stand, so the comparison also covers line ends and the final
// newline.
std::string expected(const std::string &name) {
  const Bytes b = qtest::read_vector("ts/print/" + name + ".txt");
  return std::string(b.begin(), b.end());
}

ASN1_INTEGER *integer(long v) {
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, v);
  return i;
}

// A rejection of status 7 with two texts and bits 0 and 15.
TS_STATUS_INFO *status_out_of_bounds() {
  TS_STATUS_INFO *si = TS_STATUS_INFO_new();
  // The protocol defines the statuses 0 to 5, so 7 has no name of its own for the printer to use.
  TS_STATUS_INFO_set_status(si, 7);
  si->text = sk_ASN1_UTF8STRING_new_null();
  for (const char *t : {"first", "second"}) {
    ASN1_UTF8STRING *s = ASN1_UTF8STRING_new();
    ASN1_STRING_set(s, t, -1);
    // The stack takes the string over; it is released with the status information, so it is not
    // freed here.
    sk_ASN1_UTF8STRING_push(si->text, s);
  }
  si->failure_info = ASN1_BIT_STRING_new();
  ASN1_BIT_STRING_set_bit(si->failure_info, 0, 1);
  // Bits count from the top of the first byte, so bit 15 is the lowest of the second byte: the
  // string becomes 80 01.
  ASN1_BIT_STRING_set_bit(si->failure_info, 15, 1);
  return si;
}

// The full token information with an accuracy of seconds only and a
// nonce of 255.
TS_TST_INFO *seconds_only() {
  // The minimal case is the base; accuracy and nonce are then added to it.
  TS_TST_INFO *tst = decoded(d2i_TS_TST_INFO, "tst-info-minimal");
  TS_ACCURACY *acc = TS_ACCURACY_new();
  ASN1_INTEGER *three = integer(3);
  TS_ACCURACY_set_seconds(acc, three);
  TS_TST_INFO_set_accuracy(tst, acc);
  ASN1_INTEGER *nonce = integer(255);
  TS_TST_INFO_set_nonce(tst, nonce);
  // The three helpers are freed while tst lives on and is printed later, so this relies on the
  // setters having kept copies.
  ASN1_INTEGER_free(nonce);
  ASN1_INTEGER_free(three);
  TS_ACCURACY_free(acc);
  return tst;
}

// A request without policy or certificate request, with a nonce of 255
// and a critical extension.
TS_REQ *request_nonce_255() {
  qtest::RequestSpec spec;
  spec.nonce = 255;
  spec.extension = true;
  TS_REQ *req = qtest::request_of(spec);
  // The fixture adds its extension as not critical; the flag is changed in place on the request's
  // own extension at index 0.
  X509_EXTENSION_set_critical(TS_REQ_get_ext(req, 0), 1);
  return req;
}

// A rejection with its status only: no token information to print.
TS_RESP *rejection_without_token() {
  TS_RESP *resp = TS_RESP_new();
  TS_STATUS_INFO *si = status_out_of_bounds();
  // This replaces the status 7 but keeps the two texts and the bits 0 and 15, so the printed text
  // still shows them.
  TS_STATUS_INFO_set_status(si, TS_STATUS_REJECTION);
  TS_RESP_set_status_info(resp, si);
  TS_STATUS_INFO_free(si);
  return resp;
}

// The value is built when the returned function runs, not when the table is filled, so a failure
// inside falls under the row's trace.
template <typename T>
std::function<std::string()> case_of(int (*print)(BIO *, T *), T *(*make)(), void (*release)(T *)) {
  return [=] {
    T *value = make();
    int result = 0;
    const std::string text = qtest::printed(print, value, &result);
    EXPECT_EQ(result, 1);
    release(value);
    return text;
  };
}

// Like case_of, but the value comes from the stored encoding of that name. The closure keeps the
// name as a bare pointer, so it must outlive the closure, as a string literal does.
template <typename T>
std::function<std::string()> structure_case(int (*print)(BIO *, T *), T *(*d2i)(T **, const unsigned char **, long),
                                            void (*release)(T *), const char *name) {
  return [=] {
    T *value = decoded(d2i, name);
    EXPECT_NE(value, nullptr) << name;
    int result = 0;
    const std::string text = qtest::printed(print, value, &result);
    EXPECT_EQ(result, 1);
    release(value);
    return text;
  };
}

TEST(Print, EveryMessageAsStoredText) {
  const struct {
    const char *name;
    std::function<std::string()> print;
  } rows[] = {
      {"request-full", structure_case(TS_REQ_print_bio, d2i_TS_REQ, TS_REQ_free, "request-full")},
      {"request-minimal", structure_case(TS_REQ_print_bio, d2i_TS_REQ, TS_REQ_free, "request-minimal")},
      {"request-nonce-255", case_of(TS_REQ_print_bio, request_nonce_255, TS_REQ_free)},
      {"tst-info-full", structure_case(TS_TST_INFO_print_bio, d2i_TS_TST_INFO, TS_TST_INFO_free, "tst-info-full")},
      {"tst-info-seconds-only", case_of(TS_TST_INFO_print_bio, seconds_only, TS_TST_INFO_free)},
      {"status-rejection",
       structure_case(TS_STATUS_INFO_print_bio, d2i_TS_STATUS_INFO, TS_STATUS_INFO_free, "status-rejection")},
      {"status-out-of-bounds", case_of(TS_STATUS_INFO_print_bio, status_out_of_bounds, TS_STATUS_INFO_free)},
      {"response-granted", structure_case(TS_RESP_print_bio, d2i_TS_RESP, TS_RESP_free, "response-granted")},
      {"response-rejected", structure_case(TS_RESP_print_bio, d2i_TS_RESP, TS_RESP_free, "response-rejected")},
      {"response-rejection-without-token", case_of(TS_RESP_print_bio, rejection_without_token, TS_RESP_free)},
  };
  // The row's name also picks the stored text: "request-full" is compared with
  // ts/print/request-full.txt.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.print(), expected(row.name));
  }
}

TEST(Print, NullMessagesPrintNothingAndFail) {
  int result = -1;
  // The cast is needed because a plain nullptr has no pointee type from which printed could deduce
  // T.
  EXPECT_EQ(qtest::printed(TS_REQ_print_bio, static_cast<TS_REQ *>(nullptr), &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qtest::printed(TS_TST_INFO_print_bio, static_cast<TS_TST_INFO *>(nullptr), &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qtest::printed(TS_STATUS_INFO_print_bio, static_cast<TS_STATUS_INFO *>(nullptr), &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qtest::printed(TS_RESP_print_bio, static_cast<TS_RESP *>(nullptr), &result), "");
  EXPECT_EQ(result, 0);
}

TEST(Print, IntegersInUpperCaseHexadecimal) {
  const struct {
    const char *hex;  // the value, as BN_hex2bn reads it
    const char *text;
  } rows[] = {{"0", "0x0"}, {"FF", "0xFF"}, {"-ff", "0x-FF"}, {"10000000000000000", "0x010000000000000000"}};
  // The sign follows the prefix (0x-FF), and digits come in whole bytes: 2^64 has 17 digits and is
  // written with 18, the first a zero. Zero itself stays a single digit.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    // With a null pointer BN_hex2bn allocates the number, which is freed once the ASN.1 integer
    // has been made.
    BIGNUM *bn = nullptr;
    ASSERT_GT(BN_hex2bn(&bn, row.hex), 0);
    ASN1_INTEGER *i = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    int result = 0;
    EXPECT_EQ(qtest::printed(TS_ASN1_INTEGER_print_bio, static_cast<const ASN1_INTEGER *>(i), &result), row.text);
    EXPECT_EQ(result, 1);
    ASN1_INTEGER_free(i);
  }
}

TEST(Print, AlgorithmWithoutNameIsUnknown) {
  X509_ALGOR *alg = X509_ALGOR_new();
  // set0 hands the object over to alg, which frees it. V_ASN1_UNDEF leaves the parameter out.
  X509_ALGOR_set0(alg, qtest::oid("1.2.3.4.99"), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(qtest::printed(TS_X509_ALGOR_print_bio, static_cast<const X509_ALGOR *>(alg)), "Hash Algorithm: UNKNOWN\n");
  X509_ALGOR_free(alg);
}

}  // namespace
