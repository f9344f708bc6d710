// INTEGER and ENUMERATED values from and to 64-bit integers, long and big
// numbers, at the edges of each range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "int_support.h"

namespace {

using qtest::asn1_reasons;
using qtest::bytes_of;

// Passes the number through ERR_GET_REASON so that general ERR_R_ constants and plain reason
// numbers end up in the same text form as the queue's entries.
std::string r(int reason, const char *func) {
  return std::to_string(ERR_GET_REASON(static_cast<uint32_t>(reason))) + "@" + func;
}
using Reasons = std::vector<std::string>;

// The magnitude is the shortest big-endian form without a sign; the type of the ASN.1 value
// carries the sign, so 1 and -1 share 01.
struct SignedCase {
  int64_t v;
  const char *magnitude;
};
// Steps over the points where the magnitude gains a byte and where 32-bit and 64-bit ranges end.
// INT64_MIN is the odd one out: its magnitude 8000000000000000 has no positive int64_t
// counterpart, so negating it in the signed type would overflow.
constexpr SignedCase kSigned[] = {
    {0, "00"},
    {1, "01"},
    {-1, "01"},
    {127, "7f"},
    {-127, "7f"},
    {128, "80"},
    {-128, "80"},
    {255, "ff"},
    {-255, "ff"},
    {256, "0100"},
    {-256, "0100"},
    {INT32_MAX, "7fffffff"},
    {INT32_MIN, "80000000"},
    {int64_t{INT32_MAX} + 1, "80000000"},
    {int64_t{INT32_MIN} - 1, "80000001"},
    {INT64_MAX, "7fffffffffffffff"},
    {INT64_MIN + 1, "7fffffffffffffff"},
    {INT64_MIN, "8000000000000000"},
};

// Uses 32-bit bounds whatever the width of long is: 2147483648 is expected to read as -1 through
// the long getters even where long has 64 bits.
bool fits_long(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

TEST(IntegerNumbers, SignedSixtyFourBitsRoundTrip) {
  ERR_clear_error();
  for (const SignedCase &c : kSigned) {
    SCOPED_TRACE(std::to_string(c.v));
    for (int kind : {V_ASN1_INTEGER, V_ASN1_ENUMERATED}) {
      // Starts as an octet string of ten bytes, longer than any result, so the setter has to
      // replace the type and cut the length as well as write the number.
      ASN1_STRING *a = qtest::string_of(V_ASN1_OCTET_STRING, "deadbeefdeadbeefdead");
      const int set = kind == V_ASN1_INTEGER ? ASN1_INTEGER_set_int64(a, c.v)
                                             : ASN1_ENUMERATED_set_int64(a, c.v);
      ASSERT_EQ(set, 1);
      // The negative kinds are the plain ones with the V_ASN1_NEG bit added; zero gets the plain
      // kind.
      EXPECT_EQ(a->type, c.v < 0 ? (kind | V_ASN1_NEG) : kind);
      EXPECT_EQ(bytes_of(a), c.magnitude);
      int64_t back = 0;
      const int got = kind == V_ASN1_INTEGER ? ASN1_INTEGER_get_int64(&back, a)
                                             : ASN1_ENUMERATED_get_int64(&back, a);
      ASSERT_EQ(got, 1);
      EXPECT_EQ(back, c.v);
      const long as_long = kind == V_ASN1_INTEGER ? ASN1_INTEGER_get(a) : ASN1_ENUMERATED_get(a);
      // The long getters answer -1 both for a real -1 and for a number out of range, so callers
      // that must tell them apart need the 64-bit getters.
      EXPECT_EQ(as_long, fits_long(c.v) ? static_cast<long>(c.v) : -1L);
      ASN1_STRING_free(a);
    }
  }
  // The queue is cleared once before the loop, so this also shows that a long getter returning -1
  // for a number out of range records no error.
  EXPECT_EQ(asn1_reasons(), Reasons{});
}

// Covers the part of the table that fits in 32 bits, so the cast to long loses nothing even where
// long is that narrow.
TEST(IntegerNumbers, LongSettersMatchTheSixtyFourBitOnes) {
  for (const SignedCase &c : kSigned) {
    if (!fits_long(c.v)) continue;
    SCOPED_TRACE(std::to_string(c.v));
    ASN1_INTEGER *i = ASN1_STRING_type_new(V_ASN1_INTEGER);
    ASN1_ENUMERATED *e = ASN1_STRING_type_new(V_ASN1_ENUMERATED);
    ASSERT_EQ(ASN1_INTEGER_set(i, static_cast<long>(c.v)), 1);
    ASSERT_EQ(ASN1_ENUMERATED_set(e, static_cast<long>(c.v)), 1);
    EXPECT_EQ(bytes_of(i), c.magnitude);
    EXPECT_EQ(bytes_of(e), c.magnitude);
    EXPECT_EQ(i->type, c.v < 0 ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER);
    EXPECT_EQ(e->type, c.v < 0 ? V_ASN1_NEG_ENUMERATED : V_ASN1_ENUMERATED);
    ASN1_STRING_free(i);
    ASN1_STRING_free(e);
  }
}

TEST(IntegerNumbers, UnsignedSixtyFourBitsRoundTrip) {
  struct Case {
    uint64_t v;
    const char *magnitude;
  } const cases[] = {
      {0, "00"},
      {255, "ff"},
      {256, "0100"},
      {uint64_t{INT64_MAX}, "7fffffffffffffff"},
      {uint64_t{INT64_MAX} + 1, "8000000000000000"},
      {UINT64_MAX, "ffffffffffffffff"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.v));
    // Begins with the wrong kind and the wrong sign; the unsigned setter must correct both.
    ASN1_INTEGER *a = ASN1_STRING_type_new(V_ASN1_NEG_ENUMERATED);
    ASSERT_EQ(ASN1_INTEGER_set_uint64(a, c.v), 1);
    EXPECT_EQ(a->type, V_ASN1_INTEGER);
    EXPECT_EQ(bytes_of(a), c.magnitude);
    uint64_t back = 1;
    ASSERT_EQ(ASN1_INTEGER_get_uint64(&back, a), 1);
    EXPECT_EQ(back, c.v);
    ASN1_STRING_free(a);
  }
}

// The expected function names show the order of the checks. For a negative nine-byte magnitude the
// signed read reports the size, 223, while the unsigned read refuses the sign first, 226. Reason
// 224 is a number below the signed range, such as minus 8000000000000001, and 225 is another kind
// of value. Leading zeros are accepted as long as the magnitude stays within eight bytes.
TEST(IntegerNumbers, ReadsOutsideTheRangeFailWithTheirStep) {
  const int kNull = ERR_R_PASSED_NULL_PARAMETER;
  struct Case {
    int type;
    const char *magnitude;
    Reasons int64_errors;   // empty: reads back
    Reasons uint64_errors;  // empty: reads back
  } const cases[] = {
      {V_ASN1_INTEGER, "010000000000000000", {r(223, "asn1_get_uint64")}, {r(223, "asn1_get_uint64")}},
      {V_ASN1_NEG_INTEGER, "010000000000000000", {r(223, "asn1_get_uint64")}, {r(226, "asn1_string_get_uint64")}},
      {V_ASN1_INTEGER, "8000000000000000", {r(223, "asn1_get_int64")}, {}},
      {V_ASN1_INTEGER, "ffffffffffffffff", {r(223, "asn1_get_int64")}, {}},
      {V_ASN1_NEG_INTEGER, "8000000000000001", {r(224, "asn1_get_int64")}, {r(226, "asn1_string_get_uint64")}},
      {V_ASN1_NEG_INTEGER, "01", {}, {r(226, "asn1_string_get_uint64")}},
      {V_ASN1_ENUMERATED, "01", {r(225, "asn1_string_get_int64")}, {r(225, "asn1_string_get_uint64")}},
      {V_ASN1_OCTET_STRING, "01", {r(225, "asn1_string_get_int64")}, {r(225, "asn1_string_get_uint64")}},
      {V_ASN1_INTEGER, "000001", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.magnitude);
    ERR_clear_error();
    ASN1_STRING *a = qtest::string_of(c.type, c.magnitude);
    int64_t s = 0;
    uint64_t u = 0;
    EXPECT_EQ(ASN1_INTEGER_get_int64(&s, a), c.int64_errors.empty() ? 1 : 0);
    EXPECT_EQ(asn1_reasons(), c.int64_errors);
    EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, a), c.uint64_errors.empty() ? 1 : 0);
    EXPECT_EQ(asn1_reasons(), c.uint64_errors);
    if (!c.int64_errors.empty()) {
      // A read that fails in the 64-bit getter shows up as -1 in the long one.
      EXPECT_EQ(ASN1_INTEGER_get(a), -1);
    }
    ASN1_STRING_free(a);
  }
  int64_t s = 0;
  uint64_t u = 0;
  EXPECT_EQ(ASN1_INTEGER_get_int64(&s, nullptr), 0);
  EXPECT_EQ(ASN1_ENUMERATED_get_int64(&s, nullptr), 0);
  EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, nullptr), 0);
  // A null value, unlike one without a buffer, does leave a reason; both signed getters report it
  // from the same shared function.
  EXPECT_EQ(asn1_reasons(), (Reasons{r(kNull, "asn1_string_get_int64"), r(kNull, "asn1_string_get_int64"),
                                     r(kNull, "asn1_string_get_uint64")}));
  // A value without a buffer reads as nothing, quietly.
  ASN1_INTEGER *empty = ASN1_STRING_type_new(V_ASN1_INTEGER);
  EXPECT_EQ(ASN1_INTEGER_get_int64(&s, empty), 0);
  EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, empty), 0);
  EXPECT_EQ(ASN1_INTEGER_get(empty), -1);
  EXPECT_EQ(asn1_reasons(), Reasons{});
  ASN1_STRING_free(empty);
}

