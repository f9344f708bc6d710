// UTC calendar arithmetic through Julian day numbers. All intermediate
// values are 64-bit so that any record, however far its fields are out of
// range, gives a clean failure instead of an overflow.
#include <cstdint>
#include <ctime>

#include "include/korvane/crypto_str.h"

namespace {

constexpr int64_t kSecsPerDay = 86400;
// Day number of 1970-01-01.
constexpr int64_t kEpochDay = 2440588;
constexpr int64_t kMinYear = 1900;
constexpr int64_t kMaxYear = 9999;

struct Date {
  int64_t year, month, day;  // month 1..12
};

// Fliegel and Van Flandern; integer division truncates toward zero.
int64_t date_to_julian(int64_t y, int64_t m, int64_t d) {
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

Date julian_to_date(int64_t j) {
  int64_t L = j + 68569;
  int64_t n = (4 * L) / 146097;
  L = L - (146097 * n + 3) / 4;
  int64_t i = (4000 * (L + 1)) / 1461001;
  L = L - (1461 * i) / 4 + 31;
  int64_t k = (80 * L) / 2447;
  int64_t d = L - (2447 * k) / 80;
  L = k / 11;
  int64_t m = k + 2 - 12 * L;
  int64_t y = 100 * (n - 49) + i + L;
  return {y, m, d};
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// The record moved by (days, seconds) as a day number and the seconds of
// that day (0..86399). False when the day number leaves the signed 32-bit
// range the toolkit keeps day numbers in, or falls before day 0.
bool julian_adj(const struct tm &tm, int64_t offset_day, int64_t offset_sec, int64_t *pday,
                int64_t *psec) {
  int64_t days = offset_day + offset_sec / kSecsPerDay;
  int64_t secs = offset_sec % kSecsPerDay + int64_t{tm.tm_hour} * 3600 + int64_t{tm.tm_min} * 60 +
                 tm.tm_sec;
  // For a well-formed record this moves at most one day either way; a
  // record whose hours run past a day is carried whole days, so the time
  // of day written back is always a real one.
  int64_t carry = floor_div(secs, kSecsPerDay);
  days += carry;
  secs -= carry * kSecsPerDay;
  int64_t jd = date_to_julian(int64_t{tm.tm_year} + 1900, int64_t{tm.tm_mon} + 1, tm.tm_mday);
  int64_t total = jd + days;
  if (total < 0 || total > INT32_MAX) return false;
  *pday = total;
  *psec = secs;
  return true;
}

}  // namespace

extern "C" {

struct tm *KORVANE_gmtime(const time_t *timer, struct tm *result) {
  if (timer == nullptr || result == nullptr) return nullptr;
  auto t = static_cast<int64_t>(*timer);
  // Stay inside the range where day numbers are valid and years fit the
  // record; beyond it the conversion fails rather than wrapping.
  constexpr int64_t kLimit = int64_t{1} << 46;
  if (t < -kLimit || t > kLimit) return nullptr;
  int64_t day = floor_div(t, kSecsPerDay);
  int64_t secs = t - day * kSecsPerDay;
  int64_t jd = kEpochDay + day;
  if (jd < 0) return nullptr;
  Date date = julian_to_date(jd);
  result->tm_sec = static_cast<int>(secs % 60);
  result->tm_min = static_cast<int>((secs / 60) % 60);
  result->tm_hour = static_cast<int>(secs / 3600);
  result->tm_mday = static_cast<int>(date.day);
  result->tm_mon = static_cast<int>(date.month - 1);
  result->tm_year = static_cast<int>(date.year - 1900);
  result->tm_wday = static_cast<int>((jd + 1) % 7);
  result->tm_yday = static_cast<int>(jd - date_to_julian(date.year, 1, 1));
  result->tm_isdst = 0;
  return result;
}

int KORVANE_gmtime_adj(struct tm *tm, int offset_day, long offset_sec) {
  int64_t jd = 0, secs = 0;
  if (!julian_adj(*tm, offset_day, offset_sec, &jd, &secs)) return 0;
  Date date = julian_to_date(jd);
  if (date.year < kMinYear || date.year > kMaxYear) return 0;
  tm->tm_year = static_cast<int>(date.year - 1900);
  tm->tm_mon = static_cast<int>(date.month - 1);
  tm->tm_mday = static_cast<int>(date.day);
  tm->tm_hour = static_cast<int>(secs / 3600);
  tm->tm_min = static_cast<int>((secs / 60) % 60);
  tm->tm_sec = static_cast<int>(secs % 60);
  return 1;
}

int KORVANE_gmtime_diff(int *pday, int *psec, const struct tm *from, const struct tm *to) {
  int64_t from_jd = 0, from_sec = 0, to_jd = 0, to_sec = 0;
  if (!julian_adj(*from, 0, 0, &from_jd, &from_sec)) return 0;
  if (!julian_adj(*to, 0, 0, &to_jd, &to_sec)) return 0;
  int64_t diff_day = to_jd - from_jd;
  int64_t diff_sec = to_sec - from_sec;
  // Same sign for both parts.
  if (diff_day > 0 && diff_sec < 0) {
    --diff_day;
    diff_sec += kSecsPerDay;
  }
  if (diff_day < 0 && diff_sec > 0) {
    ++diff_day;
    diff_sec -= kSecsPerDay;
  }
  if (pday != nullptr) *pday = static_cast<int>(diff_day);
  if (psec != nullptr) *psec = static_cast<int>(diff_sec);
  return 1;
}

}  // extern "C"
