#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "include/internal/sparse_array.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"

namespace {

// The record's first field is the depth of the tree.
int32_t levels_of(const SPARSE_ARRAY *sa) { return *reinterpret_cast<const int32_t *>(sa); }

std::vector<std::pair<uint64_t, void *>> *g_seen;
void collect(uint64_t n, void *v) { g_seen->emplace_back(n, v); }
void collect_arg(uint64_t n, void *v, void *arg) {
  static_cast<std::vector<std::pair<uint64_t, void *>> *>(arg)->emplace_back(n, v);
}

TEST(SparseArray, LevelsFollowTheLargestIndex) {
  int a = 1, b = 2, c = 3;
  SPARSE_ARRAY *sa = krvn_sa_new();
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(levels_of(sa), 0);
  ASSERT_EQ(krvn_sa_set(sa, 0, &a), 1);
  EXPECT_EQ(levels_of(sa), 1);
  ASSERT_EQ(krvn_sa_set(sa, 16, &b), 1);
  EXPECT_EQ(levels_of(sa), 2);
  EXPECT_EQ(krvn_sa_get(sa, 0), &a) << "the old root went under slot 0";
  EXPECT_EQ(krvn_sa_get(sa, 16), &b);
  ASSERT_EQ(krvn_sa_set(sa, UINT64_MAX, &c), 1);
  EXPECT_EQ(levels_of(sa), 16);
  EXPECT_EQ(krvn_sa_get(sa, UINT64_MAX), &c);
  EXPECT_EQ(krvn_sa_get(sa, 0), &a);
  EXPECT_EQ(krvn_sa_get(sa, 16), &b);
  EXPECT_EQ(krvn_sa_get(sa, 17), nullptr);
  EXPECT_EQ(krvn_sa_get(sa, UINT64_MAX - 1), nullptr);
  EXPECT_EQ(krvn_sa_num(sa), 3u);
  krvn_sa_free(sa);
}

TEST(SparseArray, CountsTopAndClearing) {
  int a = 1, b = 2;
  SPARSE_ARRAY *sa = krvn_sa_new();
  EXPECT_EQ(krvn_sa_get(sa, 0), nullptr);
  krvn_sa_set(sa, 1000, &a);
  krvn_sa_set(sa, 1000, &b);
  EXPECT_EQ(krvn_sa_num(sa), 1u) << "a replaced value counts once";
  krvn_sa_set(sa, 5, nullptr);
  EXPECT_EQ(krvn_sa_num(sa), 1u) << "clearing an empty slot changes nothing";
  krvn_sa_set(sa, 20, &a);
  krvn_sa_set(sa, 1000, nullptr);
  EXPECT_EQ(krvn_sa_num(sa), 1u);
  EXPECT_EQ(krvn_sa_get(sa, 1000), nullptr);
  EXPECT_EQ(krvn_sa_get(sa, 4000), nullptr);
  EXPECT_EQ(krvn_sa_get(sa, 20), &a);
  krvn_sa_free(sa);
  EXPECT_EQ(krvn_sa_set(nullptr, 1, &a), 0);
  EXPECT_EQ(krvn_sa_get(nullptr, 1), nullptr);
  EXPECT_EQ(krvn_sa_num(nullptr), 0u);
  krvn_sa_free(nullptr);
  krvn_sa_free_leaves(nullptr);
}

TEST(SparseArray, WalksInAscendingIndexOrder) {
  int v[5] = {};
  const uint64_t idx[5] = {300, 5, 17, 0xFFFFFFFFFFull, 1ull << 63};
  SPARSE_ARRAY *sa = krvn_sa_new();
  for (int i = 0; i < 5; ++i) krvn_sa_set(sa, idx[i], &v[i]);
  std::vector<std::pair<uint64_t, void *>> seen;
  g_seen = &seen;
  krvn_sa_doall(sa, collect);
  const std::vector<std::pair<uint64_t, void *>> want{
      {5, &v[1]}, {17, &v[2]}, {300, &v[0]}, {0xFFFFFFFFFFull, &v[3]}, {1ull << 63, &v[4]}};
  EXPECT_EQ(seen, want);
  std::vector<std::pair<uint64_t, void *>> seen_arg;
  krvn_sa_doall_arg(sa, collect_arg, &seen_arg);
  EXPECT_EQ(seen_arg, want);
  krvn_sa_free(sa);
}

TEST(SparseArray, FreeLeavesAndFailedSets) {
  // The task's error queue is made before the fault is planted: the failed
  // set records an error, and an error queue that cannot be made then is
  // never made, leaving every later test in the process without one.
  ERR_clear_error();
  SPARSE_ARRAY *sa = krvn_sa_new();
  for (uint64_t i = 0; i < 40; i += 3) krvn_sa_set(sa, i * 977, KRVN_malloc(8));
  // A set that needs new nodes fails cleanly at every allocation.
  int x = 0;
  qx_fault_set("alloc", 1);
  EXPECT_EQ(krvn_sa_set(sa, 1ull << 40, &x), 0);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(krvn_sa_num(sa), 14u);
  EXPECT_EQ(krvn_sa_get(sa, 1ull << 40), nullptr);
  krvn_sa_free_leaves(sa);  // the sanitizer build reports anything left
}

}  // namespace