// Reading a value as the other kind gives -1. The magnitude 80000000 is one past INT32_MAX when
// positive and exactly INT32_MIN when negative, so just the negative one reads back. An ENUMERATED
// is also refused by its length: 0000000005 is 5, but takes five bytes.
TEST(IntegerNumbers, LongGettersOfEachKind) {
  struct Case {
    int type;
    const char *magnitude;
    long as_integer, as_enumerated;
  } const cases[] = {
      {V_ASN1_INTEGER, "05", 5, -1},
      {V_ASN1_NEG_INTEGER, "05", -5, -1},
      {V_ASN1_ENUMERATED, "05", -1, 5},
      {V_ASN1_NEG_ENUMERATED, "05", -1, -5},
      {V_ASN1_ENUMERATED, "0000000005", -1, -1},  // more than four bytes
      {V_ASN1_ENUMERATED, "80000000", -1, -1},
      {V_ASN1_NEG_ENUMERATED, "80000000", -1, INT32_MIN},
      {V_ASN1_INTEGER, "80000000", -1, -1},
      {V_ASN1_NEG_INTEGER, "80000000", INT32_MIN, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.magnitude);
    ASN1_STRING *a = qtest::string_of(c.type, c.magnitude);
    EXPECT_EQ(ASN1_INTEGER_get(a), c.as_integer);
    EXPECT_EQ(ASN1_ENUMERATED_get(a), c.as_enumerated);
    ASN1_STRING_free(a);
  }
  // Null gives 0, not the -1 of a failed read.
  EXPECT_EQ(ASN1_INTEGER_get(nullptr), 0);
  EXPECT_EQ(ASN1_ENUMERATED_get(nullptr), 0);
  ERR_clear_error();
}

