/*
 * Exercises a builder that collects typed values and turns them into one array of records, and the
 * calls that copy and merge such arrays. Pushes add entries to the builder; a successful build
 * moves them into a single block, records first and values behind, and leaves the builder empty
 * for the next array. Allocation faults are switched on around chosen calls, and the count of live
 * objects before and after shows what was kept or freed. The error queue is cleared around each
 * test, so that a reason found there comes from that test's own calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/params.h"
#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "param_support.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"

namespace {

using ptest::Bytes;

class Build : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    qx_fault_disarm();
    // Both kinds of fault are reset here, so that a test stopped by a failed ASSERT cannot leave
    // allocations failing for the next one.
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

// Size of the record part of a block, rounded up to a multiple of 8, where the values begin; 84
// bytes would become 88. The count must include the end record.
size_t record_area(size_t records) { return (records * sizeof(KRVN_PARAM) + 7) / 8 * 8; }

// Cast to bytes first: adding the offset to the record pointer would step by whole records.
const unsigned char *at(const KRVN_PARAM *base, size_t offset) {
  return reinterpret_cast<const unsigned char *>(base) + offset;
}

TEST_F(Build, ValuesLieBehindTheRecordsInOneBlock) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  // Taken with the builder already counted, so the last check of this test expects one less once
  // the builder and both arrays are gone.
  long live = qx_exec_live_objects();
  ASSERT_EQ(KRVN_PARAM_BLD_push_int(bld, "a", 7), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld, "b", "xy", 0), 1);
  KRVN_PARAM *p = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qx_exec_live_objects(), live + 1) << "the array is one block, the entries are gone";

  // Two values and the end record. The int fills four bytes but takes a block of eight, which puts
  // the text at values + 8.
  size_t values = record_area(3);
  EXPECT_STREQ(p[0].key, "a");
  EXPECT_EQ(p[0].data_type, static_cast<uint32_t>(KRVN_PARAM_INTEGER));
  EXPECT_EQ(p[0].data_size, 4u);
  EXPECT_EQ(p[0].return_size, KRVN_PARAM_NOT_MODIFIED);
  EXPECT_EQ(p[0].data, at(p, values));
  int a = 0;
  ASSERT_EQ(KRVN_PARAM_get_int(&p[0], &a), 1);
  EXPECT_EQ(a, 7);
  EXPECT_STREQ(p[1].key, "b");
  EXPECT_EQ(p[1].data, at(p, values + 8));
  EXPECT_EQ(p[1].data_size, 2u);
  EXPECT_EQ(std::memcmp(p[1].data, "xy", 3), 0) << "text and its terminator";
  EXPECT_EQ(p[2].key, nullptr);
  EXPECT_EQ(p[2].data_type, static_cast<uint32_t>(KRVN_PARAM_ALLOCATED_END));
  EXPECT_EQ(p[2].data, nullptr);
  EXPECT_EQ(p[2].data_size, 0u);
  EXPECT_EQ(p[2].return_size, 0u);

  // A successful build takes the entries out of the builder. Building again gives an array holding
  // just an end record, not null, and it has to be freed like the first.
  KRVN_PARAM *again = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0].key, nullptr) << "the builder starts empty";
  EXPECT_EQ(again[0].data_type, static_cast<uint32_t>(KRVN_PARAM_ALLOCATED_END));
  KRVN_PARAM_free(again);
  KRVN_PARAM_BLD_free(bld);
  KRVN_PARAM_free(p);
  EXPECT_EQ(qx_exec_live_objects(), live - 1) << "only the builder was left to free";
}

TEST_F(Build, EveryKindOfPushMakesItsRecord) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  char text[] = "pointed";
  unsigned char bytes[3] = {1, 2, 3};
  ASSERT_EQ(KRVN_PARAM_BLD_push_int(bld, "int", -1), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_uint(bld, "uint", 4000000000u), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_long(bld, "long", -2), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_ulong(bld, "ulong", 3), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_int32(bld, "int32", INT32_MIN), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_uint32(bld, "uint32", UINT32_MAX), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_int64(bld, "int64", INT64_MIN), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_uint64(bld, "uint64", UINT64_MAX), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_size_t(bld, "size", 9), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_time_t(bld, "time", -10), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_double(bld, "double", 0.75), 1);
  // A length of 3 cuts the text to abc, with a terminator added behind it. A length of 0, as in
  // the next push, takes the whole string, 7 bytes there.
  ASSERT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld, "text", "abcdef", 3), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_utf8_ptr(bld, "tptr", text, 0), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_octet_string(bld, "oct", bytes, 3), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_octet_string(bld, "zeros", nullptr, 5), 1);
  ASSERT_EQ(KRVN_PARAM_BLD_push_octet_ptr(bld, "optr", bytes, 2), 1);
  KRVN_PARAM *p = KRVN_PARAM_BLD_to_param(bld);
  // The array no longer needs the builder, which is freed before anything is read.
  KRVN_PARAM_BLD_free(bld);
  ASSERT_NE(p, nullptr);

  // The types are spelled as numbers, so a changed constant shows up here. For the two pointer
  // records the size is that of the data pointed at: 7 for the text, not the size of a pointer.
  struct {
    const char *key;
    uint32_t type;
    uint32_t size;
  } shape[] = {{"int", 1, sizeof(int)},       {"uint", 2, sizeof(unsigned)},
               {"long", 1, sizeof(long)},     {"ulong", 2, sizeof(unsigned long)},
               {"int32", 1, 4},               {"uint32", 2, 4},
               {"int64", 1, 8},               {"uint64", 2, 8},
               {"size", 2, sizeof(size_t)},   {"time", 1, sizeof(time_t)},
               {"double", 3, 8},              {"text", 4, 3},
               {"tptr", 6, 7},                {"oct", 5, 3},
               {"zeros", 5, 5},               {"optr", 7, 2}};
  for (size_t i = 0; i < sizeof shape / sizeof shape[0]; ++i) {
    SCOPED_TRACE(shape[i].key);
    EXPECT_STREQ(p[i].key, shape[i].key);
    EXPECT_EQ(p[i].data_type, shape[i].type);
    EXPECT_EQ(p[i].data_size, shape[i].size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p[i].data) % 8, 0u) << "values start on 8-byte blocks";
  }
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  uint32_t u32 = 0;
  double d = 0;
  ASSERT_EQ(KRVN_PARAM_get_int32(KRVN_PARAM_locate(p, "int"), &i32), 1);
  EXPECT_EQ(i32, -1);
  ASSERT_EQ(KRVN_PARAM_get_uint32(KRVN_PARAM_locate(p, "uint"), &u32), 1);
  EXPECT_EQ(u32, 4000000000u);
  ASSERT_EQ(KRVN_PARAM_get_int64(KRVN_PARAM_locate(p, "long"), &i64), 1);
  EXPECT_EQ(i64, -2);
  ASSERT_EQ(KRVN_PARAM_get_int32(KRVN_PARAM_locate(p, "int32"), &i32), 1);
  EXPECT_EQ(i32, INT32_MIN);
  ASSERT_EQ(KRVN_PARAM_get_int64(KRVN_PARAM_locate(p, "int64"), &i64), 1);
  EXPECT_EQ(i64, INT64_MIN);
  ASSERT_EQ(KRVN_PARAM_get_uint64(KRVN_PARAM_locate(p, "uint64"), &u64), 1);
  EXPECT_EQ(u64, UINT64_MAX);
  ASSERT_EQ(KRVN_PARAM_get_int64(KRVN_PARAM_locate(p, "time"), &i64), 1);
  EXPECT_EQ(i64, -10);
  ASSERT_EQ(KRVN_PARAM_get_double(KRVN_PARAM_locate(p, "double"), &d), 1);
  EXPECT_EQ(d, 0.75);
  EXPECT_STREQ(static_cast<const char *>(KRVN_PARAM_locate(p, "text")->data), "abc");
  const char *tp = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_utf8_ptr(KRVN_PARAM_locate(p, "tptr"), &tp), 1);
  // A pointer record stores the address and not the text, so the caller's string has to outlive
  // the array.
  EXPECT_EQ(tp, text);
  EXPECT_EQ(std::memcmp(KRVN_PARAM_locate(p, "oct")->data, bytes, 3), 0);
  EXPECT_EQ(Bytes(static_cast<unsigned char *>(KRVN_PARAM_locate(p, "zeros")->data),
                  static_cast<unsigned char *>(KRVN_PARAM_locate(p, "zeros")->data) + 5),
            Bytes(5, 0));
  const void *op = nullptr;
  size_t olen = 0;
  ASSERT_EQ(KRVN_PARAM_get_octet_ptr(KRVN_PARAM_locate(p, "optr"), &op, &olen), 1);
  EXPECT_EQ(op, bytes);
  EXPECT_EQ(olen, 2u);
  KRVN_PARAM_free(p);
}

TEST_F(Build, AFailedBuildLeavesTheBuilderForARetry) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  ASSERT_EQ(KRVN_PARAM_BLD_push_uint32(bld, "n", 5), 1);
  qx_fault_set("alloc", 1);
  // A failed build keeps the entries, so the same builder gives the array on the next try without
  // pushing again.
  EXPECT_EQ(KRVN_PARAM_BLD_to_param(bld), nullptr);
  qx_fault_set("alloc", 0);
  KRVN_PARAM *p = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p[0].key, "n");

  ERR_clear_error();
  qx_fault_arm(0);  // only the entry's allocation fails
  EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld, "m", 1), 0);
  qx_fault_disarm();
  // An entry that cannot be allocated is reported as a null parameter, the same reason a missing
  // key gives.
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(ptest::last_func(), "param_push_num");
  EXPECT_EQ(ptest::last_file(), "crypto/param_build");
  qx_fault_set("alloc", 1);
  EXPECT_EQ(KRVN_PARAM_BLD_push_octet_string(bld, "o", "x", 1), 0);
  qx_fault_set("alloc", 0);
  // The builder is empty here: n went into p, and neither failed push left an entry.
  KRVN_PARAM *none = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none[0].key, nullptr) << "a failed push adds no entry";
  KRVN_PARAM_free(none);
  KRVN_PARAM_free(p);
  KRVN_PARAM_BLD_free(bld);
  KRVN_PARAM_BLD_free(nullptr);
}

// A null key would end the built array before its end record.
TEST_F(Build, AMissingBuilderOrKeyIsRefused) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  EXPECT_EQ(KRVN_PARAM_BLD_push_int(nullptr, "k", 1), 0);
  EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld, nullptr, 1), 0);
  EXPECT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld, nullptr, "x", 0), 0);
  EXPECT_EQ(KRVN_PARAM_BLD_push_octet_ptr(bld, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(KRVN_PARAM_BLD_to_param(nullptr), nullptr);
  KRVN_PARAM_BLD_free(bld);
}

TEST_F(Build, DupCopiesValuesIntoOneBlockAndKeepsReturnSizes) {
  int32_t n = 42;
  char text[] = "hello";
  unsigned char bytes[3] = {7, 8, 9};
  const char *ptr = "elsewhere";
  // The end record makes six. The q record has a size but no data, and its copy still gets room of
  // its own among the values.
  KRVN_PARAM src[] = {KRVN_PARAM_construct_int32("n", &n),
                      KRVN_PARAM_construct_utf8_string("t", text, 0),
                      KRVN_PARAM_construct_octet_string("o", bytes, 3),
                      KRVN_PARAM_construct_utf8_ptr("p", const_cast<char **>(&ptr), 9),
                      KRVN_PARAM_construct_octet_string("q", nullptr, 6),
                      KRVN_PARAM_construct_end()};
  src[0].return_size = 4;
  long live = qx_exec_live_objects();
  KRVN_PARAM *d = KRVN_PARAM_dup(src);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qx_exec_live_objects(), live + 1);
  // The sources are changed after copying, so the checks below pass only if the values were really
  // copied.
  n = 0;
  std::memset(text, 'z', 5);
  bytes[0] = 0;
  int32_t got = 0;
  ASSERT_EQ(KRVN_PARAM_get_int32(&d[0], &got), 1);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(d[0].return_size, 4u);
  EXPECT_EQ(d[1].return_size, KRVN_PARAM_NOT_MODIFIED);
  EXPECT_EQ(d[0].key, src[0].key) << "keys are shared";
  EXPECT_STREQ(static_cast<const char *>(d[1].data), "hello");
  EXPECT_EQ(static_cast<unsigned char *>(d[2].data)[0], 7);
  const char *p = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_utf8_ptr(&d[3], &p), 1);
  EXPECT_EQ(p, ptr);
  EXPECT_EQ(d[4].data_size, 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(static_cast<const unsigned char *>(d[i].data), at(d, record_area(6)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d[i].data) % 8, 0u);
  }
  EXPECT_EQ(d[5].key, nullptr);
  EXPECT_EQ(d[5].data_type, static_cast<uint32_t>(KRVN_PARAM_ALLOCATED_END));
  EXPECT_EQ(d[5].return_size, 0u);
  KRVN_PARAM_free(d);
  EXPECT_EQ(qx_exec_live_objects(), live);

  EXPECT_EQ(KRVN_PARAM_dup(nullptr), nullptr);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(ptest::last_func(), "KRVN_PARAM_dup");
  ERR_clear_error();
  live = qx_exec_live_objects();
  qx_fault_set("alloc", 1);
  EXPECT_EQ(KRVN_PARAM_dup(src), nullptr);
  qx_fault_set("alloc", 0);
  ERR_clear_error();
  EXPECT_EQ(qx_exec_live_objects(), live) << "nothing of the failed copy is left";
}

// Walks to the null key that ends an array, so an array without an end record would be overrun.
std::vector<std::string> keys_of(const KRVN_PARAM *p) {
  std::vector<std::string> k;
  for (; p->key != nullptr; ++p) k.emplace_back(p->key);
  return k;
}

TEST_F(Build, MergeSortsByNameIgnoringCaseAndTheSecondArrayWins) {
  int one = 1, two = 2, nine = 9, three = 3;
  KRVN_PARAM a[] = {KRVN_PARAM_construct_int("A", &one), KRVN_PARAM_construct_int("c", &two),
                    KRVN_PARAM_construct_end()};
  KRVN_PARAM b[] = {KRVN_PARAM_construct_int("a", &nine), KRVN_PARAM_construct_int("b", &three),
                    KRVN_PARAM_construct_end()};
  KRVN_PARAM *m = KRVN_PARAM_merge(a, b);
  ASSERT_NE(m, nullptr);
  // A and a are the same key. The second array's record stays, spelling included, which leaves
  // three records out of four.
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{"a", "b", "c"}));
  // The merged records point at the callers' variables, which must therefore live as long as the
  // merged array is read.
  EXPECT_EQ(m[0].data, &nine) << "shallow copies";
  EXPECT_EQ(m[2].data, &two);
  EXPECT_EQ(m[3].data_type, 0u) << "the end record is all zero";
  KRVN_PARAM_free(m);

  KRVN_PARAM x[] = {KRVN_PARAM_construct_int("k", &one), KRVN_PARAM_construct_int("z", &two),
                    KRVN_PARAM_construct_end()};
  // Here the clash falls on the last record of both arrays, where a merge that copies leftovers
  // could add z a second time.
  KRVN_PARAM y[] = {KRVN_PARAM_construct_int("Z", &nine), KRVN_PARAM_construct_end()};
  m = KRVN_PARAM_merge(x, y);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{"k", "Z"}));
  KRVN_PARAM_free(m);

  m = KRVN_PARAM_merge(nullptr, b);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{"a", "b"}));
  KRVN_PARAM_free(m);
}

TEST_F(Build, MergeTakesAtMost128RecordsOfEachArrayAndRefusesNothingToMerge) {
  std::vector<std::string> names;
  // Starting at 1000 keeps the names equally long, so sorting by text is sorting by number and the
  // 128 records kept end with 1000 + 127.
  for (int i = 0; i < 130; ++i) names.push_back("k" + std::to_string(1000 + i));
  int v = 0;
  std::vector<KRVN_PARAM> big;
  // The records borrow their keys from names, so that vector is filled completely first: growing
  // it later could move the strings and leave stale pointers.
  for (auto &n : names) big.push_back(KRVN_PARAM_construct_int(n.c_str(), &v));
  big.push_back(KRVN_PARAM_construct_end());
  KRVN_PARAM *m = KRVN_PARAM_merge(big.data(), nullptr);
  ASSERT_NE(m, nullptr);
  auto keys = keys_of(m);
  EXPECT_EQ(keys.size(), 128u);
  EXPECT_EQ(keys.back(), "k1127");
  KRVN_PARAM_free(m);

  KRVN_PARAM empty[] = {KRVN_PARAM_construct_end()};
  // Two arrays without records and two null arrays both give null, but with different reasons.
  EXPECT_EQ(KRVN_PARAM_merge(empty, empty), nullptr);
  EXPECT_EQ(ptest::last_reason(), CRYPTO_R_NO_PARAMS_TO_MERGE);
  EXPECT_EQ(KRVN_PARAM_merge(nullptr, nullptr), nullptr);
  EXPECT_EQ(ptest::last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

TEST_F(Build, BuildOrSetWritesIntoTheBuilderOrTheCallersRecord) {
  int n = 0;
  char text[8] = {};
  KRVN_PARAM arr[] = {KRVN_PARAM_construct_int("n", &n),
                      KRVN_PARAM_construct_utf8_string("t", text, sizeof text),
                      KRVN_PARAM_construct_end()};
  // Without a builder the value goes through the record found by key into the caller's variable.
  // With one, as further down, the array may be null and the value is pushed.
  EXPECT_EQ(krvn_param_build_set_int(nullptr, arr, "n", 12), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(krvn_param_build_set_utf8_string(nullptr, arr, "t", "hey"), 1);
  EXPECT_STREQ(text, "hey");
  EXPECT_EQ(krvn_param_build_set_long(nullptr, arr, "absent", 1), 1) << "no record, no failure";
  // The record t holds text, so octets are refused, although a single byte would fit.
  EXPECT_EQ(krvn_param_build_set_octet_string(nullptr, arr, "t", (const unsigned char *)"x", 1), 0);

  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_NE(bld, nullptr);
  EXPECT_EQ(krvn_param_build_set_int(bld, nullptr, "n", 5), 1);
  EXPECT_EQ(krvn_param_build_set_long(bld, nullptr, "l", 6), 1);
  EXPECT_EQ(krvn_param_build_set_utf8_string(bld, nullptr, "t", "txt"), 1);
  EXPECT_EQ(krvn_param_build_set_octet_string(bld, nullptr, "o", (const unsigned char *)"ab", 2), 1);
  KRVN_PARAM *p = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(p, nullptr);
  // Entries keep the order of the pushes; sorting happens in the merge.
  EXPECT_EQ(keys_of(p), (std::vector<std::string>{"n", "l", "t", "o"}));
  EXPECT_EQ(p[2].data_size, 3u);
  KRVN_PARAM_free(p);
  KRVN_PARAM_BLD_free(bld);
}

}  // namespace
