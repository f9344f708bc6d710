// The hexadecimal text form of INTEGER, ENUMERATED and string values over
// memory streams: line breaks, continuation, and what reading refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "int_support.h"

namespace {

using qtest::bytes_of;
using qtest::drain_errors;

// n bytes counting up from first, so that every line differs.
std::string counting_hex(size_t n, unsigned first) {
  std::vector<unsigned char> b(n);
  // The callers pass a first above zero, so the value never starts with a 00 octet, which the
  // integer reader would drop and the round trip would then miss.
  for (size_t i = 0; i < n; i++) b[i] = static_cast<unsigned char>(first + i);
  return qtest::hex(b.data(), n);
}

// The writers print capitals while qtest::hex gives small letters, so expected text passes through
// here and read-back bytes do not.
std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The hex of n bytes laid out in lines of 35 bytes.
std::string lines_of(const std::string &hex) {
  std::string out;
  // 70 digits are 35 bytes. The break goes in front of a later chunk, never after the last one, so
  // exactly 35 bytes give one line with no backslash.
  for (size_t i = 0; i < hex.size(); i += 70) {
    if (i != 0) out += "\\\n";
    out += upper(hex.substr(i, 70));
  }
  return out;
}

std::string mem_text(BIO *b) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  // The string copies the bytes out, because p points into the stream's own buffer and dies with
  // BIO_free.
  return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

BIO *reader(const std::string &text) {
  BIO *b = BIO_new(BIO_s_mem());
  // Empty text leaves the stream with nothing in it, which is how the end-of-input cases are made.
  if (b != nullptr && !text.empty()) BIO_write(b, text.data(), static_cast<int>(text.size()));
  return b;
}

// What the queue held as "file reason func", oldest first.
std::vector<std::string> records() {
  std::vector<std::string> out;
  for (const auto &r : drain_errors())
    out.push_back(r.file + " " + std::to_string(ERR_GET_REASON(r.code)) + " " + r.func);
  return out;
}

// The sign comes from the type and not from the magnitude, and a magnitude with no bytes still
// prints two digits.
TEST(IntegerText, WritesSignDigitsAndContinuations) {
  struct Case {
    int type;
    std::string magnitude;
    std::string text;
  } const cases[] = {
      {V_ASN1_INTEGER, "", "00"},
      {V_ASN1_NEG_INTEGER, "", "-00"},
      {V_ASN1_INTEGER, "00", "00"},
      {V_ASN1_INTEGER, "01ab", "01AB"},
      {V_ASN1_NEG_INTEGER, "80", "-80"},
      {V_ASN1_NEG_ENUMERATED, "0fed", "-0FED"},
      {V_ASN1_INTEGER, counting_hex(35, 1), lines_of(counting_hex(35, 1))},
      {V_ASN1_INTEGER, counting_hex(36, 1), lines_of(counting_hex(36, 1))},
      {V_ASN1_NEG_INTEGER, counting_hex(71, 1), "-" + lines_of(counting_hex(71, 1))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING *v = qtest::string_of(c.type, c.magnitude);
    BIO *out = BIO_new(BIO_s_mem());
    // Masking off the negative flag lets V_ASN1_NEG_ENUMERATED reach the enumerated writer like
    // its positive form.
    const int n = (c.type & ~V_ASN1_NEG) == V_ASN1_ENUMERATED ? i2a_ASN1_ENUMERATED(out, v)
                                                              : i2a_ASN1_INTEGER(out, v);
    EXPECT_EQ(mem_text(out), c.text);
    // The count covers the sign and the breaks too: 71 bytes give 142 digits, two breaks of two
    // characters and a minus, 147 in all.
    EXPECT_EQ(n, static_cast<int>(c.text.size()));
    BIO_free(out);
    ASN1_STRING_free(v);
  }
  // 70 digits, a backslash and newline, 2 digits.
  EXPECT_EQ(lines_of(counting_hex(36, 1)).size(), 74u);
  EXPECT_EQ(i2a_ASN1_INTEGER(nullptr, nullptr), 0);
}

// Unlike the integer writer, this one prints a single 0 for an empty value and ignores the
// negative flag. The 70-byte case fills two lines exactly, so it has one break and 142 characters.
TEST(StringText, WritesDigitsWithoutSign) {
  struct Case {
    int type;
    std::string data;
    std::string text;
  } const cases[] = {
      {V_ASN1_OCTET_STRING, "", "0"},
      {V_ASN1_OCTET_STRING, "00", "00"},
      {V_ASN1_NEG_INTEGER, "ff", "FF"},
      {V_ASN1_BIT_STRING, counting_hex(70, 0x40), lines_of(counting_hex(70, 0x40))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING *v = qtest::string_of(c.type, c.data);
    BIO *out = BIO_new(BIO_s_mem());
    EXPECT_EQ(i2a_ASN1_STRING(out, v, c.type), static_cast<int>(c.text.size()));
    EXPECT_EQ(mem_text(out), c.text);
    BIO_free(out);
    ASN1_STRING_free(v);
  }
  EXPECT_EQ(i2a_ASN1_STRING(nullptr, nullptr, 0), 0);
}

// A stream over constant memory refuses writes, so the very first write fails: the sign for the
// integer, the digits for the string, the lone 0 for the empty value.
TEST(HexText, ShortWritesReportMinusOne) {
  static const char kFixed[] = "read only";
  ASN1_STRING *one = qtest::string_of(V_ASN1_NEG_INTEGER, "01");
  ASN1_STRING *empty = qtest::string_of(V_ASN1_OCTET_STRING, "");
  BIO *ro = BIO_new_mem_buf(kFixed, -1);
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(i2a_ASN1_INTEGER(ro, one), -1);
  EXPECT_EQ(i2a_ASN1_STRING(ro, one, 0), -1);
  EXPECT_EQ(i2a_ASN1_STRING(ro, empty, 0), -1);
  BIO_free(ro);
  ASN1_STRING_free(one);
  ASN1_STRING_free(empty);
  // Drops whatever the failed writes queued, so that it cannot show up in a later test.
  ERR_clear_error();
}

// An empty reasons list marks a case that must succeed; magnitude is compared only then.
struct ReadCase {
  std::string text;
  int size;                 // the caller's line buffer
  std::string magnitude;    // when it succeeds
  std::vector<int> reasons; // when it fails, oldest first
};

using Reader = int (*)(BIO *, ASN1_STRING *, char *, int);

// Every case read into a value of type start that holds 7777: the type it
// has after, and failures recorded in module against func.
void run_reads(const std::vector<ReadCase> &cases, Reader read, int start, int type_after,
               const std::string &module, const std::string &func) {
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.size));
    // The records compared below must come from this read alone.
    ERR_clear_error();
    BIO *in = reader(c.text);
    ASN1_STRING *v = qtest::string_of(start, "7777");
    // The buffer has exactly the size the reader is told, so the small sizes in the tables really
    // limit what one read can take in.
    std::vector<char> buf(static_cast<size_t>(c.size));
    const int ok = read(in, v, buf.data(), c.size);
    // Checked for failures as well: the integer reader has already reset the type when it refuses
    // a line, though the bytes stay as they were.
    EXPECT_EQ(v->type, type_after);
    std::vector<std::string> want;
    for (int r : c.reasons) want.push_back(module + " " + std::to_string(r) + " " + func);
    EXPECT_EQ(records(), want);
    EXPECT_EQ(ok, c.reasons.empty() ? 1 : 0);
    // A failure leaves the old value.
    EXPECT_EQ(bytes_of(v), c.reasons.empty() ? c.magnitude : "7777");
    BIO_free(in);
    ASN1_STRING_free(v);
  }
}

