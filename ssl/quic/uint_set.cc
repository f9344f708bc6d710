// The range set. Range ends may be 2^64 - 1, so "touching" is tested as
// a.end + 1 == b.start only where a.end < b.start is already known.
#include "include/internal/uint_set.h"

#include "include/korvane/crypto.h"

namespace {

UINT_SET_ITEM *new_item(const UINT_RANGE &r) {
  auto *item = static_cast<UINT_SET_ITEM *>(KRVN_malloc(sizeof(UINT_SET_ITEM)));
  if (item == nullptr) return nullptr;
  item->next = item->prev = nullptr;
  item->range = r;
  return item;
}

// Links item in front of before (null: at the end).
void link_before(UINT_SET *s, UINT_SET_ITEM *item, UINT_SET_ITEM *before) {
  UINT_SET_ITEM *after = before != nullptr ? before->prev : s->last;
  item->next = before;
  item->prev = after;
  (after != nullptr ? after->next : s->first) = item;
  (before != nullptr ? before->prev : s->last) = item;
  ++s->num_items;
}

void unlink_free(UINT_SET *s, UINT_SET_ITEM *item) {
  (item->prev != nullptr ? item->prev->next : s->first) = item->next;
  (item->next != nullptr ? item->next->prev : s->last) = item->prev;
  --s->num_items;
  KRVN_free(item);
}

int insert_new(UINT_SET *s, const UINT_RANGE &r, UINT_SET_ITEM *before) {
  UINT_SET_ITEM *item = new_item(r);
  if (item == nullptr) return 0;
  link_before(s, item, before);
  return 1;
}

// lo.end + 1 >= start without overflow: lo overlaps or touches a range
// that starts at start.
bool reaches(const UINT_RANGE &lo, uint64_t start) { return start == 0 || lo.end >= start - 1; }

// r overlaps item: raise its end, take in the lower items r reaches, then
// the higher item the new end touches.
void merge_into(UINT_SET *s, UINT_SET_ITEM *item, const UINT_RANGE &r) {
  if (r.end > item->range.end) item->range.end = r.end;
  uint64_t start = r.start < item->range.start ? r.start : item->range.start;
  while (item->prev != nullptr && reaches(item->prev->range, r.start)) {
    if (item->prev->range.start < start) start = item->prev->range.start;
    unlink_free(s, item->prev);
  }
  item->range.start = start;
  UINT_SET_ITEM *next = item->next;
  if (next != nullptr && next->range.start - 1 == item->range.end) {
    item->range.end = next->range.end;
    unlink_free(s, next);
  }
}

// r lies wholly between prev (may be null) and item, touching neither
// from the inside.
int insert_between(UINT_SET *s, UINT_SET_ITEM *item, const UINT_RANGE &r) {
  UINT_SET_ITEM *prev = item->prev;
  const bool joins_item = r.end + 1 == item->range.start;
  const bool joins_prev = prev != nullptr && prev->range.end + 1 == r.start;
  if (joins_item) {
    item->range.start = r.start;
    if (joins_prev) {
      item->range.start = prev->range.start;
      unlink_free(s, prev);
    }
    return 1;
  }
  if (joins_prev) {
    prev->range.end = r.end;
    return 1;
  }
  return insert_new(s, r, item);
}

}  // namespace

void krvn_uint_set_init(UINT_SET *s) {
  s->first = s->last = nullptr;
  s->num_items = 0;
}

void krvn_uint_set_destroy(UINT_SET *s) {
  while (s->first != nullptr) unlink_free(s, s->first);
}

int krvn_uint_set_insert(UINT_SET *s, const UINT_RANGE *range) {
  const UINT_RANGE r = *range;
  if (r.end < r.start) return 0;
  if (s->last == nullptr) return insert_new(s, r, nullptr);
  if (r.start > s->last->range.end) {
    if (r.start - 1 == s->last->range.end) {
      s->last->range.end = r.end;
      return 1;
    }
    return insert_new(s, r, nullptr);
  }
  if (r.start <= s->first->range.start && r.end >= s->last->range.end) {
    while (s->first != s->last) unlink_free(s, s->last);
    s->first->range = r;
    return 1;
  }
  UINT_SET_ITEM *item = r.end < s->first->range.start ? s->first : s->last;
  for (;; item = item->prev) {
    const UINT_RANGE &x = item->range;
    if (x.start <= r.start && x.end >= r.end) return 1;
    if (x.start <= r.end && r.start <= x.end) {
      merge_into(s, item, r);
      return 1;
    }
    if (r.end < x.start && (item->prev == nullptr || item->prev->range.end < r.start))
      return insert_between(s, item, r);
  }
}

int krvn_uint_set_remove(UINT_SET *s, const UINT_RANGE *range) {
  const UINT_RANGE r = *range;
  if (r.end < r.start) return 0;
  UINT_SET_ITEM *item = s->last;
  while (item != nullptr && item->range.start >= r.start) {
    UINT_SET_ITEM *prev = item->prev;
    if (item->range.end <= r.end)
      unlink_free(s, item);
    else if (item->range.start <= r.end)
      item->range.start = r.end + 1;
    item = prev;
  }
  if (item == nullptr || item->range.end < r.start) return 1;
  // item starts below the range and reaches into it.
  if (item->range.end > r.end) {
    UINT_SET_ITEM *upper = new_item({r.end + 1, item->range.end});
    if (upper == nullptr) return 0;
    link_before(s, upper, item->next);
  }
  item->range.end = r.start - 1;
  return 1;
}

int krvn_uint_set_query(const UINT_SET *s, uint64_t v) {
  for (const UINT_SET_ITEM *item = s->last; item != nullptr; item = item->prev)
    if (item->range.start <= v) return v <= item->range.end;
  return 0;
}
