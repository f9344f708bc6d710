#include "include/internal/bsearch.h"

#include "runtime/runtime.h"

extern "C" const void *krvn_bsearch(const void *key, const void *base, int num, int size,
                                    int (*cmp)(const void *, const void *), int flags) {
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
    c = krvn_call(cmp, key, at(mid));
    if (c < 0)
      hi = mid;
    else if (c > 0)
      lo = mid + 1;
    else
      break;
  }
  if (c != 0) return (flags & KRVN_BSEARCH_VALUE_ON_NOMATCH) != 0 ? at(mid) : nullptr;
  if ((flags & KRVN_BSEARCH_FIRST_VALUE_ON_MATCH) != 0)
    while (mid > 0 && krvn_call(cmp, key, at(mid - 1)) == 0) --mid;
  return at(mid);
}
