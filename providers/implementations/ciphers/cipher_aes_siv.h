// AES-SIV (RFC 5297) in the default provider: the context around the SIV
// state and its method table.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_SIV_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_SIV_H

#include "include/internal/siv.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

struct prov_cipher_hw_aes_siv_st;

typedef struct prov_aes_siv_ctx_st {
  unsigned int mode;
  unsigned int enc : 1;
  size_t key_length;  // twice the AES key: S2V half, then CTR half
  size_t tag_len;
  SIV128_CONTEXT siv;
  EVP_CIPHER *ctr;  // one reference each
  EVP_CIPHER *cbc;
  const struct prov_cipher_hw_aes_siv_st *hw;
  KRVN_LIB_CTX *libctx;
} PROV_AES_SIV_CTX;

typedef struct prov_cipher_hw_aes_siv_st {
  int (*initkey)(void *ctx, const unsigned char *key, size_t keylen);
  int (*cipher)(void *ctx, unsigned char *out, const unsigned char *in, size_t len);
  void (*setspeed)(void *ctx, int speed);
  int (*settag)(void *ctx, const unsigned char *tag, size_t tagl);
  void (*cleanup)(void *ctx);
  int (*dupctx)(void *src, void *dst);
} PROV_CIPHER_HW_AES_SIV;

const PROV_CIPHER_HW_AES_SIV *krvn_prov_cipher_hw_aes_siv(size_t keybits);
}

#endif
