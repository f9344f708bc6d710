/*
 * Checks a table from integer keys to pointers by its slot count, its entry count and what can
 * still be found after insertions and removals. Every test works on a fresh table of 7 slots held
 * by Table, and the sizes then step through 15 and 31 and back. Removing from inside a walk is
 * allowed but must not resize the table, while inserting there is refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/int_table.h"

namespace {

// Keys as the registry sees them: task addresses, multiples of 8 above 1.
uintptr_t key(int i) { return static_cast<uintptr_t>(0x1000 + 8 * i); }
void *val(int i) { return reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1)); }

// Frees the table when the test ends, also when an ASSERT leaves the body early.
struct Table {
  rt_int_table *t = rt_int_table_new(7, std::malloc, std::free);
  ~Table() { rt_int_table_free(t); }
};

TEST(IntTable, GrowsAtHalfLoadAndShrinksBelowAQuarter) {
  Table tab;
  rt_int_table *t = tab.t;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rt_int_table_insert(t, key(i), val(i)), t);
  EXPECT_EQ(t->size, 7u);
  // Four entries already fill more than half of 7 slots (3.5), and eight more than half of 15
  // (7.5), so the insertion after each of them grows the table.
  rt_int_table_insert(t, key(4), val(4));
  EXPECT_EQ(t->size, 15u) << "the fifth entry grows the table";
  for (int i = 5; i < 9; ++i) rt_int_table_insert(t, key(i), val(i));
  EXPECT_EQ(t->size, 31u) << "the ninth entry grows it again";
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rt_int_table_find(t, key(i)), val(i));
  // Going from nine entries to four passes below a quarter of 31 (7.75), which brings 15 slots
  // back. Four is still above a quarter of 15 (3.75), and three is not, so the next removal
  // shrinks again.
  for (int i = 8; i >= 4; --i) rt_int_table_remove(t, key(i));
  EXPECT_EQ(t->size, 15u);
  EXPECT_EQ(t->used, 4u);
  rt_int_table_remove(t, key(3));
  EXPECT_EQ(t->size, 7u) << "three entries left in 15 slots";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rt_int_table_find(t, key(i)), val(i));
  EXPECT_EQ(rt_int_table_find(t, key(3)), nullptr);
  rt_int_table_remove(t, key(0));
  rt_int_table_remove(t, key(1));
  EXPECT_EQ(t->size, 7u) << "a table at its smallest size never shrinks";
}

TEST(IntTable, RefusesReservedKeysAndKeepsDuplicatesInOrder) {
  Table tab;
  EXPECT_EQ(rt_int_table_insert(tab.t, 0, val(0)), nullptr);
  EXPECT_EQ(rt_int_table_insert(tab.t, 1, val(0)), nullptr);
  rt_int_table_insert(tab.t, key(1), val(1));
  rt_int_table_insert(tab.t, key(1), val(2));
  EXPECT_EQ(rt_int_table_find(tab.t, key(1)), val(1));
  rt_int_table_remove(tab.t, key(1));
  EXPECT_EQ(rt_int_table_find(tab.t, key(1)), val(2)) << "the second entry shows after the first goes";
}

TEST(IntTable, RemovalDuringAWalkLeavesTombstonesAndShrinksAfter) {
  Table tab;
  rt_int_table *t = tab.t;
  for (int i = 0; i < 6; ++i) rt_int_table_insert(t, key(i), val(i));
  ASSERT_EQ(t->size, 15u);
  struct Ctx {
    rt_int_table *t;
    std::vector<uintptr_t> seen;
    uint32_t size_during;
  } ctx{t, {}, 0};
  // The callback captures nothing and gets its state through the last argument.
  rt_int_table_walk(t, [](uintptr_t k, void *, void *arg) {
    auto *c = static_cast<Ctx *>(arg);
    c->seen.push_back(k);
    // Removing the visited key must leave the slot array in place, because the walk is still
    // stepping through it. That is why the size reads 15 here even as the table empties.
    rt_int_table_remove(c->t, k);
    c->size_during = c->t->size;
    EXPECT_EQ(rt_int_table_insert(c->t, 0x9990, nullptr), nullptr) << "no insertion while walking";
  }, &ctx);
  EXPECT_EQ(ctx.seen.size(), 6u);
  EXPECT_EQ(ctx.size_during, 15u);
  EXPECT_EQ(t->used, 0u);
  EXPECT_EQ(t->size, 7u);
}

TEST(IntTable, ManyKeysStayFindable) {
  Table tab;
  for (int i = 0; i < 500; ++i) ASSERT_NE(rt_int_table_insert(tab.t, key(i * 7), val(i)), nullptr);
  // Half the keys go, and the rest must be found past the gaps they leave and across any resize.
  for (int i = 0; i < 500; i += 2) rt_int_table_remove(tab.t, key(i * 7));
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(rt_int_table_find(tab.t, key(i * 7)), i % 2 ? val(i) : nullptr) << i;
}

}  // namespace
