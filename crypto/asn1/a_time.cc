// Time values of either type: setting from a time value or from text,
// conversion, comparison and normalisation, all over the parser and writer
// of a_time_parse.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// A value's fields, or those of the current time for a null value.
bool fields_of(const ASN1_TIME *s, struct tm *tm) { return ASN1_TIME_to_tm(s, tm) != 0; }

// Folds a day and second difference into 1, -1 or 0; (0, -30) gives -1. The positive test comes
// first, so the two parts are expected to agree in sign.
int sign_of(int day, int sec) {
  if (day > 0 || sec > 0) return 1;
  if (day < 0 || sec < 0) return -1;
  return 0;
}

// A text value over the caller's bytes, for checking before anything is
// stored; never freed.
bool text_view(const char *str, int type, uint32_t flags, ASN1_STRING *view) {
  if (str == nullptr) return false;
  const size_t n = strlen(str);
  // The view's length is an int32_t, so a longer text must be refused before the cast.
  if (n > static_cast<size_t>(INT32_MAX)) return false;
  view->length = static_cast<int32_t>(n);
  view->type = type;
  view->data = reinterpret_cast<unsigned char *>(const_cast<char *>(str));
  view->flags = flags;
  return true;
}

}  // namespace

extern "C" {

// Shared by the typed set and set_string forms of UTCTime and
// GeneralizedTime, which differ only in the type they insist on.
ASN1_TIME *krvn_asn1_time_adj_typed(ASN1_TIME *s, time_t t, int offset_day, long offset_sec,
                                    int type) {
  struct tm data;
  if (KORVANE_gmtime(&t, &data) == nullptr) return nullptr;
  // The adjustment is skipped when both offsets are zero. The writer then returns null if the type
  // is UTCTime and the year lies outside 1950 to 2049.
  if ((offset_day != 0 || offset_sec != 0) && KORVANE_gmtime_adj(&data, offset_day, offset_sec) == 0)
    return nullptr;
  return krvn_asn1_time_from_tm(s, &data, type);
}

int krvn_asn1_time_set_string_typed(ASN1_TIME *s, const char *str, int type) {
  ASN1_STRING view;
  if (!text_view(str, type, 0, &view)) return 0;
  // Parsing comes before the copy, so bad text leaves s untouched. With a null s the call is only
  // a check.
  if (krvn_asn1_time_to_tm(nullptr, &view) == 0) return 0;
  if (s != nullptr && ASN1_STRING_copy(s, &view) == 0) return 0;
  return 1;
}

ASN1_TIME *ASN1_TIME_adj(ASN1_TIME *s, time_t t, int offset_day, long offset_sec) {
  struct tm data;
  KRVN_RAISE_RETURN_IF(KORVANE_gmtime(&t, &data) == nullptr,
                       ERR_LIB_ASN1, ASN1_R_ERROR_GETTING_TIME, nullptr);
  if ((offset_day != 0 || offset_sec != 0) && KORVANE_gmtime_adj(&data, offset_day, offset_sec) == 0)
    return nullptr;
  // V_ASN1_UNDEF lets the writer choose by year: 2049 (tm_year 149) becomes UTCTime, 2050 (tm_year
  // 150) GeneralizedTime.
  return krvn_asn1_time_from_tm(s, &data, V_ASN1_UNDEF);
}

ASN1_TIME *ASN1_TIME_set(ASN1_TIME *s, time_t t) { return ASN1_TIME_adj(s, t, 0, 0); }

int ASN1_TIME_check(const ASN1_TIME *t) {
  if (t->type != V_ASN1_UTCTIME && t->type != V_ASN1_GENERALIZEDTIME) return 0;
  return krvn_asn1_time_to_tm(nullptr, t);
}

int ASN1_TIME_to_tm(const ASN1_TIME *s, struct tm *tm) {
  // A null value stands for the current time; the diff and compare functions inherit this through
  // fields_of.
  if (s == nullptr) {
    struct tm now_tm;
    memset(&now_tm, 0, sizeof now_tm);
    const time_t now = static_cast<time_t>(rt_time(nullptr));
    if (KORVANE_gmtime(&now, &now_tm) == nullptr) return 0;
    if (tm != nullptr) *tm = now_tm;
    return 1;
  }
  return krvn_asn1_time_to_tm(tm, s);
}

ASN1_GENERALIZEDTIME *ASN1_TIME_to_generalizedtime(const ASN1_TIME *t,
                                                   ASN1_GENERALIZEDTIME **out) {
  struct tm tm;
  if (!fields_of(t, &tm)) return nullptr;
  // A value already in *out is rewritten in place, otherwise a new one is made. *out is assigned
  // only on success. The UTCTime text 491231235959Z comes out as 20491231235959Z.
  ASN1_GENERALIZEDTIME *target = out != nullptr ? *out : nullptr;
  ASN1_GENERALIZEDTIME *ret = krvn_asn1_time_from_tm(target, &tm, V_ASN1_GENERALIZEDTIME);
  if (out != nullptr && ret != nullptr) *out = ret;
  return ret;
}

int ASN1_TIME_set_string(ASN1_TIME *s, const char *str) {
  // A GeneralizedTime text cannot pass as UTCTime: in 20120101000000Z the first twelve digits
  // parse, but a digit follows where the parser needs Z or an offset.
  if (ASN1_UTCTIME_set_string(s, str) != 0) return 1;
  return ASN1_GENERALIZEDTIME_set_string(s, str);
}

int ASN1_TIME_set_string_X509(ASN1_TIME *s, const char *str) {
  ASN1_STRING t;
  // The X509 flag makes the parser strict: seconds are required, and fractions and numeric offsets
  // are refused.
  if (!text_view(str, V_ASN1_UTCTIME, ASN1_STRING_FLAG_X509_TIME, &t)) return 0;
  struct tm tm;
  if (krvn_asn1_time_to_tm(&tm, &t) == 0) {
    t.type = V_ASN1_GENERALIZEDTIME;
    if (krvn_asn1_time_to_tm(&tm, &t) == 0) return 0;
  }
  if (s == nullptr) return 1;

  // RFC 5280 wants UTCTime for 1950 to 2049: drop the century digits.
  unsigned char *copy = nullptr;
  if (t.type == V_ASN1_GENERALIZEDTIME && tm.tm_year >= 50 && tm.tm_year < 150) {
    // 20250101000000Z has 15 characters and becomes 250101000000Z with 13. The caller's text is
    // not altered, since the shortened form gets its own buffer.
    const int32_t n = t.length - 2;
    copy = static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(n) + 1));
    if (copy == nullptr) return 0;
    memcpy(copy, t.data + 2, static_cast<size_t>(n));
    t.data = copy;
    t.length = n;
    t.type = V_ASN1_UTCTIME;
  }
  const int rv = ASN1_STRING_copy(s, &t);
  // Freed only after ASN1_STRING_copy, because t.data may point into this buffer.
  KRVN_free(copy);
  return rv != 0 ? 1 : 0;
}

