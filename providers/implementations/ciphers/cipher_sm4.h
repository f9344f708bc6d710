// SM4 in the provider cipher frames: the contexts of the basic modes, of
// GCM and CCM, and of XTS (two schedules and the mode's key pointers), and
// their method tables.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_SM4_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_SM4_H

#include "include/internal/sm4.h"
#include "providers/implementations/ciphers/ciphercommon.h"
#include "providers/implementations/ciphers/ciphercommon_ccm.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

extern "C" {

typedef struct prov_sm4_ctx_st {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  SM4_KEY ks;
} PROV_SM4_CTX;

typedef struct prov_sm4_ccm_ctx_st {
  PROV_CCM_CTX base;
  SM4_KEY ks;
} PROV_SM4_CCM_CTX;

typedef struct prov_sm4_gcm_ctx_st {
  PROV_GCM_CTX base;
  SM4_KEY ks;
} PROV_SM4_GCM_CTX;

// The tweak conventions of xts_standard.
#define KRVN_SM4_XTS_GB 0
#define KRVN_SM4_XTS_IEEE 1

typedef struct prov_sm4_xts_ctx_st {
  PROV_CIPHER_CTX base;
  union {
    double align;
    SM4_KEY ks;
  } ks1;  // the data-unit key
  union {
    double align;
    SM4_KEY ks;
  } ks2;  // the tweak key
  uint32_t xts_standard;
  XTS128_CONTEXT xts;
  // Whole-unit routines of a platform that has them, one per convention;
  // none here.
  int (*stream_gb)(const unsigned char *in, unsigned char *out, size_t len, const SM4_KEY *key1,
                   const SM4_KEY *key2, const unsigned char iv[16], int enc);
  int (*stream)(const unsigned char *in, unsigned char *out, size_t len, const SM4_KEY *key1, const SM4_KEY *key2,
                const unsigned char iv[16], int enc);
} PROV_SM4_XTS_CTX;

const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ecb(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_cbc(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ctr(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ofb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_cfb128(size_t keybits);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_xts(size_t keybits);
const PROV_CCM_HW *krvn_prov_sm4_hw_ccm(size_t keybits);
const PROV_GCM_HW *krvn_prov_sm4_hw_gcm(size_t keybits);
}

namespace krvn::prov {
namespace {
struct Sm4Family {
  using Ctx = PROV_SM4_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks; }
};
struct Sm4CcmFamily {
  using Ctx = PROV_SM4_CCM_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks; }
};
struct Sm4GcmFamily {
  using Ctx = PROV_SM4_GCM_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
