// The SEED whole-message functions over the generic 16-byte block modes.
#include "include/korvane/modes.h"
#include "include/korvane/seed.h"

namespace {

// Fits the block function to the signature the generic modes call; key must point to a
// SEED_KEY_SCHEDULE.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  SEED_encrypt(in, out, static_cast<const SEED_KEY_SCHEDULE *>(key));
}

void decrypt_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  SEED_decrypt(in, out, static_cast<const SEED_KEY_SCHEDULE *>(key));
}

}  // namespace

extern "C" {

// Handles exactly one 16-byte block; there is no length, so callers loop over longer data.
void SEED_ecb_encrypt(const unsigned char *in, unsigned char *out, const SEED_KEY_SCHEDULE *ks, int enc) {
  if (enc)
    SEED_encrypt(in, out, ks);
  else
    SEED_decrypt(in, out, ks);
}

void SEED_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks,
                      unsigned char ivec[SEED_BLOCK_SIZE], int enc) {
  // CBC needs the inverse cipher to decrypt, so the direction selects both the mode function and
  // the block function.
  if (enc)
    CRYPTO_cbc128_encrypt(in, out, len, ks, ivec, encrypt_block);
  else
    CRYPTO_cbc128_decrypt(in, out, len, ks, ivec, decrypt_block);
}

void SEED_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks,
                         unsigned char ivec[SEED_BLOCK_SIZE], int *num, int enc) {
  // CFB runs the cipher forwards in both directions; enc only tells the mode which side is
  // ciphertext.
  CRYPTO_cfb128_encrypt(in, out, len, ks, ivec, num, enc, encrypt_block);
}

// No direction is taken, since XORing the same keystream both encrypts and decrypts.
void SEED_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks,
                         unsigned char ivec[SEED_BLOCK_SIZE], int *num) {
  CRYPTO_ofb128_encrypt(in, out, len, ks, ivec, num, encrypt_block);
}

}  // extern "C"
