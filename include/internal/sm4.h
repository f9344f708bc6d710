// The SM4 block cipher (128-bit key and block), used through the generic
// 16-byte block modes.
#ifndef QUORIX_INTERNAL_SM4_H
#define QUORIX_INTERNAL_SM4_H

#include <cstdint>

#define SM4_BLOCK_SIZE 16
#define SM4_KEY_SCHEDULE 32

// One schedule serves both directions.
typedef struct SM4_KEY_st {
  uint32_t rk[SM4_KEY_SCHEDULE];
} SM4_KEY;

extern "C" {
// Always 1.
int krvn_sm4_set_key(const uint8_t *key, SM4_KEY *ks);
// In and out may be the same buffer.
void krvn_sm4_encrypt(const uint8_t *in, uint8_t *out, const SM4_KEY *ks);
void krvn_sm4_decrypt(const uint8_t *in, uint8_t *out, const SM4_KEY *ks);
}

namespace krvn::sm4 {
// F's two forms, for the tests: S-box then L, and the combined tables.
uint32_t f_bytewise(uint32_t x);
uint32_t f_tables(uint32_t x);
}  // namespace krvn::sm4

#endif
