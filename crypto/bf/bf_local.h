// What the Blowfish sources share: the initial record and the cipher value
// of the 64-bit block modes.
#ifndef QUORIX_CRYPTO_BF_BF_LOCAL_H
#define QUORIX_CRYPTO_BF_BF_LOCAL_H

#include "include/korvane/blowfish.h"

namespace krvn::bf {

extern const BF_KEY kInitialKey;

struct Cipher {
  const BF_KEY *key;
  void encrypt(uint32_t w[2]) const { BF_encrypt(w, key); }
  void decrypt(uint32_t w[2]) const { BF_decrypt(w, key); }
};

}  // namespace krvn::bf

#endif