TEST(IntegerText, ReadsLinesAndRefusesBadOnes) {
  // With a size of 5 one read takes four characters, 0102, and that is a complete value. With 4 it
  // takes 010, an odd number of digits, and fails. A backslash promises another line, so the end
  // of input or an empty line after it is refused.
  const std::vector<ReadCase> cases = {
      {"01AB\n", 64, "01ab", {}},
      {"01ab\r\n", 64, "01ab", {}},
      {"0001AB\n", 64, "01ab", {}},
      {"00\n", 64, "", {}},
      {"12 34\n", 64, "12", {}},
      {"AB\\\n00CD\n", 64, "ab00cd", {}},  // "00" is dropped from the first line only
      {lines_of(counting_hex(36, 1)) + "\n", 128, counting_hex(36, 1), {}},
      {"0102030405\n", 5, "0102", {}},  // each piece of a long line stands alone
      {"0102030405\n", 4, "", {145}},
      {"0A0\n", 64, "", {145}},
      {"0x12\n", 64, "", {150}},
      {"", 64, "", {150}},
      {"\n", 64, "", {150}},
      {"\r\n", 64, "", {150}},
      {"AB\\\n", 64, "", {150}},
      {"AB\\\n\n", 64, "", {150}},
  };
  // Starting from a negative enumerated value shows that both the kind and the sign are
  // overwritten, not kept.
  run_reads(cases, a2i_ASN1_INTEGER, V_ASN1_NEG_ENUMERATED, V_ASN1_INTEGER, "crypto/asn1/f_int",
            "a2i_ASN1_INTEGER");
}

