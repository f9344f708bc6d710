/* The Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 to 72
 * bytes) and its ECB, CBC, 64-bit CFB and OFB functions. */
#ifndef KORVANE_BLOWFISH_H
#define KORVANE_BLOWFISH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BF_ENCRYPT 1
#define BF_DECRYPT 0
#define BF_ROUNDS 16
#define BF_BLOCK 8

typedef struct bf_key_st {
  uint32_t P[BF_ROUNDS + 2];
  uint32_t S[4 * 256];
} BF_KEY;

/* Only the first 72 key bytes count; the first byte is always read. */
void BF_set_key(BF_KEY *key, int len, const unsigned char *data);

/* data[0] is the left half: bytes 0..3 of a block, big-endian. */
void BF_encrypt(uint32_t *data, const BF_KEY *key);
void BF_decrypt(uint32_t *data, const BF_KEY *key);

void BF_ecb_encrypt(const unsigned char *in, unsigned char *out, const BF_KEY *key, int enc);
/* A partial last block is zero-padded when encrypting (out holds the length
 * rounded up to 8) and read whole when decrypting. */
void BF_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                    unsigned char *ivec, int enc);
/* *num (0..7) is the position inside ivec, kept by the caller. */
void BF_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                      unsigned char *ivec, int32_t *num, int enc);
void BF_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                      unsigned char *ivec, int32_t *num);

const char *BF_options(void);

#ifdef __cplusplus
}
#endif

#endif
