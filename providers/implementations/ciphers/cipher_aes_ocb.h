// AES in OCB mode: the cipher frame's record followed by both key
// schedules, the OCB state, the nonce's progress through a message and the
// partial blocks of payload and additional data that wait between updates.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_OCB_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_OCB_H

#include "include/korvane/aes.h"
#include "include/korvane/modes.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

// Where the nonce stands: none usable, stored but not yet given to the OCB
// state, given to it, or spent by a final.
#define KRVN_OCB_IV_UNINITIALISED 0u
#define KRVN_OCB_IV_BUFFERED 1u
#define KRVN_OCB_IV_COPIED 2u
#define KRVN_OCB_IV_FINISHED 3u

#define KRVN_OCB_MAX_TAG 16

typedef struct prov_aes_ocb_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  AES_KEY ksenc;
  AES_KEY ksdec;  // the forward schedule also serves decryption (AAD, tag)
  OCB128_CONTEXT ocb;
  uint32_t iv_state;
  unsigned int ocb_key_set : 1;
  size_t tag_len;
  size_t data_buf_len;
  size_t aad_buf_len;
  unsigned char tag[KRVN_OCB_MAX_TAG];  // computed when encrypting, expected when decrypting
  unsigned char data_buf[16];
  unsigned char aad_buf[16];
} PROV_AES_OCB_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ocb(size_t keybits);
}

#endif
