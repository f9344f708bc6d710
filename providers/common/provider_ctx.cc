// The provider context record of the built-in providers.

#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "providers/common/provider_ctx.h"

// Keeps three pointers that provider functions reach through null-tolerant setters and getters.
// The record owns none of them: freeing it releases only the record itself, so whoever set a
// library context or stream method has to release it separately.
struct prov_ctx_st {
  const KRVN_CORE_HANDLE *handle;  // borrowed
  KRVN_LIB_CTX *libctx;
  BIO_METHOD *corebiometh;
};

extern "C" {

// Zeroed memory makes each getter answer null until its setter has run; the result is null when
// memory runs out.
PROV_CTX *krvn_prov_ctx_new(void) { return static_cast<PROV_CTX *>(KRVN_zalloc(sizeof(PROV_CTX))); }

void krvn_prov_ctx_free(PROV_CTX *ctx) { KRVN_free(ctx); }

PROV_CTX *krvn_prov_ctx_set0_libctx(PROV_CTX *ctx, KRVN_LIB_CTX *libctx) {
  if (ctx != nullptr) ctx->libctx = libctx;
  return ctx;
}

PROV_CTX *krvn_prov_ctx_set0_handle(PROV_CTX *ctx, const KRVN_CORE_HANDLE *handle) {
  if (ctx != nullptr) ctx->handle = handle;
  return ctx;
}

PROV_CTX *krvn_prov_ctx_set0_core_bio_method(PROV_CTX *ctx, BIO_METHOD *corebiometh) {
  if (ctx != nullptr) ctx->corebiometh = corebiometh;
  return ctx;
}

KRVN_LIB_CTX *krvn_prov_ctx_get0_libctx(PROV_CTX *ctx) { return ctx != nullptr ? ctx->libctx : nullptr; }

const KRVN_CORE_HANDLE *krvn_prov_ctx_get0_handle(PROV_CTX *ctx) {
  return ctx != nullptr ? ctx->handle : nullptr;
}

BIO_METHOD *krvn_prov_ctx_get0_core_bio_method(PROV_CTX *ctx) {
  return ctx != nullptr ? ctx->corebiometh : nullptr;
}

void krvn_set_error_state(const char *) {}

}  // extern "C"
