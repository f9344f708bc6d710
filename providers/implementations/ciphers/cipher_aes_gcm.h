// AES in the GCM frame: the context (the frame's record followed by the
// AES key schedule) and its method table.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_GCM_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_GCM_H

#include "include/korvane/aes.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

extern "C" {

typedef struct prov_aes_gcm_ctx_st {
  PROV_GCM_CTX base;  // first: the frame works on it
  union {
    double align;
    AES_KEY ks;
  } ks;
  ctr128_f ctr32;  // the schedule's path's counter mode, or null
} PROV_AES_GCM_CTX;

const PROV_GCM_HW *krvn_prov_aes_hw_gcm(size_t keybits);
}

#endif
