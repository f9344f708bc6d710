/* Modes of operation over any cipher with a 16-byte block, given its block
 * function and an opaque key schedule: CBC, CFB, OFB, CTR, GCM, CCM, OCB,
 * XTS, ciphertext stealing and key wrap. Chaining values, keystream buffers
 * and positions belong to the caller and are passed on every call. */
#ifndef KORVANE_MODES_H
#define KORVANE_MODES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Transforms one 16-byte block; in and out may be the same. */
typedef void (*block128_f)(const unsigned char in[16], unsigned char out[16], const void *key);
/* XORs blocks input blocks with the encryption of successive counter blocks,
 * counting only in the last 32 bits of ivec (which it leaves unchanged). */
typedef void (*ctr128_f)(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                         const unsigned char ivec[16]);
/* CBC over whole blocks; leaves the last ciphertext block in ivec. */
typedef void (*cbc128_f)(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                         unsigned char ivec[16], int enc);
/* CCM counter mode and CBC-MAC over whole blocks; updates cmac only. */
typedef void (*ccm128_f)(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                         const unsigned char ivec[16], unsigned char cmac[16]);

/* ---- CBC, CFB, OFB, CTR ---- */

void CRYPTO_cbc128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block);
void CRYPTO_cbc128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block);
void CRYPTO_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], int *num, int enc, block128_f block);
void CRYPTO_cfb128_8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const void *key,
                             unsigned char ivec[16], int *num, int enc, block128_f block);
/* The length counts bits. */
void CRYPTO_cfb128_1_encrypt(const unsigned char *in, unsigned char *out, size_t bits, const void *key,
                             unsigned char ivec[16], int *num, int enc, block128_f block);
void CRYPTO_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], int *num, block128_f block);
void CRYPTO_ctr128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num,
                           block128_f block);
void CRYPTO_ctr128_encrypt_ctr32(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num,
                                 ctr128_f ctr);

/* ---- GCM ---- */

/* One entry of the 4-bit GHASH table: high half, then low half. */
typedef struct krvn_gcm_u128_st {
  uint64_t hi, lo;
} KRVN_GCM_U128;

typedef struct gcm128_context {
  unsigned char Yi[16];
  unsigned char EKi[16];
  unsigned char EK0[16];
  uint64_t len[2];
  unsigned char Xi[16];
  unsigned char H[16];
  KRVN_GCM_U128 Htable[16];
  void (*ginit)(KRVN_GCM_U128 Htable[16], const uint64_t H[2]);
  void (*ghash)(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16], const unsigned char *inp, size_t len);
  void (*gmult)(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16]);
  uint32_t mres, ares;
  block128_f block;
  const void *key;
  unsigned char Xn[48];
} GCM128_CONTEXT;

void CRYPTO_gcm128_init(GCM128_CONTEXT *ctx, const void *key, block128_f block);
GCM128_CONTEXT *CRYPTO_gcm128_new(const void *key, block128_f block);
void CRYPTO_gcm128_release(GCM128_CONTEXT *ctx);
void CRYPTO_gcm128_setiv(GCM128_CONTEXT *ctx, const unsigned char *iv, size_t len);
/* 0, -1 (AAD total above 2^61 bytes) or -2 (text already given). */
int CRYPTO_gcm128_aad(GCM128_CONTEXT *ctx, const unsigned char *aad, size_t len);
/* 0, or -1 when the text total would exceed 2^36 - 32 bytes. */
int CRYPTO_gcm128_encrypt(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
int CRYPTO_gcm128_decrypt(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len,
                                ctr128_f stream);
int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len,
                                ctr128_f stream);
/* 0 when the first len bytes of the tag match, 1 when not, -1 for a null
 * tag or len above 16. */
int CRYPTO_gcm128_finish(GCM128_CONTEXT *ctx, const unsigned char *tag, size_t len);
void CRYPTO_gcm128_tag(GCM128_CONTEXT *ctx, unsigned char *tag, size_t len);

/* ---- CCM ---- */

typedef struct ccm128_context {
  unsigned char nonce[16];
  unsigned char cmac[16];
  uint64_t blocks;
  block128_f block;
  const void *key;
} CCM128_CONTEXT;

