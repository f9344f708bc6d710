// The HMAC-DRBG's record and its instantiate and generate, which the
// HMAC-DRBG key derivation drives directly.
#ifndef QUORIX_PROVIDERS_RANDS_DRBG_HMAC_H
#define QUORIX_PROVIDERS_RANDS_DRBG_HMAC_H

#include <cstddef>

#include "include/korvane/types.h"
#include "providers/common/prov_digest.h"

extern "C" {

typedef struct {
  EVP_MAC_CTX *ctx;
  PROV_DIGEST digest;
  size_t blocklen;
  unsigned char K[64];
  unsigned char V[64];
} PROV_DRBG_HMAC;

int krvn_drbg_hmac_init(PROV_DRBG_HMAC *drbg, const unsigned char *ent, size_t ent_len, const unsigned char *nonce,
                        size_t nonce_len, const unsigned char *pstr, size_t pstr_len);
int krvn_drbg_hmac_generate(PROV_DRBG_HMAC *hmac, unsigned char *out, size_t outlen, const unsigned char *adin,
                            size_t adin_len);
}

#endif
