/*
 * Checks how parameter records convert to and from native integers and doubles, and that a value
 * which does not fit exactly is refused rather than cut or rounded. Two tables drive most of it:
 * GetTable fills a record and calls the getter its row names, while SetTable calls a setter
 * through call() and inspects the record's bytes. Rows write integers most significant byte first,
 * and the helpers turn them into the machine's order. Each row is a test of its own that starts
 * with an empty error queue, so its reason can be checked exactly. Separate tests cover setters
 * without storage, null arguments, the function named by an error, and the limits of the native
 * types.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "param_support.h"

namespace {

using ptest::Bytes;
using ptest::native;

// From 2^53 on, a double can no longer tell every integer from its neighbours. The rows accept
// integers up to 2^53-1 in size and refuse 2^53 itself, although that one value would be exact. In
// the other direction a double of 2^53 is stored into an integer record.
constexpr double kTwo53 = 9007199254740992.0;

// Base of both table fixtures. The cleared queue matters to the success checks, which expect no
// error at all.
class ParamConv : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// A record over `storage`, holding an integer written big-endian in `be`
// (stored in the machine's order) or a double.
struct Source {
  uint32_t type;
  // Its length becomes the record's size, at most 16 as that is the test's storage. Empty for a
  // real record.
  Bytes be;
  double real = 0;
};

enum class Get { I32, U32, I64, U64, Dbl };

// One getter call on one record. A row with a reason expects the target variable to be unchanged,
// so its value fields are not looked at.
struct GetCase {
  const char *what;
  Source src;
  Get getter;
  int reason;       // 0: succeeds
  // Unsigned 64-bit results above INT64_MAX appear negative here: 2^64-1 is written as -1 and 2^63
  // as INT64_MIN.
  int64_t value;    // expected integer (unsigned results as their bit pattern)
  double dvalue = 0;
};

constexpr int kTooLarge = CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION;
constexpr int kInexact = CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
constexpr int kNegative = CRYPTO_R_PARAM_UNSIGNED_INTEGER_NEGATIVE_VALUE_UNSUPPORTED;
constexpr int kIncompatible = CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
constexpr int kFloatFormat = CRYPTO_R_PARAM_UNSUPPORTED_FLOATING_POINT_FORMAT;

// These three build a row's record from its bytes or its double, with the matching type.
Source sint(Bytes be) { return {KRVN_PARAM_INTEGER, std::move(be)}; }
Source uint(Bytes be) { return {KRVN_PARAM_UNSIGNED_INTEGER, std::move(be)}; }
Source real(double d) { return {KRVN_PARAM_REAL, {}, d}; }

// In the names, s8 is a signed record of 8 bytes and u4 an unsigned one of 4; "generic" marks
// sizes other than 4 and 8. Wider records pass when the bytes dropped only repeat the sign or are
// zero. The s9 row holds 2^63: dropping its leading zero would leave 0x80 on top and read as
// -2^63, so it is refused. A real with a fraction gives kTooLarge from the int32 getter but
// kInexact from the other integer getters, and 2- or 16-byte integers do not convert to double in
// the same way they do to integers.
const GetCase kGetCases[] = {
    // 32-bit signed
    {"s4 -> i32", sint({0xFF, 0xFF, 0xFF, 0xFE}), Get::I32, 0, -2},
    {"s8 min32 -> i32", sint({0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}), Get::I32, 0, INT32_MIN},
    {"s8 below min32 -> i32", sint({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}), Get::I32,
     kTooLarge, 0},
    {"s8 2^31 -> i32", sint({0, 0, 0, 0, 0x80, 0, 0, 0}), Get::I32, kTooLarge, 0},
    {"u4 2^31-1 -> i32", uint({0x7F, 0xFF, 0xFF, 0xFF}), Get::I32, 0, INT32_MAX},
    {"u4 2^31 -> i32", uint({0x80, 0, 0, 0}), Get::I32, kTooLarge, 0},
    {"u8 2^32 -> i32", uint({0, 0, 0, 1, 0, 0, 0, 0}), Get::I32, kTooLarge, 0},
    {"real 3.0 -> i32", real(3.0), Get::I32, 0, 3},
    {"real 2.5 -> i32", real(2.5), Get::I32, kTooLarge, 0},
    {"real -2^31 -> i32", real(-2147483648.0), Get::I32, 0, INT32_MIN},
    {"real 2^31 -> i32", real(2147483648.0), Get::I32, kTooLarge, 0},
    {"s2 -> i32 (generic)", sint({0xFF, 0x80}), Get::I32, 0, -128},
    {"s5 -> i32 dropped bytes not sign", sint({0x01, 0, 0, 0, 0}), Get::I32, kTooLarge, 0},
    {"u1 -> i32 (generic)", uint({0xFF}), Get::I32, 0, 255},
    // 32-bit unsigned
    {"u4 max -> u32", uint({0xFF, 0xFF, 0xFF, 0xFF}), Get::U32, 0, UINT32_MAX},
    {"u8 2^32 -> u32", uint({0, 0, 0, 1, 0, 0, 0, 0}), Get::U32, kTooLarge, 0},
    {"s4 -1 -> u32", sint({0xFF, 0xFF, 0xFF, 0xFF}), Get::U32, kNegative, 0},
    {"s8 -1 -> u32", sint({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Get::U32, kNegative, 0},
    {"s8 2^32 -> u32", sint({0, 0, 0, 1, 0, 0, 0, 0}), Get::U32, kTooLarge, 0},
    {"s8 2^32-1 -> u32", sint({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), Get::U32, 0, UINT32_MAX},
    {"real 3.0 -> u32", real(3.0), Get::U32, 0, 3},
    {"real 2.5 -> u32", real(2.5), Get::U32, kInexact, 0},
    {"real -1 -> u32", real(-1.0), Get::U32, kInexact, 0},
    {"real 2^32 -> u32", real(4294967296.0), Get::U32, kInexact, 0},
    {"s3 negative -> u32 (generic)", sint({0xFF, 0, 0}), Get::U32, kNegative, 0},
    {"u6 -> u32 (generic)", uint({0, 0, 0x12, 0x34, 0x56, 0x78}), Get::U32, 0, 0x12345678},
    // 64-bit signed
    {"s4 -> i64 sign-extended", sint({0x80, 0, 0, 0}), Get::I64, 0, INT32_MIN},
    {"u4 -> i64 zero-extended", uint({0x80, 0, 0, 0}), Get::I64, 0, 0x80000000LL},
    {"u8 2^63 -> i64", uint({0x80, 0, 0, 0, 0, 0, 0, 0}), Get::I64, kTooLarge, 0},
    {"u8 2^63-1 -> i64", uint({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Get::I64, 0,
     INT64_MAX},
    {"s16 -5 -> i64", sint({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFB}),
     Get::I64, 0, -5},
    {"s16 2^64 -> i64", sint({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}), Get::I64, kTooLarge,
     0},
    {"s9 sign bit kept wrong -> i64", sint({0, 0x80, 0, 0, 0, 0, 0, 0, 0}), Get::I64, kTooLarge, 0},
    {"real -2^63 -> i64", real(-9223372036854775808.0), Get::I64, 0, INT64_MIN},
    {"real 2^63 -> i64", real(9223372036854775808.0), Get::I64, kInexact, 0},
    {"real 0.5 -> i64", real(0.5), Get::I64, kInexact, 0},
    // 64-bit unsigned
    {"s4 -> u64", sint({0, 0, 0, 7}), Get::U64, 0, 7},
    {"s4 negative -> u64", sint({0xFF, 0xFF, 0xFF, 0xF9}), Get::U64, kNegative, 0},
    {"s8 negative -> u64", sint({0x80, 0, 0, 0, 0, 0, 0, 0}), Get::U64, kNegative, 0},
    {"u8 max -> u64", uint({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Get::U64, 0, -1},
    {"u16 high bytes zero -> u64", uint({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}),
     Get::U64, 0, 0x102},
    {"u16 non-zero in first eight -> u64", uint({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
     Get::U64, kTooLarge, 0},
    {"real 2^63 -> u64", real(9223372036854775808.0), Get::U64, 0, INT64_MIN},
    {"real 2^64 -> u64", real(18446744073709551616.0), Get::U64, kInexact, 0},
    {"real -0.5 -> u64", real(-0.5), Get::U64, kInexact, 0},
    // doubles
    {"s4 -> double", sint({0xFF, 0xFF, 0xFF, 0xFF}), Get::Dbl, 0, 0, -1.0},
    {"u4 -> double", uint({0xFF, 0xFF, 0xFF, 0xFF}), Get::Dbl, 0, 0, 4294967295.0},
    {"s8 2^53-1 -> double", sint({0, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Get::Dbl, 0, 0,
     kTwo53 - 1},
    {"s8 -(2^53-1) -> double", sint({0xFF, 0xE0, 0, 0, 0, 0, 0, 1}), Get::Dbl, 0, 0, -(kTwo53 - 1)},
    {"s8 2^53 -> double", sint({0, 0x20, 0, 0, 0, 0, 0, 0}), Get::Dbl, kInexact, 0},
    {"s8 min -> double", sint({0x80, 0, 0, 0, 0, 0, 0, 0}), Get::Dbl, kInexact, 0},
    {"u8 2^53 -> double", uint({0, 0x20, 0, 0, 0, 0, 0, 0}), Get::Dbl, kInexact, 0},
    {"s2 -> double (no generic path)", sint({0, 1}), Get::Dbl, kIncompatible, 0},
    {"real -> double", real(0.25), Get::Dbl, 0, 0, 0.25},
};

class GetTable : public ParamConv, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetTable, ConvertsOrRefusesWithItsReason) {
  const GetCase &c = GetParam();
  // Sixteen bytes hold the widest row, and the alignment suits records read as a whole 8-byte
  // integer or double.
  alignas(8) unsigned char storage[16] = {};
  // Size 8 is right for a double; integer rows replace it below with their own length.
  KRVN_PARAM p{"v", c.src.type, storage, 8, KRVN_PARAM_NOT_MODIFIED};
  if (c.src.type == KRVN_PARAM_REAL) {
    std::memcpy(storage, &c.src.real, sizeof c.src.real);
  } else {
    Bytes n = native(c.src.be);
    std::memcpy(storage, n.data(), n.size());
    p.data_size = static_cast<uint32_t>(n.size());
  }
  // The sentinels show that a refused value leaves the variable alone.
  int32_t i32 = 0x5A5A;
  uint32_t u32 = 0x5A5A;
  int64_t i64 = 0x5A5A;
  uint64_t u64 = 0x5A5A;
  double d = 1234.5;
  int ok = 0;
  int64_t got = 0;
  // The comma runs the getter before `got` copies the variable, so `got` holds the result, or the
  // sentinel after a refusal. The uint32 value widens without a sign, while the uint64 cast keeps
  // the bits: 2^64-1 becomes -1, as its row expects.
  switch (c.getter) {
    case Get::I32: ok = KRVN_PARAM_get_int32(&p, &i32), got = i32; break;
    case Get::U32: ok = KRVN_PARAM_get_uint32(&p, &u32), got = u32; break;
    case Get::I64: ok = KRVN_PARAM_get_int64(&p, &i64), got = i64; break;
    case Get::U64: ok = KRVN_PARAM_get_uint64(&p, &u64), got = static_cast<int64_t>(u64); break;
    case Get::Dbl: ok = KRVN_PARAM_get_double(&p, &d); break;
  }
  if (c.reason == 0) {
    ASSERT_EQ(ok, 1) << "reason " << ptest::last_reason();
    // An exact comparison is right here, because a conversion that would round is refused.
    if (c.getter == Get::Dbl) {
      EXPECT_EQ(d, c.dvalue);
    } else {
      EXPECT_EQ(got, c.value);
    }
    // A getter that succeeds must not leave an error behind, for instance from a path it tried
    // first.
    EXPECT_EQ(ERR_peek_error(), 0u);
  } else {
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(ptest::last_reason(), c.reason);
    EXPECT_EQ(ptest::last_lib(), ERR_LIB_CRYPTO);
    if (c.getter == Get::Dbl) {
      EXPECT_EQ(d, 1234.5);
    } else {
      EXPECT_EQ(got, 0x5A5A);
    }
  }
}

// Turns each row into a test with its own SetUp, so an error from one row cannot reach the next.
INSTANTIATE_TEST_SUITE_P(Getters, GetTable, ::testing::ValuesIn(kGetCases));

enum class Set { I32, U32, I64, U64, Dbl };

// One setter call on zeroed storage. Integer setters take `value` and the double setter takes
// `dvalue`; the other one is ignored.
struct SetCase {
  const char *what;
  uint32_t type;
  uint32_t size;
  Set setter;
  int64_t value;  // unsigned setters take its bit pattern
  double dvalue;
  int reason;
  // A stored value reports the record's size. One that is too large reports the width of the
  // setter's own type: 40000 from an int32 into two bytes reports 4. Integer setters report 0 for
  // a negative number into an unsigned record, while the double setter reports 8 for its refusals.
  uint32_t rs;     // return_size after the call
  // After a refusal these are zeros, the storage's content before the call.
  Bytes be;        // expected integer record, big-endian; empty for a real record
  double stored = 0;
};

constexpr uint32_t S = KRVN_PARAM_INTEGER;
constexpr uint32_t U = KRVN_PARAM_UNSIGNED_INTEGER;
constexpr uint32_t R = KRVN_PARAM_REAL;

// The limit depends on the record's sign as well as its size. 0xFFFF fits two bytes but would read
// back from a signed record as -1, so only values up to 0x7FFF go into s2. An int64 of 2^32-1 fits
// u4, and one more does not. Doubles must be whole and in range: 2.5, 1e300 and NaN are refused as
// inexact, while 2^31 into s4 is too large. The double setter takes no 2-byte record, although the
// integer setters do.
const SetCase kSetCases[] = {
    {"i32 -2 into s4", S, 4, Set::I32, -2, 0, 0, 4, {0xFF, 0xFF, 0xFF, 0xFE}},
    {"i32 -2 into s8", S, 8, Set::I32, -2, 0, 0, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
    {"i32 -2 into s2 (generic)", S, 2, Set::I32, -2, 0, 0, 2, {0xFF, 0xFE}},
    {"i32 40000 into s2", S, 2, Set::I32, 40000, 0, kTooLarge, 4, {0, 0}},
    {"i32 -1 into u4", U, 4, Set::I32, -1, 0, kIncompatible, 0, {0, 0, 0, 0}},
    {"i32 7 into u8", U, 8, Set::I32, 7, 0, 0, 8, {0, 0, 0, 0, 0, 0, 0, 7}},
    {"i32 300 into u1", U, 1, Set::I32, 300, 0, kTooLarge, 4, {0}},
    {"i32 5 into u3 (generic)", U, 3, Set::I32, 5, 0, 0, 3, {0, 0, 5}},
    {"i32 -3 into real", R, 8, Set::I32, -3, 0, 0, 8, {}, -3.0},
    {"i32 into real of size 4", R, 4, Set::I32, 1, 0, kFloatFormat, 8, {}, 0},
    {"i32 into octets", KRVN_PARAM_OCTET_STRING, 4, Set::I32, 1, 0, kIncompatible, 0, {0, 0, 0, 0}},
    {"u32 2^31 into s4", S, 4, Set::U32, 0x80000000LL, 0, kTooLarge, 4, {0, 0, 0, 0}},
    {"u32 2^31 into s8", S, 8, Set::U32, 0x80000000LL, 0, 0, 8, {0, 0, 0, 0, 0x80, 0, 0, 0}},
    {"u32 max into u8", U, 8, Set::U32, 0xFFFFFFFFLL, 0, 0, 8, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"u32 0xFFFF into s2", S, 2, Set::U32, 0xFFFF, 0, kTooLarge, 4, {0, 0}},
    {"u32 0x7FFF into s2", S, 2, Set::U32, 0x7FFF, 0, 0, 2, {0x7F, 0xFF}},
    {"i64 2^31 into s4", S, 4, Set::I64, 0x80000000LL, 0, kTooLarge, 8, {0, 0, 0, 0}},
    {"i64 min32 into s4", S, 4, Set::I64, INT32_MIN, 0, 0, 4, {0x80, 0, 0, 0}},
    {"i64 2^32-1 into u4", U, 4, Set::I64, 0xFFFFFFFFLL, 0, 0, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"i64 2^32 into u4", U, 4, Set::I64, 0x100000000LL, 0, kTooLarge, 8, {0, 0, 0, 0}},
    {"i64 -1 into u8", U, 8, Set::I64, -1, 0, kIncompatible, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"i64 -1 into s12 (generic)", S, 12, Set::I64, -1, 0, 0, 12,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"i64 2^53 into real", R, 8, Set::I64, int64_t{1} << 53, 0, kInexact, 8, {}, 0},
    {"i64 2^53-1 into real", R, 8, Set::I64, (int64_t{1} << 53) - 1, 0, 0, 8, {}, kTwo53 - 1},
    {"i64 -(2^53) into real", R, 8, Set::I64, -(int64_t{1} << 53), 0, kInexact, 8, {}, 0},
    {"u64 2^31 into s4", S, 4, Set::U64, 0x80000000LL, 0, kTooLarge, 8, {0, 0, 0, 0}},
    {"u64 2^63 into s8", S, 8, Set::U64, INT64_MIN, 0, kTooLarge, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"u64 max into u8", U, 8, Set::U64, -1, 0, 0, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"u64 2^32 into u4", U, 4, Set::U64, 0x100000000LL, 0, kTooLarge, 8, {0, 0, 0, 0}},
    {"u64 2^53 into real", R, 8, Set::U64, int64_t{1} << 53, 0, kInexact, 8, {}, 0},
    {"u64 2^32 into u5 (generic)", U, 5, Set::U64, int64_t{1} << 32, 0, 0, 5, {1, 0, 0, 0, 0}},
    {"double 2^53 into s8", S, 8, Set::Dbl, 0, kTwo53, 0, 8, {0, 0x20, 0, 0, 0, 0, 0, 0}},
    {"double -2^31 into s4", S, 4, Set::Dbl, 0, -2147483648.0, 0, 4, {0x80, 0, 0, 0}},
    {"double 2^31 into s4", S, 4, Set::Dbl, 0, 2147483648.0, kTooLarge, 8, {0, 0, 0, 0}},
    {"double 2.5 into s8", S, 8, Set::Dbl, 0, 2.5, kInexact, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"double 1e300 into s8", S, 8, Set::Dbl, 0, 1e300, kInexact, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"double 3 into s2", S, 2, Set::Dbl, 0, 3.0, kIncompatible, 8, {0, 0}},
    {"double -1 into u4", U, 4, Set::Dbl, 0, -1.0, kInexact, 8, {0, 0, 0, 0}},
    {"double 2^32-1 into u4", U, 4, Set::Dbl, 0, 4294967295.0, 0, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"double 2^32 into u4", U, 4, Set::Dbl, 0, 4294967296.0, kTooLarge, 8, {0, 0, 0, 0}},
    {"double 2^63 into u8", U, 8, Set::Dbl, 0, 9223372036854775808.0, 0, 8,
     {0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"double NaN into s8", S, 8, Set::Dbl, 0, std::numeric_limits<double>::quiet_NaN(), kInexact, 8,
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"double into real", R, 8, Set::Dbl, 0, 0.125, 0, 8, {}, 0.125},
};

class SetTable : public ParamConv, public ::testing::WithParamInterface<SetCase> {};

// The casts give each setter the row's bit pattern in its own type, so a value of -1 reaches the
// uint64 setter as 2^64-1.
int call(const SetCase &c, KRVN_PARAM *p) {
  switch (c.setter) {
    case Set::I32: return KRVN_PARAM_set_int32(p, static_cast<int32_t>(c.value));
    case Set::U32: return KRVN_PARAM_set_uint32(p, static_cast<uint32_t>(c.value));
    case Set::I64: return KRVN_PARAM_set_int64(p, c.value);
    case Set::U64: return KRVN_PARAM_set_uint64(p, static_cast<uint64_t>(c.value));
    case Set::Dbl: return KRVN_PARAM_set_double(p, c.dvalue);
  }
  // Neither 0 nor 1, so a row with an unknown setter fails whichever result it expects.
  return -1;
}

TEST_P(SetTable, StoresOrRefusesWithoutTouchingTheStorage) {
  const SetCase &c = GetParam();
  alignas(8) unsigned char storage[16] = {};
  KRVN_PARAM p{"v", c.type, storage, c.size, KRVN_PARAM_NOT_MODIFIED};
  int ok = call(c, &p);
  EXPECT_EQ(ok, c.reason == 0 ? 1 : 0);
  if (c.reason != 0) {
    EXPECT_EQ(ptest::last_reason(), c.reason);
  }
  // Checked after refusals too, since return_size is how a caller learns what size would have
  // worked.
  EXPECT_EQ(p.return_size, c.rs);
  // Reads all eight bytes even when the record claims four. In that row the setter must refuse, so
  // the zeroed storage still reads as 0.0.
  if (c.type == R) {
    double d;
    std::memcpy(&d, storage, sizeof d);
    EXPECT_EQ(d, c.stored);
  } else {
    EXPECT_EQ(ptest::as_big_endian(storage, c.be.size()), c.be);
  }
  // Catches a setter that writes its own width instead of the record's, such as eight bytes of an
  // int64 into a 4-byte record.
  for (size_t i = c.size; i < sizeof storage; ++i) ASSERT_EQ(storage[i], 0) << "beyond the record";
}

INSTANTIATE_TEST_SUITE_P(Setters, SetTable, ::testing::ValuesIn(kSetCases));

TEST_F(ParamConv, ASetterWithoutStorageReportsTheSizeItNeeds) {
  struct {
    uint32_t type;
    Set setter;
    uint32_t rs;
  } cases[] = {{S, Set::I32, 4}, {R, Set::I32, 8}, {U, Set::U32, 4}, {S, Set::I64, 8},
               {R, Set::U64, 8}, {U, Set::Dbl, 8}, {R, Set::Dbl, 8}};
  for (auto &c : cases) {
    // With null data the size of 2 must not count: the call succeeds and reports what to allocate.
    // For integer records that is the width of the setter's type, and for real records it is 8.
    KRVN_PARAM p{"v", c.type, nullptr, 2, KRVN_PARAM_NOT_MODIFIED};
    // Exists only to go through call(), which reads the setter and the two values. Both are 1, a
    // value that each record type can hold.
    SetCase sc{"", c.type, 2, c.setter, 1, 1.0, 0, 0, {}};
    EXPECT_EQ(call(sc, &p), 1);
    EXPECT_EQ(p.return_size, c.rs);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ParamConv, NullArgumentsAreRefused) {
  int32_t v = 0;
  int64_t w = 0;
  double d = 0;
  KRVN_PARAM no_data{"v", S, nullptr, 4, 0};
  EXPECT_EQ(KRVN_PARAM_get_int32(nullptr, &v), 0);
  EXPECT_EQ(KRVN_PARAM_get_int64(&no_data, &w), 0);
  EXPECT_EQ(KRVN_PARAM_get_double(&no_data, &d), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  // Size 3 is neither 4 nor 8, so this goes through the generic conversion, which must also refuse
  // null data before it copies.
  KRVN_PARAM odd_no_data{"v", S, nullptr, 3, 0};
  EXPECT_EQ(KRVN_PARAM_get_int32(&odd_no_data, &v), 0);
  EXPECT_EQ(KRVN_PARAM_set_int32(nullptr, 1), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  int32_t storage = 0;
  KRVN_PARAM p{"v", S, &storage, 4, 0};
  EXPECT_EQ(KRVN_PARAM_get_int32(&p, nullptr), 0);
  EXPECT_EQ(KRVN_PARAM_get_int(&p, nullptr), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(ParamConv, AFailedNarrowingNamesTheCopyAndTheModule) {
  // Two bytes lead the 32-bit and 64-bit calls below to the generic copy. 40000 is above 32767,
  // the most a signed 16-bit record can hold, and copy_integer is the function that reports it.
  alignas(8) unsigned char storage[2] = {};
  KRVN_PARAM p{"v", S, storage, 2, 0};
  EXPECT_EQ(KRVN_PARAM_set_int32(&p, 40000), 0);
  EXPECT_EQ(ptest::last_func(), "copy_integer");
  EXPECT_EQ(ptest::last_file(), "crypto/params");
  ERR_clear_error();
  EXPECT_EQ(KRVN_PARAM_set_int64(&p, -1), 1);
  int32_t v = 0;
  // Reads the two 0xFF bytes that the set call has just stored. The sign has to be extended over
  // the missing bytes, or the result would be 65535.
  KRVN_PARAM n{"v", S, storage, 2, 0};
  ASSERT_EQ(KRVN_PARAM_get_int32(&n, &v), 1);
  EXPECT_EQ(v, -1);
  // The same storage seen as unsigned accepts 0, which has no sign to lose.
  KRVN_PARAM u{"v", U, storage, 2, 0};
  EXPECT_EQ(KRVN_PARAM_set_int32(&u, 0), 1);
  ERR_clear_error();
  KRVN_PARAM neg{"v", S, storage, 2, 0};
  // Both bytes are equal, so the record is -1 in either byte order and needs no call to native().
  storage[0] = storage[1] = 0xFF;
  uint32_t uv = 0;
  EXPECT_EQ(KRVN_PARAM_get_uint32(&neg, &uv), 0);
  EXPECT_EQ(ptest::last_func(), "unsigned_from_signed");
}

// int, long, size and the time value go through the 32-bit or 64-bit
// conversions of their own width, in both directions.
TEST_F(ParamConv, NativeWidthsRoundTripAtTheirLimits) {
  // Shared by the blocks below, each of which sets its record before reading it.
  alignas(8) unsigned char storage[8] = {};
  {
    KRVN_PARAM p{"v", S, storage, sizeof(long), 0};
    ASSERT_EQ(KRVN_PARAM_set_long(&p, std::numeric_limits<long>::min()), 1);
    long v = 0;
    ASSERT_EQ(KRVN_PARAM_get_long(&p, &v), 1);
    EXPECT_EQ(v, std::numeric_limits<long>::min());
    int i = 0;
    // The record holds the lowest long. It fits an int only where both types have the same width,
    // so the expected result is computed from the sizes.
    EXPECT_EQ(KRVN_PARAM_get_int(&p, &i), sizeof(long) == sizeof(int) ? 1 : 0);
  }
  {
    KRVN_PARAM p{"v", U, storage, sizeof(size_t), 0};
    ASSERT_EQ(KRVN_PARAM_set_size_t(&p, SIZE_MAX), 1);
    size_t v = 0;
    ASSERT_EQ(KRVN_PARAM_get_size_t(&p, &v), 1);
    EXPECT_EQ(v, SIZE_MAX);
    unsigned long ul = 0;
    ASSERT_EQ(KRVN_PARAM_get_ulong(&p, &ul), 1);
    EXPECT_EQ(ul, static_cast<unsigned long>(SIZE_MAX));
    unsigned int ui = 0;
    // SIZE_MAX is likewise too large for an unsigned int wherever size_t is wider.
    EXPECT_EQ(KRVN_PARAM_get_uint(&p, &ui), sizeof(size_t) == sizeof(unsigned) ? 1 : 0);
  }
  {
    KRVN_PARAM p{"v", S, storage, sizeof(time_t), 0};
    // A negative time shows that the value travels as signed: -86400 has to come back unchanged.
    ASSERT_EQ(KRVN_PARAM_set_time_t(&p, -86400), 1);
    time_t t = 0;
    ASSERT_EQ(KRVN_PARAM_get_time_t(&p, &t), 1);
    EXPECT_EQ(t, -86400);
  }
  {
    KRVN_PARAM p{"v", U, storage, 4, 0};
    // 4000000000 is above INT32_MAX, 2147483647, but below 2^32, so it fits only when treated as
    // unsigned. The next call stores it again from an unsigned long, which may be wider than the
    // record.
    ASSERT_EQ(KRVN_PARAM_set_uint(&p, 4000000000u), 1);
    ASSERT_EQ(KRVN_PARAM_set_ulong(&p, 4000000000ul), 1);
    // A signed setter may write into an unsigned record as long as the value is not negative. It
    // replaces the earlier value, so 5 is what is read back.
    ASSERT_EQ(KRVN_PARAM_set_int(&p, 5), 1);
    unsigned int ui = 0;
    ASSERT_EQ(KRVN_PARAM_get_uint(&p, &ui), 1);
    EXPECT_EQ(ui, 5u);
  }
}

}  // namespace
