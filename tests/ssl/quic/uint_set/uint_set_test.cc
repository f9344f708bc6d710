// The integer range set against a table of sequences, against a bitmap
// model under random inserts and removes, and under allocation failures.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <sstream>
#include <string>

#include "include/internal/uint_set.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

uint64_t value(const std::string &s) { return s == "Max" ? UINT64_MAX : std::stoull(s); }

// The ranges lowest first, after checking the links and the count agree
// and that no two items overlap or touch.
std::string ranges_of(const UINT_SET &s) {
  std::string out;
  size_t n = 0;
  const UINT_SET_ITEM *prev = nullptr;
  for (const UINT_SET_ITEM *i = s.first; i != nullptr; prev = i, i = i->next, ++n) {
    EXPECT_EQ(i->prev, prev);
    EXPECT_LE(i->range.start, i->range.end);
    if (prev != nullptr) {
      EXPECT_GT(i->range.start, prev->range.end + 1) << "items overlap or touch";
    }
    auto text = [](uint64_t v) { return v == UINT64_MAX ? std::string("Max") : std::to_string(v); };
    out += (out.empty() ? "" : " ") + text(i->range.start) + "-" + text(i->range.end);
  }
  EXPECT_EQ(s.last, prev);
  EXPECT_EQ(s.num_items, n);
  return out;
}

TEST(UintSet, Table) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/uint_set.txt")) {
    SCOPED_TRACE(c.where());
    UINT_SET s;
    krvn_uint_set_init(&s);
    std::istringstream ops(c["Ops"]);
    std::string op, results;
    while (ops >> op) {
      size_t dash = op.find('-', 1);
      UINT_RANGE r{value(op.substr(1, dash - 1)), value(op.substr(dash + 1))};
      int got = op[0] == '+' ? krvn_uint_set_insert(&s, &r) : krvn_uint_set_remove(&s, &r);
      results += (results.empty() ? "" : " ") + std::to_string(got);
    }
    EXPECT_EQ(ranges_of(s), c["Ranges"]);
    if (c.has("Results")) {
      EXPECT_EQ(results, c["Results"]);
    } else {
      EXPECT_EQ(results.find('0'), std::string::npos) << results;
    }
    krvn_uint_set_destroy(&s);
    EXPECT_EQ(s.first, nullptr);
  }
}

TEST(UintSet, QueryFindsEndsAndNotGaps) {
  UINT_SET s;
  krvn_uint_set_init(&s);
  EXPECT_FALSE(krvn_uint_set_query(&s, 0));
  for (UINT_RANGE r : {UINT_RANGE{2, 4}, UINT_RANGE{8, 9}, UINT_RANGE{UINT64_MAX - 1, UINT64_MAX}})
    ASSERT_TRUE(krvn_uint_set_insert(&s, &r));
  const struct {
    uint64_t v;
    int in;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 0}, {7, 0}, {8, 1}, {9, 1}, {10, 0},
               {UINT64_MAX - 2, 0}, {UINT64_MAX - 1, 1}, {UINT64_MAX, 1}};
  for (const auto &c : cases) EXPECT_EQ(krvn_uint_set_query(&s, c.v), c.in) << c.v;
  krvn_uint_set_destroy(&s);
}

// Random inserts and removes over a small window, compared with a bitmap
// after every step; the window's ends and the top of the value space are
// drawn often, as that is where off-by-one faults live.
TEST(UintSet, AgreesWithABitmap) {
  constexpr size_t kWindow = 96;
  std::mt19937_64 rng(0x5E7);
  for (int run = 0; run < 40; ++run) {
    UINT_SET s;
    krvn_uint_set_init(&s);
    std::bitset<kWindow> model;
    // Run 0 counts from 0, the others place the window at the top.
    const uint64_t base = run % 2 == 0 ? 0 : UINT64_MAX - (kWindow - 1);
    for (int step = 0; step < 300; ++step) {
      uint64_t a = rng() % kWindow, len = rng() % (rng() % 3 == 0 ? kWindow : 6);
      uint64_t b = a + len < kWindow ? a + len : kWindow - 1;
      UINT_RANGE r{base + a, base + b};
      const bool insert = rng() % 3 != 0;
      ASSERT_TRUE(insert ? krvn_uint_set_insert(&s, &r) : krvn_uint_set_remove(&s, &r));
      for (uint64_t v = a; v <= b; ++v) model[v] = insert;
      std::string want;
      for (size_t v = 0; v < kWindow;) {
        if (!model[v]) {
          ++v;
          continue;
        }
        size_t e = v;
        while (e + 1 < kWindow && model[e + 1]) ++e;
        auto text = [](uint64_t x) { return x == UINT64_MAX ? std::string("Max") : std::to_string(x); };
        want += (want.empty() ? "" : " ") + text(base + v) + "-" + text(base + e);
        v = e + 1;
      }
      ASSERT_EQ(ranges_of(s), want) << "run " << run << " step " << step;
      uint64_t probe = rng() % kWindow;
      ASSERT_EQ(krvn_uint_set_query(&s, base + probe), model[probe] ? 1 : 0);
    }
    krvn_uint_set_destroy(&s);
  }
}

// An insert that needs a new item, and a remove that splits one, fail
// whole when the item cannot be had.
TEST(UintSet, FailedAllocationLeavesTheSetAsItWas) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  UINT_SET s;
  krvn_uint_set_init(&s);
  for (UINT_RANGE r : {UINT_RANGE{0, 10}, UINT_RANGE{20, 30}}) ASSERT_TRUE(krvn_uint_set_insert(&s, &r));
  qtest::failing::after = 0;
  const UINT_RANGE between{14, 15}, above{40, 50}, below{0, 0}, split{24, 25};
  EXPECT_FALSE(krvn_uint_set_insert(&s, &between));
  EXPECT_FALSE(krvn_uint_set_insert(&s, &above));
  EXPECT_FALSE(krvn_uint_set_remove(&s, &split));
  EXPECT_EQ(ranges_of(s), "0-10 20-30");
  // What needs no new item still works.
  const UINT_RANGE joining{11, 19}, trim{28, 40};
  EXPECT_TRUE(krvn_uint_set_remove(&s, &below));
  EXPECT_TRUE(krvn_uint_set_insert(&s, &joining));
  EXPECT_TRUE(krvn_uint_set_remove(&s, &trim));
  EXPECT_EQ(ranges_of(s), "1-27");
  qtest::failing::after = -1;
  EXPECT_TRUE(krvn_uint_set_remove(&s, &split));
  EXPECT_EQ(ranges_of(s), "1-23 26-27");
  krvn_uint_set_destroy(&s);
}

}  // namespace
