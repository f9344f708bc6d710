// Small helpers of the cipher tests: hex, known-answer files, and
// deterministic pseudo-random data.
#ifndef QUORIX_TESTS_SUPPORT_CIPHER_SUPPORT_H
#define QUORIX_TESTS_SUPPORT_CIPHER_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/kat_file.h"

namespace ctest {

using Bytes = std::vector<unsigned char>;

inline Bytes unhex(const std::string &s) { return qtest::unhex(s); }
inline std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }
inline std::string hex(const unsigned char *p, size_t n) { return qtest::hex(p, n); }

inline std::vector<qtest::KatCase> vectors(const std::string &name) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + name);
}

inline Bytes pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
  return b;
}

}  // namespace ctest

#endif
