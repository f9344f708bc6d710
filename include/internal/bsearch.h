// Binary search over a sorted array of fixed-size elements, with the
// options the stack's finds and the method store need.
#ifndef QUORIX_INTERNAL_BSEARCH_H
#define QUORIX_INTERNAL_BSEARCH_H

#include <cstdint>

// Without a match, return the element where the search ended instead of null.
#define KRVN_BSEARCH_VALUE_ON_NOMATCH 0x01
// With a match, return the first (lowest-addressed) of the equal elements.
#define KRVN_BSEARCH_FIRST_VALUE_ON_MATCH 0x02

extern "C" {
// `cmp` gets (key, element) and is called through the native-or-68k bridge.
const void *krvn_bsearch(const void *key, const void *base, int num, int size,
                         int (*cmp)(const void *, const void *), int flags);
}

namespace krvn {

// The search itself, for a comparison that is called as cmp(key, element)
// however it reaches its function (the stack's goes through its adapter).
template <class Cmp>
const void *bsearch_with(const void *key, const void *base, int num, int size, const Cmp &cmp, int flags) {
  if (num <= 0) return nullptr;
  const auto *base_bytes = static_cast<const unsigned char *>(base);
  auto at = [&](int i) { return static_cast<const void *>(base_bytes + static_cast<intptr_t>(i) * size); };

  int lo = 0;
  int hi = num;
  int mid = 0;
  int c = -1;
  while (lo < hi) {
    // Written so that the sum cannot overflow for the largest counts.
    mid = lo + (hi - lo) / 2;
    c = cmp(key, at(mid));
    if (c < 0)
      hi = mid;
    else if (c > 0)
      lo = mid + 1;
    else
      break;
  }
  if (c != 0) return (flags & KRVN_BSEARCH_VALUE_ON_NOMATCH) != 0 ? at(mid) : nullptr;
  if ((flags & KRVN_BSEARCH_FIRST_VALUE_ON_MATCH) != 0)
    while (mid > 0 && cmp(key, at(mid - 1)) == 0) --mid;
  return at(mid);
}

}  // namespace krvn

#endif
