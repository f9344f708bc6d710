// AES-XTS in the provider cipher frame: the context (the frame's record,
// the data-unit and tweak schedules, the mode's key pointers) and its
// method table.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_XTS_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_XTS_H

#include "include/korvane/aes.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

typedef struct prov_aes_xts_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    AES_KEY ks;
  } ks1;  // the data-unit key, in the direction of the context
  union {
    double align;
    AES_KEY ks;
  } ks2;  // the tweak key, always encrypting
  XTS128_CONTEXT xts;
  // A whole-unit routine of a platform that has one; none here.
  int (*stream)(const unsigned char *in, unsigned char *out, size_t len, const AES_KEY *key1, const AES_KEY *key2,
                const unsigned char iv[16]);
} PROV_AES_XTS_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_xts(size_t keybits);
}

#endif
