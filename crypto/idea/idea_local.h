// What the IDEA sources share: the cipher value of the 64-bit block modes.
#ifndef QUORIX_CRYPTO_IDEA_IDEA_LOCAL_H
#define QUORIX_CRYPTO_IDEA_IDEA_LOCAL_H

#include "include/korvane/idea.h"

namespace krvn::idea {

// The schedule sets the direction, so both members run the one block
// function.
struct Cipher {
  const IDEA_KEY_SCHEDULE *key;
  void encrypt(uint32_t w[2]) const { IDEA_encrypt(w, key); }
  void decrypt(uint32_t w[2]) const { IDEA_encrypt(w, key); }
};

}  // namespace krvn::idea

#endif
