// A random method for the published examples that fix their nonce k: every
// draw is k, zero-padded on the left to the length asked. The private range
// draw takes bits(n) + 1 bits and keeps the low bits(n), so it yields k
// itself; other draws (a ladder's blinding) get a value that works as well
// as any. Installed for the owner's lifetime; not a source of secrets.
#ifndef QUORIX_TESTS_SUPPORT_FIXED_NONCE_H
#define QUORIX_TESTS_SUPPORT_FIXED_NONCE_H

#include <cstring>
#include <vector>

#include "include/korvane/rand.h"

namespace qtest {

namespace fixed_nonce {
inline std::vector<unsigned char> g_k;
inline int bytes(unsigned char *buf, int num) {
  if (num < 0) return 0;
  const size_t n = static_cast<size_t>(num);
  std::memset(buf, 0, n);
  const size_t take = n < g_k.size() ? n : g_k.size();
  std::memcpy(buf + n - take, g_k.data() + g_k.size() - take, take);
  return 1;
}
inline int status() { return 1; }
inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, status};
}  // namespace fixed_nonce

class FixedNonce {
 public:
  explicit FixedNonce(const std::vector<unsigned char> &k) {
    fixed_nonce::g_k = k;
    RAND_set_rand_method(&fixed_nonce::kMethod);
  }
  FixedNonce(const FixedNonce &) = delete;
  FixedNonce &operator=(const FixedNonce &) = delete;
  ~FixedNonce() {
    RAND_set_rand_method(nullptr);
    fixed_nonce::g_k.clear();
  }
};

}  // namespace qtest

#endif
