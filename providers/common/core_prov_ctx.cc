// Making and freeing the context of a provider that works in the core's
// library context.

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "providers/common/bio_prov.h"
#include "providers/common/core_prov_ctx.h"
#include "providers/common/provider_ctx.h"

namespace {

using GetLibctxFn = KRVN_LIB_CTX *(const KRVN_CORE_HANDLE *handle);

// The walk stops at the entry whose function_id is 0, so the table must end with one; null tells
// the caller that the core offers no such function.
GetLibctxFn *find_get_libctx(const KRVN_DISPATCH *in) {
  for (; in->function_id != 0; ++in) {
    if (in->function_id == KRVN_FUNC_CORE_GET_LIBCTX) return krvn::dispatch_fn<GetLibctxFn>(in);
  }
  return nullptr;
}

}  // namespace

extern "C" {

int krvn_prov_ctx_from_core(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in, void **provctx) {
  GetLibctxFn *get_libctx = find_get_libctx(in);
  if (get_libctx == nullptr) return 0;
  PROV_CTX *ctx = krvn_prov_ctx_new();
  BIO_METHOD *corebiometh = krvn_bio_prov_init_bio_method();
  // Both objects are made before either is checked, so this one branch releases whichever of the
  // two exists.
  if (ctx == nullptr || corebiometh == nullptr) {
    krvn_prov_ctx_free(ctx);
    BIO_meth_free(corebiometh);
    *provctx = nullptr;
    return 0;
  }
  krvn_prov_ctx_set0_libctx(ctx, krvn_call(get_libctx, handle));
  krvn_prov_ctx_set0_handle(ctx, handle);
  // The context now carries the stream method, and krvn_prov_ctx_teardown_core finds it there.
  krvn_prov_ctx_set0_core_bio_method(ctx, corebiometh);
  *provctx = ctx;
  return 1;
}

void krvn_prov_ctx_teardown_core(void *provctx) {
  auto *ctx = static_cast<PROV_CTX *>(provctx);
  // The method is reached through the context, so it is read out and freed before the context
  // goes.
  BIO_meth_free(krvn_prov_ctx_get0_core_bio_method(ctx));
  krvn_prov_ctx_free(ctx);
}

}  // extern "C"
