// Memory functions for a fresh opener that fail a chosen request of one part
// of the toolkit (the requests made from the files below a path prefix),
// while every other request, the error queue's among them, succeeds.
// Install them first in the opener, as CRYPTO_set_mem_functions asks.
#ifndef QUORIX_TESTS_SUPPORT_FAILING_ALLOC_H
#define QUORIX_TESTS_SUPPORT_FAILING_ALLOC_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/korvane/crypto.h"

namespace qtest::failing {

inline const char *prefix = "";
// The number of the prefix's requests that still succeed; -1: all do.
inline int after = -1;

inline void *malloc_fn(uint32_t n, const char *file, int) {
  const bool ours = file != nullptr && std::strncmp(file, prefix, std::strlen(prefix)) == 0;
  if (ours && after == 0) return nullptr;
  if (ours && after > 0) --after;
  return std::malloc(n);
}
inline void *realloc_fn(void *p, uint32_t n, const char *, int) { return std::realloc(p, n); }
inline void free_fn(void *p, const char *, int) { std::free(p); }

// 1 when the opener took the functions; nothing fails until `after` is set.
inline int install(const char *path_prefix) {
  prefix = path_prefix;
  after = -1;
  return CRYPTO_set_mem_functions(malloc_fn, realloc_fn, free_fn);
}

}  // namespace qtest::failing

#endif
