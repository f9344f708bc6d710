/*
 * Exercises the time code in both directions: texts are parsed into UTC calendar fields, and
 * fields or time values are written as UTCTime or GeneralizedTime texts. Further tests cover
 * conversion between the two types, differences and ordering, and printing to a stream. Most tests
 * walk a table in which a false flag or a null text marks an input that must be refused. Inputs
 * usually come from view, which borrows a literal and must not be freed, while values returned by
 * the library are freed by the test. The tests in which null means the present time freeze the
 * clock first, so exact results can be expected.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "runtime/time.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/support/err_records.h"

namespace {

// A value over a literal text, owned by the test.
ASN1_STRING view(const char *text, int type, uint32_t flags = 0) {
  ASN1_STRING s;
  s.length = static_cast<int32_t>(strlen(text));
  s.type = type;
  // The value points straight at the caller's characters, so the text must outlive it. The cast
  // removes const merely to fit the field: pass such a value to functions that read it, not to
  // ones that rewrite or free it.
  s.data = reinterpret_cast<unsigned char *>(const_cast<char *>(text));
  s.flags = flags;
  return s;
}

std::string text_of(const ASN1_STRING *s) {
  // The length field decides where the text ends, so nothing here depends on a terminating zero.
  return std::string(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length));
}

std::string printed(const ASN1_STRING *t, unsigned long flags, int *rv = nullptr) {
  BIO *b = BIO_new(BIO_s_mem());
  const int r = krvn_asn1_time_print_ex(b, t, flags);
  if (rv != nullptr) *rv = r;
  char *p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  // The pointer refers to memory held by the stream, so the text has to be copied before BIO_free.
  std::string out(p, static_cast<size_t>(n));
  BIO_free(b);
  return out;
}

constexpr int kUtc = V_ASN1_UTCTIME;
constexpr int kGen = V_ASN1_GENERALIZEDTIME;
constexpr uint32_t kStrict = ASN1_STRING_FLAG_X509_TIME;

// What the parser makes of a text: -1 rejected, else the UTC fields.
struct ParseCase {
  const char *text;
  int type;
  uint32_t flags;
  bool ok;
  // Rejected rows leave these at zero, and the test skips them before any field is compared.
  int year = 0, mon = 0, mday = 0, hour = 0, min = 0, sec = 0;  // full year, month 1-12
};

// Two-digit years split at 50: 49 is 2049 and 50 is 1950. An offset is subtracted to reach UTC, so
// midnight on 2024-01-01 at +0130 becomes 22:30 on 2023-12-31. Its hours may reach 12 and its
// minutes 59. Seconds may be missing when an offset follows, but not before Z. The strict flag
// refuses offsets, fractions and missing seconds. Moves out of the supported years fail, as
// 9999-12-31 23:59:59 at -0100 does, since it would land in year 10000.
const ParseCase kParseCases[] = {
    {"491231235959Z", kUtc, 0, true, 2049, 12, 31, 23, 59, 59},
    {"500101000000Z", kUtc, 0, true, 1950, 1, 1, 0, 0, 0},
    {"991231235959Z", kUtc, kStrict, true, 1999, 12, 31, 23, 59, 59},
    {"000229000000Z", kUtc, 0, true, 2000, 2, 29, 0, 0, 0},
    {"0001010000Z", kUtc, 0, false},
    {"0001010000+0000", kUtc, 0, true, 2000, 1, 1, 0, 0, 0},
    {"0001010000+0000", kUtc, kStrict, false},
    {"000101000000+0000", kUtc, kStrict, false},
    {"000101000000", kUtc, 0, false},
    {"000101000000Z ", kUtc, 0, false},
    {"0001010000000Z", kUtc, 0, false},
    {"000132000000Z", kUtc, 0, false},
    {"001301000000Z", kUtc, 0, false},
    {"000001000000Z", kUtc, 0, false},
    {"000101240000Z", kUtc, 0, false},
    {"0001010a0000Z", kUtc, 0, false},
    {"20240229120000Z", kGen, 0, true, 2024, 2, 29, 12, 0, 0},
    {"20230229120000Z", kGen, 0, false},
    {"21000229120000Z", kGen, 0, false},
    {"20000229120000Z", kGen, kStrict, true, 2000, 2, 29, 12, 0, 0},
    {"20240431000000Z", kGen, 0, false},
    {"20240101120060Z", kGen, 0, false},
    {"20240101126000Z", kGen, 0, false},
    {"20240101120000.5Z", kGen, 0, true, 2024, 1, 1, 12, 0, 0},
    {"20240101120000.123456Z", kGen, 0, true, 2024, 1, 1, 12, 0, 0},
    {"20240101120000.5Z", kGen, kStrict, false},
    {"20240101120000.Z", kGen, 0, false},
    {"20240101120000.5", kGen, 0, false},
    {"202401011200Z", kGen, 0, false},
    {"2024010112000Z", kGen, 0, false},
    {"2024010112Z00Z", kGen, 0, false},
    {"20240101000000+0130", kGen, 0, true, 2023, 12, 31, 22, 30, 0},
    {"20231231230000-0130", kGen, 0, true, 2024, 1, 1, 0, 30, 0},
    {"20240101000000+1200", kGen, 0, true, 2023, 12, 31, 12, 0, 0},
    {"20240101000000+1300", kGen, 0, false},
    {"20240101000000+0160", kGen, 0, false},
    {"20240101000000+013", kGen, 0, false},
    {"20240101000000+01300", kGen, 0, false},
    {"20240101000000+01a0", kGen, 0, false},
    {"20240101000000+0130", kGen, kStrict, false},
    {"202401010000+0130", kGen, 0, true, 2023, 12, 31, 22, 30, 0},
    {"18000101000000Z", kGen, 0, true, 1800, 1, 1, 0, 0, 0},
    {"18000101000000+0100", kGen, 0, false},
    {"99991231235959Z", kGen, 0, true, 9999, 12, 31, 23, 59, 59},
    {"99991231235959-0100", kGen, 0, false},
    {"491231235959Z", V_ASN1_OCTET_STRING, 0, false},
};

TEST(Asn1TimeParse, TextsGiveTheirUtcFieldsOrAreRejected) {
  for (const auto &c : kParseCases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING s = view(c.text, c.type, c.flags);
    struct tm tm;
    // The filler makes a field that the parser forgets to set show up as a wild number instead of
    // a plausible zero; tm_isdst, expected to be 0, depends on this.
    memset(&tm, 0x55, sizeof tm);
    ASSERT_EQ(krvn_asn1_time_to_tm(&tm, &s), c.ok ? 1 : 0);
    if (!c.ok) continue;
    // struct tm counts years from 1900 and months from 0, so December 2049 is held as 149 and 11.
    EXPECT_EQ(tm.tm_year + 1900, c.year);
    EXPECT_EQ(tm.tm_mon + 1, c.mon);
    EXPECT_EQ(tm.tm_mday, c.mday);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_min, c.min);
    EXPECT_EQ(tm.tm_sec, c.sec);
    EXPECT_EQ(tm.tm_isdst, 0);
  }
}

TEST(Asn1TimeParse, CheckingAloneDoesNotApplyTheOffset) {
  // Moving 1800 to UTC needs a year the calendar arithmetic holds; only
  // the conversion asks for the move.
  ASN1_STRING s = view("18000101000000+0100", kGen);
  // Without a destination the parser just judges the text, and this one is well formed.
  EXPECT_EQ(krvn_asn1_time_to_tm(nullptr, &s), 1);
  EXPECT_EQ(ASN1_TIME_check(&s), 1);
  struct tm tm;
  // With a destination the offset is applied: one hour before 1800-01-01 00:00 falls in 1799, and
  // the call fails. This public form takes the value first and the fields second, the reverse of
  // the internal one.
  EXPECT_EQ(ASN1_TIME_to_tm(&s, &tm), 0);
}

TEST(Asn1TimeParse, DayOfWeekAndDayOfYearFollowTheDate) {
  struct Case {
    const char *text;
    int type;
    // Weekdays count from Sunday as 0 and days of the year from 1 January as 0.
    int wday, yday;
  };
  // 29 February has index 31 + 28 = 59. In 2024 that makes 1 March day 60, while in 1900, which
  // has no leap day, 1 March is itself day 59. The row with an offset expects the weekday and day
  // number of the UTC date, not of the date written in the text.
  const Case cases[] = {
      {"000101000000Z", kUtc, 6, 0},           // Saturday
      {"20240229120000Z", kGen, 4, 59},        // Thursday
      {"20240301000000Z", kGen, 5, 60},        // leap day counted
      {"20231231000000Z", kGen, 0, 364},       // Sunday
      {"20241231000000Z", kGen, 2, 365},
      {"19000301000000Z", kGen, 4, 59},        // 1900 is no leap year
      {"20240101000000+0130", kGen, 0, 364},   // moved back into 2023
      {"500101000000Z", kUtc, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING s = view(c.text, c.type);
    struct tm tm;
    ASSERT_EQ(krvn_asn1_time_to_tm(&tm, &s), 1);
    EXPECT_EQ(tm.tm_wday, c.wday);
    EXPECT_EQ(tm.tm_yday, c.yday);
  }
}

TEST(Asn1TimeParse, TypedFormsRefuseTheOtherType) {
  ASN1_STRING u = view("240101000000Z", kUtc);
  ASN1_STRING g = view("20240101000000Z", kGen);
  EXPECT_EQ(ASN1_UTCTIME_check(&u), 1);
  EXPECT_EQ(ASN1_UTCTIME_check(&g), 0);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_check(&g), 1);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_check(&u), 0);
  EXPECT_EQ(ASN1_TIME_check(&u), 1);
  EXPECT_EQ(ASN1_TIME_check(&g), 1);
  struct tm tm;
  EXPECT_EQ(krvn_asn1_utctime_to_tm(&tm, &g), 0);
  EXPECT_EQ(krvn_asn1_utctime_to_tm(&tm, &u), 1);
  // The refused call above may have left the fields unset, so they are read after the successful
  // one. 2024 is stored as 124.
  EXPECT_EQ(tm.tm_year, 124);
}

struct tm fields(int year, int mon, int mday, int hour, int min, int sec) {
  struct tm tm;
  // Clearing first leaves the weekday, day of year and other unset members at zero. The arguments
  // are not range checked, which lets tests build impossible dates on purpose.
  memset(&tm, 0, sizeof tm);
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = mday;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  return tm;
}

TEST(Asn1TimeWrite, TypeChoiceAndTextFollowTheYear) {
  struct Case {
    struct tm tm;
    int type;
    const char *text;  // null: refused
    int result_type;
  };
  // V_ASN1_UNDEF leaves the type to the writer, which picks UTCTime from 1950 to 2049 and
  // GeneralizedTime outside those years. Naming a type forces it, so UTCTime for 2050 or 1949 is
  // refused instead of being switched. Years 0 and 9999 are the outermost that four digits can
  // hold, and their neighbours -1 and 10000 are refused.
  const Case cases[] = {
      {fields(1950, 1, 1, 0, 0, 0), V_ASN1_UNDEF, "500101000000Z", kUtc},
      {fields(2049, 12, 31, 23, 59, 59), V_ASN1_UNDEF, "491231235959Z", kUtc},
      {fields(2050, 1, 1, 0, 0, 0), V_ASN1_UNDEF, "20500101000000Z", kGen},
      {fields(1949, 12, 31, 23, 59, 59), V_ASN1_UNDEF, "19491231235959Z", kGen},
      {fields(2024, 2, 29, 1, 2, 3), kGen, "20240229010203Z", kGen},
      {fields(2024, 2, 29, 1, 2, 3), kUtc, "240229010203Z", kUtc},
      {fields(2050, 1, 1, 0, 0, 0), kUtc, nullptr, 0},
      {fields(1949, 1, 1, 0, 0, 0), kUtc, nullptr, 0},
      {fields(2024, 1, 1, 0, 0, 0), V_ASN1_OCTET_STRING, nullptr, 0},
      {fields(9999, 12, 31, 23, 59, 59), V_ASN1_UNDEF, "99991231235959Z", kGen},
      {fields(0, 1, 1, 0, 0, 0), kGen, "00000101000000Z", kGen},
      {fields(10000, 1, 1, 0, 0, 0), V_ASN1_UNDEF, nullptr, 0},
      {fields(-1, 12, 31, 0, 0, 0), kGen, nullptr, 0},
  };
  for (const auto &c : cases) {
    struct tm tm = c.tm;
    ASN1_TIME *t = krvn_asn1_time_from_tm(nullptr, &tm, c.type);
    if (c.text == nullptr) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(text_of(t), c.text);
    EXPECT_EQ(t->type, c.result_type);
    ASN1_STRING_free(t);
  }
}

TEST(Asn1TimeWrite, FieldsTooWideForTheTextAreRefusedNotTruncated) {
  struct tm tm = fields(2024, 1, 1, 0, 0, 0);
  // Both values need far more than the two digits the text has for them, and the hour is negative
  // as well.
  tm.tm_mday = 1999999999;
  tm.tm_hour = -1999999999;
  EXPECT_EQ(krvn_asn1_time_from_tm(nullptr, &tm, kGen), nullptr);
  // A caller's value is left exactly as it was by every refusal.
  ASN1_TIME *s = ASN1_TIME_set(nullptr, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(krvn_asn1_time_from_tm(s, &tm, kGen), nullptr);
  tm = fields(2024, 1, 1, 0, 0, 0);
  // The text counts months from 1, and adding 1 to INT32_MAX does not fit in an int. The refusal
  // has to come before such a sum can do harm.
  tm.tm_mon = INT32_MAX;
  EXPECT_EQ(krvn_asn1_time_from_tm(s, &tm, kGen), nullptr);
  tm = fields(2024, 1, 1, 0, 0, 0);
  // Adding 1900 to this gives INT32_MAX + 1, the first year that overflows an int.
  tm.tm_year = INT32_MAX - 1899;
  EXPECT_EQ(krvn_asn1_time_from_tm(s, &tm, kGen), nullptr);
  tm = fields(2050, 1, 1, 0, 0, 0);
  EXPECT_EQ(krvn_asn1_time_from_tm(s, &tm, kUtc), nullptr);
  // After four refusals the value still holds the epoch written by ASN1_TIME_set, with its type
  // unchanged.
  EXPECT_EQ(text_of(s), "700101000000Z");
  EXPECT_EQ(s->type, kUtc);
  ASN1_STRING_free(s);
}

// Days from 1970-01-01 to 2050-01-01.
constexpr int kDaysTo2050 = 29220;

TEST(Asn1TimeSet, FromTimeValuesWithOffsets) {
  struct Case {
    // The three adjusting functions share this signature, so a single table can name the one to
    // call in each row.
    ASN1_TIME *(*fn)(ASN1_TIME *, time_t, int, long);
    time_t t;
    int day;
    long sec;
    const char *text;  // null: refused
    int type;
  };
  // The 80 years up to 2050 hold 20 leap days, 80 * 365 + 20 = 29220. Taking one second off that
  // moment returns to 2049 and changes the chosen type back to UTCTime. Likewise 70 * 365 + 17 =
  // 25567 days before the epoch is 1900-01-01, the earliest moment accepted with an adjustment
  // here: one second less is refused. Days and seconds may have opposite signs, as in -1 day and
  // 86399 seconds, which is the last second of 1969.
  const Case cases[] = {
      {ASN1_TIME_adj, 0, 0, 0, "700101000000Z", kUtc},
      {ASN1_TIME_adj, 951782400, 0, 0, "000229000000Z", kUtc},
      {ASN1_TIME_adj, 0, kDaysTo2050, 0, "20500101000000Z", kGen},
      {ASN1_TIME_adj, 0, kDaysTo2050, -1, "491231235959Z", kUtc},
      {ASN1_TIME_adj, 0, -1, 86399, "691231235959Z", kUtc},
      {ASN1_UTCTIME_adj, 0, kDaysTo2050, 0, nullptr, 0},
      {ASN1_UTCTIME_adj, 0, kDaysTo2050 - 1, 0, "491231000000Z", kUtc},
      {ASN1_GENERALIZEDTIME_adj, 0, 0, 0, "19700101000000Z", kGen},
      {ASN1_GENERALIZEDTIME_adj, 0, -25567, 0, "19000101000000Z", kGen},
      {ASN1_GENERALIZEDTIME_adj, 0, -25567, -1, nullptr, 0},
  };
  for (const auto &c : cases) {
    ASN1_TIME *t = c.fn(nullptr, c.t, c.day, c.sec);
    if (c.text == nullptr) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(text_of(t), c.text);
    EXPECT_EQ(t->type, c.type);
    ASN1_STRING_free(t);
  }
}

TEST(Asn1TimeSet, SetFormsReuseTheCallersValue) {
  ASN1_TIME *s = ASN1_STRING_new();
  ASSERT_NE(s, nullptr);
  // The returned pointer is the caller's own value, rewritten in place. The same object then
  // passes through both types, so each call has to replace the type as well as the text.
  EXPECT_EQ(ASN1_TIME_set(s, 86400), s);
  EXPECT_EQ(text_of(s), "700102000000Z");
  EXPECT_EQ(ASN1_GENERALIZEDTIME_set(s, 86400), s);
  EXPECT_EQ(text_of(s), "19700102000000Z");
  EXPECT_EQ(s->type, kGen);
  EXPECT_EQ(ASN1_UTCTIME_set(s, 60), s);
  EXPECT_EQ(text_of(s), "700101000100Z");
  EXPECT_EQ(s->type, kUtc);
  // A refused move leaves the caller's value alive.
  EXPECT_EQ(ASN1_UTCTIME_adj(s, 0, kDaysTo2050, 0), nullptr);
  // The null result above does not mean the value was released; the caller still owns it and frees
  // it here.
  ASN1_STRING_free(s);
}

TEST(Asn1TimeSet, TimeValuesOutsideTheCalendarRecordTheReason) {
  if (sizeof(time_t) < 8) GTEST_SKIP() << "every 32-bit time value has a calendar date";
  ERR_clear_error();
  // Roughly 35 million years ahead, so it needs a 64-bit time_t; narrower ones are skipped above.
  const time_t far = static_cast<time_t>(int64_t{1} << 50);
  EXPECT_EQ(ASN1_TIME_adj(nullptr, far, 0, 0), nullptr);
  auto errs = qtest::drain_errors();
  // The queue was emptied at the start, so this count covers the one ASN1_TIME_adj call.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_ASN1, 0, 173));
  EXPECT_EQ(errs[0].file, "crypto/asn1/a_time");
  EXPECT_EQ(errs[0].func, "ASN1_TIME_adj");
  EXPECT_EQ(ASN1_UTCTIME_set(nullptr, far), nullptr);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_set(nullptr, far), nullptr);
  // The two typed forms refuse the same value without recording a reason. The earlier drain
  // matters here, as the record from ASN1_TIME_adj would otherwise still be queued.
  EXPECT_TRUE(qtest::drain_errors().empty());
}

TEST(Asn1TimeSet, YearsBeyondFourDigitsAreRefusedNotWritten) {
  if (sizeof(time_t) < 8) GTEST_SKIP() << "every 32-bit time value lies in years 1901 to 2038";
  // 10000-01-01 and the last day before year 0: calendar dates, but no text.
  const int64_t seconds[] = {INT64_C(253402300800), INT64_C(-62167219201)};
  for (const int64_t v : seconds) {
    const time_t t = static_cast<time_t>(v);
    EXPECT_EQ(ASN1_TIME_set(nullptr, t), nullptr) << v;
    EXPECT_EQ(ASN1_GENERALIZEDTIME_set(nullptr, t), nullptr) << v;
  }
  // One second below the first refused value, which pins the upper limit exactly at the end of
  // year 9999.
  ASN1_TIME *last = ASN1_TIME_set(nullptr, static_cast<time_t>(INT64_C(253402300799)));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(text_of(last), "99991231235959Z");
  ASN1_STRING_free(last);
}

TEST(Asn1TimeSetString, LenientFormsCheckThenCopy) {
  struct Case {
    int (*fn)(ASN1_TIME *, const char *);
    const char *text;
    bool ok;
    int type;
  };
  const Case cases[] = {
      {ASN1_UTCTIME_set_string, "491231235959Z", true, kUtc},
      {ASN1_UTCTIME_set_string, "0001010000+0000", true, kUtc},
      {ASN1_UTCTIME_set_string, "20240101000000Z", false, 0},
      {ASN1_GENERALIZEDTIME_set_string, "20240101120000.5Z", true, kGen},
      {ASN1_GENERALIZEDTIME_set_string, "240101000000Z", false, 0},
      {ASN1_TIME_set_string, "240101000000Z", true, kUtc},
      {ASN1_TIME_set_string, "20240101000000+0130", true, kGen},
      {ASN1_TIME_set_string, "2024", false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // A null destination turns the call into a pure check with the same answer.
    EXPECT_EQ(c.fn(nullptr, c.text), c.ok ? 1 : 0);
    ASN1_TIME *s = ASN1_STRING_new();
    ASSERT_NE(s, nullptr);
    // The flag is set beforehand to show two things: it does not make these lenient forms strict,
    // since a text with an offset still passes, and a successful call clears it.
    s->flags = kStrict;
    EXPECT_EQ(c.fn(s, c.text), c.ok ? 1 : 0);
    if (c.ok) {
      // The text is stored as given. An offset such as +0130 is kept, not converted to UTC.
      EXPECT_EQ(text_of(s), c.text);
      EXPECT_EQ(s->type, c.type);
      EXPECT_EQ(s->flags, 0u);
    } else {
      // A refused text leaves the value as ASN1_STRING_new made it: an empty octet string.
      EXPECT_EQ(s->type, V_ASN1_OCTET_STRING);
      EXPECT_EQ(s->length, 0);
    }
    ASN1_STRING_free(s);
  }
}

TEST(Asn1TimeSetString, StrictFormChoosesUtcTimeForItsYears) {
  struct Case {
    const char *text;
    bool ok;
    const char *stored;
    int type;
  };
  // A four-digit year from 1950 to 2049 loses its century and is stored as UTCTime, so
  // 20300101000000Z becomes 300101000000Z. Years outside that range keep the long form. A text
  // already in the short form is stored unchanged. Offsets, fractions and missing seconds are
  // refused even where the lenient forms accept some of them.
  const Case cases[] = {
      {"20300101000000Z", true, "300101000000Z", kUtc},
      {"19500101000000Z", true, "500101000000Z", kUtc},
      {"20491231235959Z", true, "491231235959Z", kUtc},
      {"20500101000000Z", true, "20500101000000Z", kGen},
      {"19491231235959Z", true, "19491231235959Z", kGen},
      {"300101000000Z", true, "300101000000Z", kUtc},
      {"300101000000+0000", false, nullptr, 0},
      {"20300101000000.5Z", false, nullptr, 0},
      {"3001010000Z", false, nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ASN1_TIME_set_string_X509(nullptr, c.text), c.ok ? 1 : 0);
    ASN1_TIME *s = ASN1_STRING_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ASN1_TIME_set_string_X509(s, c.text), c.ok ? 1 : 0);
    if (c.ok) {
      EXPECT_EQ(text_of(s), c.stored);
      EXPECT_EQ(s->type, c.type);
      // The flag stays on the stored value, so the check that follows applies the strict rules to
      // it too.
      EXPECT_EQ(s->flags, kStrict);
      EXPECT_EQ(ASN1_TIME_check(s), 1);
    }
    ASN1_STRING_free(s);
  }
}

TEST(Asn1TimeConvert, ToGeneralizedTimeAndNormalize) {
  struct Case {
    const char *text;
    int type;
    const char *generalized;  // null: not a time
    const char *normalized;
  };
  // Both conversions move the time to UTC and drop fractions of a second. They differ in the type
  // they produce: the first gives GeneralizedTime in every accepted row, while normalizing picks
  // UTCTime for 1950 to 2049. Thus 20240101000000+0130 becomes 20231231223000Z in one and
  // 231231223000Z in the other.
  const Case cases[] = {
      {"491231235959Z", kUtc, "20491231235959Z", "491231235959Z"},
      {"0001010000+0000", kUtc, "20000101000000Z", "000101000000Z"},
      {"20240101000000+0130", kGen, "20231231223000Z", "231231223000Z"},
      {"20240101120000.5Z", kGen, "20240101120000Z", "240101120000Z"},
      {"20500101000000Z", kGen, "20500101000000Z", "20500101000000Z"},
      {"18000101000000Z", kGen, "18000101000000Z", "18000101000000Z"},
      {"2024", kGen, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING v = view(c.text, c.type);
    ASN1_GENERALIZEDTIME *g = ASN1_TIME_to_generalizedtime(&v, nullptr);
    // Normalizing rewrites its argument, so it needs a value that owns its memory; the borrowed
    // view would expose a literal to writing. The length -1 means the text is measured up to its
    // terminator, and the type is set by hand because a new string starts as an octet string.
    ASN1_TIME *n = ASN1_STRING_new();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(ASN1_STRING_set(n, c.text, -1), 1);
    n->type = c.type;
    if (c.generalized == nullptr) {
      EXPECT_EQ(g, nullptr);
      EXPECT_EQ(ASN1_TIME_normalize(n), 0);
      // A failed normalization leaves the text untouched.
      EXPECT_EQ(text_of(n), c.text);
    } else {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(text_of(g), c.generalized);
      EXPECT_EQ(g->type, kGen);
      EXPECT_EQ(ASN1_TIME_normalize(n), 1);
      EXPECT_EQ(text_of(n), c.normalized);
    }
    ASN1_STRING_free(g);
    ASN1_STRING_free(n);
  }
  EXPECT_EQ(ASN1_TIME_normalize(nullptr), 0);
}

TEST(Asn1TimeConvert, ToGeneralizedTimeFillsTheCallersSlot) {
  ASN1_STRING v = view("240229120000Z", kUtc);
  ASN1_GENERALIZEDTIME *out = nullptr;
  // The slot starts out null, so this call allocates a value and also stores it there. The next
  // call finds it and reuses it, which is why a single free at the end is enough.
  ASN1_GENERALIZEDTIME *g = ASN1_TIME_to_generalizedtime(&v, &out);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(out, g);
  ASN1_STRING v2 = view("991231000000Z", kUtc);
  EXPECT_EQ(ASN1_TIME_to_generalizedtime(&v2, &out), g);
  EXPECT_EQ(text_of(g), "19991231000000Z");
  ASN1_STRING_free(g);
}

TEST(Asn1TimeCompare, DifferencesAndOrder) {
  struct Case {
    const char *from;
    int from_type;
    const char *to;
    int to_type;
    bool ok;
    int day, sec;
  };
  // The result is the second time minus the first, and days and seconds carry the same sign. From
  // noon on 1 January to midnight is 0 days and 43200 seconds, and the reverse negates the
  // seconds. The row from 2049 to 1950 shows the split of two-digit years: the span is 36525 days
  // less one second, hence -36524 and -86399.
  const Case cases[] = {
      {"240101000000Z", kUtc, "20240101000000Z", kGen, true, 0, 0},
      {"240101000000Z", kUtc, "240102000001Z", kUtc, true, 1, 1},
      {"240102000001Z", kUtc, "240101000000Z", kUtc, true, -1, -1},
      {"240101120000Z", kUtc, "240102000000Z", kUtc, true, 0, 43200},
      {"240102000000Z", kUtc, "240101120000Z", kUtc, true, 0, -43200},
      {"20240101000000+0130", kGen, "231231223000Z", kUtc, true, 0, 0},
      {"491231235959Z", kUtc, "500101000000Z", kUtc, true, -36524, -86399},
      {"240101000000Z", kUtc, "bad", kUtc, false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    ASN1_STRING from = view(c.from, c.from_type);
    ASN1_STRING to = view(c.to, c.to_type);
    // Starting from 99 means an expected zero passes when the function has really written it.
    int day = 99, sec = 99;
    ASSERT_EQ(ASN1_TIME_diff(&day, &sec, &from, &to), c.ok ? 1 : 0);
    // The comparison is called with the later argument first, so its sign matches that of the
    // difference. A text that cannot be parsed gives -2, which keeps the failure apart from -1 for
    // earlier.
    const int expect_cmp = !c.ok ? -2 : (c.day > 0 || c.sec > 0) ? 1 : (c.day < 0 || c.sec < 0) ? -1 : 0;
    EXPECT_EQ(ASN1_TIME_compare(&to, &from), expect_cmp);
    if (!c.ok) continue;
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(sec, c.sec);
    // Both outputs are optional, so a caller can ask just whether the two times are comparable.
    EXPECT_EQ(ASN1_TIME_diff(nullptr, nullptr, &from, &to), 1);
  }
}

TEST(Asn1TimeCompare, AgainstTimeValues) {
  struct Case {
    const char *text;
    int type;
    time_t t;
    // The UTCTime form has its own column because it answers -2 for a GeneralizedTime, even one
    // naming exactly the same moment. A malformed text gives -2 in both.
    int expect, expect_utc;
  };
  const Case cases[] = {
      {"700101000000Z", kUtc, 0, 0, 0},
      {"700101000001Z", kUtc, 0, 1, 1},
      {"700101000000Z", kUtc, 1, -1, -1},
      {"19700102000000Z", kGen, 86400, 0, -2},
      {"19700102000000Z", kGen, 86401, -1, -2},
      {"7001010000Z", kUtc, 0, -2, -2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING s = view(c.text, c.type);
    EXPECT_EQ(ASN1_TIME_cmp_time_t(&s, c.t), c.expect);
    EXPECT_EQ(ASN1_UTCTIME_cmp_time_t(&s, c.t), c.expect_utc);
  }
}

// A null value stands for the system's current time.
class Asn1TimeNow : public qtest::RuntimeTest {
 protected:
  // 2024-02-29 12:00:00 UTC, in seconds since 1970 and on the system clock.
  static constexpr uint32_t kNow = 1709208000u;
  void SetUp() override {
    qtest::RuntimeTest::SetUp();
    set_offset(0);
    // kNow counts from 1970, so RT_EPOCH_OFFSET is taken off to get the seconds the frozen clock
    // is given. With a running clock the exact comparisons in this fixture could not hold.
    qx_clock_freeze(kNow - RT_EPOCH_OFFSET, 0);
  }
};

TEST_F(Asn1TimeNow, NullValuesReadTheClock) {
  struct tm tm;
  memset(&tm, 0x55, sizeof tm);
  ASSERT_EQ(ASN1_TIME_to_tm(nullptr, &tm), 1);
  EXPECT_EQ(tm.tm_year, 124);
  EXPECT_EQ(tm.tm_mon, 1);
  EXPECT_EQ(tm.tm_mday, 29);
  EXPECT_EQ(tm.tm_hour, 12);
  EXPECT_EQ(tm.tm_min, 0);
  EXPECT_EQ(tm.tm_sec, 0);
  EXPECT_EQ(tm.tm_wday, 4);
  EXPECT_EQ(tm.tm_yday, 59);
  EXPECT_EQ(tm.tm_isdst, 0);

  ASN1_GENERALIZEDTIME *g = ASN1_TIME_to_generalizedtime(nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(text_of(g), "20240229120000Z");
  ASN1_STRING_free(g);

  EXPECT_EQ(ASN1_TIME_cmp_time_t(nullptr, static_cast<time_t>(kNow)), 0);
  // The null side is the present, one second after the given time, so it compares as later.
  EXPECT_EQ(ASN1_TIME_cmp_time_t(nullptr, static_cast<time_t>(kNow - 1)), 1);
  // One day and one second after the frozen moment: the day following 29 February 2024 is 1 March.
  ASN1_STRING later = view("240301120001Z", kUtc);
  int day = 0, sec = 0;
  ASSERT_EQ(ASN1_TIME_diff(&day, &sec, nullptr, &later), 1);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(sec, 1);
  // Null stands for now on either side, and swapping the arguments flips the sign.
  EXPECT_EQ(ASN1_TIME_compare(&later, nullptr), 1);
  EXPECT_EQ(ASN1_TIME_compare(nullptr, &later), -1);
}

TEST(Asn1TimePrint, BothStylesOfTheUtcTime) {
  struct Case {
    const char *text;
    int type;
    unsigned long flags;
    const char *out;
    int rv;
  };
  // The day is padded with a space in the first style, and a year below 1000 is padded with a
  // space in the second, giving " 500". Fractions are printed as written, and offsets are applied
  // before printing. The extra bit 0x10 does not disturb the chosen style, and the value 0x2 falls
  // back to the RFC 822 one. An unreadable time still writes a message, and the -1 tells that
  // apart from success.
  const Case cases[] = {
      {"240101120000Z", kUtc, ASN1_DTFLGS_RFC822, "Jan  1 12:00:00 2024 GMT", 1},
      {"20240229120000Z", kGen, ASN1_DTFLGS_ISO8601, "2024-02-29 12:00:00Z", 1},
      {"20240101120000.5Z", kGen, ASN1_DTFLGS_RFC822, "Jan  1 12:00:00.5 2024 GMT", 1},
      {"20240101120000.125Z", kGen, ASN1_DTFLGS_ISO8601, "2024-01-01 12:00:00.125Z", 1},
      {"20240101000000+0130", kGen, ASN1_DTFLGS_RFC822, "Dec 31 22:30:00 2023 GMT", 1},
      {"491231235959Z", kUtc, 0x10 | ASN1_DTFLGS_ISO8601, "2049-12-31 23:59:59Z", 1},
      {"991011000000Z", kUtc, 0x2, "Oct 11 00:00:00 1999 GMT", 1},
      {"05000101000000Z", kGen, ASN1_DTFLGS_ISO8601, " 500-01-01 00:00:00Z", 1},
      {"240101", kUtc, 0, "Bad time value", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASN1_STRING s = view(c.text, c.type);
    int rv = 0;
    EXPECT_EQ(printed(&s, c.flags, &rv), c.out);
    EXPECT_EQ(rv, c.rv);
  }
}

TEST(Asn1TimePrint, PublicFormsAnswerOneOrZero) {
  const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; m++) {
    char text[24];
    snprintf(text, sizeof text, "24%02d15000000Z", m);
    // The value borrows the local buffer, so it is usable just within this pass of the loop.
    ASN1_STRING s = view(text, kUtc);
    BIO *b = BIO_new(BIO_s_mem());
    EXPECT_EQ(ASN1_TIME_print(b, &s), 1);
    char *p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    EXPECT_EQ(std::string(p, static_cast<size_t>(n)),
              std::string(months[m - 1]) + " 15 00:00:00 2024 GMT");
    BIO_free(b);
  }

  ASN1_STRING u = view("240101000000Z", kUtc);
  ASN1_STRING g = view("20240101000000Z", kGen);
  ASN1_STRING bad = view("x", kUtc);
  // These calls share one stream and their output piles up in it, as the return values are what is
  // tested.
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(ASN1_UTCTIME_print(b, &u), 1);
  EXPECT_EQ(ASN1_UTCTIME_print(b, &g), 0);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_print(b, &g), 1);
  EXPECT_EQ(ASN1_GENERALIZEDTIME_print(b, &u), 0);
  // The internal printer answers -1 for a bad time, but the public forms reduce this to 0, the
  // same as a failed write.
  EXPECT_EQ(ASN1_TIME_print_ex(b, &bad, 0), 0);
  EXPECT_EQ(ASN1_TIME_print_ex(b, &g, ASN1_DTFLGS_ISO8601), 1);
  BIO_free(b);

  // A stream that takes nothing: printing fails, also for a bad time.
  static const char kRo[] = "ro";
  BIO *ro = BIO_new_mem_buf(kRo, 2);
  EXPECT_EQ(krvn_asn1_time_print_ex(ro, &u, 0), 0);
  // Here the bad time gives 0 and not -1, because even its message could not be written to the
  // read-only stream.
  EXPECT_EQ(krvn_asn1_time_print_ex(ro, &bad, 0), 0);
  EXPECT_EQ(ASN1_TIME_print(ro, &u), 0);
  BIO_free(ro);
  // Drops whatever the failed writes queued, so that later tests start with an empty error queue.
  ERR_clear_error();
}

}  // namespace
