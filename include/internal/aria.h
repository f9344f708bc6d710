// The ARIA block cipher (128-bit block; 128-, 192- and 256-bit keys), used
// through the generic 16-byte block modes.
#ifndef QUORIX_INTERNAL_ARIA_H
#define QUORIX_INTERNAL_ARIA_H

#include <cstdint>

#define ARIA_BLOCK_SIZE 16
#define ARIA_MAX_KEYS 17

// Each round key is four words, the first holding bytes 0..3 most
// significant first; rounds + 1 of them are filled.
typedef struct aria_key_st {
  uint32_t rd_key[ARIA_MAX_KEYS][4];
  uint32_t rounds;
} ARIA_KEY;

extern "C" {
// 0, -1 for a null key or record, -2 for a length other than 128, 192 or
// 256 bits (record untouched).
int krvn_aria_set_encrypt_key(const unsigned char *userKey, const int bits, ARIA_KEY *key);
int krvn_aria_set_decrypt_key(const unsigned char *userKey, const int bits, ARIA_KEY *key);
// Encrypts with an encryption schedule, decrypts with a decryption one;
// does nothing for null arguments or a record with a bad round count.
void krvn_aria_encrypt(const unsigned char *in, unsigned char *out, const ARIA_KEY *key);
}

#endif