int ASN1_TIME_normalize(ASN1_TIME *s) {
  if (s == nullptr) return 0;
  struct tm tm;
  if (krvn_asn1_time_to_tm(&tm, s) == 0) return 0;
  // The fields are already in tm, so s can be overwritten. 2501010130+0100 becomes 250101003000Z:
  // the offset is folded into UTC and the seconds are written out.
  return krvn_asn1_time_from_tm(s, &tm, V_ASN1_UNDEF) != nullptr ? 1 : 0;
}

int ASN1_TIME_diff(int *pday, int *psec, const ASN1_TIME *from, const ASN1_TIME *to) {
  struct tm tm_from, tm_to;
  if (!fields_of(from, &tm_from) || !fields_of(to, &tm_to)) return 0;
  return KORVANE_gmtime_diff(pday, psec, &tm_from, &tm_to);
}

int ASN1_TIME_compare(const ASN1_TIME *a, const ASN1_TIME *b) {
  int day = 0, sec = 0;
  // The arguments are swapped so that a later a gives 1. Failure is -2, because -1 already means
  // that a is earlier.
  if (ASN1_TIME_diff(&day, &sec, b, a) == 0) return -2;
  return sign_of(day, sec);
}

int ASN1_TIME_cmp_time_t(const ASN1_TIME *s, time_t t) {
  struct tm stm, ttm;
  if (!fields_of(s, &stm)) return -2;
  if (KORVANE_gmtime(&t, &ttm) == nullptr) return -2;
  int day = 0, sec = 0;
  // t is the starting point, so the result is 1 when s is later than t.
  if (KORVANE_gmtime_diff(&day, &sec, &ttm, &stm) == 0) return -2;
  return sign_of(day, sec);
}

}  // extern "C"
