// BIT STRING content octets and unused bits, single bits, masks and names;
// the OCTET STRING operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "int_support.h"

namespace {

using qtest::asn1_reasons;
using qtest::bytes_of;
using qtest::hex;
using qtest::unhex;
using Reasons = std::vector<std::string>;

// Marks the low bits of flags as holding a count of unused bits. A count of 0 with this flag
// differs from no flag at all: the first is a stated count, the second leaves the encoder to work
// it out.
constexpr uint32_t kBitsLeft = ASN1_STRING_FLAG_BITS_LEFT;

// The first content byte is the count and the rest is data. The unused low bits of the last byte
// are cleared while decoding: 03ff keeps the top five bits of ff and gives f8, with 3 stored in
// the flags.
TEST(BitStringContent, DecodesTheUnusedBitsCount) {
  struct Case {
    const char *content;
    const char *data;
    uint32_t flags;
  } const cases[] = {
      {"00", "", kBitsLeft},
      {"03ff", "f8", kBitsLeft | 3},
      {"0780", "80", kBitsLeft | 7},
      {"07ff", "80", kBitsLeft | 7},
      {"00ffff", "ffff", kBitsLeft},
      {"04a5a5", "a5a0", kBitsLeft | 4},
      {"010000", "0000", kBitsLeft | 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    const std::vector<unsigned char> in = unhex(c.content);
    const unsigned char *p = in.data();
    ASN1_BIT_STRING *fresh = nullptr;
    ASN1_BIT_STRING *v = krvn_c2i_ASN1_BIT_STRING(&fresh, &p, static_cast<long>(in.size()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(fresh, v);
    EXPECT_EQ(p, in.data() + in.size());
    EXPECT_EQ(v->type, V_ASN1_BIT_STRING);
    EXPECT_EQ(v->flags, c.flags);
    EXPECT_EQ(bytes_of(v), c.data);
    // Content made of the count byte alone leaves no data, and the value then has a null buffer,
    // not an empty allocation.
    if (v->length == 0) {
      EXPECT_EQ(v->data, nullptr);
    }
    // Decoded strings go out again as they came, unused bits zeroed.
    std::vector<unsigned char> out(in.size());
    unsigned char *q = out.data();
    ASSERT_EQ(krvn_i2c_ASN1_BIT_STRING(v, &q), static_cast<int>(in.size()));
    EXPECT_EQ(q, out.data() + out.size());
    std::vector<unsigned char> masked = in;
    // Builds the expected output from the input: for 04a5a5 the mask is f0 and the last byte goes
    // from a5 to a0. The size test keeps the mask off the count byte when no data follows it.
    if (masked.size() > 1) masked.back() &= static_cast<unsigned char>(0xFF << masked[0]);
    EXPECT_EQ(hex(out.data(), out.size()), hex(masked.data(), masked.size()));
    ASN1_STRING_free(v);
  }
}

// Reason 152 stands for content without even a count byte, 220 for a count above 7. The count is
// tested whether or not data follows, so 08 alone fails the same way as 08ff.
TEST(BitStringContent, RefusesShortContentAndTooManyUnusedBits) {
  struct Case {
    const char *content;
    int reason;
  } const cases[] = {{"", 152}, {"08", 220}, {"08ff", 220}, {"ff00", 220}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    ERR_clear_error();
    const std::vector<unsigned char> in = unhex(c.content);
    const unsigned char *p = in.data();
    // The first call has no slot and the second has one in use. Both start from the same cursor,
    // which a failure must not move, and each leaves one reason, hence the pair expected below.
    EXPECT_EQ(krvn_c2i_ASN1_BIT_STRING(nullptr, &p, static_cast<long>(in.size())), nullptr);
    ASN1_BIT_STRING *keep = qtest::string_of(V_ASN1_BIT_STRING, "c0");
    keep->flags = kBitsLeft | 6;
    ASN1_BIT_STRING *slot = keep;
    EXPECT_EQ(krvn_c2i_ASN1_BIT_STRING(&slot, &p, static_cast<long>(in.size())), nullptr);
    EXPECT_EQ(slot, keep);
    EXPECT_EQ(p, in.data());
    EXPECT_EQ(bytes_of(keep), "c0");
    EXPECT_EQ(keep->flags, kBitsLeft | 6);
    const std::string want = std::to_string(c.reason) + "@krvn_c2i_ASN1_BIT_STRING";
    EXPECT_EQ(asn1_reasons(), (Reasons{want, want}));
    ASN1_STRING_free(keep);
  }
}

// Without the flag, trailing zero bytes are dropped and the count comes from the trailing zero
// bits of the last byte left: 8000 shrinks to 80, whose seven low zeros give 0780. With the flag
// the length stays and the stored count is used, so 8000 with 4 gives 048000. Data that is empty
// or all zeros without the flag encodes as a lone 00.
TEST(BitStringContent, EncoderDerivesOrKeepsTheCount) {
  struct Case {
    const char *data;
    uint32_t flags;
    const char *content;
  } const cases[] = {
      {"8000", 0, "0780"},
      {"8000", kBitsLeft | 4, "048000"},
      {"", 0, "00"},
      {"", kBitsLeft | 5, "00"},
      {"0000", 0, "00"},
      {"ff", 0, "00ff"},
      {"01", 0, "0001"},
      {"02", 0, "0102"},
      {"a0", 0, "05a0"},
      {"ff", kBitsLeft | 3, "03f8"},
      {"ff", kBitsLeft, "00ff"},
      {"ff", 3, "00ff"},  // a count without the flag is not looked at
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.data) + "/" + std::to_string(c.flags));
    ASN1_BIT_STRING *v = qtest::string_of(V_ASN1_BIT_STRING, c.data);
    v->flags = c.flags;
    const std::vector<unsigned char> want = unhex(c.content);
    // A null output pointer just measures; the length must match what the writing call returns.
    EXPECT_EQ(krvn_i2c_ASN1_BIT_STRING(v, nullptr), static_cast<int>(want.size()));
    // One spare byte filled with A5 shows a write past the measured length.
    std::vector<unsigned char> out(want.size() + 1, 0xA5);
    unsigned char *q = out.data();
    ASSERT_EQ(krvn_i2c_ASN1_BIT_STRING(v, &q), static_cast<int>(want.size()));
    EXPECT_EQ(q, out.data() + want.size());
    EXPECT_EQ(hex(out.data(), want.size()), c.content);
    EXPECT_EQ(out[want.size()], 0xA5);
    EXPECT_EQ(bytes_of(v), c.data) << "the value itself is not changed";
    ASN1_STRING_free(v);
  }
  EXPECT_EQ(krvn_i2c_ASN1_BIT_STRING(nullptr, nullptr), 0);
}

// Each step works on the value the previous one left, so the order of the rows matters. Bit 9 lies
// in the second byte under mask 40, giving 0040; clearing it after bit 0 was set leaves 8000, and
// the trailing zero byte is dropped to give 80. Clearing bit 100 does not grow the data, a value
// of 5 sets the bit like 1, and a negative position is refused.
TEST(BitStringBits, SettingGrowsAndClearingShrinks) {
  struct Step {
    int n, value, ret;
    const char *data;
  } const steps[] = {
      {9, 1, 1, "0040"},  {0, 1, 1, "8040"}, {9, 0, 1, "80"},  {100, 0, 1, "80"},
      {7, 5, 1, "81"},    {0, 0, 1, "01"},   {7, 0, 1, ""},    {3, 0, 1, ""},
      {-1, 1, 0, ""},     {23, 1, 1, "000001"}, {16, 1, 1, "000081"}, {23, 0, 1, "000080"},
      {16, 0, 1, ""},
  };
  ASN1_BIT_STRING *v = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  // Starts with a stored count and an unrelated flag. A successful change must drop the count,
  // which the new last byte would make stale, and keep the other flag.
  v->flags = kBitsLeft | 3 | ASN1_STRING_FLAG_NDEF;
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(s.n) + "=" + std::to_string(s.value));
    EXPECT_EQ(ASN1_BIT_STRING_set_bit(v, s.n, s.value), s.ret);
    EXPECT_EQ(bytes_of(v), s.data);
    if (s.ret == 1) {
      EXPECT_EQ(v->flags, static_cast<uint32_t>(ASN1_STRING_FLAG_NDEF));
    }
    // Bit 0 is the top bit of the first byte, so bit n sits in byte n / 8 at shift 7 - n % 8; bit
    // 9 is read from the second byte with shift 6.
    for (int n = 0; n < 8 * v->length; n++) {
      const unsigned char byte = v->data[n / 8];
      EXPECT_EQ(ASN1_BIT_STRING_get_bit(v, n), (byte >> (7 - n % 8)) & 1);
    }
  }
  v->flags = 0;
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(nullptr, 1, 1), 0);
  ASN1_STRING_free(v);
}

