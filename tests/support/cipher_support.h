// Small helpers of the cipher tests: hex, known-answer files,
// deterministic pseudo-random data, and the TLS record header the AEAD
// records authenticate.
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

// The 13 bytes of a TLS 1.2 record's additional data: the sequence
// number, type 23, version 3.3 and the length field.
inline Bytes tls_header(uint64_t seq, size_t length) {
  Bytes h(13);
  for (int i = 0; i < 8; ++i) h[static_cast<size_t>(i)] = static_cast<unsigned char>(seq >> (56 - 8 * i));
  h[8] = 23;
  h[9] = 3;
  h[10] = 3;
  h[11] = static_cast<unsigned char>(length >> 8);
  h[12] = static_cast<unsigned char>(length);
  return h;
}

}  // namespace ctest

#endif
