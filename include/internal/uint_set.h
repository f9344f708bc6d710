// An ordered set of 64-bit values kept as ranges. Items run in ascending
// order and neither overlap nor touch: ranges that would meet are one item.
// Insertion looks at the highest range first, as values mostly arrive in
// increasing order (stream offsets, packet numbers).
#ifndef QUORIX_INCLUDE_INTERNAL_UINT_SET_H
#define QUORIX_INCLUDE_INTERNAL_UINT_SET_H

#include <cstddef>
#include <cstdint>

// start and end both belong to the range; end >= start.
struct UINT_RANGE {
  uint64_t start;
  uint64_t end;
};

struct UINT_SET_ITEM {
  UINT_SET_ITEM *next;  // higher values
  UINT_SET_ITEM *prev;  // lower values
  UINT_RANGE range;
};

struct UINT_SET {
  UINT_SET_ITEM *first;  // lowest range
  UINT_SET_ITEM *last;   // highest range
  size_t num_items;
};

void krvn_uint_set_init(UINT_SET *s);
// Frees every item; the set record is the caller's.
void krvn_uint_set_destroy(UINT_SET *s);
// Both answer 0 for end < start and when an item cannot be allocated, and
// then leave the set as it was.
int krvn_uint_set_insert(UINT_SET *s, const UINT_RANGE *range);
int krvn_uint_set_remove(UINT_SET *s, const UINT_RANGE *range);
int krvn_uint_set_query(const UINT_SET *s, uint64_t v);

#endif
