// The built-in ARIA-GCM and ARIA-CCM records, over the GCM and CCM record
// logic the AES records use. ARIA's set-up initialises the mode state
// before it looks at the schedule result, and its GCM records keep no
// count of TLS records under one header.
#include <climits>

#include "crypto/evp/aead_record_local.h"
#include "include/internal/aria.h"
#include "include/internal/block_fn_adapter.h"

namespace {

constexpr block128_f kAriaBlock = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;

// A length no schedule takes is refused by the schedule routine.
int aria_key_bits(const EVP_CIPHER_CTX *ctx) { return ctx->key_len > INT_MAX / 8 ? 0 : ctx->key_len * 8; }

int aria_setup_result(int r) {
  if (r >= 0) return 1;
  ERR_raise(ERR_LIB_EVP, EVP_R_ARIA_KEY_SETUP_FAILED);
  return 0;
}

struct EVP_ARIA_GCM_CTX {
  ARIA_KEY ks;
  int key_set;
  int iv_set;
  GCM128_CONTEXT gcm;
  unsigned char *iv;
  int ivlen;
  int taglen;
  int iv_gen;
  int tls_aad_len;
};

struct EVP_ARIA_CCM_CTX {
  ARIA_KEY ks;
  int key_set;
  int iv_set;
  int tag_set;
  int len_set;
  int L;
  int M;
  int tls_aad_len;
  CCM128_CONTEXT ccm;
};

struct AriaGcm {
  using State = EVP_ARIA_GCM_CTX;
  static int set_key(EVP_CIPHER_CTX *ctx, State *gctx, const unsigned char *key) {
    const int r = krvn_aria_set_encrypt_key(key, aria_key_bits(ctx), &gctx->ks);
    CRYPTO_gcm128_init(&gctx->gcm, &gctx->ks, kAriaBlock);
    return aria_setup_result(r);
  }
};

struct AriaCcm {
  using State = EVP_ARIA_CCM_CTX;
  static int set_key(EVP_CIPHER_CTX *ctx, State *cctx, const unsigned char *key) {
    const int r = krvn_aria_set_encrypt_key(key, aria_key_bits(ctx), &cctx->ks);
    CRYPTO_ccm128_init(&cctx->ccm, static_cast<unsigned int>(cctx->M), static_cast<unsigned int>(cctx->L),
                       &cctx->ks, kAriaBlock);
    return aria_setup_result(r);
  }
};

using Gcm = krvn::evp::GcmRecord<AriaGcm>;
using Ccm = krvn::evp::CcmRecord<AriaCcm>;
static_assert(!Gcm::kCountsRecords);

const EVP_CIPHER kAria128Gcm = Gcm::record(1123, 16);
const EVP_CIPHER kAria192Gcm = Gcm::record(1124, 24);
const EVP_CIPHER kAria256Gcm = Gcm::record(1125, 32);
const EVP_CIPHER kAria128Ccm = Ccm::record(1120, 16);
const EVP_CIPHER kAria192Ccm = Ccm::record(1121, 24);
const EVP_CIPHER kAria256Ccm = Ccm::record(1122, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aria_128_gcm(void) { return &kAria128Gcm; }
const EVP_CIPHER *EVP_aria_192_gcm(void) { return &kAria192Gcm; }
const EVP_CIPHER *EVP_aria_256_gcm(void) { return &kAria256Gcm; }
const EVP_CIPHER *EVP_aria_128_ccm(void) { return &kAria128Ccm; }
const EVP_CIPHER *EVP_aria_192_ccm(void) { return &kAria192Ccm; }
const EVP_CIPHER *EVP_aria_256_ccm(void) { return &kAria256Ccm; }

}  // extern "C"
