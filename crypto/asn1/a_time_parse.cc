// Reading and writing the text of UTCTime and GeneralizedTime values. Every
// other time function goes through this one parser and this one writer, so
// what is accepted anywhere is decided here.
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto_str.h"

namespace {

// Two-digit fields by number: century, year in century, month, day, hour,
// minute, second, offset hours, offset minutes.
constexpr int kFieldMin[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
constexpr int kFieldMax[9] = {99, 99, 12, 31, 23, 59, 59, 12, 59};
constexpr int kFieldCentury = 0;
constexpr int kFieldYear = 1;
constexpr int kFieldMonth = 2;
constexpr int kFieldDay = 3;
constexpr int kFieldHour = 4;
constexpr int kFieldMinute = 5;
constexpr int kFieldSecond = 6;
constexpr int kFieldOffsetHours = 7;
constexpr int kFieldOffsetMinutes = 8;

constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The writer's text never needs more than this ("%04d..." of a four-digit
// year is 15 characters); wider years are refused by the formatter.
constexpr int kTextRoom = 20;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Day of year and day of week (Zeller's congruence, 0 = Sunday) of the
// date in tm, whose year, month and day are already valid.
void set_day_counts(struct tm *tm) {
  const int year = tm->tm_year + 1900;
  const int mon = tm->tm_mon;
  tm->tm_yday = kDaysBeforeMonth[mon] + tm->tm_mday - 1;
  if (mon >= 2 && is_leap(year)) tm->tm_yday++;
  int m = mon + 2;
  int y_full = year;
  if (mon < 2) {
    m = mon + 14;
    y_full = year - 1;
  }
  const int c = y_full / 100;
  const int y = y_full % 100;
  tm->tm_wday = (tm->tm_mday + (13 * m) / 5 + y + y / 4 + c / 4 + 5 * c + 6) % 7;
}

// Reads two digits at a[*o]; at least one more character must follow them.
bool read_two_digits(const unsigned char *a, int l, int *o, int *value) {
  int n = 0;
  for (int k = 0; k < 2; k++) {
    if (!is_digit(a[*o])) return false;
    n = n * 10 + (a[*o] - '0');
    if (++*o >= l) return false;
  }
  *value = n;
  return true;
}

}  // namespace

extern "C" {

int krvn_asn1_time_to_tm(struct tm *tm, const ASN1_TIME *d) {
  int field_count = 0, seconds_field = 0, min_length = 0;
  if (d->type == V_ASN1_UTCTIME) {
    field_count = 6;
    seconds_field = 5;
    min_length = 13;
  } else if (d->type == V_ASN1_GENERALIZEDTIME) {
    field_count = 7;
    seconds_field = 6;
    min_length = 15;
  } else {
    return 0;
  }
  const bool strict = (d->flags & ASN1_STRING_FLAG_X509_TIME) != 0;
  const int l = d->length;
  const unsigned char *a = d->data;
  if (l < min_length || a == nullptr) return 0;

  struct tm tmp;
  memset(&tmp, 0, sizeof tmp);
  int o = 0;
  for (int i = 0; i < field_count; i++) {
    if (!strict && i == seconds_field && (a[o] == 'Z' || a[o] == '+' || a[o] == '-')) break;
    const int field = d->type == V_ASN1_UTCTIME ? i + 1 : i;
    int n = 0;
    if (!read_two_digits(a, l, &o, &n)) return 0;
    if (n < kFieldMin[field] || n > kFieldMax[field]) return 0;
    switch (field) {
      case kFieldCentury:
        tmp.tm_year = n * 100 - 1900;
        break;
      case kFieldYear:
        if (d->type == V_ASN1_UTCTIME)
          tmp.tm_year = n < 50 ? n + 100 : n;
        else
          tmp.tm_year += n;
        break;
      case kFieldMonth:
        tmp.tm_mon = n - 1;
        break;
      case kFieldDay: {
        int days = kDaysInMonth[tmp.tm_mon];
        if (tmp.tm_mon == 1 && is_leap(tmp.tm_year + 1900)) days = 29;
        if (n > days) return 0;
        tmp.tm_mday = n;
        set_day_counts(&tmp);
        break;
      }
      case kFieldHour:
        tmp.tm_hour = n;
        break;
      case kFieldMinute:
        tmp.tm_min = n;
        break;
      case kFieldSecond:
        tmp.tm_sec = n;
        break;
      default:
        return 0;
    }
  }

  // Fractional seconds are read past but not kept.
  if (d->type == V_ASN1_GENERALIZEDTIME && a[o] == '.') {
    if (strict) return 0;
    if (++o >= l) return 0;
    const int start = o;
    while (o < l && is_digit(a[o])) o++;
    if (o == start || o >= l) return 0;
  }

  if (a[o] == 'Z') {
    o++;
  } else if (!strict && (a[o] == '+' || a[o] == '-')) {
    const int sign = a[o] == '-' ? 1 : -1;
    o++;
    if (o + 4 != l) return 0;
    int hours = 0, minutes = 0;
    for (int k = 0; k < 4; k++)
      if (!is_digit(a[o + k])) return 0;
    hours = (a[o] - '0') * 10 + (a[o + 1] - '0');
    minutes = (a[o + 2] - '0') * 10 + (a[o + 3] - '0');
    if (hours < kFieldMin[kFieldOffsetHours] || hours > kFieldMax[kFieldOffsetHours]) return 0;
    if (minutes < kFieldMin[kFieldOffsetMinutes] || minutes > kFieldMax[kFieldOffsetMinutes])
      return 0;
    o += 4;
    const long offset = sign * (hours * 3600L + minutes * 60L);
    if (tm != nullptr && offset != 0) {
      if (KORVANE_gmtime_adj(&tmp, 0, offset) == 0) return 0;
      // The move may change the date; its day counts must follow it.
      set_day_counts(&tmp);
    }
  } else {
    return 0;
  }
  if (o != l) return 0;
  if (tm != nullptr) *tm = tmp;
  return 1;
}

int krvn_asn1_utctime_to_tm(struct tm *tm, const ASN1_UTCTIME *d) {
  if (d->type != V_ASN1_UTCTIME) return 0;
  return krvn_asn1_time_to_tm(tm, d);
}

ASN1_TIME *krvn_asn1_time_from_tm(ASN1_TIME *s, struct tm *ts, int type) {
  const bool utc_range = ts->tm_year >= 50 && ts->tm_year < 150;
  if (type == V_ASN1_UNDEF) {
    type = utc_range ? V_ASN1_UTCTIME : V_ASN1_GENERALIZEDTIME;
  } else if (type == V_ASN1_UTCTIME) {
    if (!utc_range) return nullptr;
  } else if (type != V_ASN1_GENERALIZEDTIME) {
    return nullptr;
  }

  if (ts->tm_mon == INT_MAX) return nullptr;
  if (type == V_ASN1_GENERALIZEDTIME && ts->tm_year > INT_MAX - 1900) return nullptr;
  // A 64-bit time value reaches years no four-digit text can hold; such a
  // text would be refused by every reader, this parser first.
  if (type == V_ASN1_GENERALIZEDTIME && (ts->tm_year < -1900 || ts->tm_year > 9999 - 1900))
    return nullptr;

  // The text is made first, so a caller's value is changed only by success.
  char text[kTextRoom];
  int n = 0;
  if (type == V_ASN1_GENERALIZEDTIME)
    n = BIO_snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", ts->tm_year + 1900,
                     ts->tm_mon + 1, ts->tm_mday, ts->tm_hour, ts->tm_min, ts->tm_sec);
  else
    n = BIO_snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", ts->tm_year % 100,
                     ts->tm_mon + 1, ts->tm_mday, ts->tm_hour, ts->tm_min, ts->tm_sec);
  // Fields far out of range do not fit; such a text is no time value, and a
  // failed count must never become the string's length.
  if (n <= 0) return nullptr;

  ASN1_TIME *tmps = s != nullptr ? s : ASN1_STRING_new();
  if (tmps == nullptr) return nullptr;
  if (ASN1_STRING_set(tmps, text, n) == 0) {
    if (tmps != s) ASN1_STRING_free(tmps);
    return nullptr;
  }
  tmps->type = type;
  return tmps;
}

}  // extern "C"
