/*
 * Checks three text helpers: one picks the narrowest string type for some bytes, one narrows
 * four-byte UniversalString text to one byte per character, and one prints a string to a stream
 * with unprintable bytes shown as dots. The first two are table tests that feed bytes in and
 * compare type, length and content. The print tests go through printed(), which runs the string
 * through a memory stream and hands back what arrived there.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "tests/support/kat_file.h"

namespace {

TEST(Asn1PrintableType, ClassifiesTheBytes) {
  struct Case {
    const char *s;
    int len;
    int type;
  };
  // A length of -1 means up to the terminator, while a real length cuts the text: "ab*" with
  // length 2 is judged as "ab", so the star does not count. One byte with the high bit set decides
  // for T61String wherever it stands, which is why it is tried both before and after the star.
  const Case cases[] = {
      {"Quorix 3.4 (test), a-b/c:d=e?'f+g", -1, V_ASN1_PRINTABLESTRING},
      {"", -1, V_ASN1_PRINTABLESTRING},
      {"a*b", -1, V_ASN1_IA5STRING},
      {"a@b", 3, V_ASN1_IA5STRING},
      {"a\nb", -1, V_ASN1_IA5STRING},
      {"ab*", 2, V_ASN1_PRINTABLESTRING},
      {"a\xe9", -1, V_ASN1_T61STRING},
      {"*\x80", -1, V_ASN1_T61STRING},
      {"\xff*", -1, V_ASN1_T61STRING},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char *>(c.s), c.len), c.type);
  }
  EXPECT_EQ(ASN1_PRINTABLE_type(nullptr, 5), V_ASN1_PRINTABLESTRING);
}

TEST(Asn1UniversalToString, NarrowsEightBitText) {
  struct Case {
    int type;
    const char *hex;
    int ok;
    const char *out_hex;
    int out_type;
  };
  // Four input bytes make one character, and the upper three must be zero: 00000041 gives 41, but
  // 00000141 has a 1 in its third byte and is refused. Byte counts of 6 and 3 fail because they
  // are no multiple of four, and the last row has a fitting length but the wrong type.
  const Case cases[] = {
      {V_ASN1_UNIVERSALSTRING, "0000004100000062", 1, "4162", V_ASN1_PRINTABLESTRING},
      {V_ASN1_UNIVERSALSTRING, "0000002A", 1, "2A", V_ASN1_IA5STRING},
      {V_ASN1_UNIVERSALSTRING, "00000041000000E9", 1, "41E9", V_ASN1_T61STRING},
      {V_ASN1_UNIVERSALSTRING, "", 1, "", V_ASN1_PRINTABLESTRING},
      {V_ASN1_UNIVERSALSTRING, "0000004100000141", 0, nullptr, 0},
      {V_ASN1_UNIVERSALSTRING, "0001F600", 0, nullptr, 0},
      {V_ASN1_UNIVERSALSTRING, "410000000000", 0, nullptr, 0},
      {V_ASN1_UNIVERSALSTRING, "000041", 0, nullptr, 0},
      {V_ASN1_BMPSTRING, "00000041", 0, nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hex);
    const auto in = qtest::unhex(c.hex);
    ASN1_STRING *s = ASN1_STRING_type_new(c.type);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ASN1_STRING_set(s, in.data(), static_cast<int>(in.size())), 1);
    EXPECT_EQ(ASN1_UNIVERSALSTRING_to_string(s), c.ok);
    if (c.ok) {
      const auto want = qtest::unhex(c.out_hex);
      EXPECT_EQ(qtest::hex(s->data, static_cast<size_t>(s->length)), qtest::hex(want.data(), want.size()));
      EXPECT_EQ(s->data[s->length], 0);
      EXPECT_EQ(s->type, c.out_type);
    } else {
      // A refusal must leave the string unconverted, so type and length are compared with what
      // went in.
      EXPECT_EQ(s->type, c.type);
      EXPECT_EQ(s->length, static_cast<int>(in.size()));
    }
    ASN1_STRING_free(s);
  }
  // An empty value without any buffer.
  ASN1_STRING *empty = ASN1_STRING_type_new(V_ASN1_UNIVERSALSTRING);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ASN1_UNIVERSALSTRING_to_string(empty), 1);
  EXPECT_EQ(empty->length, 0);
  EXPECT_EQ(empty->type, V_ASN1_PRINTABLESTRING);
  ASN1_STRING_free(empty);
}

std::string printed(const std::string &bytes) {
  ASN1_STRING *s = ASN1_STRING_new();
  EXPECT_EQ(ASN1_STRING_set(s, bytes.data(), static_cast<int>(bytes.size())), 1);
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(ASN1_STRING_print(b, s), 1);
  char *p = nullptr;
  // The bytes at p belong to the stream, so they are copied into out before BIO_free.
  const long n = BIO_get_mem_data(b, &p);
  std::string out = n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
  BIO_free(b);
  ASN1_STRING_free(s);
  return out;
}

TEST(Asn1StringPrint, ControlAndEightBitBytesBecomeDots) {
  // The explicit length keeps the count exact: 12 bytes in, 12 characters out. Newline, carriage
  // return and space survive, while the tab at the end turns into a dot.
  EXPECT_EQ(printed(std::string("ab\ncd\r\x01\x7f\xff~ \t", 12)), "ab\ncd\r...~ .");
  EXPECT_EQ(printed(std::string("\0z", 2)), ".z");
  EXPECT_EQ(printed(""), "");
  // Longer than the buffer it is written through, ending on and off its
  // boundary.
  for (size_t n : {79u, 80u, 81u, 160u, 250u}) {
    std::string in(n, 'x');
    // The control byte comes last, at index 80 when n is 81, so a final short piece that got lost
    // or was left untranslated would show.
    in[n - 1] = '\x10';
    std::string want(n, 'x');
    want[n - 1] = '.';
    EXPECT_EQ(printed(in), want) << n;
  }
}

TEST(Asn1StringPrint, FailsOnNullOrAFailingStream) {
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(ASN1_STRING_print(b, nullptr), 0);
  BIO_free(b);
  static const char kRo[] = "ro";
  BIO *ro = BIO_new_mem_buf(kRo, 2);
  ASN1_STRING *s = ASN1_STRING_new();
  ASSERT_EQ(ASN1_STRING_set(s, "abc", 3), 1);
  EXPECT_EQ(ASN1_STRING_print(ro, s), 0);
  // Nothing to write is no failure.
  ASSERT_EQ(ASN1_STRING_set(s, "", 0), 1);
  EXPECT_EQ(ASN1_STRING_print(ro, s), 1);
  ASN1_STRING_free(s);
  BIO_free(ro);
  ERR_clear_error();
}

}  // namespace