// Both reads share one stream. The refused first line is used up, so the second read starts at 05.
TEST(IntegerText, EnumeratedReadsTagTheKind) {
  BIO *in = reader("-05\n05\n");
  ASN1_ENUMERATED *v = ASN1_STRING_type_new(V_ASN1_NEG_INTEGER);
  char buf[16];
  EXPECT_EQ(a2i_ASN1_ENUMERATED(in, v, buf, sizeof buf), 0);  // a sign is not part of the form
  // The failed read has cleared the sign but not set the enumerated kind; that comes with success.
  EXPECT_EQ(v->type, V_ASN1_INTEGER);
  ERR_clear_error();
  EXPECT_EQ(a2i_ASN1_ENUMERATED(in, v, buf, sizeof buf), 1);
  EXPECT_EQ(v->type, V_ASN1_ENUMERATED);
  EXPECT_EQ(bytes_of(v), "05");
  EXPECT_EQ(ASN1_ENUMERATED_get(v), 5);
  BIO_free(in);
  ASN1_STRING_free(v);
}

TEST(StringText, ReadsLinesAndRefusesBadOnes) {
  // The results fit a line cut at its last non-digit: A:BC leaves one digit (150), x1:ab leaves x1
  // (141), and a:b:cd leaves the three characters a:b (145). Leading zero bytes are kept here,
  // unlike in the integer reader.
  const std::vector<ReadCase> cases = {
      {"ab\\\ncd\n", 64, "abcd", {}},
      {"1234\n", 64, "1234", {}},
      {"0000\r\n", 64, "0000", {}},
      {"AB:\n", 64, "ab", {}},  // only the end is trimmed
      {lines_of(counting_hex(80, 7)) + "\n", 100, counting_hex(80, 7), {}},
      {"A:BC\n", 64, "", {150}},
      {"x1:ab\n", 64, "", {141}},
      {"abc\n", 64, "", {145}},
      {"a:b:cd\n", 64, "", {145}},
      {"\n", 64, "", {150}},
      {"\r\n", 64, "", {150}},
      {"ab\\\n", 64, "", {150}},
      {"ab\\\n\n", 64, "", {150}},
  };
  // The type stays whatever it was.
  run_reads(cases, a2i_ASN1_STRING, V_ASN1_BIT_STRING, V_ASN1_BIT_STRING, "crypto/asn1/f_string",
            "a2i_ASN1_STRING");
}

// Here the string reader succeeds where the integer reader fails with 150, and the old bytes are
// gone afterwards.
TEST(StringText, AnEmptyStreamIsAnEmptyString) {
  BIO *in = reader("");
  ASN1_STRING *v = qtest::string_of(V_ASN1_OCTET_STRING, "0102");
  char buf[8];
  EXPECT_EQ(a2i_ASN1_STRING(in, v, buf, sizeof buf), 1);
  EXPECT_EQ(v->length, 0);
  EXPECT_EQ(v->data, nullptr);
  BIO_free(in);
  ASN1_STRING_free(v);
}

TEST(HexText, WhatIsWrittenReadsBack) {
  // The sizes sit on both sides of the 35-byte and 70-byte line ends, and 106 is one byte into a
  // fourth line.
  for (size_t n : {1u, 2u, 34u, 35u, 36u, 69u, 70u, 71u, 106u}) {
    SCOPED_TRACE(n);
    const std::string hex = counting_hex(n, 0x81);
    ASN1_STRING *v = qtest::string_of(V_ASN1_INTEGER, hex);
    BIO *io = BIO_new(BIO_s_mem());
    ASSERT_GT(i2a_ASN1_INTEGER(io, v), 0);
    // The writers add no final newline. Without this one the second text would continue the last
    // line of the first.
    BIO_write(io, "\n", 1);
    ASSERT_GT(i2a_ASN1_STRING(io, v, V_ASN1_INTEGER), 0);
    BIO_write(io, "\n", 1);
    ASN1_INTEGER *i = ASN1_STRING_type_new(V_ASN1_INTEGER);
    ASN1_STRING *s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
    // A full line needs 73 characters: 70 digits, the backslash, the newline and the terminating
    // zero.
    char buf[80];
    ASSERT_EQ(a2i_ASN1_INTEGER(io, i, buf, sizeof buf), 1);
    ASSERT_EQ(a2i_ASN1_STRING(io, s, buf, sizeof buf), 1);
    EXPECT_EQ(bytes_of(i), hex);
    EXPECT_EQ(bytes_of(s), hex);
    BIO_free(io);
    ASN1_STRING_free(i);
    ASN1_STRING_free(s);
    ASN1_STRING_free(v);
  }
}

}  // namespace
