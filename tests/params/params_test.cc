/*
 * Exercises KRVN_PARAM records, which describe storage owned by the caller: building them, finding
 * them by name, and writing and reading values in integer, string, octet and pointer form. Setters
 * write through the record's data pointer and leave the value's length in return_size, which the
 * constructors start at KRVN_PARAM_NOT_MODIFIED. Refusals are judged by the last queued reason, so
 * the fixture empties the error queue around each test. The last two tests search an array for
 * octet strings and tell three results apart: 1 for success, 0 for failure and -1 for an absent
 * name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "include/internal/params.h"
#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "param_support.h"
#include "platform/common/fault.h"

namespace {

class Params : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    // Resets the allocation fault that the octet getter test sets, so that it cannot carry over
    // into the next test.
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

TEST_F(Params, LocateMatchesWholeNamesExactlyAndStopsAtTheEnd) {
  int a = 0, b = 0, hidden = 0;
  // "dig" is a prefix of "digest" and stands behind it, so a lookup that compared prefixes would
  // return the wrong record. "after" stands behind the end record and must stay out of reach.
  KRVN_PARAM arr[] = {KRVN_PARAM_construct_int("digest", &a), KRVN_PARAM_construct_int("dig", &b),
                      KRVN_PARAM_construct_end(), KRVN_PARAM_construct_int("after", &hidden)};
  EXPECT_EQ(KRVN_PARAM_locate(arr, "digest"), &arr[0]);
  EXPECT_EQ(KRVN_PARAM_locate(arr, "dig"), &arr[1]);
  EXPECT_EQ(KRVN_PARAM_locate(arr, "Digest"), nullptr);
  EXPECT_EQ(KRVN_PARAM_locate(arr, "after"), nullptr);
  EXPECT_EQ(KRVN_PARAM_locate(nullptr, "dig"), nullptr);
  EXPECT_EQ(KRVN_PARAM_locate(arr, nullptr), nullptr);
  EXPECT_EQ(KRVN_PARAM_locate_const(arr, "dig"), &arr[1]);
}

TEST_F(Params, ModifiedFollowsReturnSize) {
  int a = 0, b = 0;
  KRVN_PARAM arr[] = {KRVN_PARAM_construct_int("a", &a), KRVN_PARAM_construct_int("b", &b),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(KRVN_PARAM_modified(&arr[0]), 0);
  ASSERT_EQ(KRVN_PARAM_set_int(&arr[0], 3), 1);
  EXPECT_EQ(KRVN_PARAM_modified(&arr[0]), 1);
  EXPECT_EQ(KRVN_PARAM_modified(nullptr), 0);
  // Gives the second record a return_size other than the marker too, so that the reset has
  // something to undo in both.
  arr[1].return_size = 0;
  KRVN_PARAM_set_all_not_modified(arr);
  EXPECT_EQ(arr[0].return_size, KRVN_PARAM_NOT_MODIFIED);
  EXPECT_EQ(arr[1].return_size, KRVN_PARAM_NOT_MODIFIED);
  EXPECT_EQ(arr[2].return_size, 0u) << "the end record is not touched";
  KRVN_PARAM_set_all_not_modified(nullptr);
}

TEST_F(Params, ConstructorsDescribeTheirStorage) {
  int i;
  unsigned u;
  long l;
  unsigned long ul;
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
  size_t sz;
  time_t t;
  double d;
  unsigned char bn[3];
  char text[] = "hello";
  char *tp = text;
  void *vp = bn;
  // The scalars can stay uninitialised because the records take just their addresses and sizes.
  // The text needs contents: a size of 0 asks the constructor to measure it, which gives 5 for
  // "hello", while an explicit 9 is kept as given. Null data with size 0 stays at 0 and is not
  // measured.
  struct Case {
    KRVN_PARAM p;
    uint32_t type;
    void *data;
    uint32_t size;
  } cases[] = {
      {KRVN_PARAM_construct_int("k", &i), KRVN_PARAM_INTEGER, &i, sizeof i},
      {KRVN_PARAM_construct_uint("k", &u), KRVN_PARAM_UNSIGNED_INTEGER, &u, sizeof u},
      {KRVN_PARAM_construct_long("k", &l), KRVN_PARAM_INTEGER, &l, sizeof l},
      {KRVN_PARAM_construct_ulong("k", &ul), KRVN_PARAM_UNSIGNED_INTEGER, &ul, sizeof ul},
      {KRVN_PARAM_construct_int32("k", &i32), KRVN_PARAM_INTEGER, &i32, 4},
      {KRVN_PARAM_construct_uint32("k", &u32), KRVN_PARAM_UNSIGNED_INTEGER, &u32, 4},
      {KRVN_PARAM_construct_int64("k", &i64), KRVN_PARAM_INTEGER, &i64, 8},
      {KRVN_PARAM_construct_uint64("k", &u64), KRVN_PARAM_UNSIGNED_INTEGER, &u64, 8},
      {KRVN_PARAM_construct_size_t("k", &sz), KRVN_PARAM_UNSIGNED_INTEGER, &sz, sizeof sz},
      {KRVN_PARAM_construct_time_t("k", &t), KRVN_PARAM_INTEGER, &t, sizeof t},
      {KRVN_PARAM_construct_BN("k", bn, 3), KRVN_PARAM_UNSIGNED_INTEGER, bn, 3},
      {KRVN_PARAM_construct_double("k", &d), KRVN_PARAM_REAL, &d, 8},
      {KRVN_PARAM_construct_utf8_string("k", text, 0), KRVN_PARAM_UTF8_STRING, text, 5},
      {KRVN_PARAM_construct_utf8_string("k", text, 9), KRVN_PARAM_UTF8_STRING, text, 9},
      {KRVN_PARAM_construct_utf8_string("k", nullptr, 0), KRVN_PARAM_UTF8_STRING, nullptr, 0},
      {KRVN_PARAM_construct_utf8_ptr("k", &tp, 5), KRVN_PARAM_UTF8_PTR, &tp, 5},
      {KRVN_PARAM_construct_octet_string("k", bn, 2), KRVN_PARAM_OCTET_STRING, bn, 2},
      {KRVN_PARAM_construct_octet_ptr("k", &vp, 3), KRVN_PARAM_OCTET_PTR, &vp, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_STREQ(c.p.key, "k");
    EXPECT_EQ(c.p.data_type, c.type);
    EXPECT_EQ(c.p.data, c.data);
    EXPECT_EQ(c.p.data_size, c.size);
    EXPECT_EQ(c.p.return_size, KRVN_PARAM_NOT_MODIFIED);
  }
  KRVN_PARAM end = KRVN_PARAM_construct_end();
  EXPECT_EQ(end.key, nullptr);
  EXPECT_EQ(end.data_type, 0u);
  EXPECT_EQ(end.data, nullptr);
  EXPECT_EQ(end.data_size, 0u);
  EXPECT_EQ(end.return_size, 0u);
}

TEST_F(Params, Utf8SetterCopiesWithinTheStorageAndReportsTheLength) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // The storage is exactly as long as the text, so the value is accepted without a terminator and
  // buf[5] keeps its 'x'. Readers of such a record must go by the length.
  KRVN_PARAM exact = KRVN_PARAM_construct_utf8_string("s", buf, 5);
  ASSERT_EQ(KRVN_PARAM_set_utf8_string(&exact, "hello"), 1);
  EXPECT_EQ(exact.return_size, 5u);
  EXPECT_EQ(std::string(buf, 6), "hellox") << "no room, no terminator";

  // With 8 bytes there is room to spare, so a NUL follows "hi" at buf[2]. Without it the leftover
  // "llo" of the previous value would still show.
  KRVN_PARAM roomy = KRVN_PARAM_construct_utf8_string("s", buf, 8);
  ASSERT_EQ(KRVN_PARAM_set_utf8_string(&roomy, "hi"), 1);
  EXPECT_STREQ(buf, "hi");

  std::memset(buf, 'x', sizeof buf);
  // The refusal still puts 5 in return_size, which tells the caller how much storage the value
  // needs.
  KRVN_PARAM small = KRVN_PARAM_construct_utf8_string("s", buf, 4);
  EXPECT_EQ(KRVN_PARAM_set_utf8_string(&small, "hello"), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(small.return_size, 5u);
  EXPECT_EQ(buf[0], 'x') << "a refused value writes nothing";

  // Null data turns the setter into a size query: it succeeds, reports 5 and queues no error.
  KRVN_PARAM query = KRVN_PARAM_construct_utf8_string("s", nullptr, 0);
  // The refusal above left its reason in the queue, which would spoil the check for an empty queue
  // below.
  ERR_clear_error();
  EXPECT_EQ(KRVN_PARAM_set_utf8_string(&query, "hello"), 1);
  EXPECT_EQ(query.return_size, 5u);
  EXPECT_EQ(ERR_peek_error(), 0u);

  KRVN_PARAM octets = KRVN_PARAM_construct_octet_string("s", buf, 8);
  EXPECT_EQ(KRVN_PARAM_set_utf8_string(&octets, "a"), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(KRVN_PARAM_set_utf8_string(&roomy, nullptr), 0);
  EXPECT_EQ(KRVN_PARAM_set_octet_string(nullptr, "a", 1), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(Params, Utf8GetterTerminatesOrSaysThereIsNoRoom) {
  char text[] = "abcdef";
  KRVN_PARAM p = KRVN_PARAM_construct_utf8_string("s", text, 6);
  char *out = nullptr;
  // A null out pointer with size 0 asks the getter to allocate. The block then belongs to the
  // caller and has room for the terminator behind the six characters.
  ASSERT_EQ(KRVN_PARAM_get_utf8_string(&p, &out, 0), 1);
  EXPECT_STREQ(out, "abcdef");
  CRYPTO_free(out, nullptr, 0);

  // Storage of 6 bytes holding a shorter text fits a 6-byte buffer.
  char shorter[6] = {'a', 'b', 'c', '\0', 'z', 'z'};
  KRVN_PARAM q = KRVN_PARAM_construct_utf8_string("s", shorter, 6);
  char buf[6];
  // A pointer that is already set makes the getter copy into the caller's buffer instead of
  // allocating.
  char *bp = buf;
  ASSERT_EQ(KRVN_PARAM_get_utf8_string(&q, &bp, sizeof buf), 1);
  EXPECT_STREQ(buf, "abc");

  // Two shortages are told apart: in 6 bytes the six characters fit but their NUL does not, and in
  // 5 bytes the text itself does not fit. The record q passed with the same 6-byte buffer because
  // its text ends at the embedded NUL after three characters.
  EXPECT_EQ(KRVN_PARAM_get_utf8_string(&p, &bp, sizeof buf), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_NO_SPACE_FOR_TERMINATING_NULL);
  EXPECT_EQ(KRVN_PARAM_get_utf8_string(&p, &bp, 5), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(KRVN_PARAM_get_utf8_string(&p, nullptr, 10), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(Params, OctetGetterCopiesAllocatesAndMeasures) {
  unsigned char bytes[3] = {1, 2, 3};
  KRVN_PARAM p = KRVN_PARAM_construct_octet_string("o", bytes, 3);
  size_t len = 0;
  // With no place for an output pointer, the call just reports the length.
  ASSERT_EQ(KRVN_PARAM_get_octet_string(&p, nullptr, 0, &len), 1) << "measure only";
  EXPECT_EQ(len, 3u);
  void *out = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_octet_string(&p, &out, 0, &len), 1);
  EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
  CRYPTO_free(out, nullptr, 0);

  KRVN_PARAM empty = KRVN_PARAM_construct_octet_string("o", bytes, 0);
  out = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_octet_string(&empty, &out, 0, &len), 1);
  EXPECT_NE(out, nullptr) << "an empty value still gets a block";
  EXPECT_EQ(len, 0u);
  CRYPTO_free(out, nullptr, 0);

  // The record claims 3 bytes but has no data. The call fails, yet len moves from the 0 of the
  // previous call to 3, so the length is reported even on this refusal.
  KRVN_PARAM no_data = KRVN_PARAM_construct_octet_string("o", nullptr, 3);
  out = nullptr;
  EXPECT_EQ(KRVN_PARAM_get_octet_string(&no_data, &out, 0, &len), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(len, 3u);

  // Makes the getter's own allocation fail. The output pointer must stay null, so the caller has
  // nothing to free.
  qx_fault_set("alloc", 1);
  out = nullptr;
  EXPECT_EQ(KRVN_PARAM_get_octet_string(&p, &out, 0, nullptr), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(Params, PointerFormsStoreAndReadThePointerItself) {
  const char *text = "value";
  const char *stored = nullptr;
  // The record's data is the address of the variable stored, so the setter puts the pointer there
  // and copies no characters. The return_size of 5 is the length of "value".
  KRVN_PARAM p = KRVN_PARAM_construct_utf8_ptr("p", const_cast<char **>(&stored), 0);
  ASSERT_EQ(KRVN_PARAM_set_utf8_ptr(&p, text), 1);
  EXPECT_EQ(stored, text);
  EXPECT_EQ(p.return_size, 5u);
  const char *got = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_utf8_ptr(&p, &got), 1);
  EXPECT_EQ(got, text);
  // A null pointer is a valid value here and counts as length 0.
  ASSERT_EQ(KRVN_PARAM_set_utf8_ptr(&p, nullptr), 1);
  EXPECT_EQ(p.return_size, 0u);

  EXPECT_EQ(KRVN_PARAM_set_octet_ptr(&p, text, 9), 0) << "a text pointer record";
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(ptest::last_func(), "set_ptr_internal");
  // The refused call has already written return_size: it holds the 9 that was passed, although the
  // type did not match. A changed return_size is therefore no proof that a value was stored.
  EXPECT_EQ(p.return_size, 9u);

  const void *bytes = nullptr;
  KRVN_PARAM o = KRVN_PARAM_construct_octet_ptr("o", const_cast<void **>(&bytes), 4);
  size_t len = 0;
  ASSERT_EQ(KRVN_PARAM_set_octet_ptr(&o, text, 4), 1);
  const void *back = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_octet_ptr(&o, &back, &len), 1);
  EXPECT_EQ(back, text);
  EXPECT_EQ(len, 4u);

  // With nowhere to store the pointer, the setter answers as a size query and reports 7. The
  // getter has nothing to read from and must refuse.
  KRVN_PARAM query = KRVN_PARAM_construct_octet_ptr("o", nullptr, 0);
  ASSERT_EQ(KRVN_PARAM_set_octet_ptr(&query, text, 7), 1);
  EXPECT_EQ(query.return_size, 7u);
  EXPECT_EQ(KRVN_PARAM_get_octet_ptr(&query, &back, &len), 0) << "never reads through null";
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(Params, StringPointerGettersAcceptBothFormsAndLeaveNoErrorBehind) {
  unsigned char bytes[4] = {9, 8, 7, 6};
  KRVN_PARAM in_place = KRVN_PARAM_construct_octet_string("o", bytes, 4);
  const void *v = nullptr;
  size_t len = 0;
  ASSERT_EQ(KRVN_PARAM_get_octet_string_ptr(&in_place, &v, &len), 1);
  EXPECT_EQ(v, bytes);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(ERR_peek_error(), 0u);

  const void *target = bytes;
  // Here data holds the address of target, one step further away than in the record above, whose
  // data is the bytes themselves. Both calls must come back with the same address, so the caller
  // need not know which form was supplied.
  KRVN_PARAM by_ptr = KRVN_PARAM_construct_octet_ptr("o", const_cast<void **>(&target), 2);
  ASSERT_EQ(KRVN_PARAM_get_octet_string_ptr(&by_ptr, &v, &len), 1);
  EXPECT_EQ(v, bytes);
  EXPECT_EQ(len, 2u);

  char text[] = "txt";
  KRVN_PARAM t = KRVN_PARAM_construct_utf8_string("t", text, 0);
  const char *s = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_utf8_string_ptr(&t, &s), 1);
  EXPECT_EQ(s, text);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // An octet record matches neither text form, so this time an error has to remain in the queue.
  EXPECT_EQ(KRVN_PARAM_get_utf8_string_ptr(&in_place, &s), 0);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(ptest::last_func(), "get_string_ptr_internal");
  ERR_clear_error();
  // An error already queued stays where it was.
  ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_NAMES);
  // The getter must not keep the queue clean by emptying it: the reason raised just before has to
  // survive the call.
  ASSERT_EQ(KRVN_PARAM_get_octet_string_ptr(&in_place, &v, &len), 1);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_TOO_MANY_NAMES);
}

TEST_F(Params, Get1CopiesOneOctetStringAndReplacesTheCallersBlock) {
  unsigned char a[2] = {0xAA, 0xBB};
  KRVN_PARAM arr[] = {KRVN_PARAM_construct_octet_string("key", a, 2),
                      KRVN_PARAM_construct_octet_string("none", nullptr, 0),
                      KRVN_PARAM_construct_end()};
  // Comes from CRYPTO_malloc because a successful call below takes over the block that out holds
  // and puts its own result there. After the "key" call, old must not be used again.
  auto *old = static_cast<unsigned char *>(CRYPTO_malloc(5, nullptr, 0));
  unsigned char *out = old;
  size_t out_len = 5;
  // An absent name gives -1 and leaves pointer and length alone, so callers can treat a missing
  // parameter differently from a failure.
  EXPECT_EQ(krvn_param_get1_octet_string(arr, "absent", &out, &out_len), -1);
  EXPECT_EQ(out, old);
  ASSERT_EQ(krvn_param_get1_octet_string(arr, "key", &out, &out_len), 1);
  ASSERT_EQ(out_len, 2u);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[1], 0xBB);
  // A record that is present but empty counts as success and leaves a null pointer with length 0.
  // The joining function tested next returns a block in that case.
  ASSERT_EQ(krvn_param_get1_octet_string(arr, "none", &out, &out_len), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(out_len, 0u);
}

TEST_F(Params, ConcatJoinsEveryRecordOfTheNameInOrder) {
  unsigned char x[3] = {1, 2, 3}, y[4] = {4, 5, 6, 7};
  int other = 0;
  // The two filled "info" records give 3 + 4 = 7 bytes with the values 1 to 7. The integer between
  // them has another name and is skipped, and the empty record adds nothing.
  KRVN_PARAM arr[] = {KRVN_PARAM_construct_octet_string("info", x, 3),
                      KRVN_PARAM_construct_int("other", &other),
                      KRVN_PARAM_construct_octet_string("info", nullptr, 0),
                      KRVN_PARAM_construct_octet_string("info", y, 4), KRVN_PARAM_construct_end()};
  unsigned char *out = nullptr;
  size_t len = 0;
  ASSERT_EQ(krvn_param_get1_concat_octet_string(arr, "info", &out, &len, 0), 1);
  ASSERT_EQ(len, 7u);
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(out[i], i + 1);
  unsigned char *kept = out;
  // The last argument limits the joined length, and 0 sets no limit. Seven bytes against a limit
  // of 6 fail, and the earlier result stays with the caller.
  EXPECT_EQ(krvn_param_get1_concat_octet_string(arr, "info", &out, &len, 6), 0);
  EXPECT_EQ(krvn_param_get1_concat_octet_string(arr, "missing", &out, &len, 0), -1);
  EXPECT_EQ(out, kept);
  EXPECT_EQ(len, 7u);

  // One record of the name with the wrong type fails the whole call, even though the record before
  // it could be copied.
  KRVN_PARAM mixed[] = {KRVN_PARAM_construct_octet_string("info", x, 3),
                        KRVN_PARAM_construct_int("info", &other), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_param_get1_concat_octet_string(mixed, "info", &out, &len, 0), 0);

  // The call gets the seven-byte block in out and replaces it, so the single free at the end
  // releases the new block.
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_octet_string("info", nullptr, 0),
                        KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_param_get1_concat_octet_string(empty, "info", &out, &len, 0), 1);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(len, 0u);
  CRYPTO_free(out, nullptr, 0);
}

}  // namespace
