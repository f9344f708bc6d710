/* DES (FIPS 46-3) and triple DES (SP 800-67) on 8-byte blocks: key
 * schedules, parity and weak-key tests, the block functions, the DES modes
 * of operation, the CBC and quadratic checksums, keys from text, and the
 * traditional crypt(3) password hash. */
#ifndef KORVANE_DES_H
#define KORVANE_DES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DES_ENCRYPT 1
#define DES_DECRYPT 0

/* A block or a key: a key byte holds 7 key bits above a parity bit. */
typedef unsigned char DES_cblock[8];
typedef const unsigned char const_DES_cblock[8];

/* 16 round keys in round order, each two words in the block functions'
 * own bit arrangement. */
typedef struct DES_ks {
  struct {
    uint32_t deslong[2];
  } ks[16];
} DES_key_schedule;

const char *DES_options(void);

/* The block functions work on two words loaded little-endian from bytes
 * 0..3 and 4..7; DES_encrypt2 expects them after the initial permutation. */
void DES_encrypt1(uint32_t *data, const DES_key_schedule *ks, int enc);
void DES_encrypt2(uint32_t *data, const DES_key_schedule *ks, int enc);
void DES_encrypt3(uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                  const DES_key_schedule *ks3);
void DES_decrypt3(uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                  const DES_key_schedule *ks3);
void DES_ecb_encrypt(const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks, int enc);
void DES_ecb3_encrypt(const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks1,
                      const DES_key_schedule *ks2, const DES_key_schedule *ks3, int enc);

/* Keys. The set-up functions return 0, -1 for a parity error or -2 for a
 * weak or semi-weak key; DES_set_key and DES_key_sched build the schedule
 * whatever they return, DES_set_key_checked only when it returns 0. */
int DES_random_key(DES_cblock *ret);
void DES_set_odd_parity(DES_cblock *key);
int DES_check_key_parity(const_DES_cblock *key);
int DES_is_weak_key(const_DES_cblock *key);
int DES_set_key(const_DES_cblock *key, DES_key_schedule *schedule);
int DES_key_sched(const_DES_cblock *key, DES_key_schedule *schedule);
int DES_set_key_checked(const_DES_cblock *key, DES_key_schedule *schedule);
void DES_set_key_unchecked(const_DES_cblock *key, DES_key_schedule *schedule);
void DES_string_to_key(const char *str, DES_cblock *key);
void DES_string_to_2keys(const char *str, DES_cblock *key1, DES_cblock *key2);

/* CBC family: a partial last block is zero-padded when encrypting (the
 * output holds the length rounded up to 8) and read whole when decrypting.
 * DES_cbc_encrypt and DES_pcbc_encrypt leave ivec as it was. */
void DES_cbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec, int enc);
void DES_ncbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, int enc);
void DES_xcbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, const_DES_cblock *inw,
                      const_DES_cblock *outw, int enc);
void DES_pcbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, int enc);
void DES_ede3_cbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                          const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                          const DES_key_schedule *ks3, DES_cblock *ivec, int enc);

/* CFB and OFB with a feedback width of numbits (1..64) in units of
 * (numbits + 7) / 8 bytes. The length of DES_ofb_encrypt counts units. */
void DES_cfb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec, int enc);
void DES_ede3_cfb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                          const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                          const DES_key_schedule *ks3, DES_cblock *ivec, int enc);
void DES_ofb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec);

/* Byte-wise 64-bit CFB and OFB; *num (0..7) is the position in ivec. */
void DES_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                       const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num, int enc);
void DES_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                       const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num);
void DES_ede3_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                            const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                            const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num, int enc);
void DES_ede3_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                            const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                            const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num);

/* Checksums: the CBC-MAC's last 4 bytes as a big-endian value, and the
 * quadratic checksum's last z0. output may be null. */
uint32_t DES_cbc_cksum(const unsigned char *input, DES_cblock *output, int32_t length,
                       const DES_key_schedule *schedule, const_DES_cblock *ivec);
uint32_t DES_quad_cksum(const unsigned char *input, DES_cblock output[], int32_t length, int out_count,
                        const_DES_cblock *seed);

/* The 13-character crypt(3) hash; null for a salt byte of 0 or above 127.
 * DES_crypt returns a buffer of the opener's that the next call reuses. */
char *DES_fcrypt(const char *buf, const char *salt, char *ret);
char *DES_crypt(const char *buf, const char *salt);

#ifdef __cplusplus
}
#endif

#endif
