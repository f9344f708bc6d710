// String-type mask texts: the bits of each accepted name, and the bits kept
// when a later name is refused.
#include <gtest/gtest.h>

#include "include/korvane/asn1.h"

namespace {

TEST(Str2Mask, NamesToTypeBits) {
  struct Case {
    const char *text;
    int ok;
    unsigned long mask;
  };
  const Case cases[] = {
      {"PRINTABLE|UTF8", 1, 0x2002},
      {"DIR", 1, 0x2906},
      {"DIR|IA5", 1, 0x2916},
      {"printablestring | ia5", 1, 0x12},
      {"BMP|UNIV|T61|NUMERIC", 1, 0x905},
      {"UTCTIME|GENTIME", 1, 0xC000},
      {"OCT|BITSTR|SEQ", 1, 0x10600},
      {"INTEGER", 0, 0},
      {"dir", 0, 0},
      {"EXP", 0, 0},
      {"FOO", 0, 0},
      {"", 0, 0},
      {"PRINTABLE|INTEGER|UTF8", 0, 0x2},
      {"PRINTABLE|", 0, 0x2},
      {"UTF8||IA5", 0, 0x2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    unsigned long mask = 0xDEAD;
    EXPECT_EQ(ASN1_str2mask(c.text, &mask), c.ok);
    EXPECT_EQ(mask, c.mask);
  }
}

}  // namespace
