/* The RC5-32 block cipher (keys of 0 to 255 bytes; 8, 12 or 16 rounds;
 * 64-bit block) and its ECB, CBC, 64-bit CFB and OFB functions. */
#ifndef KORVANE_RC5_H
#define KORVANE_RC5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RC5_ENCRYPT 1
#define RC5_DECRYPT 0
#define RC5_32_INT uint32_t
#define RC5_32_BLOCK 8
#define RC5_32_KEY_LENGTH 16
#define RC5_8_ROUNDS 8
#define RC5_12_ROUNDS 12
#define RC5_16_ROUNDS 16

typedef struct rc5_key_st {
  int32_t rounds;
  uint32_t data[2 * (RC5_16_ROUNDS + 1)];
} RC5_32_KEY;

/* 1, or 0 for a key above 255 bytes (record untouched). Rounds other than
 * 8, 12 and 16 mean 16. */
int RC5_32_set_key(RC5_32_KEY *key, int32_t len, const unsigned char *data, int32_t rounds);

/* d[0] is A (bytes 0..3 little-endian), d[1] is B. */
void RC5_32_encrypt(uint32_t *d, const RC5_32_KEY *key);
void RC5_32_decrypt(uint32_t *d, const RC5_32_KEY *key);

void RC5_32_ecb_encrypt(const unsigned char *in, unsigned char *out, const RC5_32_KEY *key, int enc);
void RC5_32_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC5_32_KEY *ks,
                        unsigned char *iv, int enc);
void RC5_32_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                          const RC5_32_KEY *schedule, unsigned char *ivec, int32_t *num, int enc);
void RC5_32_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                          const RC5_32_KEY *schedule, unsigned char *ivec, int32_t *num);

#ifdef __cplusplus
}
#endif

#endif
