/*
 * Stores pointers under integer keys by double hashing; lookups, insertions and rehashing all go
 * through one probe routine, search. Removal leaves a marker in the slot so that entries further
 * along the probe stay reachable, and a resize drops the markers. While a walk runs, insertions
 * are refused and shrinking waits, so the slot array stays in place under it. Nothing here takes a
 * lock, so tasks sharing a table must serialize their calls.
 */
#include "runtime/int_table.h"

#include <cstring>

namespace {

constexpr uintptr_t kFree = 0;
constexpr uintptr_t kRemoved = 1;

// Visits the table's probe sequences in order until `stop` says so; gives
// the slot it stopped at, or null when every sequence is exhausted.
template <class Stop>
rt_int_slot *search(rt_int_table *t, uintptr_t key, Stop stop) {
  const uint32_t size = t->size;
  const uintptr_t h = key / 8;
  const uint32_t home = static_cast<uint32_t>(h % size);
  // The step lies between 1 and size - 2, never 0, so the probe moves on each time.
  const uint32_t step = static_cast<uint32_t>(h % (size - 2)) + 1;
  uint32_t start = home;
  do {
    uint32_t i = start;
    do {
      rt_int_slot *s = &t->slots[i];
      int verdict = stop(s);
      if (verdict > 0) return s;
      if (verdict < 0) return nullptr;
      i = (i + step) % size;
    } while (i != start);
    // A step that shares a factor with size misses slots: key 16 in size 15 starts at 2 with step
    // 3 and comes round after 2, 5, 8, 11, 14. Starting again one slot further on reaches the
    // rest.
    start = (start + 1) % size;
  } while (start != home);
  return nullptr;
}

rt_int_slot *free_slot(rt_int_table *t, uintptr_t key) {
  return search(t, key, [](rt_int_slot *s) { return s->key <= kRemoved ? 1 : 0; });
}

// The first entry of `key` along the probe sequences that `accept` takes.
template <class Accept>
rt_int_slot *find_slot_where(rt_int_table *t, uintptr_t key, Accept accept) {
  return search(t, key, [key, &accept](rt_int_slot *s) {
    // Insertion takes the first never-used or removed slot on this same path, so no entry of the
    // key lies beyond a never-used one. A removed slot does not end the search.
    if (s->key == kFree) return -1;
    return s->key == key && accept(s->value) ? 1 : 0;
  });
}

rt_int_slot *find_slot(rt_int_table *t, uintptr_t key) {
  return find_slot_where(t, key, [](void *) { return true; });
}

bool resize(rt_int_table *t, uint32_t new_size) {
  // Allocated before anything changes, so a failure leaves the table intact.
  auto *slots = static_cast<rt_int_slot *>(t->alloc_fn(new_size * sizeof(rt_int_slot)));
  if (slots == nullptr) return false;
  std::memset(slots, 0, new_size * sizeof(rt_int_slot));
  rt_int_slot *old = t->slots;
  uint32_t old_size = t->size;
  t->slots = slots;
  t->size = new_size;
  // Entries move in slot order, not insertion order, so duplicates of a key may end up in a
  // different probe order.
  for (uint32_t i = old_size; i-- > 0;) {
    if (old[i].key <= kRemoved) continue;
    --t->used;
    rt_int_slot *s = free_slot(t, old[i].key);
    ++t->used;
    s->key = old[i].key;
    s->value = old[i].value;
  }
  t->free_fn(old);
  return true;
}

void maybe_shrink(rt_int_table *t) {
  // Undoes one growth step, which makes 2 * size + 1: a size of 7 goes back to 3.
  if (t->walking == 0 && 4 * t->used < t->size && t->size > 2 * t->min_size)
    resize(t, (t->size + 1) / 2 - 1);  // on failure the table simply stays larger
}

void remove_slot(rt_int_table *t, rt_int_slot *s) {
  if (s == nullptr) return;
  s->key = kRemoved;
  s->value = nullptr;
  --t->used;
  maybe_shrink(t);
}

}  // namespace

extern "C" {

rt_int_table *rt_int_table_new(uint32_t initial_size, void *(*alloc_fn)(size_t),
                                     void (*free_fn)(void *)) {
  if (initial_size < 3) initial_size = 3;  // the step needs size - 2 >= 1
  auto *t = static_cast<rt_int_table *>(alloc_fn(sizeof(rt_int_table)));
  if (t == nullptr) return nullptr;
  *t = rt_int_table{initial_size, initial_size, 0, 0, alloc_fn, free_fn, nullptr};
  t->slots = static_cast<rt_int_slot *>(alloc_fn(initial_size * sizeof(rt_int_slot)));
  if (t->slots == nullptr) {
    free_fn(t);
    return nullptr;
  }
  std::memset(t->slots, 0, initial_size * sizeof(rt_int_slot));
  return t;
}

void rt_int_table_free(rt_int_table *t) {
  if (t == nullptr) return;
  t->free_fn(t->slots);
  t->free_fn(t);
}

rt_int_table *rt_int_table_insert(rt_int_table *t, uintptr_t key, void *value) {
  if (t == nullptr || key <= kRemoved || t->walking != 0) return nullptr;
  // A table of size 3 takes two entries; the third finds 4 > 3 and grows it to 7 first.
  if (2 * t->used > t->size && !resize(t, 2 * t->size + 1)) return nullptr;
  rt_int_slot *s = free_slot(t, key);
  if (s == nullptr) return nullptr;
  ++t->used;
  s->key = key;
  s->value = value;
  return t;
}

void *rt_int_table_find(rt_int_table *t, uintptr_t key) {
  if (t == nullptr || key <= kRemoved) return nullptr;
  rt_int_slot *s = find_slot(t, key);
  // A stored null looks the same as a missing key.
  return s != nullptr ? s->value : nullptr;
}

void rt_int_table_remove(rt_int_table *t, uintptr_t key) {
  if (t == nullptr || key <= kRemoved) return;
  remove_slot(t, find_slot(t, key));
}

void *rt_int_table_find_match(rt_int_table *t, uintptr_t key, int (*match)(void *, void *),
                                 void *arg) {
  if (t == nullptr || key <= kRemoved) return nullptr;
  rt_int_slot *s = find_slot_where(t, key, [match, arg](void *v) { return match(v, arg) != 0; });
  return s != nullptr ? s->value : nullptr;
}

void rt_int_table_remove_value(rt_int_table *t, uintptr_t key, void *value) {
  if (t == nullptr || key <= kRemoved) return;
  remove_slot(t, find_slot_where(t, key, [value](void *v) { return v == value; }));
}

void rt_int_table_walk(rt_int_table *t, void (*fn)(uintptr_t, void *, void *), void *arg) {
  if (t == nullptr) return;
  ++t->walking;
  for (uint32_t i = t->size; i-- > 0;)
    if (t->slots[i].key > kRemoved) fn(t->slots[i].key, t->slots[i].value, arg);
  --t->walking;
  // Removals made by fn could not shrink the table, so that is tried here.
  maybe_shrink(t);
}

}  // extern "C"
