/*
 * Tests reading and writing single UTF-8 characters, and the string conversions built on the same
 * encoding. Two tables give the edges of each encoded length and the malformed forms with their
 * result codes. The last test takes examples from a vector file and sends them both ways, first
 * character by character and then through UniversalString and back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "tests/support/kat_file.h"

namespace {

struct GetcCase {
  const char *hex;
  // Positive is the number of bytes used. Below zero, -1 is a sequence cut short, -2 a byte that
  // cannot start a character or a surrogate, -3 a bad continuation byte and -4 a form longer than
  // needed.
  int ret;
  unsigned long value;
};

// C3A9 is read as (0x03 << 6) | 0x29 = 0xE9. C080 would come out as 0, which fits in one byte, so
// it counts as overlong, and EDA080 comes out as 0xD800, the first surrogate.
const GetcCase kGetcCases[] = {
    {"41", 1, 0x41},
    {"7F", 1, 0x7F},
    {"C280", 2, 0x80},
    {"C3A9", 2, 0xE9},
    {"DFBF", 2, 0x7FF},
    {"E0A080", 3, 0x800},
    {"ED9FBF", 3, 0xD7FF},
    {"EE8080", 3, 0xE000},
    {"EFBFBF", 3, 0xFFFF},
    {"F0908080", 4, 0x10000},
    {"F48FBFBF", 4, 0x10FFFF},
    // Four-byte values beyond Unicode come back as they are.
    {"F4908080", 4, 0x110000},
    {"F7BFBFBF", 4, 0x1FFFFF},
    // Overlong forms.
    {"C080", -4, 0},
    {"C1BF", -4, 0},
    {"E080AF", -4, 0},
    {"E09FBF", -4, 0},
    {"F08FBFBF", -4, 0},
    // Surrogates.
    {"EDA080", -2, 0},
    {"EDBFBF", -2, 0},
    // Truncated sequences.
    {"C3", -1, 0},
    {"E282", -1, 0},
    {"F09F98", -1, 0},
    // Bad continuation bytes.
    {"C341", -3, 0},
    {"E2C2A2", -3, 0},
    {"E28241", -3, 0},
    {"F09F9841", -3, 0},
    // Bytes that cannot start a character.
    {"80", -2, 0},
    {"BF", -2, 0},
    {"F888808080", -2, 0},
    {"FF", -2, 0},
};

TEST(Utf8Getc, ReadsOneCharacterOrSaysWhatIsWrong) {
  for (const auto &c : kGetcCases) {
    SCOPED_TRACE(c.hex);
    const auto bytes = qtest::unhex(c.hex);
    // A marker that no good read can produce, since 0xDEAD lies in the surrogate range. Finding it
    // afterwards proves that a failed read did not touch the output.
    unsigned long v = 0xDEAD;
    EXPECT_EQ(UTF8_getc(bytes.data(), static_cast<int>(bytes.size()), &v), c.ret);
    EXPECT_EQ(v, c.ret > 0 ? c.value : 0xDEAD);
  }
  const unsigned char a[] = {'A'};
  unsigned long v = 0;
  // Zero means there was nothing to read, and a negative length is treated the same way.
  EXPECT_EQ(UTF8_getc(a, 0, &v), 0);
  EXPECT_EQ(UTF8_getc(a, -1, &v), 0);
}

struct PutcCase {
  unsigned long value;
  const char *hex;  // null: refused with -2
};

// The values sit on both sides of each length change, such as 0x7FF with two bytes and 0x800 with
// three. Writing stops at 0x10FFFF, although reading lets 0x110000 through.
const PutcCase kPutcCases[] = {
    {0x0, "00"},          {0x7F, "7F"},         {0x80, "C280"},      {0x7FF, "DFBF"},
    {0x800, "E0A080"},    {0xD7FF, "ED9FBF"},   {0xD800, nullptr},   {0xDFFF, nullptr},
    {0xE000, "EE8080"},   {0xFFFF, "EFBFBF"},   {0x10000, "F0908080"}, {0x10FFFF, "F48FBFBF"},
    {0x110000, nullptr},  {0xFFFFFFFF, nullptr},
};

TEST(Utf8Putc, WritesTheShortestFormAndMeasuresWithoutABuffer) {
  for (const auto &c : kPutcCases) {
    SCOPED_TRACE(c.value);
    unsigned char buf[8] = {};
    if (c.hex == nullptr) {
      // A value that cannot be encoded is refused even when just measuring, and ample room in the
      // buffer does not alter that.
      EXPECT_EQ(UTF8_putc(nullptr, -1, c.value), -2);
      EXPECT_EQ(UTF8_putc(buf, 8, c.value), -2);
      continue;
    }
    const auto want = qtest::unhex(c.hex);
    const int n = static_cast<int>(want.size());
    // Without a buffer the length argument is ignored and the size needed comes back.
    EXPECT_EQ(UTF8_putc(nullptr, 0, c.value), n);
    ASSERT_EQ(UTF8_putc(buf, n, c.value), n);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + n), want);
    // One byte short of room, and no room at all.
    EXPECT_EQ(UTF8_putc(buf, n - 1, c.value), -1);
    EXPECT_EQ(UTF8_putc(buf, 0, c.value), -1);
    unsigned long back = 0;
    EXPECT_EQ(UTF8_getc(buf, n, &back), n);
    EXPECT_EQ(back, c.value);
  }
}

// Turns hex words parted by white space into numbers, so "41 2262" becomes 0x41 and 0x2262.
std::vector<unsigned long> points_of(const std::string &text) {
  std::vector<unsigned long> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(std::stoul(word, nullptr, 16));
  return out;
}

TEST(Utf8Vectors, PublishedExamplesConvertBothWays) {
  const auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/asn1_str/rfc3629_utf8.txt");
  // An empty vector file would let the loop below pass without testing anything.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("UTF8"));
    const auto utf8 = qtest::unhex(c.at("UTF8"));
    const auto points = points_of(c.at("Points"));

    std::vector<unsigned long> read;
    for (size_t at = 0; at < utf8.size();) {
      unsigned long v = 0;
      const int n = UTF8_getc(utf8.data() + at, static_cast<int>(utf8.size() - at), &v);
      // Also keeps the loop finite: a result of 0 would never move at forward, and a negative one
      // would wrap when cast to size_t.
      ASSERT_GT(n, 0);
      read.push_back(v);
      at += static_cast<size_t>(n);
    }
    EXPECT_EQ(read, points);

    std::vector<unsigned char> written;
    for (unsigned long v : points) {
      // Four bytes are enough, as 0x10FFFF, the largest value that can be written, takes four.
      unsigned char buf[4];
      const int n = UTF8_putc(buf, 4, v);
      ASSERT_GT(n, 0);
      written.insert(written.end(), buf, buf + n);
    }
    EXPECT_EQ(written, utf8);

    // To UniversalString and back to UTF-8 through the conversions.
    std::vector<unsigned char> univ;
    // Builds the expected UniversalString by hand, four bytes per character with the highest
    // first: 0x20AC becomes 00 00 20 AC.
    for (unsigned long v : points)
      for (int shift = 24; shift >= 0; shift -= 8) univ.push_back(static_cast<unsigned char>(v >> shift));
    ASN1_STRING *s = nullptr;
    // On success the call returns the type it chose, not 1. A mask with a single bit leaves it no
    // choice, so the type is known beforehand.
    ASSERT_EQ(ASN1_mbstring_copy(&s, utf8.data(), static_cast<int>(utf8.size()), MBSTRING_UTF8,
                                 0x100),
              V_ASN1_UNIVERSALSTRING);
    EXPECT_EQ(std::vector<unsigned char>(s->data, s->data + s->length), univ);
    ASN1_STRING *back = nullptr;
    ASSERT_EQ(ASN1_mbstring_copy(&back, s->data, s->length, MBSTRING_UNIV, 0x2000),
              V_ASN1_UTF8STRING);
    EXPECT_EQ(std::vector<unsigned char>(back->data, back->data + back->length), utf8);
    EXPECT_EQ(back->data[back->length], 0);
    ASN1_STRING_free(s);
    ASN1_STRING_free(back);
  }
}

}  // namespace
