// What the envelope's provider-only contexts (MACs, key derivations) do
// alike: a context is its counted method and the provider's state, made,
// copied and freed through the method's functions, and its parameter
// questions go to the provider with that state. A context type brings the
// fields meth and algctx, its method the context functions and prov.
#ifndef QUORIX_CRYPTO_EVP_EVP_METHOD_CTX_H
#define QUORIX_CRYPTO_EVP_EVP_METHOD_CTX_H

#include "runtime/runtime.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace krvn::evp {

// A context over a fresh provider state; null for a null method. When the
// state cannot be made or the method not referenced, whatever state was
// made goes back to the provider and "EVP lib" is recorded. A failed
// allocation is recorded as "EVP lib" too when the caller's interface says
// so; otherwise the allocator's own record stands.
template <class C, class M, int (*UpRef)(M *)>
C *provider_ctx_new(M *m, bool record_alloc_failure) {
  if (m == nullptr) return nullptr;
  auto *ctx = static_cast<C *>(KRVN_zalloc(sizeof(C)));
  if (ctx == nullptr) {
    if (record_alloc_failure) ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    return nullptr;
  }
  ctx->algctx = krvn_call(m->newctx, krvn_provider_ctx(m->prov));
  if (ctx->algctx == nullptr || UpRef(m) == 0) {
    krvn_call(m->freectx, ctx->algctx);
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->meth = m;
  return ctx;
}

template <class C, class M, void (*FreeMethod)(M *)>
void provider_ctx_free(C *ctx) {
  if (ctx == nullptr) return;
  krvn_call(ctx->meth->freectx, ctx->algctx);
  ctx->algctx = nullptr;
  FreeMethod(ctx->meth);
  KRVN_free(ctx);
}

// A copy through the method's duplicate function; null, with nothing
// recorded, for a source without state or a method that cannot copy.
template <class C, class M, int (*UpRef)(M *), void (*FreeCtx)(C *)>
C *provider_ctx_dup(const C *src) {
  if (src == nullptr || src->algctx == nullptr || src->meth->dupctx == nullptr) return nullptr;
  auto *dst = static_cast<C *>(KRVN_malloc(sizeof(C)));
  if (dst == nullptr) return nullptr;
  *dst = *src;
  if (UpRef(dst->meth) == 0) {
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    KRVN_free(dst);
    return nullptr;
  }
  dst->algctx = krvn_call(src->meth->dupctx, src->algctx);
  if (dst->algctx == nullptr) {
    FreeCtx(dst);
    return nullptr;
  }
  return dst;
}

// 1 when the method has no such function, else the provider's answer.
template <class C, class P>
int provider_ctx_get_params(C *ctx, P *params) {
  if (ctx->meth->get_ctx_params == nullptr) return 1;
  return krvn_call(ctx->meth->get_ctx_params, ctx->algctx, params);
}

template <class C, class P>
int provider_ctx_set_params(C *ctx, const P *params) {
  if (ctx->meth->set_ctx_params == nullptr) return 1;
  return krvn_call(ctx->meth->set_ctx_params, ctx->algctx, params);
}

// A parameter list asked with the context's state; null without the
// function.
template <class C, class F, class M>
auto provider_ctx_param_list(C *ctx, F *M::*list) {
  using R = decltype(krvn_call(ctx->meth->*list, ctx->algctx, krvn_provider_ctx(ctx->meth->prov)));
  if (ctx->meth->*list == nullptr) return static_cast<R>(nullptr);
  return krvn_call(ctx->meth->*list, ctx->algctx, krvn_provider_ctx(ctx->meth->prov));
}

}  // namespace krvn::evp

#endif
