/*
 * Compares krvn_ctype_check and the digit, case and conversion helpers with a second statement of
 * the character classes, written as plain ranges. expected_mask builds the wanted mask of one
 * code, and the first test holds the library's answer against it bit by bit. The other tests use
 * literal expectations for combined masks, codes outside ASCII and case conversion. They share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/ctype.h"

namespace {

bool in(int c, int lo, int hi) { return c >= lo && c <= hi; }

// The classes as the rules state them, one predicate per bit.
unsigned expected_mask(int c) {
  bool lower = in(c, 'a', 'z'), upper = in(c, 'A', 'Z'), digit = in(c, '0', '9');
  unsigned m = 0;
  if (lower) m |= CTYPE_MASK_lower;
  if (upper) m |= CTYPE_MASK_upper;
  if (digit) m |= CTYPE_MASK_digit;
  if (in(c, 9, 13) || c == 32) m |= CTYPE_MASK_space;
  if (digit || in(c, 'A', 'F') || in(c, 'a', 'f')) m |= CTYPE_MASK_xdigit;
  if (c == 9 || c == 32) m |= CTYPE_MASK_blank;
  if (in(c, 0, 31) || c == 127) m |= CTYPE_MASK_cntrl;
  if (in(c, 33, 126)) m |= CTYPE_MASK_graph;
  if (in(c, 32, 126)) m |= CTYPE_MASK_print;
  if (in(c, 33, 47) || in(c, 58, 64) || in(c, 91, 96) || in(c, 123, 126)) m |= CTYPE_MASK_punct;
  if (lower || upper || digit || c == '+' || c == '/' || c == '=') m |= CTYPE_MASK_base64;
  // strchr counts the terminating null as part of the string, so without the c != 0 test code 0
  // would gain the asn1print bit.
  if (lower || upper || digit || (c != 0 && std::strchr(" '()+,-./:=?", c) != nullptr))
    m |= CTYPE_MASK_asn1print;
  return m;
}

TEST(CharacterClasses, EveryAsciiCodeHasExactlyItsClasses) {
  for (int c = 0; c < 128; ++c) {
    unsigned want = expected_mask(c);
    // Stops at CTYPE_MASK_asn1print, so a class given a higher bit would go unchecked until this
    // bound moves. The answer must be exactly 1, not the masked bit.
    for (unsigned bit = 1; bit <= CTYPE_MASK_asn1print; bit <<= 1)
      EXPECT_EQ(krvn_ctype_check(c, bit), (want & bit) ? 1 : 0) << "code " << c << " bit 0x" << std::hex << bit;
  }
}

TEST(CharacterClasses, CompositeMasksMatchAnyOfTheirBits) {
  EXPECT_EQ(krvn_ctype_check('q', CTYPE_MASK_alnum), 1);
  EXPECT_EQ(krvn_ctype_check('Q', CTYPE_MASK_alpha), 1);
  EXPECT_EQ(krvn_ctype_check('7', CTYPE_MASK_alpha), 0);
  EXPECT_EQ(krvn_ctype_check('7', CTYPE_MASK_alnum), 1);
  EXPECT_EQ(krvn_ctype_check('_', CTYPE_MASK_alnum), 0);
  // An empty mask shares no bit with any code, so even a letter answers 0.
  EXPECT_EQ(krvn_ctype_check('a', 0), 0);
}

TEST(CharacterClasses, TheExamplesOfTheSets) {
  EXPECT_EQ(krvn_ctype_check('=', CTYPE_MASK_base64), 1);
  EXPECT_EQ(krvn_ctype_check('_', CTYPE_MASK_base64), 0);
  EXPECT_EQ(krvn_ctype_check('?', CTYPE_MASK_asn1print), 1);
  EXPECT_EQ(krvn_ctype_check('@', CTYPE_MASK_asn1print), 0);
  EXPECT_EQ(krvn_ctype_check('*', CTYPE_MASK_asn1print), 0);
}

TEST(CharacterClasses, CodesOutsideAsciiBelongToNoClass) {
  // 256 and 0x10000 become 0, a control code, if cut to 8 or 16 bits, so a truncating lookup would
  // answer 1 here.
  for (int c : {-1, -128, 128, 200, 255, 256, 0x10000})
    EXPECT_EQ(krvn_ctype_check(c, 0xFFFF), 0) << c;
  for (int c : {-1, 200}) {
    EXPECT_EQ(krvn_isdigit(c), 0);
    EXPECT_EQ(krvn_isupper(c), 0);
    EXPECT_EQ(krvn_islower(c), 0);
    EXPECT_EQ(krvn_ascii_isdigit(c), 0);
  }
}

TEST(CharacterClasses, TestsAndCaseConversion) {
  for (int c = -2; c < 260; ++c) {
    EXPECT_EQ(krvn_isdigit(c), in(c, '0', '9') ? 1 : 0) << c;
    EXPECT_EQ(krvn_ascii_isdigit(c), in(c, '0', '9') ? 1 : 0) << c;
    EXPECT_EQ(krvn_isupper(c), in(c, 'A', 'Z') ? 1 : 0) << c;
    EXPECT_EQ(krvn_islower(c), in(c, 'a', 'z') ? 1 : 0) << c;
    EXPECT_EQ(krvn_tolower(c), in(c, 'A', 'Z') ? c + 32 : c) << c;
    EXPECT_EQ(krvn_toupper(c), in(c, 'a', 'z') ? c - 32 : c) << c;
  }
  EXPECT_EQ(krvn_tolower('Z'), 'z');
  // '[' is 91, one past 'Z'; a bound one too high would turn it into 123, '{'.
  EXPECT_EQ(krvn_tolower('['), '[');
  EXPECT_EQ(krvn_tolower(200), 200);
}

}  // namespace
