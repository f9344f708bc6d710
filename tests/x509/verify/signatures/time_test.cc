// Certificate time comparisons: only the two RFC 5280 forms are read, the
// comparison includes the reference second, and adjusting keeps the form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "include/korvane/asn1.h"
#include "include/korvane/x509_vfy.h"

namespace {

// Checks how certificate times are compared with a reference time, how a start and end pair is
// judged, and how a time is moved by an offset. Inputs are built from raw text, so malformed
// values reach the comparison unchanged. Most cases use the fixed kRef; those that read the clock
// use dates far from the present, or offsets from it, to stay stable. Note the differing results:
// for a single time 0 means unreadable, while for a pair 0 means inside the period.
struct TimeFree {
  void operator()(ASN1_TIME *t) const { ASN1_TIME_free(t); }
  void operator()(X509_VERIFY_PARAM *p) const { X509_VERIFY_PARAM_free(p); }
};
using TimePtr = std::unique_ptr<ASN1_TIME, TimeFree>;

// Stores the text as it stands, without parsing it as a time, so that invalid forms can be built.
// EXPECT is used because gtest's fatal ASSERT macros need a function returning void.
TimePtr raw_time(int type, const char *text) {
  TimePtr t(ASN1_STRING_type_new(type));
  EXPECT_EQ(ASN1_STRING_set(t.get(), text, static_cast<int>(std::strlen(text))), 1);
  return t;
}

// 2024-06-01 00:00:00 UTC.
constexpr time_t kRef = 1717200000;

struct CmpCase {
  int type;
  const char *text;
  // -1 for at or before the reference, 1 for after it, 0 for a value that cannot be read. Equality
  // therefore never gives 0.
  int expected;
};

TEST(CmpTime, FormsAndOrder) {
  const CmpCase cases[] = {
      {V_ASN1_UTCTIME, "240601000000Z", -1},  // equal counts as at or before
      {V_ASN1_UTCTIME, "240531235959Z", -1},
      {V_ASN1_UTCTIME, "240601000001Z", 1},
      {V_ASN1_GENERALIZEDTIME, "20240601000000Z", -1},
      {V_ASN1_GENERALIZEDTIME, "20240601000001Z", 1},
      {V_ASN1_GENERALIZEDTIME, "20991231235959Z", 1},
      {V_ASN1_GENERALIZEDTIME, "19500101000000Z", -1},
      // UTCTime years 50-99 are the 1900s.
      {V_ASN1_UTCTIME, "500101000000Z", -1},
      {V_ASN1_UTCTIME, "491231235959Z", 1},
      // Offsets, fractions, missing seconds and stray characters are not
      // certificate forms.
      {V_ASN1_UTCTIME, "2406010000+0100", 0},
      {V_ASN1_UTCTIME, "240601000000+0100", 0},
      {V_ASN1_UTCTIME, "2406010000Z", 0},
      {V_ASN1_UTCTIME, "24060100000AZ", 0},
      {V_ASN1_UTCTIME, "240601000000", 0},
      {V_ASN1_GENERALIZEDTIME, "20240601000000.5Z", 0},
      {V_ASN1_GENERALIZEDTIME, "20240601000000+0000", 0},
      {V_ASN1_GENERALIZEDTIME, "240601000000Z", 0},
      {V_ASN1_UTCTIME, "20240601000000Z", 0},
      {V_ASN1_UTCTIME, "241301000000Z", 0},  // month 13
      {V_ASN1_OCTET_STRING, "240601000000Z", 0},
  };
  time_t ref = kRef;
  for (const CmpCase &c : cases) {
    TimePtr t = raw_time(c.type, c.text);
    EXPECT_EQ(X509_cmp_time(t.get(), &ref), c.expected) << c.text;
  }
  // A missing time gives the same 0 as an unreadable one.
  EXPECT_EQ(X509_cmp_time(nullptr, &ref), 0);
}

TEST(CmpTime, NullReferenceIsNow) {
  TimePtr past = raw_time(V_ASN1_GENERALIZEDTIME, "20000101000000Z");
  TimePtr future = raw_time(V_ASN1_GENERALIZEDTIME, "29990101000000Z");
  EXPECT_EQ(X509_cmp_time(past.get(), nullptr), -1);
  EXPECT_EQ(X509_cmp_current_time(past.get()), -1);
  EXPECT_EQ(X509_cmp_current_time(future.get()), 1);
}

TEST(CmpTimeframe, ReferenceTimeAndFlags) {
  std::unique_ptr<X509_VERIFY_PARAM, TimeFree> param(X509_VERIFY_PARAM_new());
  // One second after kRef, while end is exactly kRef, so the two sit on either side of the
  // boundary.
  TimePtr start = raw_time(V_ASN1_UTCTIME, "240601000001Z");
  TimePtr end = raw_time(V_ASN1_UTCTIME, "240601000000Z");
  TimePtr past = raw_time(V_ASN1_UTCTIME, "200101000000Z");
  TimePtr future = raw_time(V_ASN1_GENERALIZEDTIME, "29990101000000Z");

  X509_VERIFY_PARAM_set_time(param.get(), kRef);  // sets USE_CHECK_TIME
  // An end equal to the reference compares as -1, at or before, and so the period is over.
  // krvn_x509_check_cert_time differs: it still accepts the last second.
  EXPECT_EQ(X509_cmp_timeframe(param.get(), past.get(), end.get()), 1) << "end at the reference: expired";
  EXPECT_EQ(X509_cmp_timeframe(param.get(), start.get(), future.get()), -1);
  EXPECT_EQ(X509_cmp_timeframe(param.get(), past.get(), future.get()), 0);
  // A null bound is open, so with both missing any time is inside.
  EXPECT_EQ(X509_cmp_timeframe(param.get(), nullptr, nullptr), 0);
  // The check time wins over the request not to check.
  X509_VERIFY_PARAM_set_flags(param.get(), X509_V_FLAG_NO_CHECK_TIME);
  EXPECT_EQ(X509_cmp_timeframe(param.get(), past.get(), end.get()), 1);
  X509_VERIFY_PARAM_clear_flags(param.get(), X509_V_FLAG_USE_CHECK_TIME);
  // With the check time cleared, the request not to check takes effect, and the pair that gave 1
  // above now gives 0.
  EXPECT_EQ(X509_cmp_timeframe(param.get(), past.get(), end.get()), 0);
  // No parameters: now.
  EXPECT_EQ(X509_cmp_timeframe(nullptr, past.get(), end.get()), 1);
  EXPECT_EQ(X509_cmp_timeframe(nullptr, future.get(), nullptr), -1);
}

std::string text_of(const ASN1_TIME *t) {
  return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(t)), ASN1_STRING_length(t));
}

