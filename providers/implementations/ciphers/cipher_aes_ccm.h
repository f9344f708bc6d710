// AES in the CCM frame: the context (the frame's record followed by the
// key schedule) and its method table.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_CCM_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_AES_CCM_H

#include "include/korvane/aes.h"
#include "providers/implementations/ciphers/ciphercommon_ccm.h"

extern "C" {

typedef struct prov_aes_ccm_ctx_st {
  PROV_CCM_CTX base;  // first: the frame works on it
  union {
    double align;
    AES_KEY ks;
  } ks;
} PROV_AES_CCM_CTX;

const PROV_CCM_HW *krvn_prov_aes_hw_ccm(size_t keybits);
}

namespace krvn::prov {
namespace {
struct AesCcmFamily {
  using Ctx = PROV_AES_CCM_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
