/* The AES block cipher (128-, 192- and 256-bit keys) and the whole-message
 * AES modes, all over the portable integer path. */
#ifndef KORVANE_AES_H
#define KORVANE_AES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AES_ENCRYPT 1
#define AES_DECRYPT 0
#define AES_MAXNR 14
#define AES_BLOCK_SIZE 16

/* A key schedule: 4 (rounds + 1) words are used. The vector path keeps its
 * own representation in the same record. */
typedef struct aes_key_st {
  uint32_t rd_key[4 * (AES_MAXNR + 1)];
  int32_t rounds;
} AES_KEY;

const char *AES_options(void);

/* 0 on success, -1 for a null argument, -2 for a length other than 128,
 * 192 or 256 bits; on failure the record is left untouched. */
int AES_set_encrypt_key(const unsigned char *userKey, const int bits, AES_KEY *key);
int AES_set_decrypt_key(const unsigned char *userKey, const int bits, AES_KEY *key);

void AES_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);
void AES_decrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key);

/* Encrypts only for enc == AES_ENCRYPT; any other value decrypts. */
void AES_ecb_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key, const int enc);
void AES_cbc_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                     unsigned char *ivec, const int enc);
void AES_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        unsigned char *ivec, int *num, const int enc);
/* The length counts bits. */
void AES_cfb1_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                      unsigned char *ivec, int *num, const int enc);
void AES_cfb8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                      unsigned char *ivec, int *num, const int enc);
void AES_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        unsigned char *ivec, int *num);

/* ivec is 32 bytes (IGE) or 64 bytes (bi-directional IGE, only read); the
 * length is a multiple of 16. A call that breaks these writes nothing. */
void AES_ige_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                     unsigned char *ivec, const int enc);
void AES_bi_ige_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        const AES_KEY *key2, const unsigned char *ivec, const int enc);

/* RFC 3394: the output length, or 0 on failure. */
int AES_wrap_key(AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                 unsigned int inlen);
int AES_unwrap_key(AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                   unsigned int inlen);

#ifdef __cplusplus
}
#endif

#endif
