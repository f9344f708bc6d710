// Lines of the string-table configuration section: the rows they leave in
// the string table, and what a bad line records.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_stable_line.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "gen_errors.h"

namespace {

// CN and commonName both resolve to 13 in the cases below, so rows are looked up by number while
// the lines name the object by text.
constexpr int kNidCommonName = 13;
constexpr int kNidCountry = 14;
constexpr int kNidOrganization = 17;
constexpr int kNidTitle = 106;

// Expected row after one line. For title, which sets just a maximum, the other fields come out as
// -1 for the minimum and 0 for the mask, the values of a field that no setting or default has
// filled.
struct Row {
  int nid;
  long minsize, maxsize;
  unsigned long mask, flags;
};

TEST(StableLine, SettingsBecomeRows) {
  struct Case {
    const char *name, *value;
    Row want;
  };
  // A field the line does not name keeps its default: mask:UTF8 on CN leaves 1 and 64 in place.
  // Numbers follow C prefixes, so min:0x10,max:010 gives 16 and 8, and a minimum above the maximum
  // is accepted.
  const Case cases[] = {
      {"CN", "min:2,max:10", {kNidCommonName, 2, 10, 0x2806, STABLE_FLAGS_MALLOC}},
      {"commonName", "mask:UTF8", {kNidCommonName, 1, 64, 0x2000, STABLE_FLAGS_MALLOC}},
      {"CN", " min : 3 , max: 4 ", {kNidCommonName, 3, 4, 0x2806, STABLE_FLAGS_MALLOC}},
      {"CN", "min:0x10,max:010", {kNidCommonName, 16, 8, 0x2806, STABLE_FLAGS_MALLOC}},
      {"CN", "mask:PRINTABLE|IA5", {kNidCommonName, 1, 64, 0x12, STABLE_FLAGS_MALLOC}},
      {"C", "flags:none", {kNidCountry, 2, 2, 0x2, STABLE_FLAGS_MALLOC}},
      {"O", "flags:nomask", {kNidOrganization, 1, 64, 0x2806, STABLE_NO_MASK | STABLE_FLAGS_MALLOC}},
      {"title", "max:64", {kNidTitle, -1, 64, 0, STABLE_FLAGS_MALLOC}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value);
    ERR_clear_error();
    ASSERT_EQ(krvn_asn1_stable_line(c.name, c.value), 1) << qtest::error_words();
    const ASN1_STRING_TABLE *t = ASN1_STRING_TABLE_get(c.want.nid);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nid, c.want.nid);
    EXPECT_EQ(t->minsize, c.want.minsize);
    EXPECT_EQ(t->maxsize, c.want.maxsize);
    EXPECT_EQ(t->mask, c.want.mask);
    EXPECT_EQ(t->flags, c.want.flags);
    // Drops the added row so that the next case starts from the defaults. Without it, the 16 and 8
    // of one case would still stand when the next one sets just a mask.
    ASN1_STRING_TABLE_cleanup();
  }
}

TEST(StableLine, LaterLinesForTheSameObjectOverride) {
  ASSERT_EQ(krvn_asn1_stable_line("CN", "min:5,max:7"), 1);
  // Starts from the row the first line left, not from the defaults, so the minimum stays 5 while
  // the maximum goes from 7 to 6.
  ASSERT_EQ(krvn_asn1_stable_line("CN", "max:6"), 1);
  const ASN1_STRING_TABLE *t = ASN1_STRING_TABLE_get(kNidCommonName);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->minsize, 5);
  EXPECT_EQ(t->maxsize, 6);
  ASN1_STRING_TABLE_cleanup();
  EXPECT_EQ(ASN1_STRING_TABLE_get(kNidCommonName)->maxsize, 64);
}

TEST(StableLine, BadLinesRecordWhatWasWrong) {
  struct Case {
    const char *name, *value, *errors;
  };
  // Reason 218 carries the detail and 219 follows it. An unknown object, a stray comma or an empty
  // value after the colon at the end reports the whole line; a setting that splits well but has a
  // bad field or value reports that field alone.
  const Case cases[] = {
      {"nosuchobject", "min:1", "218:name=nosuchobject, value=min:1 219"},
      {"CN", "min:1,", "218:name=CN, value=min:1, 219"},
      {"CN", ",min:1", "218:name=CN, value=,min:1 219"},
      {"CN", "max:", "218:name=CN, value=max: 219"},
      {"CN", "size:1", "218:field=size, value=1 219"},
      {"CN", "min,max:2", "218:field=min, value= 219"},
      {"CN", "min:,max:2", "218:field=min, value= 219"},
      {"CN", "min:12z", "218:field=min, value=12z 219"},
      {"CN", "max:0x", "218:field=max, value=0x 219"},
      {"CN", "mask:INTEGER", "218:field=mask, value=INTEGER 219"},
      {"CN", "flags:other", "218:field=flags, value=other 219"},
      {"CN", "Min:1", "218:field=Min, value=1 219"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value);
    ERR_clear_error();
    EXPECT_EQ(krvn_asn1_stable_line(c.name, c.value), 0);
    EXPECT_EQ(qtest::error_words(), c.errors);
    // Nothing of a refused line reaches the table.
    EXPECT_EQ(ASN1_STRING_TABLE_get(kNidCommonName)->flags, 0u);
  }
}

}  // namespace
