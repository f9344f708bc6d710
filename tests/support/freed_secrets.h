// Memory functions for a fresh opener that search every block the toolkit
// frees for a secret, so a test sees bytes left behind in freed memory.
// Install them first in the opener (CRYPTO_set_mem_functions refuses once
// the opener has allocated), set the secret to watch for, and read the
// count of freed blocks that still held it.
#ifndef QUORIX_TESTS_SUPPORT_FREED_SECRETS_H
#define QUORIX_TESTS_SUPPORT_FREED_SECRETS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "include/korvane/crypto.h"

namespace qtest::freed {

inline std::map<void *, size_t> sizes;
inline std::vector<unsigned char> secret;  // empty: nothing is watched
inline int leaks = 0;

inline void *sized_malloc(uint32_t n, const char *, int) {
  void *p = std::malloc(n);
  if (p != nullptr) sizes[p] = n;
  return p;
}
inline void *sized_realloc(void *p, uint32_t n, const char *, int) {
  sizes.erase(p);
  void *q = std::realloc(p, n);
  if (q != nullptr) sizes[q] = n;
  return q;
}
inline void checking_free(void *p, const char *, int) {
  auto it = sizes.find(p);
  if (it != sizes.end()) {
    const auto *b = static_cast<const unsigned char *>(p);
    if (!secret.empty() && std::search(b, b + it->second, secret.begin(), secret.end()) != b + it->second) ++leaks;
    sizes.erase(it);
  }
  std::free(p);
}

// 1 when the opener took the functions; the count starts again.
inline int install() {
  leaks = 0;
  secret.clear();
  return CRYPTO_set_mem_functions(sized_malloc, sized_realloc, checking_free);
}

}  // namespace qtest::freed

#endif
