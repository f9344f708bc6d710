// Open-addressing table from 32-bit keys above 1 to pointers, with double
// hashing and tombstones; the task registry of the master is one. Keys are
// machine words (task addresses): 32 bits on the target.
#ifndef QUORIX_RUNTIME_INT_TABLE_H
#define QUORIX_RUNTIME_INT_TABLE_H

#include <cstddef>
#include <cstdint>

extern "C" {

struct frame_int_slot {
  uintptr_t key; /* 0: never used, 1: removed */
  void *value;
};

struct frame_int_table {
  uint32_t min_size;
  uint32_t size;
  uint32_t used;
  uint32_t walking;
  void *(*alloc_fn)(size_t size);
  void (*free_fn)(void *memory);
  struct frame_int_slot *slots;
};

struct frame_int_table *frame_int_table_new(uint32_t initial_size, void *(*alloc_fn)(size_t),
                                            void (*free_fn)(void *));
void frame_int_table_free(struct frame_int_table *table);
struct frame_int_table *frame_int_table_insert(struct frame_int_table *table, uintptr_t key,
                                               void *value);
void *frame_int_table_find(struct frame_int_table *table, uintptr_t key);
void frame_int_table_remove(struct frame_int_table *table, uintptr_t key);
// A key may be present more than once (insertion does not look for it).
// These reach one particular entry of a key: the first whose value `match`
// accepts, and the entry holding exactly `value`.
void *frame_int_table_find_match(struct frame_int_table *table, uintptr_t key,
                                 int (*match)(void *value, void *arg), void *arg);
void frame_int_table_remove_value(struct frame_int_table *table, uintptr_t key, void *value);
void frame_int_table_walk(struct frame_int_table *table, void (*fn)(uintptr_t key, void *value, void *arg),
                          void *arg);
}

#endif
