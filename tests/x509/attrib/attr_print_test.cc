// One attribute value as text, by its kind: a table of DER values with the
// text and result they give.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "tests/support/kat_file.h"

namespace {

// Decodes single ASN.1 values from hex and compares the text and return code of
// krvn_print_attribute_value with fixed expectations. The first test runs the whole table, one
// fresh value and one fresh memory BIO per row, so output from one row can't run into the next.
// The second covers a SEQUENCE under a different attribute, where only parts of the output are
// checked.
constexpr int kNidChallengePassword = 54;
constexpr int kNidMember = 875;

// The attribute's nid matters as well as the value's tag: the SEQUENCE 3003020105 fails as a
// member and is dumped under another attribute. A result of 0 can still come with text, so both
// are compared.
struct PrintCase {
  const char *der;  // the value as hex
  int nid;
  int indent;
  const char *text;
  int result;
};

// Each row is tag, length, content. In 0202012C, tag 02 is INTEGER, the length is 2 and 0x012C is
// 300, so indent 2 gives two spaces and "300". An empty OCTET STRING still yields its indent.
const PrintCase kCases[] = {
    {"0202012C", kNidChallengePassword, 2, "  300", 1},
    {"0201FF", kNidChallengePassword, 0, "-1", 1},
    // Too wide for a 64-bit number: the content bytes instead.
    {"0209010000000000000000", kNidChallengePassword, 1, " 01:00:00:00:00:00:00:00:00", 1},
    {"0A0103", kNidChallengePassword, 0, "3", 1},
    {"040201AB", kNidChallengePassword, 2, "  01:AB", 1},
    {"0400", kNidChallengePassword, 2, "  ", 1},
    // A BIT STRING's content, without its unused-bits count.
    {"03020680", kNidChallengePassword, 0, "80", 1},
    {"0101FF", kNidChallengePassword, 1, " TRUE", 1},
    {"010100", kNidChallengePassword, 1, " FALSE", 1},
    {"0500", kNidChallengePassword, 3, "   NULL", 1},
    {"0603550403", kNidChallengePassword, 1, " 2.5.4.3 (commonName)", 1},
    {"06032A0304", kNidChallengePassword, 0, "1.2.3.4", 1},
    {"1303616263", kNidChallengePassword, 2, "  abc", 1},
    {"0C03C3A978", kNidChallengePassword, 0, "\xC3\xA9x", 1},
    {"1E020041", kNidChallengePassword, 2, "  <Unsupported tag 30>", 1},
    // A member whose SEQUENCE is no name.
    {"3003020105", kNidMember, 2, "(COULD NOT DECODE DISTINGUISHED NAME)\n", 0},
    {"300E310C300A06035504030C03616263", kNidMember, 2, "  CN=abc", 1},
};

TEST(AttributeValueText, ByKind) {
  for (const PrintCase &c : kCases) {
    SCOPED_TRACE(c.der);
    const auto der = qtest::unhex(c.der);
    // The decoder advances the pointer it is given, so it gets a copy and not the vector's own.
    const unsigned char *p = der.data();
    ASN1_TYPE *value = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(value, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(krvn_print_attribute_value(out, c.nid, value, c.indent), c.result);
    char *data = nullptr;
    // The data belongs to the BIO and is read by length, so it is copied into a string before
    // BIO_free.
    const long n = BIO_get_mem_data(out, &data);
    EXPECT_EQ(std::string(data, static_cast<size_t>(n)), c.text);
    BIO_free(out);
    ASN1_TYPE_free(value);
    // The row that fails to decode may leave queued errors; clearing them keeps rows independent.
    ERR_clear_error();
  }
}

TEST(AttributeValueText, AnyOtherSequenceIsDumped) {
  const auto der = qtest::unhex("3003020105");
  const unsigned char *p = der.data();
  ASN1_TYPE *value = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(value, nullptr);
  BIO *out = BIO_new(BIO_s_mem());
  EXPECT_EQ(krvn_print_attribute_value(out, kNidChallengePassword, value, 2), 1);
  char *data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  const std::string text(data, static_cast<size_t>(n));
  EXPECT_NE(text.find("SEQUENCE"), std::string::npos) << text;
  EXPECT_NE(text.find("INTEGER"), std::string::npos) << text;
  BIO_free(out);
  ASN1_TYPE_free(value);
}

}  // namespace
