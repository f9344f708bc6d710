// What the Camellia sources share: the combined S-box tables.
#ifndef QUORIX_CRYPTO_CAMELLIA_CAMELLIA_LOCAL_H
#define QUORIX_CRYPTO_CAMELLIA_CAMELLIA_LOCAL_H

#include <cstdint>

namespace krvn::camellia {

// t[0]: SBOX1 in bytes 3, 2, 1 (most significant first: y1 y2 y3);
// t[1]: SBOX2 in y2 y3 y4; t[2]: SBOX3 in y1 y3 y4; t[3]: SBOX4 in y1 y2 y4.
struct SpTables {
  uint32_t t[4][256];
};

extern const SpTables kSp;

}  // namespace krvn::camellia

#endif
