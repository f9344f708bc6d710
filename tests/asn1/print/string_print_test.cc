// Strings as display text under each option bit, their conversion to
// UTF-8, and a stream that fails part way through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/bio_sink.h"
#include "tests/support/err_records.h"

namespace {

using qtest::SinkTest;

// A name-level flag given to the string printer. Here its escaping and quoting show, while a plain
// "Example" comes out unchanged.
constexpr unsigned long kOneLine = XN_FLAG_ONELINE;
constexpr unsigned long k2253 = ASN1_STRFLGS_ESC_2253;
// Writes control characters, 7F included, as a backslash and two hex digits, so a tab becomes \09.
// A backslash in the value is doubled to keep the output unambiguous.
constexpr unsigned long kCtrl = ASN1_STRFLGS_ESC_CTRL;
// Acts on the bytes about to be written. Together with kUtf8 the conversion comes first, so U+0151
// gives \C5\91 and not one wide escape.
constexpr unsigned long kMsb = ASN1_STRFLGS_ESC_MSB;
// Without this bit even a UTF8STRING is decoded: C3 A9 prints as the single byte E9, and U+0151,
// too wide for a byte, as \U0151. With it the output is UTF-8 whatever the source type.
constexpr unsigned long kUtf8 = ASN1_STRFLGS_UTF8_CONVERT;
// The search-filter form uses hex for its specials, so a backslash becomes \5C here and not a
// doubled backslash.
constexpr unsigned long k2254 = ASN1_STRFLGS_ESC_2254;
// Applies to types without a text form, such as OCTET STRING: a hash, then the content in hex.
// Empty content still gives the hash.
constexpr unsigned long kDumpUnknown = ASN1_STRFLGS_DUMP_UNKNOWN;
// Makes a dump cover the whole encoding: 01 02 as an OCTET STRING becomes 04 02 01 02. A BIT
// STRING of F0 gains an unused-bits byte, 4 for its four trailing zeros: 03 02 04 F0.
constexpr unsigned long kDumpDer = ASN1_STRFLGS_DUMP_DER;
constexpr unsigned long kDumpAll = ASN1_STRFLGS_DUMP_ALL;
// The type name and colon count towards the returned length. A negative integer is named INTEGER,
// and its stored magnitude 01 is dumped in two's complement as FF.
constexpr unsigned long kShowType = ASN1_STRFLGS_SHOW_TYPE;
// Treats content as one byte per character whatever the type, so the BMP bytes 00 41 print as \00
// and then A.
constexpr unsigned long kIgnoreType = ASN1_STRFLGS_IGNORE_TYPE;

// `content` and `text` are std::string so that values with zero bytes keep their full length; such
// literals need an explicit size.
struct Case {
  const char *what;
  int type;
  std::string content;
  unsigned long flags;
  std::string text;
};

// Wide characters use \U with four digits up to FFFF and \W with eight beyond, hence \UD800 and
// \W0001F600. A surrogate has no UTF-8 form, and converting it yields empty text with count 0, not
// an error. Quotes appear only when a quotable character is present: a,b is wrapped, while a"b
// just has its quote escaped.
const Case kCases[] = {
    // Directory-name escapes.
    {"comma", V_ASN1_PRINTABLESTRING, "a,b", k2253, "a\\,b"},
    {"specials", V_ASN1_UTF8STRING, "a+b;c<d>e\"f", k2253, "a\\+b\\;c\\<d\\>e\\\"f"},
    {"backslash", V_ASN1_UTF8STRING, "a\\b", k2253, "a\\\\b"},
    {"leading hash", V_ASN1_PRINTABLESTRING, "#a", k2253, "\\#a"},
    {"hash later", V_ASN1_PRINTABLESTRING, "a#", k2253, "a#"},
    {"lone hash", V_ASN1_PRINTABLESTRING, "#", k2253, "#"},
    {"leading and trailing space", V_ASN1_PRINTABLESTRING, " a ", k2253, "\\ a\\ "},
    {"inner space", V_ASN1_PRINTABLESTRING, "a b", k2253, "a b"},
    {"lone space", V_ASN1_PRINTABLESTRING, " ", k2253, "\\ "},
    {"no escapes asked", V_ASN1_PRINTABLESTRING, "#a,b\\", 0, "#a,b\\"},
    // Quoting instead of escaping the quotable characters.
    {"quoted comma", V_ASN1_UTF8STRING, "a,b", kOneLine, "\"a,b\""},
    {"quote still escaped", V_ASN1_UTF8STRING, "a\"b", kOneLine, "a\\\"b"},
    {"quoted leading space", V_ASN1_UTF8STRING, " a", kOneLine, "\" a\""},
    {"plain one-line", V_ASN1_UTF8STRING, "Example", kOneLine, "Example"},
    // Control characters and search-filter specials.
    {"tab", V_ASN1_IA5STRING, "a\tb", kCtrl, "a\\09b"},
    {"nul", V_ASN1_IA5STRING, std::string("a\0b", 3), kCtrl, "a\\00b"},
    {"delete", V_ASN1_IA5STRING, "\x7f", kCtrl, "\\7F"},
    {"control unescaped", V_ASN1_IA5STRING, "\t", k2253, "\t"},
    {"filter specials", V_ASN1_IA5STRING, "(*)", k2254, "\\28\\2A\\29"},
    {"filter backslash", V_ASN1_IA5STRING, "\\", k2254, "\\5C"},
    {"filter nul", V_ASN1_IA5STRING, std::string("\0", 1), k2254, "\\00"},
    {"backslash under any escape", V_ASN1_IA5STRING, "\\", kCtrl, "\\\\"},
    // Eight-bit characters and wider ones.
    {"latin byte raw", V_ASN1_T61STRING, "\xe9", 0, "\xe9"},
    {"latin byte escaped", V_ASN1_T61STRING, "\xe9", kMsb, "\\E9"},
    {"latin byte converted", V_ASN1_T61STRING, "\xe9", kUtf8, "\xc3\xa9"},
    {"bmp wide", V_ASN1_BMPSTRING, std::string("\x01\x51", 2), 0, "\\U0151"},
    {"bmp converted escaped", V_ASN1_BMPSTRING, std::string("\x01\x51", 2), kUtf8 | kMsb, "\\C5\\91"},
    {"bmp converted", V_ASN1_BMPSTRING, std::string("\x01\x51", 2), kUtf8, "\xc5\x91"},
    {"bmp latin", V_ASN1_BMPSTRING, std::string("\x00\xe9", 2), 0, "\xe9"},
    {"bmp latin escaped", V_ASN1_BMPSTRING, std::string("\x00\xe9", 2), kMsb, "\\E9"},
    {"bmp specials", V_ASN1_BMPSTRING, std::string("\x00#\x00,", 4), k2253, "\\#\\,"},
    {"universal wide", V_ASN1_UNIVERSALSTRING, std::string("\x00\x01\xf6\x00", 4), 0, "\\W0001F600"},
    {"universal converted", V_ASN1_UNIVERSALSTRING, std::string("\x00\x01\xf6\x00", 4), kUtf8,
     "\xf0\x9f\x98\x80"},
    {"universal surrogate", V_ASN1_UNIVERSALSTRING, std::string("\x00\x00\xd8\x00", 4), 0, "\\UD800"},
    {"surrogate has no UTF-8", V_ASN1_UNIVERSALSTRING, std::string("\x00\x00\xd8\x00", 4), kUtf8, ""},
    {"utf8 latin", V_ASN1_UTF8STRING, "\xc3\xa9", 0, "\xe9"},
    {"utf8 wide", V_ASN1_UTF8STRING, "\xc5\x91", 0, "\\U0151"},
    {"utf8 kept", V_ASN1_UTF8STRING, "\xc5\x91", kUtf8, "\xc5\x91"},
    {"utf8 kept escaped", V_ASN1_UTF8STRING, "\xc5\x91", kUtf8 | kMsb, "\\C5\\91"},
    {"one per byte", V_ASN1_BMPSTRING, std::string("\x00\x41", 2), kIgnoreType | kCtrl, "\\00A"},
    // Type names and dumps.
    {"type name", V_ASN1_PRINTABLESTRING, "ab", kShowType, "PRINTABLESTRING:ab"},
    {"unknown printed bytewise", V_ASN1_OCTET_STRING, "\x01\x02", kCtrl, "\\01\\02"},
    {"unknown dumped", V_ASN1_OCTET_STRING, "\x01\x02", kDumpUnknown, "#0102"},
    {"unknown dumped as DER", V_ASN1_OCTET_STRING, "\x01\x02", kDumpUnknown | kDumpDer, "#04020102"},
    {"all dumped", V_ASN1_PRINTABLESTRING, "ab", kDumpAll, "#6162"},
    {"all dumped as DER", V_ASN1_PRINTABLESTRING, "ab", kDumpAll | kDumpDer, "#13026162"},
    {"empty dumped", V_ASN1_OCTET_STRING, "", kDumpUnknown, "#"},
    {"negative integer", V_ASN1_NEG_INTEGER, "\x01", kShowType | kDumpUnknown | kDumpDer,
     "INTEGER:#0201FF"},
    {"object as DER", V_ASN1_OBJECT, "\x2a\x03", kDumpUnknown | kDumpDer, "#06022A03"},
    {"bit string as DER", V_ASN1_BIT_STRING, "\xf0", kDumpUnknown | kDumpDer, "#030204F0"},
    {"empty value", V_ASN1_UTF8STRING, "", kOneLine, ""},
};

// Passes the size explicitly so embedded zero bytes survive. Content isn't matched to the type,
// which lets tests build malformed values. The caller frees the result.
ASN1_STRING *make(int type, const std::string &content) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  ASN1_STRING_set(s, content.data(), static_cast<int>(content.size()));
  return s;
}

