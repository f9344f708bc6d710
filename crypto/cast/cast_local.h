// What the CAST-128 sources share: the S-boxes and the cipher value of the
// 64-bit block modes.
#ifndef QUORIX_CRYPTO_CAST_CAST_LOCAL_H
#define QUORIX_CRYPTO_CAST_CAST_LOCAL_H

#include <cstdint>

#include "include/korvane/cast.h"

namespace krvn::cast {

extern const uint32_t kS[8][256];

struct Cipher {
  const CAST_KEY *key;
  void encrypt(uint32_t w[2]) const { CAST_encrypt(w, key); }
  void decrypt(uint32_t w[2]) const { CAST_decrypt(w, key); }
};

}  // namespace krvn::cast

#endif
