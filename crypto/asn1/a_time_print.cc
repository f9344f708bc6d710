// The two printed forms of a time value: "Jan  1 12:00:00 2024 GMT" and the
// ISO 8601 "2024-01-01 12:00:00Z", always of the time moved to UTC.
#include <cstdint>
#include <ctime>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/bio.h"

namespace {

// Writes a time value to a BIO as text, working from the broken-down UTC time that
// krvn_asn1_time_to_tm produces. krvn_asn1_time_print_ex does the formatting and answers 1, 0 or
// -1; ASN1_TIME_print_ex folds that into 1 or 0, and ASN1_TIME_print selects the RFC822 form.
// Fraction digits are taken from the value's own bytes, because struct tm has no field for them.
constexpr const char *kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// GeneralizedTime keeps its fraction of a second after the 14 digits.
constexpr int kFractionDot = 14;

}  // namespace

extern "C" {

int krvn_asn1_time_print_ex(BIO *bp, const ASN1_TIME *tm, unsigned long flags) {
  struct tm stm;
  // A value that cannot be parsed still leaves text in the output: -1 says that text was written,
  // 0 that even this write failed.
  if (krvn_asn1_time_to_tm(&stm, tm) == 0) return BIO_write(bp, "Bad time value", 14) > 0 ? -1 : 0;

  const char *f = nullptr;
  int f_len = 0;
  // At least one byte must follow the dot. "20240101120000.25Z" has length 18, so f starts at
  // index 15 and the scan stops at the Z with f_len 2.
  if (tm->type == V_ASN1_GENERALIZEDTIME && tm->length > kFractionDot + 1 &&
      tm->data[kFractionDot] == '.') {
    f = reinterpret_cast<const char *>(tm->data) + kFractionDot + 1;
    while (kFractionDot + 1 + f_len < tm->length && f[f_len] >= '0' && f[f_len] <= '9') ++f_len;
  }

  const int year = stm.tm_year + 1900;
  int n = 0;
  if ((flags & ASN1_DTFLGS_TYPE_MASK) == ASN1_DTFLGS_ISO8601) {
    // The digits are not terminated where they end, so the precision f_len is what keeps the Z or
    // offset after them out of the text.
    if (f_len > 0)
      n = BIO_printf(bp, "%4d-%02d-%02d %02d:%02d:%02d.%.*sZ", year, stm.tm_mon + 1, stm.tm_mday,
                     stm.tm_hour, stm.tm_min, stm.tm_sec, f_len, f);
    else
      n = BIO_printf(bp, "%4d-%02d-%02d %02d:%02d:%02dZ", year, stm.tm_mon + 1, stm.tm_mday,
                     stm.tm_hour, stm.tm_min, stm.tm_sec);
  } else {
    if (f_len > 0)
      n = BIO_printf(bp, "%s %2d %02d:%02d:%02d.%.*s %d GMT", kMonthNames[stm.tm_mon], stm.tm_mday,
                     stm.tm_hour, stm.tm_min, stm.tm_sec, f_len, f, year);
    else
      n = BIO_printf(bp, "%s %2d %02d:%02d:%02d %d GMT", kMonthNames[stm.tm_mon], stm.tm_mday,
                     stm.tm_hour, stm.tm_min, stm.tm_sec, year);
  }
  return n > 0 ? 1 : 0;
}

int ASN1_TIME_print_ex(BIO *bp, const ASN1_TIME *tm, unsigned long flags) {
  return krvn_asn1_time_print_ex(bp, tm, flags) > 0 ? 1 : 0;
}

int ASN1_TIME_print(BIO *bp, const ASN1_TIME *tm) {
  return ASN1_TIME_print_ex(bp, tm, ASN1_DTFLGS_RFC822);
}

}  // extern "C"
