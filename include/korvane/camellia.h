/* The Camellia block cipher (128-bit blocks; 128-, 192- and 256-bit keys)
 * and its whole-message functions over the generic 16-byte block modes. */
#ifndef KORVANE_CAMELLIA_H
#define KORVANE_CAMELLIA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAMELLIA_ENCRYPT 1
#define CAMELLIA_DECRYPT 0
#define CAMELLIA_BLOCK_SIZE 16
#define CAMELLIA_TABLE_BYTE_LEN 272
#define CAMELLIA_TABLE_WORD_LEN (CAMELLIA_TABLE_BYTE_LEN / 4)

typedef uint32_t KEY_TABLE_TYPE[CAMELLIA_TABLE_WORD_LEN];

/* Every 64-bit subkey is two words, its more significant half first. */
typedef struct camellia_key_st {
  KEY_TABLE_TYPE rd_key;
  int32_t grand_rounds;
} CAMELLIA_KEY;

/* 0 on success, -1 for a null key or record, -2 for a length other than
 * 128, 192 or 256 bits; on failure the record is left untouched. */
int Camellia_set_key(const unsigned char *userKey, const int bits, CAMELLIA_KEY *key);

void Camellia_encrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key);
void Camellia_decrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key);

/* Encrypts only for enc == CAMELLIA_ENCRYPT; any other value decrypts. */
void Camellia_ecb_encrypt(const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key, const int enc);
void Camellia_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                          unsigned char *ivec, const int enc);
void Camellia_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char *ivec, int *num, const int enc);
/* The length counts bits. */
void Camellia_cfb1_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                           unsigned char *ivec, int *num, const int enc);
void Camellia_cfb8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key,
                           unsigned char *ivec, int *num, const int enc);
void Camellia_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char *ivec, int *num);
void Camellia_ctr128_encrypt(const unsigned char *in, unsigned char *out, size_t length,
                             const CAMELLIA_KEY *key, unsigned char ivec[CAMELLIA_BLOCK_SIZE],
                             unsigned char ecount_buf[CAMELLIA_BLOCK_SIZE], unsigned int *num);

#ifdef __cplusplus
}
#endif

#endif
