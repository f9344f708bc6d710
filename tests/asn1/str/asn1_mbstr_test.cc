/*
 * Converts text between character encodings into ASN.1 strings and checks which string type is
 * picked, what bytes are stored and which error is raised. A table drives the main test: each row
 * goes through the conversion with no destination, then with a new string, then into an existing
 * one, and all must agree on the type. Separate tests cover the special lengths and the default
 * type mask set from text. That mask is shared by the whole process, so its test saves it first
 * and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

constexpr int kNone = 0;

// One conversion: input bytes in hex, their encoding, the allowed types as mask bits, and limits
// on the length. `type` is the expected return value, and `reason` and `data` matter only when it
// is -1.
struct CopyCase {
  const char *what;
  const char *in_hex;
  int inform;
  unsigned long mask;
  // Limits count characters, not bytes, and zero or a negative number switches one off. C3A9C3A9
  // is four bytes but two characters, so 2 to 2 accepts it and a minimum of 3 refuses it.
  long minsize, maxsize;
  int type;  // -1: refused with `reason`
  const char *out_hex;
  int reason;
  const char *data;
};

// When several allowed types fit, numeric goes before printable, IA5 before T61, T61 before BMP,
// and BMP before UTF-8. With mask 0x2806 an e-acute isn't printable, so T61 takes it as E9, though
// bits 0x800 (BMP) and 0x2000 (UTF-8) are set too. If no allowed type can hold every character the
// call fails with 124. The value 00110000 lies beyond Unicode, so only Universal, bit 0x100, can
// keep it.
const CopyCase kCopyCases[] = {
    {"country code", "4742", MBSTRING_ASC, 0x2, 0, 0, V_ASN1_PRINTABLESTRING, "4742", kNone, ""},
    {"e-acute refused by IA5", "C3A9", MBSTRING_UTF8, 0x10, 0, 0, -1, "", 124, ""},
    {"e-acute as UTF-8", "C3A9", MBSTRING_UTF8, 0x2000, 0, 0, V_ASN1_UTF8STRING, "C3A9", kNone, ""},
    {"e-acute as BMP", "C3A9", MBSTRING_UTF8, 0x800, 0, 0, V_ASN1_BMPSTRING, "00E9", kNone, ""},
    {"e-acute as T61", "C3A9", MBSTRING_UTF8, 0x2806, 0, 0, V_ASN1_T61STRING, "E9", kNone, ""},
    {"digits and space", "3132203334", MBSTRING_ASC, 0x1, 0, 0, V_ASN1_NUMERICSTRING,
     "3132203334", kNone, ""},
    {"hyphen is not numeric", "31322D3334", MBSTRING_ASC, 0x1, 0, 0, -1, "", 124, ""},
    {"numeric wins over printable", "3132", MBSTRING_ASC, 0x2803, 0, 0, V_ASN1_NUMERICSTRING,
     "3132", kNone, ""},
    {"mask 0 is the directory mask", "4869", MBSTRING_ASC, 0, 0, 0, V_ASN1_PRINTABLESTRING,
     "4869", kNone, ""},
    {"at sign leaves T61", "614062", MBSTRING_ASC, DIRSTRING_TYPE, 0, 0, V_ASN1_T61STRING,
     "614062", kNone, ""},
    {"at sign with IA5 allowed", "614062", MBSTRING_ASC, 0x2816, 0, 0, V_ASN1_IA5STRING,
     "614062", kNone, ""},
    {"8-bit to BMP", "E9", MBSTRING_ASC, 0x2800, 0, 0, V_ASN1_BMPSTRING, "00E9", kNone, ""},
    {"8-bit to UTF-8", "E9", MBSTRING_ASC, 0x2000, 0, 0, V_ASN1_UTF8STRING, "C3A9", kNone, ""},
    {"8-bit to Universal", "41E9", MBSTRING_ASC, 0x100, 0, 0, V_ASN1_UNIVERSALSTRING,
     "00000041000000E9", kNone, ""},
    {"BMP to printable", "00470042", MBSTRING_BMP, 0x2, 0, 0, V_ASN1_PRINTABLESTRING, "4742",
     kNone, ""},
    {"BMP kept", "20AC", MBSTRING_BMP, 0x2806, 0, 0, V_ASN1_BMPSTRING, "20AC", kNone, ""},
    {"BMP to UTF-8", "20AC", MBSTRING_BMP, 0x2004, 0, 0, V_ASN1_UTF8STRING, "E282AC", kNone, ""},
    {"odd BMP length", "004100", MBSTRING_BMP, 0x2000, 0, 0, -1, "", 129, ""},
    {"lone surrogate in BMP input", "D800", MBSTRING_BMP, 0x2000, 0, 0, -1, "", 124, ""},
    {"surrogate kept as BMP", "D800", MBSTRING_BMP, 0x800, 0, 0, V_ASN1_BMPSTRING, "D800", kNone,
     ""},
    {"Universal length", "000041", MBSTRING_UNIV, 0x2000, 0, 0, -1, "", 133, ""},
    {"Universal beyond Unicode to UTF-8", "00110000", MBSTRING_UNIV, 0x2000, 0, 0, -1, "", 124, ""},
    {"other bits do not make UTF-8 valid", "00110000", MBSTRING_UNIV, 0x2040, 0, 0, -1, "", 124,
     ""},
    {"Universal keeps any value", "00110000", MBSTRING_UNIV, 0x2100, 0, 0,
     V_ASN1_UNIVERSALSTRING, "00110000", kNone, ""},
    {"other bits give UTF-8", "0001F600", MBSTRING_UNIV, 0x2040, 0, 0, V_ASN1_UTF8STRING,
     "F09F9880", kNone, ""},
    {"astral to Universal", "F09F9880", MBSTRING_UTF8, 0x900, 0, 0, V_ASN1_UNIVERSALSTRING,
     "0001F600", kNone, ""},
    {"overlong UTF-8", "C080", MBSTRING_UTF8, 0x2000, 0, 0, -1, "", 134, ""},
    {"UTF-8 beyond Unicode", "F4908080", MBSTRING_UTF8, 0x2000, 0, 0, -1, "", 134, ""},
    {"truncated UTF-8", "41E282", MBSTRING_UTF8, 0x2000, 0, 0, -1, "", 134, ""},
    {"unknown form", "41", 0x1003, 0x2000, 0, 0, -1, "", 160, ""},
    {"too short", "47", MBSTRING_ASC, 0x2, 2, 2, -1, "", 152, "minsize=2"},
    {"too long", "474252", MBSTRING_ASC, 0x2, 2, 2, -1, "", 151, "maxsize=2"},
    {"limits count characters", "C3A9C3A9", MBSTRING_UTF8, 0x2000, 2, 2, V_ASN1_UTF8STRING,
     "C3A9C3A9", kNone, ""},
    {"too short in characters", "C3A9C3A9", MBSTRING_UTF8, 0x2000, 3, -1, -1, "", 152,
     "minsize=3"},
    {"too long in characters", "C3A9C3A9", MBSTRING_UTF8, 0x2000, -1, 1, -1, "", 151,
     "maxsize=1"},
    {"empty", "", MBSTRING_ASC, 0x2, 0, 0, V_ASN1_PRINTABLESTRING, "", kNone, ""},
};

TEST(Asn1Mbstring, ConvertsToTheNarrowestAllowedType) {
  for (const auto &c : kCopyCases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    const auto in = qtest::unhex(c.in_hex);
    const int len = static_cast<int>(in.size());
    // An empty vector may return a null data pointer, so the empty row passes a real address with
    // length 0.
    const unsigned char *p = in.empty() ? reinterpret_cast<const unsigned char *>("") : in.data();
    // Without a place for the result only the type is chosen.
    EXPECT_EQ(ASN1_mbstring_ncopy(nullptr, p, len, c.inform, c.mask, c.minsize, c.maxsize), c.type);
    // The type-only call may have queued an error of its own; clearing it lets the count below
    // belong to one call.
    ERR_clear_error();
    // A null string asks the function to allocate one. On refusal it has to remain null.
    ASN1_STRING *s = nullptr;
    EXPECT_EQ(ASN1_mbstring_ncopy(&s, p, len, c.inform, c.mask, c.minsize, c.maxsize), c.type);
    if (c.type < 0) {
      EXPECT_EQ(s, nullptr);
      const auto errs = qtest::drain_errors();
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_ASN1, 0, c.reason));
      EXPECT_EQ(errs[0].file, "crypto/asn1/a_mbstr");
      EXPECT_EQ(errs[0].func, "ASN1_mbstring_ncopy");
      // Names the limit that was broken, such as "minsize=2", and is empty for the other refusals.
      EXPECT_EQ(errs[0].data, c.data);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(qtest::hex(s->data, static_cast<size_t>(s->length)),
              qtest::hex(qtest::unhex(c.out_hex).data(), qtest::unhex(c.out_hex).size()));
    // One zero byte is kept after the content and isn't counted in the length.
    EXPECT_EQ(s->data[s->length], 0);
    EXPECT_TRUE(qtest::drain_errors().empty());

    // An existing string is reused with the new type.
    ASN1_STRING *reuse = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
    ASSERT_NE(reuse, nullptr);
    // Starts with another type and longer content, so a leftover type, length or byte would show
    // up in the comparison with `s`.
    ASSERT_EQ(ASN1_STRING_set(reuse, "previous contents", -1), 1);
    // A second pointer, so the check can tell whether the function kept the object or replaced it.
    ASN1_STRING *held = reuse;
    EXPECT_EQ(ASN1_mbstring_ncopy(&held, p, len, c.inform, c.mask, c.minsize, c.maxsize), c.type);
    EXPECT_EQ(held, reuse);
    EXPECT_EQ(ASN1_STRING_cmp(held, s), 0);
    ASN1_STRING_free(reuse);
    ASN1_STRING_free(s);
  }
}

TEST(Asn1Mbstring, LengthsAndCopyDefaults) {
  ASN1_STRING *s = nullptr;
  // -1 means a zero-terminated text.
  EXPECT_EQ(ASN1_mbstring_copy(&s, reinterpret_cast<const unsigned char *>("Quorix"), -1,
                               MBSTRING_ASC, 0x2),
            V_ASN1_PRINTABLESTRING);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 6);
  ASN1_STRING_free(s);
  // The old string has just been freed; left in place, the pointer would be taken as a string to
  // reuse.
  s = nullptr;
  ERR_clear_error();
  // Any negative length other than -1 isn't a request to measure the text: -2 gives -1, with no
  // string made and no error queued.
  EXPECT_EQ(ASN1_mbstring_copy(&s, reinterpret_cast<const unsigned char *>("x"), -2,
                               MBSTRING_ASC, 0x2),
            -1);
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(qtest::drain_errors().empty());
  // The copy form sets no limits.
  const std::string long_text(300, 'a');
  EXPECT_EQ(ASN1_mbstring_copy(nullptr, reinterpret_cast<const unsigned char *>(long_text.data()),
                               static_cast<int>(long_text.size()), MBSTRING_ASC, 0x2),
            V_ASN1_PRINTABLESTRING);
}

// The rows depend on their order, because a rejected text must leave the mask set by the row
// before: "MASK:12z" still shows 12. Numbers follow C prefixes, so 010 is octal 8. "nombstr"
// clears 0x2800, the BMP and UTF-8 bits, giving 0xFFFFD7FF, and "pkix" clears the T61 bit 0x4.
// Names are case-sensitive.
TEST(Asn1DefaultMask, TextForms) {
  struct Case {
    const char *text;
    int ok;
    unsigned long mask;  // the mask afterwards
  };
  const Case cases[] = {
      {"MASK:0x2000", 1, 0x2000},    {"MASK:010", 1, 010},
      {"MASK:12", 1, 12},            {"MASK:", 0, 12},
      {"MASK:12z", 0, 12},           {"nombstr", 1, 0xFFFFD7FFUL},
      {"pkix", 1, 0xFFFFFFFBUL},     {"utf8only", 1, 0x2000},
      {"default", 1, 0xFFFFFFFFUL},  {"Default", 0, 0xFFFFFFFFUL},
      {"", 0, 0xFFFFFFFFUL},
  };
  // Conversions elsewhere in the process may depend on this mask, so the value found here is
  // restored after the loop.
  const unsigned long saved = ASN1_STRING_get_default_mask();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ASN1_STRING_set_default_mask_asc(c.text), c.ok);
    EXPECT_EQ(ASN1_STRING_get_default_mask(), c.mask);
  }
  ASN1_STRING_set_default_mask(saved);
  EXPECT_EQ(ASN1_STRING_get_default_mask(), saved);
}

}  // namespace
