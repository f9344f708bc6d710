// Comparing certificate times against a reference time, and setting a
// time value to a moment relative to a base. Comparisons take only the
// two forms certificates may carry: UTCTime YYMMDDHHMMSSZ and
// GeneralizedTime YYYYMMDDHHMMSSZ, without offsets or fractions.
#include <cstring>

#include "include/internal/x509_vfy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// Checks form only: exact length, digits, final Z. 250101000000Z passes as a UTCTime with 12
// digits and the Z, 13 characters in all; a month of 13 would pass here too.
bool certificate_form(const ASN1_TIME *t) {
  if (t == nullptr || t->data == nullptr) return false;
  int want;
  if (t->type == V_ASN1_UTCTIME)
    want = 13;
  else if (t->type == V_ASN1_GENERALIZEDTIME)
    want = 15;
  else
    return false;
  if (t->length != want) return false;
  for (int i = 0; i < want - 1; ++i)
    if (t->data[i] < '0' || t->data[i] > '9') return false;
  return t->data[want - 1] == 'Z';
}

}  // namespace

extern "C" {

// Gives -1 when t is before the reference, 0 when equal, 1 when after and -2 when no comparison
// was possible.
int krvn_x509_cmp_time_exact(const ASN1_TIME *t, const time_t *ref) {
  if (!certificate_form(t)) return -2;
  // The cast is harmless because X509_time_adj_ex only reads through the pointer. A null ref means
  // the current time.
  ASN1_TIME *at = X509_time_adj(nullptr, 0, const_cast<time_t *>(ref));
  if (at == nullptr) return -2;
  int day = 0;
  int sec = 0;
  // The difference runs from t to the reference, so it is positive when t is earlier: 10:00:00
  // against 10:00:05 gives sec 5 and the result -1.
  const int ok = ASN1_TIME_diff(&day, &sec, t, at);
  ASN1_TIME_free(at);
  if (ok == 0) return -2;
  if (day == 0 && sec == 0) return 0;
  // ASN1_TIME_diff gives both parts the same sign.
  return day > 0 || sec > 0 ? -1 : 1;
}

// Returns buf, which must outlive the result's use, or null for the current time. A set check time
// wins over the no-check flag.
const time_t *krvn_x509_reference_time(const X509_VERIFY_PARAM *param, time_t *buf, bool *unchecked) {
  *unchecked = false;
  const unsigned long flags = param == nullptr ? 0 : param->flags;
  if ((flags & X509_V_FLAG_USE_CHECK_TIME) != 0) {
    *buf = param->check_time;
    return buf;
  }
  if ((flags & X509_V_FLAG_NO_CHECK_TIME) != 0) *unchecked = true;
  return nullptr;
}

int X509_cmp_time(const ASN1_TIME *s, time_t *t) {
  const int c = krvn_x509_cmp_time_exact(s, t);
  if (c == -2) return 0;
  // Equality counts as earlier, since 0 is taken for errors.
  return c <= 0 ? -1 : 1;
}

int X509_cmp_current_time(const ASN1_TIME *s) { return X509_cmp_time(s, nullptr); }

int X509_cmp_timeframe(const X509_VERIFY_PARAM *vpm, const ASN1_TIME *start, const ASN1_TIME *end) {
  time_t buf;
  bool unchecked;
  time_t *ref = const_cast<time_t *>(krvn_x509_reference_time(vpm, &buf, &unchecked));
  if (unchecked) return 0;
  // An end equal to the reference compares as -1 and so is already past, whereas a start equal to
  // it is accepted.
  if (end != nullptr && X509_cmp_time(end, ref) < 0) return 1;
  if (start != nullptr && X509_cmp_time(start, ref) > 0) return -1;
  return 0;
}

ASN1_TIME *X509_time_adj_ex(ASN1_TIME *s, int offset_day, long offset_sec, time_t *t) {
  const time_t base = t != nullptr ? *t : static_cast<time_t>(rt_time(nullptr));
  // An existing plain UTCTime or GeneralizedTime keeps its type. A null or multi-type string goes
  // to ASN1_TIME_adj, which picks the type by the date.
  if (s != nullptr && (s->flags & ASN1_STRING_FLAG_MSTRING) == 0) {
    if (s->type == V_ASN1_UTCTIME) return ASN1_UTCTIME_adj(s, base, offset_day, offset_sec);
    if (s->type == V_ASN1_GENERALIZEDTIME) return ASN1_GENERALIZEDTIME_adj(s, base, offset_day, offset_sec);
  }
  return ASN1_TIME_adj(s, base, offset_day, offset_sec);
}

ASN1_TIME *X509_time_adj(ASN1_TIME *s, long adj, time_t *t) { return X509_time_adj_ex(s, 0, adj, t); }

ASN1_TIME *X509_set_time_now_plus(ASN1_TIME *s, long adj) { return X509_time_adj(s, adj, nullptr); }

}  // extern "C"
