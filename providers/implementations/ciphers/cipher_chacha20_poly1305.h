// ChaCha20-Poly1305 in the provider cipher frame: the context (the frame's
// record, an inner ChaCha20 context for the keystream, the authenticator
// and the message state) and its method table, whose entries beyond the
// frame's three run the AEAD and its TLS record settings.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_CHACHA20_POLY1305_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_CHACHA20_POLY1305_H

#include "include/internal/poly1305.h"
#include "providers/implementations/ciphers/cipher_chacha20.h"

extern "C" {

typedef struct prov_chacha20_poly1305_ctx_st {
  PROV_CIPHER_CTX base;    // first: the frame works on it
  PROV_CHACHA20_CTX chacha;
  POLY1305 poly1305;
  uint32_t nonce[3];       // the connection or message nonce words
  unsigned char tag[16];   // computed (encrypting) or expected (decrypting)
  unsigned char tls_aad[16];  // a TLS record's 13 header bytes, 3 zeros
  uint64_t aad_len;
  uint64_t text_len;
  unsigned int aad_pending : 1;
  unsigned int mac_inited : 1;
  size_t tag_len;             // of the expected tag; 0 until one is given
  size_t tls_payload_length;  // of the armed TLS record; 2^32 - 1 when none
  size_t tls_aad_pad_size;
} PROV_CHACHA20_POLY1305_CTX;

typedef struct prov_cipher_hw_chacha20_poly1305_st {
  PROV_CIPHER_HW base;  // first: the frame calls it
  int (*aead_cipher)(PROV_CIPHER_CTX *ctx, unsigned char *out, size_t *outl, const unsigned char *in, size_t len);
  int (*initiv)(PROV_CIPHER_CTX *ctx);
  // Both answer 0 on a refusal; the header data answers the bytes a
  // record carries beyond its payload.
  int (*tls_init)(PROV_CIPHER_CTX *ctx, unsigned char *aad, size_t alen);
  int (*tls_iv_set_fixed)(PROV_CIPHER_CTX *ctx, unsigned char *fixed, size_t flen);
} PROV_CIPHER_HW_CHACHA20_POLY1305;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_chacha20_poly1305(size_t keybits);
}

#endif
