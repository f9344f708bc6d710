// Character strings and time values through interface "main": the slots
// reach the functions, and the global string mask and the added string
// table rows belong to each opener.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "include/korvane/asn1.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using FreeFn = void (*)(Interface *, ASN1_STRING *);
using MaskAscFn = int (*)(Interface *, const char *);
using GetMaskFn = unsigned long (*)(Interface *);
using SetByNidFn = ASN1_STRING *(*)(Interface *, ASN1_STRING **, const unsigned char *, int, int, int);
using TableAddFn = int (*)(Interface *, int, long, long, unsigned long, unsigned long);
using TableGetFn = ASN1_STRING_TABLE *(*)(Interface *, int);
using TableCleanupFn = void (*)(Interface *);
using TimeAdjFn = ASN1_TIME *(*)(Interface *, ASN1_TIME *, time_t, int, long);
using TimeCmpFn = int (*)(Interface *, const ASN1_TIME *, time_t);

// A slot number carries no signature, so the function type named beside it at each use has to
// match the function in that slot. A wrong pairing would still compile.
constexpr unsigned kStringFree = 32, kTimeAdj = 3590, kTimeCmp = 5177;
constexpr unsigned kMaskAsc = 231, kGetMask = 232, kSetByNid = 235;
constexpr unsigned kTableGet = 236, kTableAdd = 237, kTableCleanup = 238;
constexpr int kCommonName = 13;

std::string text_of(const ASN1_STRING *s) {
  return std::string(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length));
}

// Shows from outside which mask an interface works with: the same text is converted for the common
// name, and the type that results depends on the mask.
int common_name_type(Interface *m) {
  ASN1_STRING *s = QUORIX_SLOT(m, kSetByNid, SetByNidFn)(
      m, nullptr, reinterpret_cast<const unsigned char *>("Quorix"), -1, MBSTRING_ASC, kCommonName);
  // Keeps a failed conversion apart from the real types, which are positive.
  if (s == nullptr) return -1;
  const int type = s->type;
  QUORIX_SLOT(m, kStringFree, FreeFn)(m, s);
  return type;
}

class StringSlots : public LibraryTest {};

TEST_F(StringSlots, MaskAndTableRowsAreEachOpenersOwn) {
  Library *a = open();
  Library *b = open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Interface *ma = main_of(a);
  Interface *mb = main_of(b);

  EXPECT_EQ(common_name_type(ma), V_ASN1_UTF8STRING);
  // The word "default" stands for every type, so the mask of this opener becomes 0xFFFFFFFF. The
  // other one must stay at its initial 0x2000, and the same text then gives PrintableString here
  // and UTF8String there.
  ASSERT_EQ(QUORIX_SLOT(ma, kMaskAsc, MaskAscFn)(ma, "default"), 1);
  EXPECT_EQ(QUORIX_SLOT(ma, kGetMask, GetMaskFn)(ma), 0xFFFFFFFFUL);
  EXPECT_EQ(QUORIX_SLOT(mb, kGetMask, GetMaskFn)(mb), 0x2000UL);
  EXPECT_EQ(common_name_type(ma), V_ASN1_PRINTABLESTRING);
  EXPECT_EQ(common_name_type(mb), V_ASN1_UTF8STRING);

  // Allows one to four characters with mask 0x2 and no flags. Row 3000 is then looked up through
  // both interfaces, and the second must not find it.
  ASSERT_EQ(QUORIX_SLOT(ma, kTableAdd, TableAddFn)(ma, 3000, 1, 4, 0x2, 0), 1);
  const ASN1_STRING_TABLE *row = QUORIX_SLOT(ma, kTableGet, TableGetFn)(ma, 3000);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->maxsize, 4);
  EXPECT_EQ(QUORIX_SLOT(mb, kTableGet, TableGetFn)(mb, 3000), nullptr);
  QUORIX_SLOT(ma, kTableCleanup, TableCleanupFn)(ma);
  EXPECT_EQ(QUORIX_SLOT(ma, kTableGet, TableGetFn)(ma, 3000), nullptr);

  close(b);
  close(a);
}

TEST_F(StringSlots, TimeArgumentsReachTheFunctions) {
  Library *lib = open();
  ASSERT_NE(lib, nullptr);
  Interface *m = main_of(lib);
  struct Case {
    time_t t;
    int day;
    long sec;
    const char *text;
    int type;
  };
  // 29220 days are 80 years of 365 days plus 20 leap days, which leads from 1970 to 1 January
  // 2050, where UTCTime ends and GeneralizedTime takes over. One second less falls back into 1949
  // to 2049 and its two-digit year. Distinct day and second values would also expose swapped
  // arguments.
  const Case cases[] = {
      {86400, 0, 0, "700102000000Z", V_ASN1_UTCTIME},
      {0, 29220, 0, "20500101000000Z", V_ASN1_GENERALIZEDTIME},
      {0, 29220, -1, "491231235959Z", V_ASN1_UTCTIME},
  };
  for (const auto &c : cases) {
    ASN1_TIME *t = QUORIX_SLOT(m, kTimeAdj, TimeAdjFn)(m, nullptr, c.t, c.day, c.sec);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(text_of(t), c.text);
    EXPECT_EQ(t->type, c.type);
    // The time is compared with the start value before the offset. Without an offset both are
    // equal, and the other two rows lie later, hence 1.
    EXPECT_EQ(QUORIX_SLOT(m, kTimeCmp, TimeCmpFn)(m, t, c.t), c.day == 0 && c.sec == 0 ? 0 : 1);
    // A time value is a string object too, so the string slot frees it.
    QUORIX_SLOT(m, kStringFree, FreeFn)(m, t);
  }
  close(lib);
}

}  // namespace
