// Open-addressing table from 32-bit keys above 1 to pointers, with double
// hashing and tombstones; the task registry of the master is one. Keys are
// machine words (task addresses): 32 bits on the target.
#ifndef QUORIX_RUNTIME_INT_TABLE_H
#define QUORIX_RUNTIME_INT_TABLE_H

#include <cstddef>
#include <cstdint>

extern "C" {

struct rt_int_slot {
  uintptr_t key; /* 0: never used, 1: removed */
  void *value;
};

struct rt_int_table {
  uint32_t min_size;
  uint32_t size;
  uint32_t used;
  uint32_t walking;
  void *(*alloc_fn)(size_t size);
  void (*free_fn)(void *memory);
  struct rt_int_slot *slots;
};

struct rt_int_table *rt_int_table_new(uint32_t initial_size, void *(*alloc_fn)(size_t),
                                            void (*free_fn)(void *));
void rt_int_table_free(struct rt_int_table *table);
struct rt_int_table *rt_int_table_insert(struct rt_int_table *table, uintptr_t key,
                                               void *value);
void *rt_int_table_find(struct rt_int_table *table, uintptr_t key);
void rt_int_table_remove(struct rt_int_table *table, uintptr_t key);
// A key may be present more than once (insertion does not look for it).
// These reach one particular entry of a key: the first whose value `match`
// accepts, and the entry holding exactly `value`.
void *rt_int_table_find_match(struct rt_int_table *table, uintptr_t key,
                                 int (*match)(void *value, void *arg), void *arg);
void rt_int_table_remove_value(struct rt_int_table *table, uintptr_t key, void *value);
void rt_int_table_walk(struct rt_int_table *table, void (*fn)(uintptr_t key, void *value, void *arg),
                          void *arg);
}

#endif