// One byte holds bits 0 to 7. Position 8, a negative position, a null value and a value without
// data all read as 0, so a caller cannot tell a clear bit from a missing one.
TEST(BitStringBits, ReadingOutsideTheDataGivesZero) {
  ASN1_BIT_STRING *v = qtest::string_of(V_ASN1_BIT_STRING, "ff");
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(v, 7), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(v, 8), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(v, -1), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(nullptr, 0), 0);
  ASN1_BIT_STRING *empty = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(empty, 0), 0);
  ASSERT_EQ(ASN1_BIT_STRING_set(empty, reinterpret_cast<const unsigned char *>("\x40"), 1), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(empty, 1), 1);
  ASN1_STRING_free(empty);
  ASN1_STRING_free(v);
}

// The check passes when no bit is set outside the mask. a0 fits in e0 but not in 80, because bit
// 20 is left over. Data bytes beyond the end of the mask must be zero: 0180 fails against ff,
// while 0100 passes.
TEST(BitStringBits, CheckAgainstAMask) {
  struct Case {
    const char *data;
    const char *mask;
    int ok;
  } const cases[] = {
      {"a0", "e0", 1},   {"a0", "80", 0},   {"a0", "a0", 1},     {"", "", 1},
      {"", "00", 1},     {"ff", "ff", 1},   {"0180", "ff", 0},   {"0100", "ff", 1},
      {"01", "", 0},     {"0001", "00ff", 1}, {"0001", "ff00", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.data) + " in " + c.mask);
    ASN1_BIT_STRING *v = qtest::string_of(V_ASN1_BIT_STRING, c.data);
    const std::vector<unsigned char> mask = unhex(c.mask);
    EXPECT_EQ(ASN1_BIT_STRING_check(v, mask.data(), static_cast<int>(mask.size())), c.ok);
    ASN1_STRING_free(v);
  }
  // No value, or one without data, has no bits that could fall outside a mask, so a null mask of
  // length 0 is enough.
  EXPECT_EQ(ASN1_BIT_STRING_check(nullptr, nullptr, 0), 1);
  ASN1_BIT_STRING *none = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  EXPECT_EQ(ASN1_BIT_STRING_check(none, nullptr, 0), 1);
  ASN1_STRING_free(none);
}

