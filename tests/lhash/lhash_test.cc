/*
 * Checks a linear-hashing table from the inside, with int items that hash to their own value so
 * that the bucket of each can be worked out beforehand. Table holds the hash table and the items
 * it points to, fills it in ascending order and compares the chains with the lookup rule. The
 * tests then follow growth, contraction, replacement, failed allocation and walks, mostly by
 * reading the table's own fields. Typed tables, the string hashes and the statistics texts are
 * covered at the end. Loads are items * 256 / buckets throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/lhash/lhash_local.h"
#include "include/korvane/buffer.h"
#include "include/korvane/err.h"
#include "include/internal/lhash.h"
#include "platform/common/fault.h"
#include "include/korvane/crypto.h"
#include "platform/exec/exec_control.h"

namespace {

// The 68k emulation is exec's; the implicit opener brings exec up.
void bring_up_opener() { CRYPTO_free(CRYPTO_malloc(1, nullptr, 0), nullptr, 0); }

// Items are ints that hash to their own value, so every bucket is known.
uint32_t hash_int(const void *p) { return static_cast<uint32_t>(*static_cast<const int *>(p)); }
// Only zero against non-zero matters here: the result says whether two items differ and gives no
// order.
int cmp_int(const void *a, const void *b) { return *static_cast<const int *>(a) != *static_cast<const int *>(b); }

// The hash table keeps pointers into `items`, so the vector must not be resized while items are
// stored. The destructor body frees the hash table before the vector goes away.
struct Table {
  KORVANE_LHASH *lh = KORVANE_LH_new(hash_int, cmp_int);
  std::vector<int> items = std::vector<int>(4096);
  Table() {
    for (size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
  }
  ~Table() { KORVANE_LH_free(lh); }
  void insert_upto(int n) {
    // Starting at the current count lets repeated calls continue where the last one stopped. This
    // relies on the table holding exactly items 0 to count - 1, so it must not be used after
    // deletions.
    for (int i = static_cast<int>(KORVANE_LH_num_items(lh)); i < n; ++i)
      ASSERT_EQ(KORVANE_LH_insert(lh, &items[i]), nullptr) << i;
  }
  std::vector<uint32_t> chain_lengths() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < lh->num_nodes; ++i) {
      uint32_t n = 0;
      for (auto *c = lh->b[i]; c != nullptr; c = c->next) ++n;
      out.push_back(n);
    }
    return out;
  }
  // Every item is in the bucket the lookup rule gives for its hash.
  void expect_consistent() const {
    for (uint32_t i = 0; i < lh->num_nodes; ++i)
      for (auto *c = lh->b[i]; c != nullptr; c = c->next) {
        // Buckets below `p` have already been split, so their items are placed by the larger
        // modulus. With pmax 8, p 1 and 16 allocated buckets, item 8 gives 0, which is below 1,
        // and goes to 8 % 16 = 8; item 9 gives 1 and stays in bucket 1.
        uint32_t want = c->hash % lh->pmax;
        if (want < lh->p) want = c->hash % lh->num_alloc_nodes;
        EXPECT_EQ(want, i) << "item " << *static_cast<int *>(c->data);
      }
  }
};

TEST(LHash, InitialStateAndFirstSplits) {
  Table t;
  KORVANE_LHASH *lh = t.lh;
  EXPECT_EQ(lh->num_nodes, 8u);
  EXPECT_EQ(lh->num_alloc_nodes, 16u);
  EXPECT_EQ(KORVANE_LH_get_down_load(lh), 256u);
  // The load is tested before the new item is counted. The 16th insertion sees 15 * 256 / 8 = 480,
  // the 17th sees 16 * 256 / 8 = 512, which reaches the limit.
  t.insert_upto(16);
  EXPECT_EQ(lh->num_nodes, 8u) << "15 items give load 480: no split at the 16th insertion";
  t.insert_upto(17);
  EXPECT_EQ(lh->num_nodes, 9u) << "the 17th insertion splits bucket 0";
  EXPECT_EQ(lh->p, 1u);
  // Items 0 and 8 shared bucket 0; 8 mod 16 moved to bucket 8; 16 joined bucket 0.
  auto len = t.chain_lengths();
  EXPECT_EQ(len[0], 2u);
  EXPECT_EQ(len[8], 1u);
  t.expect_consistent();

  // Seven splits advance the split index; the eighth doubles the array.
  while (lh->num_nodes < 15) t.insert_upto(static_cast<int>(KORVANE_LH_num_items(lh)) + 1);
  // Buckets in use are pmax + p, here 8 + 7 = 15. The next split fills the array, so the index
  // returns to 0 and pmax takes over the old array size.
  EXPECT_EQ(lh->p, 7u);
  EXPECT_EQ(lh->num_alloc_nodes, 16u);
  while (lh->num_nodes < 16) t.insert_upto(static_cast<int>(KORVANE_LH_num_items(lh)) + 1);
  EXPECT_EQ(lh->num_alloc_nodes, 32u);
  EXPECT_EQ(lh->pmax, 16u);
  EXPECT_EQ(lh->p, 0u);
  t.expect_consistent();
  for (uint32_t i = 0; i < KORVANE_LH_num_items(lh); ++i) EXPECT_EQ(KORVANE_LH_retrieve(lh, &t.items[i]), &t.items[i]);
}

TEST(LHash, GrowsAndShrinksKeepingEveryItemFindable) {
  Table t;
  KORVANE_LHASH *lh = t.lh;
  t.insert_upto(3000);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 3000u);
  // Growth has to keep pace with insertion: fewer than three items per bucket on average.
  EXPECT_LT(lh->num_items * 256u / lh->num_nodes, 512u + 256u);
  t.expect_consistent();
  const uint32_t grown = lh->num_nodes;
  for (int i = 0; i < 2990; ++i) ASSERT_EQ(KORVANE_LH_delete(lh, &t.items[i]), &t.items[i]) << i;
  EXPECT_LT(lh->num_nodes, grown);
  // A new table starts with 8 buckets, but one that has grown does not return to that size, even
  // when it is emptied below.
  EXPECT_EQ(lh->num_nodes, 16u) << "deletions contract down to 16 buckets in use, no further";
  t.expect_consistent();
  for (int i = 0; i < 3000; ++i)
    EXPECT_EQ(KORVANE_LH_retrieve(lh, &t.items[i]), i < 2990 ? nullptr : &t.items[i]) << i;
  for (int i = 2990; i < 3000; ++i) KORVANE_LH_delete(lh, &t.items[i]);
  EXPECT_EQ(lh->num_nodes, 16u);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 0u);
}

TEST(LHash, ReplaceMissAndDownLoadZero) {
  Table t;
  KORVANE_LHASH *lh = t.lh;
  t.insert_upto(100);
  // Equal in value to items[42] but at another address, so the pointers returned show which of the
  // two objects the table holds.
  int again = 42;
  EXPECT_EQ(KORVANE_LH_insert(lh, &again), &t.items[42]) << "an equal item is replaced and returned";
  EXPECT_EQ(KORVANE_LH_num_items(lh), 100u);
  EXPECT_EQ(KORVANE_LH_retrieve(lh, &t.items[42]), &again);
  int missing = 1000;
  EXPECT_EQ(KORVANE_LH_delete(lh, &missing), nullptr);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 100u);

  KORVANE_LH_set_down_load(lh, 0);
  const uint32_t nodes = lh->num_nodes;
  for (int i = 0; i < 100; ++i) KORVANE_LH_delete(lh, i == 42 ? &again : &t.items[i]);
  EXPECT_EQ(lh->num_nodes, nodes) << "with down load 0 nothing contracts";
}

TEST(LHash, FailedAllocationsAreCounted) {
  Table t;
  KORVANE_LHASH *lh = t.lh;
  // Sixteen items in eight buckets put the table right at the limit, so the next insertion also
  // splits a bucket.
  t.insert_upto(16);
  // The task's error queue is made before the fault is planted (one that
  // cannot be made then is never made).
  ERR_clear_error();
  // Before the first doubling a split allocates nothing; the node does.
  qx_fault_set("alloc", 1);
  // A null result is ambiguous: a new item that was stored gives it too. The error count and the
  // number of items tell the two apart.
  EXPECT_EQ(KORVANE_LH_insert(lh, &t.items[16]), nullptr);
  // The fault is lifted before the checks, so that they run with allocation working.
  qx_fault_set("alloc", 0);
  // This has to be read before the retrieve below, which resets it.
  EXPECT_EQ(KORVANE_LH_error(lh), 1);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 16u);
  EXPECT_EQ(KORVANE_LH_retrieve(lh, &t.items[16]), nullptr);
  EXPECT_EQ(KORVANE_LH_error(lh), 0) << "retrieve clears the count";

  // The split that must double the array fails and leaves the table as it was.
  int n = 16;
  while (!(lh->p == 7 && lh->num_items * 256u / lh->num_nodes >= lh->up_load)) t.insert_upto(++n);
  // The loop stops with 15 buckets and 30 items, since 30 * 256 / 15 = 512. Items 0 to n - 1 are
  // stored, and items[n] is the one whose insertion needs the larger array.
  const uint32_t items = KORVANE_LH_num_items(lh);
  qx_fault_set("alloc", 1);
  EXPECT_EQ(KORVANE_LH_insert(lh, &t.items[n]), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(KORVANE_LH_error(lh), 1);
  EXPECT_EQ(lh->num_nodes, 15u);
  EXPECT_EQ(lh->num_alloc_nodes, 16u);
  EXPECT_EQ(KORVANE_LH_num_items(lh), items);
  // The same pointer is offered again with allocation working. This time null means stored, and
  // the insertion itself resets the error count.
  EXPECT_EQ(KORVANE_LH_insert(lh, &t.items[n]), nullptr);
  EXPECT_EQ(KORVANE_LH_error(lh), 0);
  EXPECT_EQ(lh->num_alloc_nodes, 32u);
  EXPECT_EQ(KORVANE_LH_num_items(lh), items + 1);
  t.expect_consistent();
}

// Walks go from the highest bucket in use down, and a callback may delete
// the item it is handed once contraction is off.
struct Walk {
  // The callback receives only the item and one argument, so the table to delete from has to
  // travel with the results.
  KORVANE_LHASH *lh;
  std::vector<int> seen;
};
void walk_delete(void *item, void *arg) {
  auto *w = static_cast<Walk *>(arg);
  w->seen.push_back(*static_cast<int *>(item));
  KORVANE_LH_delete(w->lh, item);
}
// walk_plain gets no argument of its own, so its output goes through this pointer. It must be set
// before the walk and is valid only while the test's local vector lives.
std::vector<int> *g_walk_seen;
void walk_plain(void *item) { g_walk_seen->push_back(*static_cast<int *>(item)); }

TEST(LHash, WalksVisitBucketsDownwardsAndMayDelete) {
  Table t;
  KORVANE_LHASH *lh = t.lh;
  t.insert_upto(8);
  std::vector<int> seen;
  g_walk_seen = &seen;
  KORVANE_LH_doall(lh, walk_plain);
  // Eight items in eight buckets means one per bucket, so the order of items is the order of
  // buckets.
  EXPECT_EQ(seen, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));

  t.insert_upto(600);
  // A contraction merges buckets, which would move items about under a walk still in progress.
  KORVANE_LH_set_down_load(lh, 0);
  Walk w{lh, {}};
  KORVANE_LH_doall_arg(lh, walk_delete, &w);
  EXPECT_EQ(w.seen.size(), 600u);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 0u);
  // A null table is accepted and the callback is not needed.
  KORVANE_LH_doall(nullptr, walk_plain);
}

// A 68k walk function reached through the adapter the call names.
QX_WORD emul_walk(const QX_WORD *stack, QxEmulRegs *, void *user) {
  // stack[0] is the first argument of the emulated walk function, the item pointer; `user` is the
  // vector given at registration.
  static_cast<std::vector<int> *>(user)->push_back(*reinterpret_cast<const int *>(stack[0]));
  return 0;
}

struct rec_st {
  const char *name;
  int value;
};
typedef struct rec_st REC;
KRVN_DEFINE_LHASH_OF(REC)
KRVN_DEFINE_LHASH_DOALL_ARG(REC, int)

uint32_t rec_hash(const REC *r) { return krvn_lh_strcasehash(r->name); }
// Hash and comparison must ignore case alike. If only the comparison did, "BETA" could be looked
// for in a different bucket from "Beta".
int rec_cmp(const REC *a, const REC *b) { return strcasecmp(a->name, b->name); }
void rec_sum(REC *r, int *total) { *total += r->value; }

TEST(LHash, TypedTablesAndAdapters) {
  REC recs[] = {{"alpha", 1}, {"Beta", 2}, {"gamma", 4}};
  KORVANE_LHASH_OF(REC) *lh = lh_REC_new(rec_hash, rec_cmp);
  ASSERT_NE(lh, nullptr);
  for (REC &r : recs) EXPECT_EQ(lh_REC_insert(lh, &r), nullptr);
  // Only the name takes part in hash and comparison, so a key with any value finds the stored
  // record.
  REC key{"BETA", 0};
  EXPECT_EQ(lh_REC_retrieve(lh, &key), &recs[1]);
  int total = 0;
  lh_REC_doall_int(lh, rec_sum, &total);
  EXPECT_EQ(total, 7);

  bring_up_opener();
  std::vector<int> values;
  APTR code = qx_emul_register(emul_walk, &values);
  // The table's adapter hands the walk function the item through the bridge.
  lh_REC_doall(lh, reinterpret_cast<lh_REC_doallfunc>(code));
  // The number of calls is what counts: the ints collected are the leading bytes of each record's
  // name pointer, not its value.
  EXPECT_EQ(values.size(), 3u);
  // The registration holds a pointer to the local `values`, so it is dropped while that vector
  // still exists.
  qx_emul_unregister(code);
  EXPECT_EQ(lh_REC_delete(lh, &key), &recs[1]);
  EXPECT_EQ(lh_REC_num_items(lh), 2u);
  lh_REC_free(lh);
}

TEST(LHash, DefaultsAreStringHashAndComparison) {
  KORVANE_LHASH *lh = KORVANE_LH_new(nullptr, nullptr);
  char a[] = "one", b[] = "two";
  KORVANE_LH_insert(lh, a);
  KORVANE_LH_insert(lh, b);
  // A separate array with the same text: finding `b` through it shows that contents are compared,
  // not addresses.
  char key[] = "two";
  EXPECT_EQ(KORVANE_LH_retrieve(lh, key), b);
  KORVANE_LH_flush(lh);
  EXPECT_EQ(KORVANE_LH_num_items(lh), 0u);
  EXPECT_EQ(KORVANE_LH_retrieve(lh, key), nullptr);
  KORVANE_LH_free(lh);
  KORVANE_LH_free(nullptr);
  KORVANE_LH_flush(nullptr);
  EXPECT_EQ(KORVANE_LH_num_items(nullptr), 0u);
  EXPECT_EQ(KORVANE_LH_set_thunks(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(LHash, StringHashes) {
  // Worked by hand from the definition: position and byte together.
  struct {
    // "ab" and "ba" hold the same bytes, so their different hashes show that position counts.
    const char *text;
    uint32_t hash;
  } cases[] = {{"a", 0x1E6C0u}, {"ab", 0x79EAE1Au}, {"ba", 0x3D6A317u}, {"hello world", 0xD03253FCu}};
  for (const auto &c : cases) EXPECT_EQ(KORVANE_LH_strhash(c.text), c.hash) << c.text;
  EXPECT_EQ(KORVANE_LH_strhash(""), 0u);
  EXPECT_EQ(KORVANE_LH_strhash(nullptr), 0u);
  EXPECT_EQ(krvn_lh_strcasehash("Hello World"), krvn_lh_strcasehash("hELLO wORLD"));
  EXPECT_NE(KORVANE_LH_strhash("Hello"), KORVANE_LH_strhash("hello"));
}

std::string text_of(int (*fn)(const KORVANE_LHASH *, BUF_MEM *), const KORVANE_LHASH *lh) {
  BUF_MEM *b = BUF_MEM_new();
  EXPECT_EQ(fn(lh, b), 1);
  // The text is copied out before the buffer is freed, and the length is passed explicitly. A
  // buffer with no data yet yields an empty string.
  std::string s(b->data != nullptr ? b->data : "", b->length);
  BUF_MEM_free(b);
  return s;
}

TEST(LHash, StatisticsTexts) {
  Table t;
  t.insert_upto(17);
  const std::string stats = text_of(krvn_lh_stats_text, t.lh);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // one split made so far stayed within the 16 allocated buckets and leaves num_expands at 0.
  EXPECT_EQ(stats.rfind("num_items             = 17\n"
                        "num_nodes             = 9\n"
                        "num_alloc_nodes       = 16\n"
                        "num_expands           = 0\n",
                        0),
            0u)
      << stats;
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 16);
  EXPECT_NE(stats.find("num_hash_comps        = 0\n"), std::string::npos);

  const std::string nodes = text_of(krvn_lh_node_stats_text, t.lh);
  // Bucket 0 holds items 0 and 16, bucket 1 holds 1 and 9, and bucket 8 holds item 8 alone.
  EXPECT_EQ(nodes.rfind("node      0 ->   2\nnode      1 ->   2\n", 0), 0u) << nodes;
  EXPECT_NE(nodes.find("node      8 ->   1\n"), std::string::npos);
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), '\n'), 9);

  // 17 / 9 is 1.888..., so the two decimals are cut off, not rounded. Both loads agree because no
  // bucket is empty; a table with no items prints no load line at all.
  EXPECT_EQ(text_of(krvn_lh_node_usage_stats_text, t.lh),
            "9 nodes used out of 9\n17 items\nload 1.88  actual load 1.88\n");
  KORVANE_LHASH *empty = KORVANE_LH_new(nullptr, nullptr);
  EXPECT_EQ(text_of(krvn_lh_node_usage_stats_text, empty), "0 nodes used out of 8\n0 items\n");
  KORVANE_LH_free(empty);
}

}  // namespace
