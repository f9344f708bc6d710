// ARIA in the provider cipher frames: the contexts of the basic modes and
// of GCM and CCM (the frame's record followed by the ARIA key schedule),
// and their method tables.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_ARIA_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_ARIA_H

#include "include/internal/aria.h"
#include "providers/implementations/ciphers/ciphercommon.h"
#include "providers/implementations/ciphers/ciphercommon_ccm.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

extern "C" {

typedef struct prov_aria_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    ARIA_KEY ks;
  } ks;
} PROV_ARIA_CTX;

typedef struct prov_aria_ccm_ctx_st {
  PROV_CCM_CTX base;
  union {
    double align;
    ARIA_KEY ks;
  } ks;
} PROV_ARIA_CCM_CTX;

typedef struct prov_aria_gcm_ctx_st {
  PROV_GCM_CTX base;
  union {
    double align;
    ARIA_KEY ks;
  } ks;
} PROV_ARIA_GCM_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ecb(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cbc(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ofb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb1(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb8(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ctr(size_t keybits);
const PROV_CCM_HW *krvn_prov_aria_hw_ccm(size_t keybits);
const PROV_GCM_HW *krvn_prov_aria_hw_gcm(size_t keybits);
}

namespace krvn::prov {
namespace {
struct AriaFamily {
  using Ctx = PROV_ARIA_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
struct AriaCcmFamily {
  using Ctx = PROV_ARIA_CCM_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
struct AriaGcmFamily {
  using Ctx = PROV_ARIA_GCM_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
