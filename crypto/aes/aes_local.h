// What the AES sources share: the substitution boxes and the packed-byte
// arithmetic of the portable path.
#ifndef QUORIX_CRYPTO_AES_AES_LOCAL_H
#define QUORIX_CRYPTO_AES_AES_LOCAL_H

#include <cstdint>

#include "include/internal/byte_order.h"

namespace krvn::aes {

extern const uint8_t kSbox[256];
extern const uint8_t kInvSbox[256];

// Multiplication by x of four field elements packed in a word, without a
// branch on their top bits.
inline uint32_t xtime4(uint32_t x) {
  uint32_t m = x & 0x80808080u;
  return ((x & 0x7F7F7F7Fu) << 1) ^ ((m - (m >> 7)) & 0x1B1B1B1Bu);
}

// MixColumns of one big-endian column. With t = w ^ rotl8(w), the three
// rotated terms of the usual form fold into rotl8(w) ^ rotl16(t).
inline uint32_t mix_column(uint32_t w) {
  const uint32_t r1 = krvn::rotl32(w, 8);
  const uint32_t t = w ^ r1;
  return xtime4(t) ^ r1 ^ krvn::rotl32(t, 16);
}

// Byte r of column c after ShiftRows comes from column c + r; after
// InvShiftRows from column c - r. Shifting the word on a byte at a time
// lets a processor with a rotate-and-insert join each byte in one step.
inline uint32_t shifted(const uint8_t *box, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t t = box[a >> 24];
  t = (t << 8) | box[(b >> 16) & 0xFF];
  t = (t << 8) | box[(c >> 8) & 0xFF];
  return (t << 8) | box[d & 0xFF];
}

// Encryption rounds first..nr on a state that already holds round
// first - 1's key; the result holds the last round key.
void encrypt_rounds(uint32_t s[4], const uint32_t *rd_key, int first, int nr);

// The portable path's counter mode, in the stream form GCM and CTR take.
void ctr32_encrypt_blocks(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                          const unsigned char ivec[16]);

}  // namespace krvn::aes

#endif
