/* The CAST-128 block cipher of RFC 2144 (64-bit blocks, keys of 5 to 16
 * bytes; 12 rounds up to 10 bytes) and its ECB, CBC, 64-bit CFB and OFB
 * functions. */
#ifndef KORVANE_CAST_H
#define KORVANE_CAST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAST_ENCRYPT 1
#define CAST_DECRYPT 0
#define CAST_BLOCK 8
#define CAST_KEY_LENGTH 16

/* data[2i] is the masking key of round i + 1, data[2i + 1] its rotation
 * plus 16, modulo 32. */
typedef struct cast_key_st {
  uint32_t data[32];
  int32_t short_key;
} CAST_KEY;

/* Keys above 16 bytes are cut to 16; shorter keys are zero-padded. */
void CAST_set_key(CAST_KEY *key, int len, const unsigned char *data);

/* data[0] is the left half: bytes 0..3 of a block, big-endian. */
void CAST_encrypt(uint32_t *data, const CAST_KEY *key);
void CAST_decrypt(uint32_t *data, const CAST_KEY *key);

void CAST_ecb_encrypt(const unsigned char *in, unsigned char *out, const CAST_KEY *key, int enc);
void CAST_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *ks,
                      unsigned char *iv, int enc);
void CAST_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule,
                        unsigned char *ivec, int32_t *num, int enc);
void CAST_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule,
                        unsigned char *ivec, int32_t *num);

#ifdef __cplusplus
}
#endif

#endif
