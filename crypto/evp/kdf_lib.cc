// Key-derivation contexts: one derivation set up inside a provider
// implementation, its parameters, its size and the derivation itself.
#include "runtime/runtime.h"
#include "crypto/evp/evp_method_ctx.h"
#include "crypto/evp/kdf_local.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace ev = krvn::evp;

// Runs a whole derivation in one call: fetch, context, derive, free. A name that fetches nothing,
// a context that cannot be made and a failed derivation all come back as 0, so the caller cannot
// tell them apart by the result.
int krvn::evp::derive_once(KRVN_LIB_CTX *libctx, const char *name, const char *propq, unsigned char *key,
                           size_t keylen, const KRVN_PARAM *params) {
  EVP_KDF *kdf = EVP_KDF_fetch(libctx, name, propq);
  if (kdf == nullptr) return 0;
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  EVP_KDF_free(kdf);  // the context holds its own reference
  if (ctx == nullptr) return 0;
  // EVP_KDF_derive hands back the provider's own return value, so it is folded here: 1 stays 1,
  // while 0, -1 or 2 all become 0.
  const int ok = EVP_KDF_derive(ctx, key, keylen, params) == 1 ? 1 : 0;
  EVP_KDF_CTX_free(ctx);
  return ok;
}

extern "C" {

// The up-ref given here is paired with the EVP_KDF_free given to EVP_KDF_CTX_free; changing one
// without the other unbalances the method's count.
EVP_KDF_CTX *EVP_KDF_CTX_new(EVP_KDF *kdf) {
  return ev::provider_ctx_new<EVP_KDF_CTX, EVP_KDF, EVP_KDF_up_ref>(kdf, true);
}

void EVP_KDF_CTX_free(EVP_KDF_CTX *ctx) { ev::provider_ctx_free<EVP_KDF_CTX, EVP_KDF, EVP_KDF_free>(ctx); }

EVP_KDF_CTX *EVP_KDF_CTX_dup(const EVP_KDF_CTX *src) {
  return ev::provider_ctx_dup<EVP_KDF_CTX, EVP_KDF, EVP_KDF_up_ref, EVP_KDF_CTX_free>(src);
}

// Takes no reference: the caller must not free the result. Unlike its neighbours, it needs a
// non-null context.
const EVP_KDF *EVP_KDF_CTX_get0_kdf(EVP_KDF_CTX *ctx) { return ctx->meth; }

void EVP_KDF_CTX_reset(EVP_KDF_CTX *ctx) {
  // Reset is optional for a provider; without one the call does nothing and the context keeps its
  // state.
  if (ctx == nullptr || ctx->meth->reset == nullptr) return;
  krvn_call(ctx->meth->reset, ctx->algctx);
}

// The context's answer first; a provider whose context refuses "size" may
// still give it for the method.
size_t EVP_KDF_CTX_get_kdf_size(EVP_KDF_CTX *ctx) {
  if (ctx == nullptr) return 0;
  // The parameter below points at this variable, so a provider call that succeeds without writing
  // a size yields 0.
  size_t size = 0;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_KDF_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  const EVP_KDF *kdf = ctx->meth;
  if (kdf->get_ctx_params != nullptr && krvn_call(kdf->get_ctx_params, ctx->algctx, params) != 0) return size;
  if (kdf->get_params != nullptr && krvn_call(kdf->get_params, params) != 0) return size;
  return 0;
}

int EVP_KDF_derive(EVP_KDF_CTX *ctx, unsigned char *key, size_t keylen, const KRVN_PARAM *params) {
  if (ctx == nullptr) return 0;
  // No null test is needed on derive, since take_functions refuses a method without it.
  return krvn_call(ctx->meth->derive, ctx->algctx, key, keylen, params);
}

int EVP_KDF_CTX_get_params(EVP_KDF_CTX *ctx, KRVN_PARAM *params) { return ev::provider_ctx_get_params(ctx, params); }

int EVP_KDF_CTX_set_params(EVP_KDF_CTX *ctx, const KRVN_PARAM *params) {
  return ev::provider_ctx_set_params(ctx, params);
}

const KRVN_PARAM *EVP_KDF_CTX_gettable_params(EVP_KDF_CTX *ctx) {
  return ev::provider_ctx_param_list(ctx, &EVP_KDF::gettable_ctx_params);
}

const KRVN_PARAM *EVP_KDF_CTX_settable_params(EVP_KDF_CTX *ctx) {
  return ev::provider_ctx_param_list(ctx, &EVP_KDF::settable_ctx_params);
}

}  // extern "C"