// Each row holds the bit, the long name and the short name, and a row with a null name ends the
// table. The last real row reuses the long name of bit 2 as its short name to show how a clash is
// settled.
BIT_STRING_BITNAME kUsage[] = {
    {0, "Digital Signature", "digitalSignature"},
    {1, "Non Repudiation", "nonRepudiation"},
    {2, "Key Encipherment", "keyEncipherment"},
    {8, "Decipher Only", "decipherOnly"},
    {9, "Alias", "Key Encipherment"},  // the earlier row wins
    {-1, nullptr, nullptr},
};

// Either name of a row matches, with case significant and the whole name required. Row order
// decides between rows: "Key Encipherment" gives 2 from a long name, although it is also the short
// name of bit 9.
TEST(BitStringNames, LookUpShortNameFirstThenLongName) {
  struct Case {
    const char *name;
    int bit;
  } const cases[] = {
      {"digitalSignature", 0}, {"Digital Signature", 0}, {"nonRepudiation", 1},
      {"Decipher Only", 8},    {"Key Encipherment", 2},   {"Alias", 9},
      {"keyencipherment", -1},
      {"Digital", -1},         {"", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ASN1_BIT_STRING_num_asc(c.name, kUsage), c.bit);
    // With a null value nothing is set and the result tells just whether the table knows the name.
    EXPECT_EQ(ASN1_BIT_STRING_set_asc(nullptr, c.name, 1, kUsage), c.bit >= 0 ? 1 : 0);
  }
}

