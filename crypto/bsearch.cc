/*
 * Hands a C comparison callback to krvn::bsearch_with inside a lambda, so the callback itself is
 * reached through krvn_call.
 */
#include "include/internal/bsearch.h"

#include "runtime/runtime.h"

extern "C" const void *krvn_bsearch(const void *key, const void *base, int num, int size,
                                    int (*cmp)(const void *, const void *), int flags) {
  return krvn::bsearch_with(
      key, base, num, size, [cmp](const void *k, const void *e) { return krvn_call(cmp, k, e); }, flags);
}
