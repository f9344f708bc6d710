// Big numbers in parameter records: reading and writing records, pushing
// them into a builder, and the build-or-set helpers of export code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "include/internal/params.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/stack.h"
#include "param_support.h"
#include "tests/bn/bn_support.h"

// Declares the sk_BIGNUM_const_* calls used by the multi-key test. The stack there only points at
// numbers owned elsewhere in the test, so freeing it with sk_BIGNUM_const_free leaves them alone.
KRVN_DEFINE_SPECIAL_STACK_OF_CONST(BIGNUM_const, BIGNUM)

namespace {

using bntest::asc;
using bntest::Bn;
using bntest::text;
using ptest::Bytes;

// Reads exactly data_size bytes and turns them most significant first, so the expected bytes hold
// on machines of either order. When a call narrows data_size, the result shrinks with it.
Bytes value_of(const KRVN_PARAM &p) { return ptest::as_big_endian(p.data, p.data_size); }

// Clears the error queue before and after each test, so a reason read inside a test comes from
// that test's own calls.
class ParamBn : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

struct GetCase {
  uint32_t type;
  Bytes be;  // the record's bytes, most significant first
  const char *expect;  // BN_bn2hex of the result
};

TEST_F(ParamBn, GetReadsSignedAndUnsignedRecordsOfAnySize) {
  // Signed records are two's complement at their full width: {0xFF, 0x80} is 65408 - 65536 = -128,
  // printed in hex as "-80". The leading zero in {0x00, 0xFF} keeps 255 positive, while {0xFF}
  // alone is -1. Leading zero or sign bytes do not change the value, so the 16-byte row ending in
  // 0xFB is simply -5.
  const GetCase cases[] = {
      {KRVN_PARAM_UNSIGNED_INTEGER, {0x01, 0x00}, "0100"},
      {KRVN_PARAM_UNSIGNED_INTEGER, {0xFF}, "FF"},
      {KRVN_PARAM_UNSIGNED_INTEGER, {0x00, 0x00, 0x00}, "0"},
      {KRVN_PARAM_INTEGER, {0xFF, 0x80}, "-80"},
      {KRVN_PARAM_INTEGER, {0x00, 0xFF}, "FF"},
      {KRVN_PARAM_INTEGER, {0xFF}, "-01"},
      {KRVN_PARAM_INTEGER,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFB},
       "-05"},
      {KRVN_PARAM_UNSIGNED_INTEGER,
       {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       "80000000000000000000000000000001"},
  };
  for (const GetCase &c : cases) {
    // The record only points at these bytes, so they have to live as long as p is used.
    Bytes stored = ptest::native(c.be);
    KRVN_PARAM p = {"n", c.type, stored.data(), static_cast<uint32_t>(stored.size()), 0};
    // A null pointer makes the call create the number, which the test then owns and frees at the
    // end of the pass.
    BIGNUM *out = nullptr;
    ASSERT_EQ(KRVN_PARAM_get_BN(&p, &out), 1) << c.expect;
    EXPECT_EQ(text(out), c.expect);
    // A given number is filled in place.
    BIGNUM *again = out;
    ASSERT_EQ(KRVN_PARAM_get_BN(&p, &again), 1);
    EXPECT_EQ(again, out);
    BN_free(out);
  }
}

TEST_F(ParamBn, GetRefusesNullsAndOtherTypes) {
  unsigned char byte = 1;
  KRVN_PARAM p = {"n", KRVN_PARAM_UNSIGNED_INTEGER, &byte, 1, 0};
  BIGNUM *out = nullptr;
  EXPECT_EQ(KRVN_PARAM_get_BN(&p, nullptr), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(KRVN_PARAM_get_BN(nullptr, &out), 0);
  // The size claims one byte but there is no data, so the pointer has to be checked before the
  // bytes are read.
  KRVN_PARAM no_data = {"n", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 1, 0};
  EXPECT_EQ(KRVN_PARAM_get_BN(&no_data, &out), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);

  // The next checks read both ends of the queue. It must start empty, or ERR_peek_error would
  // return a reason left by the null cases above.
  ERR_clear_error();
  KRVN_PARAM text = {"n", KRVN_PARAM_OCTET_STRING, &byte, 1, 0};
  EXPECT_EQ(KRVN_PARAM_get_BN(&text, &out), 0);
  EXPECT_EQ(out, nullptr);
  // One refused call leaves two errors: the oldest tells why the type was refused, the newest is
  // the general big number error raised by KRVN_PARAM_get_BN itself.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(ptest::last_reason(), ERR_GET_REASON(ERR_R_BN_LIB));
  EXPECT_EQ(ptest::last_func(), "KRVN_PARAM_get_BN");
  EXPECT_EQ(ptest::last_file(), "crypto/params");
}

// One call of KRVN_PARAM_set_BN with its outcome. A result other than 1 is compared with the
// newest error's reason, and the record is then expected to keep its old bytes.
struct SetCase {
  const char *value;
  uint32_t type;
  uint32_t size;     // of the record; 0: no data, only the size is asked for
  int result;        // 1, or the reason of the failure
  uint32_t rs;       // return_size afterwards
  Bytes be;          // the record's bytes afterwards, most significant first
};

TEST_F(ParamBn, SetWritesPaddedOrAsksForTheSize) {
  constexpr int kOk = 1;
  // A signed record asks for the value's bytes plus one for the sign: 255 gives 1 + 1 = 2, and
  // 0x10000 gives 3 + 1 = 4. Zero asks for one byte in both types. With data present, success
  // reports the whole record's size, as the value is padded to fill it. A buffer that is too small
  // reports the size needed, while a negative number for an unsigned record reports 0.
  const SetCase cases[] = {
      {"0", KRVN_PARAM_UNSIGNED_INTEGER, 0, kOk, 1, {}},
      {"0", KRVN_PARAM_INTEGER, 0, kOk, 1, {}},
      {"255", KRVN_PARAM_UNSIGNED_INTEGER, 0, kOk, 1, {}},
      {"255", KRVN_PARAM_INTEGER, 0, kOk, 2, {}},
      {"0x10000", KRVN_PARAM_INTEGER, 0, kOk, 4, {}},
      {"0", KRVN_PARAM_UNSIGNED_INTEGER, 4, kOk, 4, {0, 0, 0, 0}},
      {"255", KRVN_PARAM_UNSIGNED_INTEGER, 1, kOk, 1, {0xFF}},
      {"0x0102", KRVN_PARAM_UNSIGNED_INTEGER, 3, kOk, 3, {0x00, 0x01, 0x02}},
      {"-2", KRVN_PARAM_INTEGER, 4, kOk, 4, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"-128", KRVN_PARAM_INTEGER, 2, kOk, 2, {0xFF, 0x80}},
      {"128", KRVN_PARAM_INTEGER, 2, kOk, 2, {0x00, 0x80}},
      {"0x010203", KRVN_PARAM_UNSIGNED_INTEGER, 2, CRYPTO_R_TOO_SMALL_BUFFER, 3, {}},
      {"255", KRVN_PARAM_INTEGER, 1, CRYPTO_R_TOO_SMALL_BUFFER, 2, {}},
      {"-1", KRVN_PARAM_UNSIGNED_INTEGER, 4, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0, {}},
      {"1", KRVN_PARAM_OCTET_STRING, 4, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 4, {}},
  };
  for (const SetCase &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " into size " + std::to_string(c.size));
    ERR_clear_error();
    Bn n = asc(c.value);
    // The filler differs from both padding values, 0x00 and 0xFF, so a padding byte left unwritten
    // shows up, as does a write made by a refused call.
    Bytes area(c.size, 0xAA);
    // No row expects 77, so a return_size that the call fails to set is noticed, also in the row
    // that expects 0.
    KRVN_PARAM p = {"n", c.type, c.size != 0 ? area.data() : nullptr, c.size, 77};
    int r = KRVN_PARAM_set_BN(&p, n.get());
    EXPECT_EQ(p.return_size, c.rs);
    if (c.result == kOk) {
      EXPECT_EQ(r, 1);
      if (c.size != 0) {
        EXPECT_EQ(value_of(p), c.be);
      }
      continue;
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ptest::last_reason(), c.result);
    EXPECT_EQ(ptest::last_func(), "KRVN_PARAM_set_BN");
    EXPECT_EQ(area, Bytes(c.size, 0xAA)) << "a refused value writes nothing";
  }
}

TEST_F(ParamBn, SetRefusesNulls) {
  Bn one = asc("1");
  EXPECT_EQ(KRVN_PARAM_set_BN(nullptr, one.get()), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  unsigned char b[4];
  // The 9 must be gone after the refusal: return_size is reset even when the number is null, so a
  // stale size is not taken for an answer.
  KRVN_PARAM p = {"n", KRVN_PARAM_UNSIGNED_INTEGER, b, 4, 9};
  EXPECT_EQ(KRVN_PARAM_set_BN(&p, nullptr), 0);
  EXPECT_EQ(p.return_size, 0u);
}

TEST_F(ParamBn, RoundTripThroughARecord) {
  // The values sit at sign and width edges: -128 is the lowest that fits one byte, -129 already
  // needs two (0xFF, 0x7F). The last two are wider than 64 bits but fit the 16-byte area, where
  // the set call fills the rest with the sign.
  for (const char *value : {"0", "1", "-1", "-128", "-129", "0x7FFFFFFFFFFFFFFFFFFF",
                            "-0x8000000000000000000000"}) {
    Bn n = asc(value);
    unsigned char area[16];
    KRVN_PARAM p = {"n", KRVN_PARAM_INTEGER, area, sizeof area, 0};
    ASSERT_EQ(KRVN_PARAM_set_BN(&p, n.get()), 1) << value;
    BIGNUM *back = nullptr;
    ASSERT_EQ(KRVN_PARAM_get_BN(&p, &back), 1) << value;
    EXPECT_EQ(BN_cmp(back, n.get()), 0) << value << " read back as " << text(back);
    BN_free(back);
  }
}

// ---- the builder ----

struct Built {
  KRVN_PARAM *params = nullptr;
  // Also runs when a failed ASSERT leaves the test early, so the built array is released on that
  // path too.
  ~Built() { KRVN_PARAM_free(params); }
};

// One number pushed into the shared builder. The length of `be` is also the data_size expected of
// the built record.
struct PushCase {
  const char *value;  // null: no number
  int pad;            // -1: push_BN, else push_BN_pad with this size
  uint32_t type;
  Bytes be;
};

TEST_F(ParamBn, PushedNumbersAreBuiltAtTheirSize) {
  // Without a pad size, a record takes the size a query would report, so -128 gets two bytes. A
  // missing number gives an empty record, or zeros when a pad size is given. The pad size does not
  // widen negative numbers: -255 with 8 still comes out as the two bytes 0xFF, 0x01. Zero with pad
  // size 0 still gets one byte.
  const PushCase cases[] = {
      {"-128", -1, KRVN_PARAM_INTEGER, {0xFF, 0x80}},
      {"255", -1, KRVN_PARAM_UNSIGNED_INTEGER, {0xFF}},
      {"0", -1, KRVN_PARAM_UNSIGNED_INTEGER, {0x00}},
      {nullptr, -1, KRVN_PARAM_UNSIGNED_INTEGER, {}},
      {"0x123456789ABCDEF0123", -1, KRVN_PARAM_UNSIGNED_INTEGER,
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23}},
      {"5", 4, KRVN_PARAM_UNSIGNED_INTEGER, {0, 0, 0, 5}},
      {"0", 0, KRVN_PARAM_UNSIGNED_INTEGER, {0x00}},
      {nullptr, 3, KRVN_PARAM_UNSIGNED_INTEGER, {0, 0, 0}},
      {nullptr, 12, KRVN_PARAM_UNSIGNED_INTEGER, Bytes(12, 0)},
      {"-255", 8, KRVN_PARAM_INTEGER, {0xFF, 0x01}},
      {"-128", 8, KRVN_PARAM_INTEGER, {0xFF, 0x80}},
  };
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  // The builder reads the numbers when it builds, not when they are pushed, so they are kept here
  // and freed only after KRVN_PARAM_BLD_to_param. Nulls are stored as well, to keep the index
  // equal to the row's.
  std::vector<BIGNUM *> nums;
  for (const PushCase &c : cases) {
    BIGNUM *bn = nullptr;
    if (c.value != nullptr) {
      ASSERT_EQ(BN_asc2bn(&bn, c.value), 1);
    }
    nums.push_back(bn);
    int r = c.pad < 0 ? KRVN_PARAM_BLD_push_BN(bld, "n", bn)
                      : KRVN_PARAM_BLD_push_BN_pad(bld, "n", bn, static_cast<size_t>(c.pad));
    ASSERT_EQ(r, 1) << (c.value != nullptr ? c.value : "null");
  }
  Built b;
  b.params = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(b.params, nullptr);
  // Records come out in the order of the pushes, so record i belongs to row i although all of them
  // share the key "n".
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PushCase &c = cases[i];
    SCOPED_TRACE(i);
    const KRVN_PARAM &p = b.params[i];
    EXPECT_EQ(p.data_type, c.type);
    EXPECT_EQ(p.data_size, c.be.size());
    EXPECT_EQ(value_of(p), c.be);
    // Rows without a number have nothing to compare with, and one of them has no bytes to read.
    if (nums[i] != nullptr) {
      BIGNUM *back = nullptr;
      ASSERT_EQ(KRVN_PARAM_get_BN(&p, &back), 1);
      EXPECT_EQ(BN_cmp(back, nums[i]), 0);
      BN_free(back);
    }
  }
  EXPECT_EQ(b.params[std::size(cases)].data, nullptr) << "no secure number was pushed";
  for (BIGNUM *bn : nums) BN_free(bn);
  KRVN_PARAM_BLD_free(bld);
}

