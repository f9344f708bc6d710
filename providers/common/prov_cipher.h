// The cipher an algorithm context works with, named in a parameter array
// ("cipher", with "properties" and "engine"): fetched and owned by the
// holder, or borrowed from the classic name table.
#ifndef QUORIX_PROVIDERS_COMMON_PROV_CIPHER_H
#define QUORIX_PROVIDERS_COMMON_PROV_CIPHER_H

#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct {
  const EVP_CIPHER *cipher;   // in use: borrowed, or alloc_cipher
  EVP_CIPHER *alloc_cipher;   // fetched and owned here, or null
  ENGINE *engine;             // with a functional reference, or null
} PROV_CIPHER;

int krvn_prov_cipher_load_from_params(PROV_CIPHER *pc, const KRVN_PARAM params[], KRVN_LIB_CTX *ctx);
void krvn_prov_cipher_reset(PROV_CIPHER *pc);
int krvn_prov_cipher_copy(PROV_CIPHER *dst, const PROV_CIPHER *src);
const EVP_CIPHER *krvn_prov_cipher_cipher(const PROV_CIPHER *pc);
ENGINE *krvn_prov_cipher_engine(const PROV_CIPHER *pc);
}

#endif
