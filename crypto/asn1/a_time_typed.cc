// The UTCTime and GeneralizedTime forms of the time functions: the same
// work as the ASN1_TIME ones, with the type fixed and other types refused.
#include <ctime>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/crypto_str.h"

extern "C" {

// Binds one time type to each entry point and passes the work on to shared functions. The adj, set
// and set_string calls give the wanted type to a typed helper, and set is adj with both offsets
// zero. The print calls, the UTCTime comparison and the GeneralizedTime check read the type field
// first, so their argument must not be null.
int ASN1_UTCTIME_check(const ASN1_UTCTIME *d) { return krvn_asn1_utctime_to_tm(nullptr, d); }

ASN1_UTCTIME *ASN1_UTCTIME_adj(ASN1_UTCTIME *s, time_t t, int offset_day, long offset_sec) {
  return krvn_asn1_time_adj_typed(s, t, offset_day, offset_sec, V_ASN1_UTCTIME);
}

ASN1_UTCTIME *ASN1_UTCTIME_set(ASN1_UTCTIME *s, time_t t) {
  return krvn_asn1_time_adj_typed(s, t, 0, 0, V_ASN1_UTCTIME);
}

int ASN1_UTCTIME_set_string(ASN1_UTCTIME *s, const char *str) {
  return krvn_asn1_time_set_string_typed(s, str, V_ASN1_UTCTIME);
}

int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME *s, time_t t) {
  // -2 is negative too, so a caller must test for it before it reads the sign as "earlier".
  if (s->type != V_ASN1_UTCTIME) return -2;
  return ASN1_TIME_cmp_time_t(s, t);
}

int ASN1_UTCTIME_print(BIO *bp, const ASN1_UTCTIME *tm) {
  if (tm->type != V_ASN1_UTCTIME) return 0;
  return ASN1_TIME_print(bp, tm);
}

int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME *d) {
  // krvn_asn1_time_to_tm also serves the general ASN1_TIME printer, so the type has to be settled
  // here.
  if (d->type != V_ASN1_GENERALIZEDTIME) return 0;
  return krvn_asn1_time_to_tm(nullptr, d);
}

ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME *s, time_t t,
                                               int offset_day, long offset_sec) {
  return krvn_asn1_time_adj_typed(s, t, offset_day, offset_sec, V_ASN1_GENERALIZEDTIME);
}

ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME *s, time_t t) {
  return krvn_asn1_time_adj_typed(s, t, 0, 0, V_ASN1_GENERALIZEDTIME);
}

int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME *s, const char *str) {
  return krvn_asn1_time_set_string_typed(s, str, V_ASN1_GENERALIZEDTIME);
}

int ASN1_GENERALIZEDTIME_print(BIO *bp, const ASN1_GENERALIZEDTIME *tm) {
  // Nothing is written for a wrong type, and the 0 looks the same to the caller as a failed print.
  if (tm->type != V_ASN1_GENERALIZEDTIME) return 0;
  return ASN1_TIME_print(bp, tm);
}

}  // extern "C"
