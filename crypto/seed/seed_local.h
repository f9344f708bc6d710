// What the SEED sources share: the G-function tables.
#ifndef QUORIX_CRYPTO_SEED_SEED_LOCAL_H
#define QUORIX_CRYPTO_SEED_SEED_LOCAL_H

#include <cstdint>

namespace krvn::seed {

// ss[k] is indexed by byte k of G's input (byte 0 the least significant).
struct GTables {
  uint32_t ss[4][256];
};

extern const GTables kG;

inline uint32_t g(uint32_t x) {
  return kG.ss[0][x & 0xFF] ^ kG.ss[1][(x >> 8) & 0xFF] ^ kG.ss[2][(x >> 16) & 0xFF] ^ kG.ss[3][x >> 24];
}

}  // namespace krvn::seed

#endif
