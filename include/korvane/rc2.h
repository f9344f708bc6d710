/* The RC2 block cipher (keys of 1 to 128 bytes with an effective key
 * length in bits, 64-bit block) and its ECB, CBC, 64-bit CFB and OFB
 * functions. */
#ifndef KORVANE_RC2_H
#define KORVANE_RC2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RC2_ENCRYPT 1
#define RC2_DECRYPT 0
#define RC2_BLOCK 8
#define RC2_KEY_LENGTH 16

/* Word i holds the 16-bit subkey K[i]. */
typedef struct rc2_key_st {
  uint32_t data[64];
} RC2_KEY;

/* Keys above 128 bytes are cut to 128; effective bits of 0 or less, or
 * above 1024, mean 1024. A length below 1 gives the record of one zero
 * byte. */
void RC2_set_key(RC2_KEY *key, int32_t len, const unsigned char *data, int32_t bits);

/* d[0] holds bytes 0..3 of a block little-endian, d[1] bytes 4..7. */
void RC2_encrypt(uint32_t *d, const RC2_KEY *key);
void RC2_decrypt(uint32_t *d, const RC2_KEY *key);

void RC2_ecb_encrypt(const unsigned char *in, unsigned char *out, const RC2_KEY *key, int enc);
void RC2_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *ks,
                     unsigned char *iv, int enc);
void RC2_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule,
                       unsigned char *ivec, int32_t *num, int enc);
void RC2_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule,
                       unsigned char *ivec, int32_t *num);

#ifdef __cplusplus
}
#endif

#endif