// Printing follows the table, not the order of setting, and uses the long names joined by a comma
// and a space. The indent and the newline are written even when no bit is set.
TEST(BitStringNames, SetByNameAndPrintTheSetOnes) {
  struct Case {
    std::vector<const char *> names;
    int indent;
    const char *text;
  } const cases[] = {
      {{}, 0, "\n"},
      {{}, 3, "   \n"},
      {{"digitalSignature"}, 0, "Digital Signature\n"},
      {{"keyEncipherment", "digitalSignature"}, 4, "    Digital Signature, Key Encipherment\n"},
      {{"decipherOnly", "nonRepudiation"}, 1, " Non Repudiation, Decipher Only\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_BIT_STRING *v = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
    for (const char *n : c.names) ASSERT_EQ(ASN1_BIT_STRING_set_asc(v, n, 1, kUsage), 1);
    BIO *out = BIO_new(BIO_s_mem());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ASN1_BIT_STRING_name_print(out, v, kUsage, c.indent), 1);
    char *p = nullptr;
    const long n = BIO_get_mem_data(out, &p);
    // The memory BIO hands out a pointer into its own buffer with a length and no terminator, so
    // the text is copied out by length before the BIO is freed.
    EXPECT_EQ(std::string(p, static_cast<size_t>(n)), c.text);
    BIO_free(out);
    ASN1_STRING_free(v);
  }
  ASN1_BIT_STRING *v = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  EXPECT_EQ(ASN1_BIT_STRING_set_asc(v, "nothing", 1, kUsage), 0);
  ASSERT_EQ(ASN1_BIT_STRING_set_asc(v, "Decipher Only", 1, kUsage), 1);
  // Bit 8 is the top bit of the second byte, hence 0080. Clearing it through the short name then
  // removes both bytes, as they are all zero.
  EXPECT_EQ(bytes_of(v), "0080");
  ASSERT_EQ(ASN1_BIT_STRING_set_asc(v, "decipherOnly", 0, kUsage), 1);
  EXPECT_EQ(bytes_of(v), "");
  ASN1_STRING_free(v);
}

TEST(OctetStrings, DuplicateCompareAndSet) {
  ASN1_OCTET_STRING *a = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  const unsigned char bytes[] = {0x00, 0x01, 0xFE};
  ASSERT_EQ(ASN1_OCTET_STRING_set(a, bytes, 3), 1);
  EXPECT_EQ(bytes_of(a), "0001fe");
  ASN1_OCTET_STRING *b = ASN1_OCTET_STRING_dup(a);
  ASSERT_NE(b, nullptr);
  // The copy must own its bytes: b is shortened below, and a still has to compare as the longer
  // string.
  EXPECT_NE(b->data, a->data);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(a, b), 0);
  ASSERT_EQ(ASN1_OCTET_STRING_set(b, bytes, 2), 1);
  // The shared prefix 0001 is equal, so the length decides and the longer string ranks higher.
  EXPECT_GT(ASN1_OCTET_STRING_cmp(a, b), 0);
  EXPECT_LT(ASN1_OCTET_STRING_cmp(b, a), 0);
  EXPECT_EQ(ASN1_OCTET_STRING_dup(nullptr), nullptr);
  ASN1_STRING_free(a);
  ASN1_STRING_free(b);
}

}  // namespace
