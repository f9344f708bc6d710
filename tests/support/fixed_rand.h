// A deterministic random method for tests that need a fixed stream of
// random bytes: installed with RAND_set_rand_method, it takes every draw
// away from the generator chain. It serves a SplitMix64 sequence, can make
// the n-th draw fail or hand out one constant byte, and counts its draws.
// Not a source of secrets.
#ifndef QUORIX_TESTS_SUPPORT_FIXED_RAND_H
#define QUORIX_TESTS_SUPPORT_FIXED_RAND_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/rand.h"

namespace qtest::fixed_rand {

constexpr uint64_t kStartState = 0x243F6A8885A308D3u;

inline uint64_t g_state = kStartState;
inline int g_fail_in = 0;
inline int g_constant = -1;
inline uint32_t g_draws = 0;

// Restart the sequence from a seed.
inline void reseed(uint64_t seed) { g_state = seed; }
// Make the n-th draw from now (1 = the next) fail; 0 disarms.
inline void fail_call(int n) { g_fail_in = n; }
// Make every drawn byte the given value; -1 returns to the sequence.
inline void set_constant(int byte) { g_constant = byte; }
inline void reset_draws() { g_draws = 0; }
inline uint32_t draws() { return g_draws; }

inline uint64_t next() {
  uint64_t z = (g_state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// One draw of any length: counted, failed when armed, constant when asked.
inline int bytes(unsigned char *buf, int num) {
  ++g_draws;
  if (g_fail_in > 0 && --g_fail_in == 0) return 0;
  if (num < 0) return 0;
  const size_t n = static_cast<size_t>(num);
  if (g_constant >= 0) {
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(g_constant);
    return 1;
  }
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t r = next();
    for (size_t j = 0; j < 8 && i + j < n; ++j) buf[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  return 1;
}

inline int status() { return 1; }

inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, status};

// Installs the record with the sequence at its start and nothing armed.
inline int install() {
  g_state = kStartState;
  g_fail_in = 0;
  g_constant = -1;
  g_draws = 0;
  return RAND_set_rand_method(&kMethod);
}

// The default method comes back with the next query.
inline int uninstall() { return RAND_set_rand_method(nullptr); }

}  // namespace qtest::fixed_rand

namespace qtest {

// The fixed stream for one scope.
class FixedRand {
 public:
  FixedRand() { fixed_rand::install(); }
  ~FixedRand() { fixed_rand::uninstall(); }
  FixedRand(const FixedRand &) = delete;
  FixedRand &operator=(const FixedRand &) = delete;
};

}  // namespace qtest

#endif
