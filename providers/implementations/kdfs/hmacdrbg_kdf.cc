// The HMAC DRBG as a deterministic derivation: instantiated from the
// caller's entropy and nonce (for RFC 6979 the private key and the message
// hash), each derive one generate. The entropy is the private key: it is
// wiped whenever it is replaced or dropped.
#include <cstring>

#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_mac.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/rands/drbg_hmac.h"

namespace {

using krvn::prov::drop_bytes;
using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::take_bytes;

struct KDF_HMAC_DRBG {
  PROV_DRBG_HMAC base;
  void *provctx;
  unsigned char *entropy;
  unsigned char *nonce;
  size_t entropylen;
  size_t noncelen;
  int init;
};

void *hmac_drbg_kdf_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(KRVN_zalloc(sizeof(KDF_HMAC_DRBG)));
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ctx->provctx = provctx;
  return ctx;
}

void hmac_drbg_kdf_reset(void *vctx) {
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(vctx);
  EVP_MAC_CTX_free(ctx->base.ctx);
  krvn_prov_digest_reset(&ctx->base.digest);
  drop_bytes(ctx->entropy, ctx->entropylen);
  drop_bytes(ctx->nonce, ctx->noncelen);
  krvn::prov::clear_context(ctx);
}

void hmac_drbg_kdf_free(void *vctx) { krvn::prov::free_after_reset<hmac_drbg_kdf_reset>(vctx); }

void *hmac_drbg_kdf_dup(void *vsrc) {
  const auto *src = static_cast<const KDF_HMAC_DRBG *>(vsrc);
  auto *dst = static_cast<KDF_HMAC_DRBG *>(hmac_drbg_kdf_new(src->provctx));
  if (dst == nullptr) return nullptr;
  const bool ok = krvn::prov::dup_mac_ctx(src->base.ctx, &dst->base.ctx) &&
                  krvn_prov_digest_copy(&dst->base.digest, &src->base.digest) != 0 &&
                  krvn_prov_memdup(src->entropy, src->entropylen, &dst->entropy, &dst->entropylen) != 0 &&
                  krvn_prov_memdup(src->nonce, src->noncelen, &dst->nonce, &dst->noncelen) != 0;
  if (!ok) {
    hmac_drbg_kdf_free(dst);
    return nullptr;
  }
  std::memcpy(dst->base.K, src->base.K, sizeof dst->base.K);
  std::memcpy(dst->base.V, src->base.V, sizeof dst->base.V);
  dst->base.blocklen = src->base.blocklen;
  dst->init = src->init;
  return dst;
}

int hmac_drbg_kdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(vctx);
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "entropy"); p != nullptr) {
    if (take_bytes(p, ctx->entropy, ctx->entropylen) == 0) return 0;
    ctx->init = 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "nonce"); p != nullptr) {
    if (take_bytes(p, ctx->nonce, ctx->noncelen) == 0) return 0;
    ctx->init = 0;
  }
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr) {
    if (krvn::prov::load_fixed_digest(&ctx->base.digest, params, libctx_of(ctx)) == 0) return 0;
    if (const EVP_MD *md = krvn_prov_digest_md(&ctx->base.digest); md != nullptr) {
      const int sz = EVP_MD_get_size(md);
      if (sz < 1) return 0;
      ctx->base.blocklen = static_cast<size_t>(sz);
    }
    if (krvn_prov_macctx_load_from_params(&ctx->base.ctx, params, "HMAC", nullptr, nullptr, libctx_of(ctx)) == 0)
      return 0;
  }
  return 1;
}

int hmac_drbg_kdf_derive(void *vctx, unsigned char *out, size_t outlen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(vctx);
  if (!krvn_prov_is_running() || hmac_drbg_kdf_set_ctx_params(ctx, params) == 0) return 0;
  if (ctx->init == 0) {
    if (ctx->entropy == nullptr || ctx->entropylen == 0 || ctx->nonce == nullptr || ctx->noncelen == 0) return 0;
    if (krvn_drbg_hmac_init(&ctx->base, ctx->entropy, ctx->entropylen, ctx->nonce, ctx->noncelen, nullptr, 0) == 0)
      return 0;
    ctx->init = 1;
  }
  return krvn_drbg_hmac_generate(&ctx->base, out, outlen, nullptr, 0);
}

int hmac_drbg_kdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const auto *ctx = static_cast<const KDF_HMAC_DRBG *>(vctx);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "mac"); p != nullptr) {
    if (ctx->base.ctx == nullptr) return 0;
    if (KRVN_PARAM_set_utf8_string(p, EVP_MAC_get0_name(EVP_MAC_CTX_get0_mac(ctx->base.ctx))) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_DIGEST); p != nullptr) {
    const EVP_MD *md = krvn_prov_digest_md(&ctx->base.digest);
    if (md == nullptr || KRVN_PARAM_set_utf8_string(p, EVP_MD_get0_name(md)) == 0) return 0;
  }
  return 1;
}

const KRVN_PARAM *hmac_drbg_kdf_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr("mac", KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0), param_end()};
  return known;
}

const KRVN_PARAM *hmac_drbg_kdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr("entropy", KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr("nonce", KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0), param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_hmac_drbg_functions[] = {KRVN_KDF_FUNCTIONS(
    hmac_drbg_kdf_new, hmac_drbg_kdf_dup, hmac_drbg_kdf_free, hmac_drbg_kdf_reset, hmac_drbg_kdf_derive,
    hmac_drbg_kdf_gettable_ctx_params, hmac_drbg_kdf_settable_ctx_params, hmac_drbg_kdf_get_ctx_params,
    hmac_drbg_kdf_set_ctx_params)};

}  // extern "C"
