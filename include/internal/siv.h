// RFC 5297 SIV over the envelope: S2V on the fetched "CMAC" MAC, the
// message through a counter-mode cipher context. The state is a plain
// record of its caller (the providers' AES-SIV embeds one).
#ifndef QUORIX_INTERNAL_SIV_H
#define QUORIX_INTERNAL_SIV_H

#include <cstddef>

#include "include/korvane/evp.h"

extern "C" {

typedef struct siv128_context {
  unsigned char d[16];    // the S2V accumulator
  unsigned char tag[16];  // the synthetic IV: written by encryption, expected by decryption
  EVP_CIPHER_CTX *cipher_ctx;  // counter mode under the second key half
  EVP_MAC *mac;                // one reference on "CMAC"
  EVP_MAC_CTX *mac_ctx_init;   // keyed with the first half; only its duplicates are fed
  int final_ret;               // -1 until a message succeeds, then 0
  int crypto_ok;               // messages left: 1, 0, or negative for unlimited
} SIV128_CONTEXT;

int krvn_siv128_init(SIV128_CONTEXT *ctx, const unsigned char *key, int klen, const EVP_CIPHER *cbc,
                     const EVP_CIPHER *ctr, KRVN_LIB_CTX *libctx, const char *propq);
SIV128_CONTEXT *krvn_siv128_new(const unsigned char *key, int klen, const EVP_CIPHER *cbc, const EVP_CIPHER *ctr,
                                KRVN_LIB_CTX *libctx, const char *propq);
int krvn_siv128_aad(SIV128_CONTEXT *ctx, const unsigned char *aad, size_t len);
// Both answer the length processed, 0 on a failure (and for an empty message).
int krvn_siv128_encrypt(SIV128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
int krvn_siv128_decrypt(SIV128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len);
int krvn_siv128_finish(SIV128_CONTEXT *ctx);
int krvn_siv128_set_tag(SIV128_CONTEXT *ctx, const unsigned char *tag, size_t len);
int krvn_siv128_get_tag(SIV128_CONTEXT *ctx, unsigned char *tag, size_t len);
// The destination is a byte copy of the source with its three owned fields cleared.
int krvn_siv128_copy_ctx(SIV128_CONTEXT *dest, SIV128_CONTEXT *src);
int krvn_siv128_cleanup(SIV128_CONTEXT *ctx);
int krvn_siv128_speed(SIV128_CONTEXT *ctx, int flag);
}

#endif
