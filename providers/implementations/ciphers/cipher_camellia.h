// Camellia in the provider cipher frame: the context (the frame's record
// followed by the key schedule) and the method table of each mode.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_CAMELLIA_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_CAMELLIA_H

#include "include/korvane/camellia.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

typedef struct prov_camellia_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    CAMELLIA_KEY ks;
  } ks;
} PROV_CAMELLIA_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ecb(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cbc(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ofb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb1(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb8(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ctr(size_t keybits);
}

namespace krvn::prov {
namespace {
struct CamelliaFamily {
  using Ctx = PROV_CAMELLIA_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