class StringPrint : public SinkTest {};

// Runs each row with a stream and again without one, since callers may use the null form to learn
// the length beforehand.
TEST_F(StringPrint, OptionTable) {
  for (const Case &c : kCases) {
    ASN1_STRING *s = make(c.type, c.content);
    reset();
    EXPECT_EQ(ASN1_STRING_print_ex(bio_, s, c.flags), static_cast<int>(c.text.size())) << c.what;
    EXPECT_EQ(sink_.got, c.text) << c.what;
    // The count without a stream is the same, and nothing goes anywhere.
    EXPECT_EQ(ASN1_STRING_print_ex(nullptr, s, c.flags), static_cast<int>(c.text.size())) << c.what;
    ASN1_STRING_free(s);
  }
}

// The whole value is checked before anything is written: "a\xff" starts with a good character, yet
// the sink stays empty.
TEST_F(StringPrint, MalformedContentFails) {
  struct Bad {
    const char *what;
    int type;
    std::string content;
    unsigned long flags;
    // Reason 0 marks a failure that returns -1 but leaves the error queue empty, as bad UTF-8
    // does.
    int reason;
  };
  const Bad cases[] = {
      {"odd bmp", V_ASN1_BMPSTRING, std::string("\x00\x41\x00", 3), kOneLine, 129},
      {"short universal", V_ASN1_UNIVERSALSTRING, std::string("\x00\x00\x41", 3), kOneLine, 133},
      {"bad utf8", V_ASN1_UTF8STRING, "a\xff", k2253, 0},
  };
  for (const Bad &c : cases) {
    // Starts from an empty queue, so the single record found below must come from this call.
    ERR_clear_error();
    ASN1_STRING *s = make(c.type, c.content);
    reset();
    EXPECT_EQ(ASN1_STRING_print_ex(bio_, s, c.flags), -1) << c.what;
    EXPECT_EQ(sink_.got, "") << c.what;
    const auto errors = qtest::drain_errors();
    if (c.reason == 0) {
      EXPECT_TRUE(errors.empty()) << c.what;
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.what;
      EXPECT_EQ(ERR_GET_LIB(errors[0].code), ERR_LIB_ASN1) << c.what;
      EXPECT_EQ(ERR_GET_REASON(errors[0].code), c.reason) << c.what;
      EXPECT_EQ(errors[0].func, "do_buf") << c.what;
    }
    ASN1_STRING_free(s);
  }
  char text[128];
  // Checks that the numeric reason also has readable text registered for it.
  ERR_error_string_n(ERR_PACK(ERR_LIB_ASN1, 0, 129), text, sizeof text);
  EXPECT_NE(std::strstr(text, "invalid bmpstring length"), nullptr) << text;
}