TEST_F(ParamBn, PushRefusesWhatCannotBeBuilt) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  Bn five = asc("5");
  Bn big = asc("0x10000");
  // Size 0 is accepted for the value zero but not for 5, which needs one byte. Below, 0x10000
  // needs three bytes and is offered two.
  EXPECT_EQ(KRVN_PARAM_BLD_push_BN_pad(bld, "n", five.get(), 0), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(ptest::last_func(), "push_BN");
  EXPECT_EQ(KRVN_PARAM_BLD_push_BN_pad(bld, "n", big.get(), 2), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(KRVN_PARAM_BLD_push_BN(nullptr, "n", five.get()), 0);

  // Nothing was added by the refusals.
  KRVN_PARAM *p = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(p, nullptr);
  // A builder without records still builds an array, which holds just the terminator with its null
  // key.
  EXPECT_EQ(p[0].key, nullptr);
  KRVN_PARAM_free(p);
  KRVN_PARAM_BLD_free(bld);
}

TEST_F(ParamBn, ExportOfANegativeNumberIntoAnUnsignedRecordIsRefused) {
  Bn minus = asc("-3");
  unsigned char area[4];
  KRVN_PARAM arr[] = {{"u", KRVN_PARAM_UNSIGNED_INTEGER, area, 4, 0}, {nullptr, 0, nullptr, 0, 0}};
  // With a null builder the helper writes into the caller's records, and the failure of that write
  // has to reach the caller instead of being taken for a missing key.
  EXPECT_EQ(krvn_param_build_set_bn(nullptr, arr, "u", minus.get()), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
}

TEST_F(ParamBn, SecureNumbersGoIntoTheSecureBlock) {
  BIGNUM *secret = BN_secure_new();
  ASSERT_NE(secret, nullptr);
  ASSERT_EQ(BN_set_word(secret, 0x01020304), 1);
  Bn plain = asc("9");
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  ASSERT_EQ(KRVN_PARAM_BLD_push_BN(bld, "p", plain.get()), 1);
  // The value has four bytes, so pad size 6 puts two zero bytes in front of it.
  ASSERT_EQ(KRVN_PARAM_BLD_push_BN_pad(bld, "s", secret, 6), 1);
  Built b;
  b.params = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(b.params, nullptr);
  // The terminator follows the two records and carries the secure block's address and size. The
  // six bytes of "s" take up 8 there, and "s" starts the block because the plain number "p" is not
  // stored in it.
  const KRVN_PARAM &end = b.params[2];
  EXPECT_EQ(end.data_type, static_cast<uint32_t>(KRVN_PARAM_ALLOCATED_END));
  ASSERT_NE(end.data, nullptr);
  EXPECT_EQ(end.data_size, 8u);
  EXPECT_EQ(b.params[1].data, end.data);
  EXPECT_EQ(value_of(b.params[1]), (Bytes{0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(value_of(b.params[0]), Bytes{9});
  BN_free(secret);
  KRVN_PARAM_BLD_free(bld);
}

TEST_F(ParamBn, ANumberThatGrewAfterThePushFailsTheBuild) {
  BIGNUM *n = nullptr;
  ASSERT_EQ(BN_asc2bn(&n, "255"), 1);
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  ASSERT_EQ(KRVN_PARAM_BLD_push_BN(bld, "n", n), 1);
  // The push of 255 reserved one byte, and the number now needs three. The build has to compare
  // the sizes again, or it would write past the space it reserved.
  ASSERT_EQ(BN_set_word(n, 0x10000), 1);
  EXPECT_EQ(KRVN_PARAM_BLD_to_param(bld), nullptr);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_INTEGER_OVERFLOW);
  // The builder was left as it was: restored, the number builds.
  ASSERT_EQ(BN_set_word(n, 7), 1);
  Built b;
  b.params = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(b.params, nullptr);
  EXPECT_EQ(value_of(b.params[0]), Bytes{7});
  BN_free(n);
  KRVN_PARAM_BLD_free(bld);
}

// ---- build or set ----

TEST_F(ParamBn, BuildSetWritesIntoTheCallersRecords) {
  Bn v = asc("0x0102");
  unsigned char a[4], pad[8];
  KRVN_PARAM arr[] = {{"a", KRVN_PARAM_UNSIGNED_INTEGER, a, sizeof a, 0},
                      {"pad", KRVN_PARAM_UNSIGNED_INTEGER, pad, sizeof pad, 0},
                      {nullptr, 0, nullptr, 0, 0}};
  EXPECT_EQ(krvn_param_build_set_bn(nullptr, arr, "a", v.get()), 1);
  EXPECT_EQ(value_of(arr[0]), (Bytes{0, 0, 1, 2}));
  // A key that the caller did not ask for is no error: the call returns 1 and writes nothing.
  EXPECT_EQ(krvn_param_build_set_bn(nullptr, arr, "missing", v.get()), 1);

  // The record offers 8 bytes but 3 are asked for, so data_size itself is lowered before the value
  // is written: 0x0102 becomes 0, 1, 2.
  EXPECT_EQ(krvn_param_build_set_bn_pad(nullptr, arr, "pad", v.get(), 3), 1);
  EXPECT_EQ(arr[1].data_size, 3u) << "narrowed to the asked size";
  EXPECT_EQ(value_of(arr[1]), (Bytes{0, 1, 2}));
  // The record counts as 3 bytes since the call above, so 4 no longer fit, although the storage
  // behind it still has 8.
  EXPECT_EQ(krvn_param_build_set_bn_pad(nullptr, arr, "pad", v.get(), 4), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(krvn_param_build_set_bn_pad(nullptr, arr, "missing", v.get(), 4), 1);
}

TEST_F(ParamBn, BuildSetPushesWithABuilder) {
  Bn v = asc("0x0102");
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  // With a builder the array may be null: the value becomes a new record instead of being looked
  // up by key.
  ASSERT_EQ(krvn_param_build_set_bn(bld, nullptr, "a", v.get()), 1);
  ASSERT_EQ(krvn_param_build_set_bn_pad(bld, nullptr, "b", v.get(), 5), 1);
  Built b;
  b.params = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(b.params, nullptr);
  EXPECT_STREQ(b.params[0].key, "a");
  EXPECT_EQ(value_of(b.params[0]), (Bytes{1, 2}));
  EXPECT_STREQ(b.params[1].key, "b");
  EXPECT_EQ(value_of(b.params[1]), (Bytes{0, 0, 0, 1, 2}));
  KRVN_PARAM_BLD_free(bld);
}

TEST_F(ParamBn, MultiKeyFollowsNamesAndElementsTogether) {
  Bn one = asc("1");
  Bn two = asc("2");
  Bn three = asc("3");
  Bn minus = asc("-4");
  KORVANE_STACK_OF(BIGNUM_const) *stk = sk_BIGNUM_const_new_null();
  ASSERT_NE(stk, nullptr);
  ASSERT_GT(sk_BIGNUM_const_push(stk, one.get()), 0);
  ASSERT_GT(sk_BIGNUM_const_push(stk, nullptr), 0);  // skipped
  ASSERT_GT(sk_BIGNUM_const_push(stk, three.get()), 0);
  ASSERT_GT(sk_BIGNUM_const_push(stk, two.get()), 0);  // no name left for it
  // Names and elements advance in step, so the null element uses up "k2" and 3 lands on "k3". The
  // walk ends at the null name, which leaves the fourth element out.
  const char *names[] = {"k1", "k2", "k3", nullptr};

  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  ASSERT_EQ(krvn_param_build_set_multi_key_bn(bld, nullptr, names, stk), 1);
  Built b;
  b.params = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(b.params, nullptr);
  EXPECT_STREQ(b.params[0].key, "k1");
  EXPECT_STREQ(b.params[1].key, "k3");
  EXPECT_EQ(value_of(b.params[1]), Bytes{3});
  EXPECT_EQ(b.params[2].key, nullptr);

  // The 0xAA filler shows which records were written: k1 is padded to 0, 1 while k2 must keep both
  // bytes.
  unsigned char k1[2] = {0xAA, 0xAA}, k2[2] = {0xAA, 0xAA}, k3[1];
  KRVN_PARAM arr[] = {{"k1", KRVN_PARAM_UNSIGNED_INTEGER, k1, 2, 0},
                      {"k2", KRVN_PARAM_UNSIGNED_INTEGER, k2, 2, 0},
                      {"k3", KRVN_PARAM_UNSIGNED_INTEGER, k3, 1, 0},
                      {nullptr, 0, nullptr, 0, 0}};
  ASSERT_EQ(krvn_param_build_set_multi_key_bn(nullptr, arr, names, stk), 1);
  EXPECT_EQ(value_of(arr[0]), (Bytes{0, 1}));
  EXPECT_EQ(value_of(arr[1]), (Bytes{0xAA, 0xAA})) << "null element left alone";
  EXPECT_EQ(value_of(arr[2]), Bytes{3});

  // The first failure stops the walk.
  sk_BIGNUM_const_set(stk, 0, minus.get());
  // Clears the 3 written by the previous call. Had the walk gone on after -4 was refused for the
  // unsigned "k1", this byte would be 3 again.
  k3[0] = 0;
  EXPECT_EQ(krvn_param_build_set_multi_key_bn(nullptr, arr, names, stk), 0);
  EXPECT_EQ(k3[0], 0);
  sk_BIGNUM_const_free(stk);
  KRVN_PARAM_BLD_free(bld);
}

// ---- from text, numbers wider than any native integer ----

TEST_F(ParamBn, TextNumbersOfAnyWidth) {
  // Only key and type matter here: the text's value sets the size, and the call creates the data.
  const KRVN_PARAM defs[] = {{"n", KRVN_PARAM_INTEGER, nullptr, 0, 0},
                             {"u", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 0, 0},
                             {nullptr, 0, nullptr, 0, 0}};
  // -2^64 needs nine bytes, 0xFF and eight zeros. 2^64-1 gets a leading zero byte in the signed
  // record, since eight 0xFF bytes alone would read as -1. The "hex" in front of "n" makes the
  // value be read as hex digits, and -2^63 fits eight bytes exactly.
  struct {
    const char *key, *value;
    Bytes be;
  } cases[] = {
      {"n", "-18446744073709551616", {0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"n", "18446744073709551615", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"u", "0x0102030405060708090A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"hexn", "-8000000000000000", {0x80, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    KRVN_PARAM to{};
    ASSERT_EQ(KRVN_PARAM_allocate_from_text(&to, defs, c.key, c.value, 0, nullptr), 1) << c.value;
    EXPECT_EQ(value_of(to), c.be) << c.value;
    BIGNUM *back = nullptr;
    ASSERT_EQ(KRVN_PARAM_get_BN(&to, &back), 1);
    BIGNUM *want = nullptr;
    // The value of the "hexn" row has no 0x prefix, so BN_asc2bn would read it as decimal.
    if (c.key[0] == 'h')
      ASSERT_GT(BN_hex2bn(&want, c.value), 0);
    else
      ASSERT_EQ(BN_asc2bn(&want, c.value), 1);
    EXPECT_EQ(BN_cmp(back, want), 0) << c.value;
    BN_free(back);
    BN_free(want);
    // KRVN_PARAM_allocate_from_text allocated these bytes for the caller, so each pass releases
    // its own.
    KRVN_free(to.data);
  }
}

}  // namespace
