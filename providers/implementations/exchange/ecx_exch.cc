// The X25519 and X448 exchanges of the default provider: one set of
// operations over the shared curve key record, told apart only by the key
// length each context is made for. The secret and its checks are the key
// record's own.
#include "include/internal/curve448.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/exchange/exchanges.h"

namespace {

using krvn::prov::param_end;

struct EcxCtx {
  size_t keylen;
  ECX_KEY *key;
  ECX_KEY *peerkey;
};

EcxCtx *as_ctx(void *vctx) { return static_cast<EcxCtx *>(vctx); }

template <size_t Keylen>
void *ecx_newctx(void *) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<EcxCtx *>(KRVN_zalloc(sizeof(EcxCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->keylen = Keylen;
  return ctx;
}

// A key of the other curve would have the ladder read past its bytes.
// The key taken replaces the one the slot held.
bool take_key(EcxCtx *ctx, ECX_KEY *EcxCtx::*slot, void *vkey) {
  auto *key = static_cast<ECX_KEY *>(vkey);
  if (ctx == nullptr || key == nullptr || key->keylen != ctx->keylen || krvn_ecx_key_up_ref(key) == 0) return false;
  krvn_ecx_key_free(ctx->*slot);
  ctx->*slot = key;
  return true;
}

int ecx_init(void *vctx, void *vkey, const KRVN_PARAM[]) {
  if (!krvn_prov_is_running()) return 0;
  if (take_key(as_ctx(vctx), &EcxCtx::key, vkey)) return 1;
  ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
  return 0;
}

int ecx_set_peer(void *vctx, void *vkey) {
  if (!krvn_prov_is_running()) return 0;
  if (take_key(as_ctx(vctx), &EcxCtx::peerkey, vkey)) return 1;
  ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
  return 0;
}

int ecx_derive(void *vctx, unsigned char *secret, size_t *secretlen, size_t outlen) {
  EcxCtx *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || secretlen == nullptr) return 0;
  return krvn_ecx_compute_key(ctx->peerkey, ctx->key, ctx->keylen, secret, secretlen, outlen);
}

void ecx_freectx(void *vctx) {
  EcxCtx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  krvn_ecx_key_free(ctx->key);
  krvn_ecx_key_free(ctx->peerkey);
  KRVN_free(ctx);
}

void *ecx_dupctx(void *vctx) {
  const EcxCtx *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<EcxCtx *>(KRVN_zalloc(sizeof(EcxCtx)));
  if (dst == nullptr) return nullptr;
  dst->keylen = src->keylen;
  if (src->key != nullptr) {
    if (krvn_ecx_key_up_ref(src->key) == 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
      KRVN_free(dst);
      return nullptr;
    }
    dst->key = src->key;
  }
  if (src->peerkey != nullptr) {
    if (krvn_ecx_key_up_ref(src->peerkey) == 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
      krvn_ecx_key_free(dst->key);
      KRVN_free(dst);
      return nullptr;
    }
    dst->peerkey = src->peerkey;
  }
  return dst;
}

int ecx_get_ctx_params(void *, KRVN_PARAM[]) { return 1; }

constexpr KRVN_PARAM kGettable[] = {param_end()};

const KRVN_PARAM *ecx_gettable_ctx_params(void *, void *) { return kGettable; }

// The two tables differ only in the key length their contexts are made for.
#define ECX_KEYEXCH_TABLE(keylen)                                                   \
  {                                                                                 \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, ecx_newctx<keylen>),              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_INIT, ecx_init),                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, ecx_derive),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_PEER, ecx_set_peer),              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, ecx_freectx),                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DUPCTX, ecx_dupctx),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS, ecx_get_ctx_params),  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS, ecx_gettable_ctx_params), KRVN_DISPATCH_END, \
  }

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_x25519_keyexch_functions[] = ECX_KEYEXCH_TABLE(X25519_KEYLEN);
const KRVN_DISPATCH krvn_x448_keyexch_functions[] = ECX_KEYEXCH_TABLE(X448_KEYLEN);

}  // extern "C"
