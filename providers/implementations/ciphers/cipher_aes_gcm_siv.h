// AES-GCM-SIV (RFC 8452) in the default provider: the context, its method
// table and the POLYVAL routines built on the 4-bit GHASH table.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_GCM_SIV_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_GCM_SIV_H

#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

struct prov_cipher_hw_aes_gcm_siv_st;

typedef struct prov_aes_gcm_siv_ctx_st {
  EVP_CIPHER_CTX *ecb_ctx;  // AES-ECB under the key-generating key, then the message key
  const struct prov_cipher_hw_aes_gcm_siv_st *hw;
  unsigned char *aad;       // zero-padded to whole 16-byte blocks
  KRVN_LIB_CTX *libctx;
  void *provctx;
  size_t aad_len;
  size_t key_len;
  unsigned char key_gen_key[32];
  unsigned char msg_enc_key[32];
  unsigned char msg_auth_key[16];
  unsigned char tag[16];
  unsigned char user_tag[16];
  unsigned char nonce[12];
  KRVN_GCM_U128 htable[16];
  unsigned int enc : 1;
  unsigned int have_user_tag : 1;
  unsigned int generated_tag : 1;  // the last message was processed without error
  unsigned int used_enc : 1;       // a message was encrypted under the current keys
  unsigned int used_dec : 1;       // a message was decrypted under the current keys
  unsigned int speed : 1;          // repeated messages under one nonce allowed
} PROV_AES_GCM_SIV_CTX;

typedef struct prov_cipher_hw_aes_gcm_siv_st {
  int (*initkey)(void *vctx);
  int (*cipher)(void *vctx, unsigned char *out, const unsigned char *in, size_t len);
  int (*dup_ctx)(void *vin, void *vout);
  void (*clean_ctx)(void *vctx);
} PROV_CIPHER_HW_AES_GCM_SIV;

const PROV_CIPHER_HW_AES_GCM_SIV *krvn_prov_cipher_hw_aes_gcm_siv(size_t keybits);

// POLYVAL through GHASH: the table for key H, and the accumulator S folded
// over len bytes (a multiple of 16).
void krvn_polyval_ghash_init(KRVN_GCM_U128 Htable[16], const unsigned char H[16]);
void krvn_polyval_ghash_hash(const KRVN_GCM_U128 Htable[16], unsigned char S[16], const unsigned char *data,
                             size_t len);
}

#endif