// The input text may have a minus sign and an odd number of digits; the magnitude has neither, so
// 100 becomes 0100.
struct BnCase {
  const char *hex;
  const char *magnitude;
};
// The last entry has 33 digits and becomes 17 bytes, well past what the 64-bit functions can hold.
constexpr BnCase kBn[] = {
    {"0", "00"},
    {"1", "01"},
    {"-1", "01"},
    {"7F", "7f"},
    {"80", "80"},
    {"-80", "80"},
    {"FF", "ff"},
    {"100", "0100"},
    {"-100", "0100"},
    {"FFFFFFFFFFFFFFFF", "ffffffffffffffff"},
    {"-8000000000000000", "8000000000000000"},
    {"123456789ABCDEF0123456789ABCDEF01", "0123456789abcdef0123456789abcdef01"},
};

TEST(IntegerBignums, ConvertBothWaysInEachKind) {
  for (const BnCase &c : kBn) {
    SCOPED_TRACE(c.hex);
    BIGNUM *bn = nullptr;
    ASSERT_NE(BN_hex2bn(&bn, c.hex), 0);
    // The text is enough to tell the sign, as the table holds no negative zero.
    const bool neg = c.hex[0] == '-';
    for (int kind : {V_ASN1_INTEGER, V_ASN1_ENUMERATED}) {
      ASN1_STRING *a = kind == V_ASN1_INTEGER ? BN_to_ASN1_INTEGER(bn, nullptr)
                                              : BN_to_ASN1_ENUMERATED(bn, nullptr);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->type, neg ? (kind | V_ASN1_NEG) : kind);
      EXPECT_EQ(bytes_of(a), c.magnitude);
      BIGNUM *back = kind == V_ASN1_INTEGER ? ASN1_INTEGER_to_BN(a, nullptr)
                                            : ASN1_ENUMERATED_to_BN(a, nullptr);
      ASSERT_NE(back, nullptr);
      // The comparison includes the sign, so the negative type must find its way back into the big
      // number.
      EXPECT_EQ(BN_cmp(back, bn), 0);
      BN_free(back);
      ASN1_STRING_free(a);
    }
    BN_free(bn);
  }
}

