// INTEGER content octets both ways, against the known-answer file, and the
// unsigned-integer decoder of old encoders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "int_support.h"

namespace {

using qtest::asn1_reasons;
using qtest::bytes_of;
using qtest::hex;
using qtest::unhex;

// Each case pairs Content, the two's-complement octets, with a Sign and a Magnitude. The same file
// drives the decoder and the encoder, so every entry must use the shortest encoding to survive
// both directions.
std::vector<qtest::KatCase> content_cases() {
  return qtest::read_kat(QUORIX_VECTORS_DIR "/asn1_int/integer_content.txt");
}

// Builds the form asn1_reasons() returns, for example 221@c2i_ibuf.
std::string r(int reason, const char *func) { return std::to_string(reason) + "@" + func; }

TEST(IntegerContent, DecodesEveryKnownAnswer) {
  const auto cases = content_cases();
  // Without this check an empty list would let the test pass with nothing decoded.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("Content"));
    const std::vector<unsigned char> in = unhex(c.at("Content"));
    const bool neg = c.at("Sign") == "-";
    // Measuring alone, then writing.
    int sign = -1;
    // A null output buffer asks for the length and the sign alone; the second call writes the
    // magnitude and passes no sign pointer, so each output is shown to be optional.
    EXPECT_EQ(c2i_ibuf(nullptr, &sign, in.data(), in.size()), unhex(c.at("Magnitude")).size());
    EXPECT_EQ(sign != 0, neg);
    // As long as the content is enough room: n content octets reach down to minus 2 to the power
    // 8n - 1, whose magnitude still fits in n bytes. Content 80 is -128, with magnitude 80.
    std::vector<unsigned char> mag(in.size());
    const size_t n = c2i_ibuf(mag.data(), nullptr, in.data(), in.size());
    EXPECT_EQ(hex(mag.data(), n), c.at("Magnitude"));

    const unsigned char *p = in.data();
    ASN1_INTEGER *v = krvn_c2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(in.size()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(p, in.data() + in.size());
    // The sign lives in the type and the data holds the plain magnitude, so content fb becomes a
    // negative type with data 05.
    EXPECT_EQ(v->type, neg ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER);
    EXPECT_EQ(bytes_of(v), c.at("Magnitude"));
    ASN1_STRING_free(v);

    // Longer magnitudes do not fit the 64-bit reader, whose refusal has its own test further down.
    if (n <= 8) {
      uint64_t u = 0;
      int uneg = -1;
      p = in.data();
      ASSERT_EQ(krvn_c2i_uint64_int(&u, &uneg, &p, static_cast<long>(in.size())), 1);
      EXPECT_EQ(p, in.data()) << "the cursor stays";
      unsigned char be[8];
      // Spreads the number over eight big-endian bytes so that the last n can be compared with the
      // expected magnitude: 256 has n = 2 and ends in 0100.
      for (int i = 0; i < 8; i++) be[i] = static_cast<unsigned char>(u >> (56 - 8 * i));
      EXPECT_EQ(hex(be + 8 - n, n), c.at("Magnitude"));
      EXPECT_EQ(uneg != 0, neg);
    }
  }
  EXPECT_TRUE(asn1_reasons().empty());
}

TEST(IntegerContent, EncodesEveryKnownAnswer) {
  for (const auto &c : content_cases()) {
    SCOPED_TRACE(c.at("Magnitude"));
    const bool neg = c.at("Sign") == "-";
    const std::vector<unsigned char> want = unhex(c.at("Content"));
    ASN1_INTEGER *v = qtest::string_of(neg ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER, c.at("Magnitude"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(krvn_i2c_ASN1_INTEGER(v, nullptr), static_cast<int>(want.size()));
    // A pointer to a null cursor also just measures: nothing is allocated and the cursor stays
    // null.
    unsigned char *none = nullptr;
    EXPECT_EQ(krvn_i2c_ASN1_INTEGER(v, &none), static_cast<int>(want.size()));
    EXPECT_EQ(none, nullptr);
    std::vector<unsigned char> out(want.size() + 1, 0xA5);
    unsigned char *q = out.data();
    ASSERT_EQ(krvn_i2c_ASN1_INTEGER(v, &q), static_cast<int>(want.size()));
    EXPECT_EQ(q, out.data() + want.size());
    EXPECT_EQ(hex(out.data(), want.size()), c.at("Content"));
    // The extra A5 byte behind the content must survive the writing call.
    EXPECT_EQ(out[want.size()], 0xA5) << "nothing written past the content";
    ASN1_STRING_free(v);

    const std::vector<unsigned char> mag = unhex(c.at("Magnitude"));
    if (mag.size() <= 8) {
      uint64_t u = 0;
      for (unsigned char b : mag) u = (u << 8) | b;
      // Nine bytes cover the worst case of eight magnitude bytes plus a sign octet:
      // ffffffffffffffff as a positive number needs a leading 00.
      unsigned char buf[9];
      EXPECT_EQ(krvn_i2c_uint64_int(nullptr, u, neg), static_cast<int>(want.size()));
      ASSERT_EQ(krvn_i2c_uint64_int(buf, u, neg), static_cast<int>(want.size()));
      EXPECT_EQ(hex(buf, want.size()), c.at("Content"));
    }
  }
}

// INTEGER content cannot be empty, so a value without data is written as a single 00, also when
// its type is negative. A null value gives length 0 instead.
TEST(IntegerContent, EmptyMagnitudesEncodeAsZero) {
  for (int type : {V_ASN1_INTEGER, V_ASN1_NEG_INTEGER}) {
    ASN1_INTEGER *v = ASN1_STRING_type_new(type);
    unsigned char out[2] = {0xA5, 0xA5};
    unsigned char *q = out;
    EXPECT_EQ(krvn_i2c_ASN1_INTEGER(v, &q), 1);
    EXPECT_EQ(out[0], 0x00);
    ASN1_STRING_free(v);
  }
  EXPECT_EQ(krvn_i2c_ASN1_INTEGER(nullptr, nullptr), 0);
}

// Content is padded when its first octet merely repeats the sign bit of the second. 007f is 7f
// with a needless 00, and ff80 is -128, which 80 says alone. Empty content has its own reason,
// 222.
TEST(IntegerContent, RefusesEmptyAndPaddedContent) {
  struct Case {
    const char *content;
    int reason;
  } const cases[] = {
      {"", 222},     {"0000", 221}, {"007f", 221}, {"00000080", 221},
      {"ff80", 221}, {"ffff", 221}, {"ffffff", 221},
  };
  ERR_clear_error();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    const std::vector<unsigned char> in = unhex(c.content);
    EXPECT_EQ(c2i_ibuf(nullptr, nullptr, in.data(), in.size()), 0u);
    EXPECT_EQ(asn1_reasons(), std::vector<std::string>{r(c.reason, "c2i_ibuf")});

    ASN1_INTEGER *keep = qtest::string_of(V_ASN1_ENUMERATED, "05");
    // The slot already holds a value here, and the refusal must leave the pointer, the bytes and
    // the input cursor alone.
    ASN1_INTEGER *slot = keep;
    const unsigned char *p = in.data();
    EXPECT_EQ(krvn_c2i_ASN1_INTEGER(&slot, &p, static_cast<long>(in.size())), nullptr);
    EXPECT_EQ(slot, keep);
    EXPECT_EQ(p, in.data());
    EXPECT_EQ(bytes_of(keep), "05");
    ASN1_STRING_free(keep);

    uint64_t u = 7;
    int neg = 0;
    EXPECT_EQ(krvn_c2i_uint64_int(&u, &neg, &p, static_cast<long>(in.size())), 0);
    // The output keeps the 7 it started with, so a failed read does not overwrite the caller's
    // number.
    EXPECT_EQ(u, 7u);
    // One reason each from the value decoder and the 64-bit reader; the earlier call to
    // asn1_reasons() already took the first one out of the queue.
    EXPECT_EQ(asn1_reasons().size(), 2u);
  }
}

// A value in use decides between INTEGER and ENUMERATED, while the content decides the sign. 05
// turns the negative type into the plain one, and fb, which is -5, turns it back with magnitude
// 05. A value made by the decoder is an INTEGER.
TEST(IntegerContent, ReusedValueKeepsItsKindAndTakesTheSign) {
  ASN1_INTEGER *v = qtest::string_of(V_ASN1_NEG_ENUMERATED, "0102030405");
  ASN1_INTEGER *slot = v;
  const unsigned char pos[] = {0x05};
  const unsigned char *p = pos;
  ASSERT_EQ(krvn_c2i_ASN1_INTEGER(&slot, &p, 1), v);
  EXPECT_EQ(v->type, V_ASN1_ENUMERATED);
  EXPECT_EQ(bytes_of(v), "05");
  const unsigned char neg[] = {0xFB};
  p = neg;
  ASSERT_EQ(krvn_c2i_ASN1_INTEGER(&slot, &p, 1), v);
  EXPECT_EQ(v->type, V_ASN1_NEG_ENUMERATED);
  EXPECT_EQ(bytes_of(v), "05");
  ASN1_STRING_free(v);

  ASN1_INTEGER *fresh = nullptr;
  p = neg;
  ASSERT_NE(krvn_c2i_ASN1_INTEGER(&fresh, &p, 1), nullptr);
  EXPECT_EQ(fresh->type, V_ASN1_NEG_INTEGER);
  ASN1_STRING_free(fresh);
}

// The number is 2 to the power 64, the smallest magnitude that takes nine bytes.
TEST(IntegerContent, SixtyFourBitsHoldEightMagnitudeBytes) {
  ERR_clear_error();
  const std::vector<unsigned char> nine = unhex("010000000000000000");
  const unsigned char *p = nine.data();
  uint64_t u = 0;
  int neg = 0;
  EXPECT_EQ(krvn_c2i_uint64_int(&u, &neg, &p, static_cast<long>(nine.size())), 0);
  EXPECT_EQ(asn1_reasons(), std::vector<std::string>{r(223, "krvn_c2i_uint64_int")});
  // Negative lengths cannot come from a header: refused before reading.
  EXPECT_EQ(krvn_c2i_uint64_int(&u, &neg, &p, -1), 0);
  EXPECT_EQ(krvn_c2i_ASN1_INTEGER(nullptr, &p, -2), nullptr);
  // One reason from each of the two calls with a negative length.
  EXPECT_EQ(asn1_reasons().size(), 2u);
}

// The content is not read as two's complement: ff means 255 here, where the ordinary content
// decoder gives -1. One leading 00 is removed if more bytes follow, so 0000ff becomes 00ff and a
// lone 00 stays.
TEST(UnsignedIntegerDecoder, TakesTheBytesAsMagnitude) {
  struct Case {
    const char *der;
    const char *magnitude;
  } const cases[] = {
      {"020200ff", "ff"},     {"0201ff", "ff"},       {"020100", "00"},
      {"0200", ""},           {"02030000ff", "00ff"}, {"020380ffff", "80ffff"},
      {"820100", "00"},  // the class is not looked at
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    const std::vector<unsigned char> in = unhex(c.der);
    const unsigned char *p = in.data();
    ASN1_INTEGER *v = d2i_ASN1_UINTEGER(nullptr, &p, static_cast<long>(in.size()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(p, in.data() + in.size());
    EXPECT_EQ(v->type, V_ASN1_INTEGER);
    EXPECT_EQ(bytes_of(v), c.magnitude);
    // Holds for the empty content of 0200 too: the length is 0, yet the value has a buffer.
    EXPECT_NE(v->data, nullptr);
    ASN1_STRING_free(v);
  }
}

// The result is unsigned, so a negative type left in the reused value has to be cleared, or 09
// would read as -9.
TEST(UnsignedIntegerDecoder, ReusesTheSlotAndClearsTheSign) {
  ASN1_INTEGER *v = qtest::string_of(V_ASN1_NEG_INTEGER, "0102");
  ASN1_INTEGER *slot = v;
  const unsigned char in[] = {0x02, 0x01, 0x09};
  const unsigned char *p = in;
  ASSERT_EQ(d2i_ASN1_UINTEGER(&slot, &p, sizeof in), v);
  EXPECT_EQ(v->type, V_ASN1_INTEGER);
  EXPECT_EQ(bytes_of(v), "09");
  ASN1_STRING_free(v);
}

TEST(UnsignedIntegerDecoder, RefusesOtherTagsAndBadHeaders) {
  struct Case {
    const char *der;
    int reason;
  } const cases[] = {
      {"0401ff", 115},
      {"0a0101", 115},
      {"0205ff", 102},  // content runs past the input
      {"02", 102},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    ERR_clear_error();
    const std::vector<unsigned char> in = unhex(c.der);
    ASN1_INTEGER *keep = qtest::string_of(V_ASN1_INTEGER, "07");
    ASN1_INTEGER *slot = keep;
    const unsigned char *p = in.data();
    EXPECT_EQ(d2i_ASN1_UINTEGER(&slot, &p, static_cast<long>(in.size())), nullptr);
    EXPECT_EQ(p, in.data());
    EXPECT_EQ(slot, keep);
    EXPECT_EQ(bytes_of(keep), "07");
    const auto got = asn1_reasons();
    ASSERT_FALSE(got.empty());
    // Just the newest reason is fixed; reasons queued before it, if present, are accepted.
    EXPECT_EQ(got.back(), r(c.reason, "d2i_ASN1_UINTEGER"));
    ASN1_STRING_free(keep);
    // Repeats the refusal without a slot, where no caller's value is involved.
    p = in.data();
    EXPECT_EQ(d2i_ASN1_UINTEGER(nullptr, &p, static_cast<long>(in.size())), nullptr);
  }
  ERR_clear_error();
}

// Between two negative numbers the magnitude order is reversed: -5 ranks below -4. The pair 300
// and 255 has magnitudes of different lengths, 012c and ff, so comparing the first bytes alone
// would give the wrong order.
TEST(IntegerValues, CompareBySignThenMagnitude) {
  struct Case {
    long x, y;
    int sign;
  } const cases[] = {
      {-5, 3, -1},   {3, -5, 1},      {-5, -4, -1}, {-4, -5, 1},    {300, 255, 1},
      {255, 300, -1}, {-300, -255, -1}, {3, 3, 0},   {-3, -3, 0},    {0, -1, 1},
      {0, 0, 0},     {128, 127, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " vs " + std::to_string(c.y));
    ASN1_INTEGER *x = ASN1_STRING_type_new(V_ASN1_INTEGER);
    ASN1_INTEGER *y = ASN1_STRING_type_new(V_ASN1_INTEGER);
    ASSERT_EQ(ASN1_INTEGER_set(x, c.x), 1);
    ASSERT_EQ(ASN1_INTEGER_set(y, c.y), 1);
    const int got = ASN1_INTEGER_cmp(x, y);
    // Reduces the result to -1, 0 or 1, since just its sign is expected.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
    ASN1_INTEGER *copy = ASN1_INTEGER_dup(x);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ASN1_INTEGER_cmp(copy, x), 0);
    EXPECT_EQ(copy->type, x->type);
    ASN1_STRING_free(copy);
    ASN1_STRING_free(x);
    ASN1_STRING_free(y);
  }
  EXPECT_EQ(ASN1_INTEGER_dup(nullptr), nullptr);
}

}  // namespace
