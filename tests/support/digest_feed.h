// Feeding patterns for streaming digests: the same message given whole,
// byte by byte, split around block borders and a page border, and from an
// odd address must give the same result.
#ifndef QUORIX_TESTS_SUPPORT_DIGEST_FEED_H
#define QUORIX_TESTS_SUPPORT_DIGEST_FEED_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;
// Pieces of one message, each a pointer and a length.
using Pieces = std::vector<std::pair<const unsigned char *, size_t>>;
using StreamDigest = std::function<std::string(const Pieces &)>;

// Deterministic filler so that failures repeat.
inline Bytes pseudo_random(size_t n, uint32_t seed) {
  Bytes m(n);
  for (auto &b : m) b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
  return m;
}

inline Pieces split_at(const unsigned char *p, size_t n, std::initializer_list<size_t> cuts) {
  Pieces out;
  size_t at = 0;
  for (size_t c : cuts) {
    if (c <= at || c >= n) continue;
    out.push_back({p + at, c - at});
    at = c;
  }
  out.push_back({p + at, n - at});
  return out;
}

// Every pattern's result next to its name, the whole-message result first.
inline std::vector<std::pair<std::string, std::string>> feed_patterns(const StreamDigest &d, const Bytes &msg) {
  std::vector<std::pair<std::string, std::string>> r;
  const unsigned char *p = msg.data();
  size_t n = msg.size();
  r.push_back({"whole", d({{p, n}})});
  Pieces bytes;
  for (size_t i = 0; i < n; ++i) bytes.push_back({p + i, 1});
  r.push_back({"byte by byte", d(bytes)});
  for (size_t c : {63, 64, 65, 127, 128, 129}) r.push_back({"split at " + std::to_string(c), d(split_at(p, n, {c}))});
  r.push_back({"across 4096", d(split_at(p, n, {4000, 4200}))});
  r.push_back({"zero-length pieces", d({{p, 0}, {p, n / 2}, {p + n / 2, 0}, {p + n / 2, n - n / 2}})});
  Bytes shifted(n + 1);
  std::copy(msg.begin(), msg.end(), shifted.begin() + 1);
  r.push_back({"unaligned", d(split_at(shifted.data() + 1, n, {65, 1000}))});
  return r;
}

// A digest of a library with Nettle's calling shape (length before data),
// for the differential tests.
template <class Ctx, auto Init, auto Update, auto Digest>
std::string nettle_hex(const Bytes &m, size_t len) {
  Ctx c;
  Init(&c);
  Update(&c, m.size(), m.data());
  Bytes md(len);
  Digest(&c, len, md.data());
  return hex(md.data(), len);
}

}  // namespace qtest

#endif