TEST(TimeAdj, KeepsTheFormOrPicksByYear) {
  time_t base = kRef;
  // A null target makes a new time. One day and 30 seconds after 2024-06-01 00:00:00 is
  // 240602000030Z, and 2024 fits a UTCTime.
  TimePtr made(X509_time_adj_ex(nullptr, 1, 30, &base));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, V_ASN1_UTCTIME);
  EXPECT_EQ(text_of(made.get()), "240602000030Z");

  // A GeneralizedTime stays one even in a UTCTime year.
  TimePtr gen = raw_time(V_ASN1_GENERALIZEDTIME, "20000101000000Z");
  // The offset counts from base, not from the year 2000 value held before, which is overwritten:
  // 60 seconds before kRef is 23:59:00 on 31 May. The same object is returned.
  ASSERT_EQ(X509_time_adj(gen.get(), -60, &base), gen.get());
  EXPECT_EQ(gen->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(text_of(gen.get()), "20240531235900Z");

  // A UTCTime cannot hold 2050: it fails rather than change its type.
  TimePtr utc = raw_time(V_ASN1_UTCTIME, "000101000000Z");
  // 10950 days after kRef falls in May 2054, past 2049, the last year a UTCTime can express.
  EXPECT_EQ(X509_time_adj_ex(utc.get(), 365 * 30, 0, &base), nullptr);

  // A value flagged as either form takes the one its year needs.
  TimePtr any = raw_time(V_ASN1_UTCTIME, "000101000000Z");
  any->flags |= ASN1_STRING_FLAG_MSTRING;
  ASSERT_NE(X509_time_adj_ex(any.get(), 365 * 30, 0, &base), nullptr);
  EXPECT_EQ(any->type, V_ASN1_GENERALIZEDTIME);

  TimePtr now(X509_set_time_now_plus(nullptr, 0));
  ASSERT_NE(now, nullptr);
  // Equality counts as before, so a time set to now gives -1 even if the clock has not moved on
  // since.
  EXPECT_EQ(X509_cmp_current_time(now.get()), -1);
  TimePtr later(X509_set_time_now_plus(nullptr, 3600));
  EXPECT_EQ(X509_cmp_current_time(later.get()), 1);
}

}  // namespace
