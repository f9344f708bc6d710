// A key held more than once: reaching one particular entry of it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/int_table.h"

namespace {

// The plus one keeps val(0) non-null, so a stored value is never mistaken for the null that a
// failed search returns.
void *val(int i) { return reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1)); }
int is(void *value, void *arg) { return value == arg ? 1 : 0; }

TEST(IntTableEntries, DuplicateKeysAreReachedByValue) {
  rt_int_table *t = rt_int_table_new(7, std::malloc, std::free);
  ASSERT_NE(t, nullptr);
  const uintptr_t task = 0x2000, other = 0x2008;
  // Enough entries under one key that the table grows while holding them.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(rt_int_table_insert(t, task, val(i)), t);
  // This is the seventh entry. Growth from 15 slots comes with the ninth, so the size stays 15.
  ASSERT_EQ(rt_int_table_insert(t, other, val(100)), t);
  EXPECT_EQ(t->size, 15u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rt_int_table_find_match(t, task, is, val(i)), val(i)) << i;
  EXPECT_EQ(rt_int_table_find_match(t, task, is, val(100)), nullptr) << "another key's value";
  EXPECT_EQ(rt_int_table_find_match(t, other, is, val(100)), val(100));

  rt_int_table_remove_value(t, task, val(3));
  EXPECT_EQ(rt_int_table_find_match(t, task, is, val(3)), nullptr);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(rt_int_table_find_match(t, task, is, val(i)), val(i)) << i;
  rt_int_table_remove_value(t, task, val(100));  // not under this key: nothing happens
  EXPECT_EQ(t->used, 6u);
  // Six entries are left before this loop, five of this key and one of the other. Four removals
  // leave one under each key, and the drop to 7 slots happens on the way, so the two finds below
  // also check entries that went through a resize.
  for (int i : {0, 1, 2, 4}) rt_int_table_remove_value(t, task, val(i));
  EXPECT_EQ(t->size, 7u) << "removal by value shrinks as removal by key does";
  EXPECT_EQ(rt_int_table_find(t, task), val(5));
  EXPECT_EQ(rt_int_table_find(t, other), val(100));
  // Insertion refuses keys 0 and 1, so a search for them has to end with nothing.
  EXPECT_EQ(rt_int_table_find_match(t, 0, is, val(0)), nullptr);
  EXPECT_EQ(rt_int_table_find_match(t, 1, is, val(0)), nullptr);
  rt_int_table_free(t);
}

}  // namespace
