// Hex, vector-file and test-data helpers of the AES and mode tests.
#ifndef QUORIX_TESTS_AES_AES_SUPPORT_H
#define QUORIX_TESTS_AES_AES_SUPPORT_H

#include <string>
#include <vector>

#include "include/korvane/aes.h"
#include "support/kat_file.h"

namespace aestest {

using Bytes = std::vector<unsigned char>;

inline Bytes unhex(const std::string &s) { return qtest::unhex(s); }
inline std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }
inline std::string hex(const unsigned char *p, size_t n) { return qtest::hex(p, n); }

inline std::string vectors(const std::string &name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

inline Bytes pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
  return b;
}

}  // namespace aestest

#endif