// The rows make the printer emit a type name, quotes, a hash and hex digits. Whichever write is
// refused, the result must be -1 and not a partial count.
TEST_F(StringPrint, AFailedWriteFailsTheValue) {
  const Case cases[] = {
      {"quoted", V_ASN1_UTF8STRING, "a,b", kOneLine | kShowType, "UTF8STRING:\"a,b\""},
      {"dumped", V_ASN1_OCTET_STRING, "\x01\x02", kDumpUnknown | kDumpDer, "#04020102"},
  };
  for (const Case &c : cases) {
    ASN1_STRING *s = make(c.type, c.content);
    reset();
    ASSERT_EQ(ASN1_STRING_print_ex(bio_, s, c.flags), static_cast<int>(c.text.size())) << c.what;
    // Taken from the successful run, so the loop stops at each write in turn, from the first to
    // the last.
    const int total = writes_taken();
    for (int budget = 0; budget < total; ++budget) {
      reset(budget);
      EXPECT_EQ(ASN1_STRING_print_ex(bio_, s, c.flags), -1) << c.what << budget;
      EXPECT_EQ(c.text.compare(0, sink_.got.size(), sink_.got), 0) << c.what << budget;
    }
    ASN1_STRING_free(s);
  }
}

// The output is a new zero-terminated buffer whose count leaves the terminator out. U+1F600
// therefore reports 4 for F0 9F 98 80.
TEST(StringToUtf8, ConvertsEveryCharacterType) {
  struct Conv {
    const char *what;
    int type;
    std::string in;
    // Byte count of `out`, or -1 for a refusal; the check accepts any negative value then.
    int result;
    std::string out;
  };
  const Conv cases[] = {
      {"printable", V_ASN1_PRINTABLESTRING, "ab", 2, "ab"},
      {"latin", V_ASN1_T61STRING, "\xe9", 2, "\xc3\xa9"},
      {"bmp", V_ASN1_BMPSTRING, std::string("\x01\x51", 2), 2, "\xc5\x91"},
      {"universal", V_ASN1_UNIVERSALSTRING, std::string("\x00\x01\xf6\x00", 4), 4,
       "\xf0\x9f\x98\x80"},
      {"utf8", V_ASN1_UTF8STRING, "\xc3\xa9", 2, "\xc3\xa9"},
      {"empty", V_ASN1_IA5STRING, "", 0, ""},
      {"no character width", V_ASN1_OCTET_STRING, "ab", -1, ""},
      {"type out of range", 31, "ab", -1, ""},
      {"negative integer type", V_ASN1_NEG_INTEGER, "\x01", -1, ""},
      {"odd bmp", V_ASN1_BMPSTRING, std::string("\x00", 1), -1, ""},
  };
  for (const Conv &c : cases) {
    ASN1_STRING *s = make(c.type, c.in);
    // Begins as null so the refusal rows can show that no buffer is handed back.
    unsigned char *out = nullptr;
    const int n = ASN1_STRING_to_UTF8(&out, s);
    if (c.result < 0) {
      EXPECT_LT(n, 0) << c.what;
      EXPECT_EQ(out, nullptr) << c.what;
    } else {
      ASSERT_EQ(n, c.result) << c.what;
      // Empty input also gets a buffer, holding just the terminator, so a count of 0 differs from
      // failure.
      ASSERT_NE(out, nullptr) << c.what;
      EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), c.out) << c.what;
      EXPECT_EQ(out[n], 0) << c.what;
    }
    // The buffer belongs to the caller; in the refusal rows this frees a null pointer.
    KRVN_free(out);
    ASN1_STRING_free(s);
  }
  // Drops whatever the refused rows queued before the last check, where a null string must give
  // -1.
  ERR_clear_error();
  unsigned char *out = nullptr;
  EXPECT_EQ(ASN1_STRING_to_UTF8(&out, nullptr), -1);
}

}  // namespace
