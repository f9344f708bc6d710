/*
 * Checks the conversion of time values to calendar records, the shifting of such records by days
 * and seconds, and the difference between two of them. Expected results come from a vector file,
 * from hand-written tables and from a second calendar calculation that shares no code with the
 * tested one. Records are built by one helper and compared as printed text by another, so a
 * failure shows readable dates. The sweeps turn a day number into a date with the second calendar
 * and compare field by field or as text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/crypto_str.h"

namespace {

struct Civil {
  int64_t y, m, d;  // m 1..12
};

// An independent calendar: days from 1970-01-01 by eras of 400 years
// (H. Hinnant's formulation), not by Julian day numbers.
Civil civil_from_days(int64_t z) {
  // Moves day 0 from 1970-01-01 to 0000-03-01. Years then begin in March, so a leap day is the
  // last day of its year and does not shift the months before it.
  z += 719468;
  // Division truncates toward zero, so negative values are lowered first to round down: -1 gives
  // (-1 - 146096) / 146097 = -1. An era is 400 years, or 146097 days.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365, so that the last day of a long year is not
  // counted into the next. The era's final day, 146096, gives (146096 - 100 + 4 - 1) / 365 = 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and any five from there on span 153 days. Day 31 gives 157 / 153
  // = 1, April, and then 31 - 31 + 1 = 1, its first day.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began before them, so the civil year
  // is one higher.
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The inverse of civil_from_days. For 1970-01-01 the year becomes 1969, the day of the year 306
// and the day of the era 135080, so 4 * 146097 + 135080 - 719468 = 0.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Takes the year and month as people write them and stores them as struct tm wants, from 1900 and
// from 0. The weekday and day of the year stay 0, so they cannot be compared with a real result.
struct tm record(int y, int mon, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

// Prints only the date and time of day. Two records with equal text may still differ in weekday or
// day of the year, which the tests check separately.
std::string show(const struct tm &t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

struct GmtimeVector {
  int64_t time;
  std::string date;
  int wday, yday;
};

// Each of the four prefixes is 7 characters long. An entry is stored when its Yday line is met, so
// that line must come last, and a field missing from an entry would keep the previous one's value.
// A file that cannot be opened gives an empty list, which the caller asserts against.
std::vector<GmtimeVector> read_vectors() {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/str_util/gmtime.txt");
  std::vector<GmtimeVector> out;
  GmtimeVector v{};
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Time = ", 0) == 0) v.time = std::stoll(line.substr(7));
    if (line.rfind("Date = ", 0) == 0) v.date = line.substr(7);
    if (line.rfind("Wday = ", 0) == 0) v.wday = std::stoi(line.substr(7));
    if (line.rfind("Yday = ", 0) == 0) {
      v.yday = std::stoi(line.substr(7));
      out.push_back(v);
    }
  }
  return out;
}

// The value survives the cast and back only if time_t is wide enough to hold it.
bool fits_time_t(int64_t t) {
  return static_cast<int64_t>(static_cast<time_t>(t)) == t;
}

TEST(Gmtime, KnownTimes) {
  auto vectors = read_vectors();
  ASSERT_FALSE(vectors.empty());
  for (const auto &v : vectors) {
    if (!fits_time_t(v.time)) continue;  // a 32-bit time value cannot hold it
    auto t = static_cast<time_t>(v.time);
    struct tm out{};
    ASSERT_EQ(KORVANE_gmtime(&t, &out), &out) << v.time;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(v.date.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(show(out), show(record(y, mo, d, h, mi, s))) << v.time;
    EXPECT_EQ(out.tm_wday, v.wday) << v.time;
    EXPECT_EQ(out.tm_yday, v.yday) << v.time;
    EXPECT_EQ(out.tm_isdst, 0);
  }
}

TEST(Gmtime, AgreesWithAnIndependentCalendarOverTheTimeRange) {
  // Days spread over the whole range of the build's time value, with a
  // different time of day each.
  int64_t lo = fits_time_t(INT64_C(-62135596800)) ? INT64_C(-62135596800) : INT32_MIN;
  int64_t hi = fits_time_t(INT64_C(253402300799)) ? INT64_C(253402300799) : INT32_MAX;
  // The stride is 7777 days plus 4321 seconds, so the time of day changes from step to step. The
  // counter is 64 bits wide and cannot overflow even when time_t is narrow.
  for (int64_t t = lo; t <= hi - 7777 * 86400 + 1; t += INT64_C(7777) * 86400 + 4321) {
    auto tt = static_cast<time_t>(t);
    struct tm out{};
    ASSERT_NE(KORVANE_gmtime(&tt, &out), nullptr) << t;
    // Rounds down for times before 1970: -1 gives day -1 and second 86399, not day 0 and a
    // negative second.
    int64_t day = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t sec = t - day * 86400;
    Civil c = civil_from_days(day);
    ASSERT_EQ(show(out), show(record(int(c.y), int(c.m), int(c.d), int(sec / 3600),
                                     int(sec / 60 % 60), int(sec % 60))))
        << t;
    ASSERT_EQ(out.tm_yday, day - days_from_civil(c.y, 1, 1)) << t;
  }
  EXPECT_EQ(KORVANE_gmtime(nullptr, nullptr), nullptr);
}

TEST(GmtimeAdj, TheCasesAtTheEdges) {
  // Results must stay within the years 1900 to 9999, and the rows try both sides of each end:
  // 2921939 days from 2000-01-01 reach the last day and one more is refused. Days and seconds are
  // taken together, so one day less 129601 seconds from noon gives 23:59:59 the evening before.
  struct {
    struct tm from;
    int days;
    long secs;
    int ok;
    struct tm want;
  } cases[] = {
      {record(2000, 3, 1), -1, 0, 1, record(2000, 2, 29)},
      {record(1900, 2, 28), 1, 0, 1, record(1900, 3, 1)},  // 1900 is no leap year
      {record(2100, 2, 28), 1, 0, 1, record(2100, 3, 1)},
      {record(2024, 2, 28), 1, 0, 1, record(2024, 2, 29)},
      {record(9999, 12, 31, 23, 59, 59), 0, 1, 0, {}},
      {record(9999, 12, 31, 23, 59, 58), 0, 1, 1, record(9999, 12, 31, 23, 59, 59)},
      {record(1900, 1, 1), 0, -1, 0, {}},
      {record(1900, 1, 1, 0, 0, 1), 0, -1, 1, record(1900, 1, 1)},
      {record(1999, 12, 31, 23, 59, 59), 0, 1, 1, record(2000, 1, 1)},
      {record(2000, 1, 1), 0, -1, 1, record(1999, 12, 31, 23, 59, 59)},
      {record(2000, 1, 1, 12), 0, 86400 * 3 + 43200, 1, record(2000, 1, 5)},
      {record(2000, 1, 1, 12), 1, -86400 - 43201, 1, record(1999, 12, 31, 23, 59, 59)},
      {record(2000, 1, 1), 2921939, 0, 1, record(9999, 12, 31)},
      {record(2000, 1, 1), 2921940, 0, 0, {}},
      {record(2000, 1, 1), -36524, 0, 1, record(1900, 1, 1)},
      {record(2000, 1, 1), -36525, 0, 0, {}},
      {record(2000, 1, 1), INT32_MAX, 0, 0, {}},
      {record(2000, 1, 1), INT32_MIN, 0, 0, {}},
  };
  for (const auto &c : cases) {
    struct tm t = c.from;
    ASSERT_EQ(KORVANE_gmtime_adj(&t, c.days, c.secs), c.ok)
        << show(c.from) << " + " << c.days << "d " << c.secs << "s";
    if (c.ok) {
      EXPECT_EQ(show(t), show(c.want)) << show(c.from) << " + " << c.days << "d " << c.secs << "s";
    } else {
      EXPECT_EQ(show(t), show(c.from)) << "a failed adjustment leaves the record";
    }
  }
}

TEST(GmtimeAdj, EveryDayFrom1900To9999MatchesAnIndependentCalendar) {
  const int64_t first = days_from_civil(1900, 1, 1);
  const int64_t last = days_from_civil(9999, 12, 31);
  for (int64_t day = first; day <= last; ++day) {
    // Every round starts again from 1900-01-01, so each date is reached by a single addition and
    // an error cannot build up. The time of day is not zero, to show that adding days leaves it
    // alone.
    struct tm t = record(1900, 1, 1, 6, 30, 15);
    ASSERT_EQ(KORVANE_gmtime_adj(&t, static_cast<int>(day - first), 0), 1) << day;
    Civil c = civil_from_days(day);
    ASSERT_EQ(t.tm_year + 1900, c.y) << day;
    ASSERT_EQ(t.tm_mon + 1, c.m) << day;
    ASSERT_EQ(t.tm_mday, c.d) << day;
    ASSERT_EQ(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec, 6 * 3600 + 30 * 60 + 15);
  }
}

TEST(GmtimeAdj, OutOfRangeFieldsNeverGiveAnImpossibleTime) {
  // Hours past a day are carried into the date, whole days at a time.
  struct tm t = record(2000, 1, 1, 50, 0, 0);
  ASSERT_EQ(KORVANE_gmtime_adj(&t, 0, 0), 1);
  EXPECT_EQ(show(t), "2000-01-03 02:00:00");
  // This record must not be passed to show, where adding 1900 to the year would overflow an int.
  // Only the refusal is checked.
  struct tm huge = record(2000, 1, 1);
  huge.tm_year = INT32_MAX;
  EXPECT_EQ(KORVANE_gmtime_adj(&huge, 0, 0), 0);
}

TEST(GmtimeDiff, GivesDaysAndSecondsOfTheSameSign) {
  // The seconds always stay below one day and never oppose the sign of the days. From noon on the
  // 1st to 11:00 on the 3rd is two dates less an hour, given as 1 day and 82800 seconds, not as 2
  // days and -3600.
  struct {
    struct tm from, to;
    int days, secs;
  } cases[] = {
      {record(2000, 1, 1, 12), record(2000, 1, 2, 11), 0, 82800},
      {record(2000, 1, 2, 11), record(2000, 1, 1, 12), 0, -82800},
      {record(2000, 1, 1, 11), record(2000, 1, 3, 12), 2, 3600},
      {record(2000, 1, 3, 12), record(2000, 1, 1, 11), -2, -3600},
      {record(2000, 1, 1, 12), record(2000, 1, 3, 11), 1, 82800},
      {record(2000, 2, 28), record(2000, 3, 1), 2, 0},
      {record(1900, 2, 28), record(1900, 3, 1), 1, 0},
      {record(1900, 1, 1), record(9999, 12, 31, 23, 59, 59), 2958463, 86399},
      {record(2024, 6, 1, 8, 0, 0), record(2024, 6, 1, 8, 0, 0), 0, 0},
  };
  for (const auto &c : cases) {
    // Starts at values no row expects, so an output left unwritten is noticed even in the row
    // whose difference is zero.
    int days = 99, secs = 99;
    ASSERT_EQ(KORVANE_gmtime_diff(&days, &secs, &c.from, &c.to), 1)
        << show(c.from) << " to " << show(c.to);
    EXPECT_EQ(days, c.days) << show(c.from) << " to " << show(c.to);
    EXPECT_EQ(secs, c.secs) << show(c.from) << " to " << show(c.to);
  }
  struct tm a = record(2000, 1, 1), b = record(2001, 1, 1);
  EXPECT_EQ(KORVANE_gmtime_diff(nullptr, nullptr, &a, &b), 1) << "outputs may be null";
  int days = 0;
  EXPECT_EQ(KORVANE_gmtime_diff(&days, nullptr, &a, &b), 1);
  EXPECT_EQ(days, 366);
}

TEST(GmtimeDiff, ADateBeforeTheFirstDayNumberFails) {
  // The year -5000 lies before the start of the Julian day count. The date is tried on both sides,
  // since either argument alone has to make the call fail.
  struct tm ancient = record(-5000, 1, 1), now = record(2000, 1, 1);
  int days = 0, secs = 0;
  EXPECT_EQ(KORVANE_gmtime_diff(&days, &secs, &ancient, &now), 0);
  EXPECT_EQ(KORVANE_gmtime_diff(&days, &secs, &now, &ancient), 0);
}

}  // namespace