// One value and one big number go through two rounds. The first turns eight octet-string bytes
// into a negative INTEGER of two; the second must wipe the sign, the kind and the old digits that
// the first left behind.
TEST(IntegerBignums, ReuseTheGivenValues) {
  BIGNUM *bn = nullptr;
  ASSERT_NE(BN_hex2bn(&bn, "-1234"), 0);
  ASN1_STRING *a = qtest::string_of(V_ASN1_OCTET_STRING, "0102030405060708");
  ASSERT_EQ(BN_to_ASN1_INTEGER(bn, a), a);
  EXPECT_EQ(a->type, V_ASN1_NEG_INTEGER);
  EXPECT_EQ(bytes_of(a), "1234");
  BIGNUM *into = BN_new();
  ASSERT_EQ(ASN1_INTEGER_to_BN(a, into), into);
  EXPECT_EQ(BN_cmp(into, bn), 0);
  // Back to zero: one byte, never negative.
  BN_zero(bn);
  ASSERT_EQ(BN_to_ASN1_ENUMERATED(bn, a), a);
  EXPECT_EQ(a->type, V_ASN1_ENUMERATED);
  EXPECT_EQ(bytes_of(a), "00");
  // The big number still holds -1234 at this point, so reading zero into it must clear both its
  // digits and its sign.
  ASSERT_EQ(ASN1_ENUMERATED_to_BN(a, into), into);
  EXPECT_TRUE(BN_is_zero(into));
  BN_free(into);
  BN_free(bn);
  ASN1_STRING_free(a);
}

// The sign does not hide the kind: a negative INTEGER is refused as an ENUMERATED in the same way
// as a plain ENUMERATED is refused as an INTEGER, each with reason 225.
TEST(IntegerBignums, KindsAreNotInterchangeable) {
  ERR_clear_error();
  ASN1_STRING *i = qtest::string_of(V_ASN1_NEG_INTEGER, "01");
  ASN1_STRING *e = qtest::string_of(V_ASN1_ENUMERATED, "01");
  EXPECT_EQ(ASN1_ENUMERATED_to_BN(i, nullptr), nullptr);
  EXPECT_EQ(ASN1_INTEGER_to_BN(e, nullptr), nullptr);
  EXPECT_EQ(asn1_reasons(), (Reasons{r(225, "asn1_string_to_bn"), r(225, "asn1_string_to_bn")}));
  ASN1_STRING_free(i);
  ASN1_STRING_free(e);
}

}  // namespace
