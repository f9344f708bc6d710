/* The IDEA block cipher (128-bit key, 64-bit block) and its ECB, CBC,
 * 64-bit CFB and OFB functions. */
#ifndef KORVANE_IDEA_H
#define KORVANE_IDEA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IDEA_ENCRYPT 1
#define IDEA_DECRYPT 0
#define IDEA_BLOCK 8
#define IDEA_KEY_LENGTH 16

/* Nine rows of six 16-bit subkeys, each in a full word; a multiplicative
 * subkey of 0 stands for 65536. */
typedef struct idea_key_st {
  uint32_t data[9][6];
} IDEA_KEY_SCHEDULE;

const char *IDEA_options(void);
void IDEA_set_encrypt_key(const unsigned char *key, IDEA_KEY_SCHEDULE *ks);
/* dk must be a different record from ek. */
void IDEA_set_decrypt_key(const IDEA_KEY_SCHEDULE *ek, IDEA_KEY_SCHEDULE *dk);
/* d[0] holds bytes 0..3 of a block big-endian, d[1] bytes 4..7. The
 * direction is the schedule's. */
void IDEA_encrypt(uint32_t *d, const IDEA_KEY_SCHEDULE *key);

void IDEA_ecb_encrypt(const unsigned char *in, unsigned char *out, const IDEA_KEY_SCHEDULE *ks);
/* enc chooses only the chaining; decrypting needs a decryption schedule. */
void IDEA_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const IDEA_KEY_SCHEDULE *ks,
                      unsigned char *iv, int enc);
/* A negative *num is set to -1 and nothing is done. */
void IDEA_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                        const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num, int enc);
void IDEA_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                        const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num);

#ifdef __cplusplus
}
#endif

#endif
