/*
 * Checks the conversion between dotted object identifier text and content octets in both
 * directions. Two helpers wrap the C calls so that the table tests can compare plain values: one
 * gives back the octets and the last error reason, the other the text and the returned length. The
 * final test joins the directions by turning text into an object and back. The calls report
 * through one error queue, so it is cleared or drained around those whose reasons are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes a2d(const char *text, int *recorded) {
  ERR_clear_error();
  unsigned char out[64];
  const int n = a2d_ASN1_OBJECT(out, sizeof(out), text, -1);
  const auto errs = qtest::drain_errors();
  *recorded = errs.empty() ? 0 : ERR_GET_REASON(errs.back().code);
  // With no buffer the call only measures, and must return the same length as the encoding above.
  EXPECT_EQ(a2d_ASN1_OBJECT(nullptr, 0, text, -1), n) << text;
  ERR_clear_error();
  return Bytes(out, out + (n > 0 ? n : 0));
}

struct A2dCase {
  const char *text;
  Bytes octets;  // empty: refused
  int reason;
};

// The first two arcs share one number, 40 times the first plus the second: 2.999 gives 1079, which
// is 8 * 128 + 55, hence 0x88 0x37. An empty arc reads as 0, so 1..2 gives 40 and 2. Reason 0
// beside no octets is a refusal that queues no error.
TEST(A2dTest, DottedTextToContentOctets) {
  const A2dCase cases[] = {
      {"1.2.840.113549", {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d}, 0},
      {"2.999", {0x88, 0x37}, 0},
      {"1 2 3", {0x2a, 0x03}, 0},
      {"1.2.3", {0x2a, 0x03}, 0},
      {"1..2", {0x28, 0x02}, 0},
      {"1.2.", {0x2a}, 0},
      {"2.40", {0x78}, 0},
      {"0.39", {0x27}, 0},
      {"1.2.4294967295", {0x2a, 0x8f, 0xff, 0xff, 0xff, 0x7f}, 0},
      {"1.2.18446744073709551616", {0x2a, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 0},
      {"2.4294967295", {0x90, 0x80, 0x80, 0x80, 0x4f}, 0},
      {"3.1", {}, 122},
      {"1", {}, 138},
      {"10.5", {}, 131},
      {"1.2a", {}, 130},
      {"1.40", {}, 147},
      {"0.40", {}, 147},
      {"1.", {}, 0},
      {"1x", {}, 0},
  };
  for (const A2dCase &c : cases) {
    int reason = -1;
    EXPECT_EQ(a2d(c.text, &reason), c.octets) << c.text;
    EXPECT_EQ(reason, c.reason) << c.text;
  }
}

TEST(A2dTest, BufferOneOctetShortIsRefused) {
  ERR_clear_error();
  unsigned char out[5];
  EXPECT_EQ(a2d_ASN1_OBJECT(out, 5, "1.2.840.113549", -1), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 107);
  EXPECT_EQ(a2d_ASN1_OBJECT(out, 5, "1.2.840.113549", 0), 0);
  EXPECT_EQ(a2d_ASN1_OBJECT(out, 5, "1.2.840.113549", 3), 1);  // "1.2" only
  EXPECT_EQ(out[0], 0x2a);
}

std::string obj2txt(const Bytes &octets, int no_name, int *result, int buf_len = 128) {
  ASN1_OBJECT o{};
  o.data = octets.data();
  o.length = static_cast<int32_t>(octets.size());
  // The Z filler keeps a missing terminator from passing as an end of text.
  std::vector<char> buf(static_cast<size_t>(buf_len) + 1, 'Z');
  *result = OBJ_obj2txt(buf.data(), buf_len, &o, no_name);
  return std::string(buf.data());
}

TEST(Obj2txtTest, ContentOctetsToText) {
  struct Case {
    Bytes octets;
    const char *text;
    int result;
  };
  const Case cases[] = {
      {{0x88, 0x37}, "2.999", 5},
      {{0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01}, "1.2.840.113549.1.1.1", 20},
      {{0x00}, "0.0", 3},
      {{0x4f}, "1.39", 4},
      {{0x50}, "2.0", 3},
      {{0x2a, 0x8f, 0xff, 0xff, 0xff, 0x7f}, "1.2.4294967295", 14},
      {{0x2a, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, "1.2.18446744073709551616", 24},
      {{0x90, 0x80, 0x80, 0x80, 0x4f}, "2.4294967295", 12},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}, "2.4398046511023", 15},
      {{0x2a, 0x86}, "", -1},
  };
  for (const Case &c : cases) {
    int r = 0;
    const std::string got = obj2txt(c.octets, 1, &r);
    EXPECT_EQ(r, c.result) << c.text;
    if (c.result > 0) {
      EXPECT_EQ(got, c.text);
    }
  }
}

TEST(Obj2txtTest, NamesTruncationAndLimits) {
  const Bytes rsa = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
  int r = 0;
  EXPECT_EQ(obj2txt(rsa, 0, &r), "rsaEncryption");
  EXPECT_EQ(r, 13);
  // Five bytes hold four characters and the terminator; the result is still the full length of 20.
  EXPECT_EQ(obj2txt(rsa, 1, &r, 5), "1.2.");
  EXPECT_EQ(r, 20);
  EXPECT_EQ(obj2txt(rsa, 0, &r, 4), "rsa");
  EXPECT_EQ(r, 13);
  ASN1_OBJECT o{};
  o.data = rsa.data();
  o.length = 9;
  EXPECT_EQ(OBJ_obj2txt(nullptr, 0, &o, 1), 20);
  Bytes big(587, 0x01);
  EXPECT_EQ(obj2txt(big, 1, &r), "");
  EXPECT_EQ(r, -1);
  Bytes most(586, 0x01);
  // The first octet gives 0.1 and each of the other 585 adds two characters, 3 + 1170 = 1173,
  // though the buffer holds only 128.
  obj2txt(most, 1, &r);
  EXPECT_EQ(r, 2 * 586 + 1);
  EXPECT_EQ(OBJ_obj2txt(nullptr, 0, nullptr, 0), 0);
}

// Adding 80 to 18446744073709551615 passes 64 bits, so these arcs need wider arithmetic in both
// directions.
TEST(Obj2txtTest, LargeArcsRoundTrip) {
  const char *texts[] = {"1.2.4294967296", "2.18446744073709551615.7",
                         "1.3.6.1.4.1.99999999999999999999999.1", "2.33554432", "2.33554431"};
  for (const char *t : texts) {
    ASN1_OBJECT *o = OBJ_txt2obj(t, 1);
    ASSERT_NE(o, nullptr) << t;
    char buf[128];
    EXPECT_EQ(OBJ_obj2txt(buf, sizeof(buf), o, 1), static_cast<int>(std::string(t).size()));
    EXPECT_STREQ(buf, t);
    ASN1_OBJECT_free(o);
  }
}

}  // namespace
