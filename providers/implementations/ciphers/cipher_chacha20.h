// ChaCha20 in the provider cipher frame: the context (the frame's record
// followed by the keystream position), its method table with the IV
// set-up entry, and the creation, initialisation, free and duplicate
// functions that the AEAD built on ChaCha20 reuses.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_CHACHA20_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_CHACHA20_H

#include "include/internal/chacha_stream.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

typedef struct prov_chacha20_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  KRVN_CHACHA_STREAM stream;
} PROV_CHACHA20_CTX;

typedef struct prov_cipher_hw_chacha20_st {
  PROV_CIPHER_HW base;  // first: the frame calls it
  int (*initiv)(PROV_CIPHER_CTX *ctx);
} PROV_CIPHER_HW_CHACHA20;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_chacha20(size_t keybits);

void krvn_chacha20_initctx(PROV_CHACHA20_CTX *ctx);
// Free and duplicate of a context of size bytes that starts with the
// frame's record and holds no pointer into itself; a duplicate gets its own
// copy of a record MAC the source owns (null when memory runs out).
void krvn_chacha20_free_sized(void *vctx, size_t size);
void *krvn_chacha20_dup_sized(const void *vctx, size_t size);
int krvn_chacha20_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                        const KRVN_PARAM params[]);
int krvn_chacha20_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                        const KRVN_PARAM params[]);
}

#endif
