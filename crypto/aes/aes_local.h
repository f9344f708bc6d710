// What the AES sources share: the substitution boxes and the packed-byte
// arithmetic of the portable path.
#ifndef QUORIX_CRYPTO_AES_AES_LOCAL_H
#define QUORIX_CRYPTO_AES_AES_LOCAL_H

#include <cstdint>

namespace krvn::aes {

extern const uint8_t kSbox[256];
extern const uint8_t kInvSbox[256];

// Multiplication by x of four field elements packed in a word, without a
// branch on their top bits.
inline uint32_t xtime4(uint32_t x) {
  uint32_t m = x & 0x80808080u;
  return ((x & 0x7F7F7F7Fu) << 1) ^ ((m - (m >> 7)) & 0x1B1B1B1Bu);
}

}  // namespace krvn::aes

#endif
