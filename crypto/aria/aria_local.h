// What the ARIA sources share: the substitution tables.
#ifndef QUORIX_CRYPTO_ARIA_ARIA_LOCAL_H
#define QUORIX_CRYPTO_ARIA_ARIA_LOCAL_H

#include <cstdint>

namespace krvn::aria {

// s1: S1 in the three lower bytes; s2: S2 in all but the second-highest;
// x1: X1 in all but the second-lowest; x2: X2 in the three upper bytes.
struct Tables {
  uint32_t s1[256], s2[256], x1[256], x2[256];
};

extern const Tables kTables;

}  // namespace krvn::aria

#endif
