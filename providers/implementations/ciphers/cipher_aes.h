// AES in the provider cipher frame: the context (the frame's record
// followed by the key schedule) and the method table of each basic mode.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_H

#include "include/korvane/aes.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {

typedef struct prov_aes_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    AES_KEY ks;
  } ks;
} PROV_AES_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ecb(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ofb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb1(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb8(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ctr(size_t keybits);
}

namespace krvn::prov {
namespace {
// The AES family as the frame's templates take it.
struct AesFamily {
  using Ctx = PROV_AES_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