void CRYPTO_ccm128_init(CCM128_CONTEXT *ctx, unsigned int M, unsigned int L, const void *key, block128_f block);
int CRYPTO_ccm128_setiv(CCM128_CONTEXT *ctx, const unsigned char *nonce, size_t nlen, size_t mlen);
void CRYPTO_ccm128_aad(CCM128_CONTEXT *ctx, const unsigned char *aad, size_t alen);
int CRYPTO_ccm128_encrypt(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len);
int CRYPTO_ccm128_decrypt(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len);
int CRYPTO_ccm128_encrypt_ccm64(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len,
                                ccm128_f stream);
int CRYPTO_ccm128_decrypt_ccm64(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len,
                                ccm128_f stream);
/* M when len equals M (the tag is copied), else 0. */
size_t CRYPTO_ccm128_tag(CCM128_CONTEXT *ctx, unsigned char *tag, size_t len);

/* ---- OCB ---- */

typedef struct ocb_block_st {
  unsigned char c[16];
} OCB_BLOCK;

/* Processes blocks whole blocks from block number start_block_num (counted
 * from 1) exactly as the block-by-block loop would. */
typedef void (*ocb128_f)(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                         uint32_t start_block_num, unsigned char offset_i[16], const OCB_BLOCK *L_,
                         unsigned char checksum[16]);

typedef struct ocb128_context {
  block128_f encrypt;
  block128_f decrypt;
  const void *keyenc;
  const void *keydec;
  ocb128_f stream;
  uint32_t l_index;
  uint32_t max_l_index;
  OCB_BLOCK l_star;
  OCB_BLOCK l_dollar;
  OCB_BLOCK *l;
  uint64_t blocks_hashed;
  uint64_t blocks_processed;
  OCB_BLOCK offset_aad;
  OCB_BLOCK sum;
  OCB_BLOCK offset;
  OCB_BLOCK checksum;
} OCB128_CONTEXT;

OCB128_CONTEXT *CRYPTO_ocb128_new(const void *keyenc, const void *keydec, block128_f encrypt, block128_f decrypt,
                                  ocb128_f stream);
int CRYPTO_ocb128_init(OCB128_CONTEXT *ctx, const void *keyenc, const void *keydec, block128_f encrypt,
                       block128_f decrypt, ocb128_f stream);
int CRYPTO_ocb128_copy_ctx(OCB128_CONTEXT *dest, OCB128_CONTEXT *src, const void *keyenc, const void *keydec);
/* 1, or -1 for a nonce length outside 1..15 or a tag length outside 1..16. */
int CRYPTO_ocb128_setiv(OCB128_CONTEXT *ctx, const unsigned char *iv, size_t len, size_t taglen);
int CRYPTO_ocb128_aad(OCB128_CONTEXT *ctx, const unsigned char *aad, size_t len);
int CRYPTO_ocb128_encrypt(OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
int CRYPTO_ocb128_decrypt(OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
/* 0 when the tag matches, 1 when not, -1 for a length outside 1..16. */
int CRYPTO_ocb128_finish(OCB128_CONTEXT *ctx, const unsigned char *tag, size_t len);
int CRYPTO_ocb128_tag(OCB128_CONTEXT *ctx, unsigned char *tag, size_t len);
void CRYPTO_ocb128_cleanup(OCB128_CONTEXT *ctx);

/* ---- XTS ---- */

typedef struct xts128_context {
  const void *key1, *key2;
  block128_f block1, block2;
} XTS128_CONTEXT;

/* 0, or -1 for a data unit shorter than 16 bytes. */
int CRYPTO_xts128_encrypt(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *inp,
                          unsigned char *out, size_t len, int enc);

/* ---- ciphertext stealing: the length, or 0 when it is too short ---- */

size_t CRYPTO_cts128_encrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                   unsigned char ivec[16], block128_f block);
size_t CRYPTO_cts128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                             unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_cts128_decrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                   unsigned char ivec[16], block128_f block);
size_t CRYPTO_cts128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                             unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_nistcts128_encrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                       unsigned char ivec[16], block128_f block);
size_t CRYPTO_nistcts128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_nistcts128_decrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                       unsigned char ivec[16], block128_f block);
size_t CRYPTO_nistcts128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], cbc128_f cbc);

/* ---- key wrap (RFC 3394, RFC 5649): a byte count, or 0 on failure ---- */

size_t CRYPTO_128_wrap(void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                       size_t inlen, block128_f block);
size_t CRYPTO_128_unwrap(void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                         size_t inlen, block128_f block);
size_t CRYPTO_128_wrap_pad(void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in,
                           size_t inlen, block128_f block);
size_t CRYPTO_128_unwrap_pad(void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in,
                             size_t inlen, block128_f block);

#ifdef __cplusplus
}
#endif

#endif
