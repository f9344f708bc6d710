// The legacy provider: old digests, ciphers and key derivations. It works
// in a child library context of its own, which mirrors the providers of
// the context that loaded it, so its algorithms can fetch theirs. Its
// tables fill as the implementations arrive; every table is cacheable.

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "providers/builtin_inits.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/provider_util.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digests.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

const KRVN_ALGORITHM *legacy_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  switch (operation_id) {
    case KRVN_OP_DIGEST: return krvn_legacy_digest_algs;
    case KRVN_OP_CIPHER: return krvn_legacy_cipher_algs;
    case KRVN_OP_KDF: return krvn_legacy_kdf_algs;
    default: return nullptr;
  }
}

int legacy_get_params(void *, KRVN_PARAM params[]) {
  return krvn_prov_get_params(params, "Korvane Legacy Provider");
}

void legacy_teardown(void *provctx) {
  auto *ctx = static_cast<PROV_CTX *>(provctx);
  krvn_digest_ctx_drain();
  KRVN_LIB_CTX_free(krvn_prov_ctx_get0_libctx(ctx));
  krvn_prov_ctx_free(ctx);
}

const KRVN_DISPATCH kDispatch[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_TEARDOWN, legacy_teardown),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, krvn_prov_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_PARAMS, legacy_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, legacy_query),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" int krvn_legacy_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in,
                                         const KRVN_DISPATCH **out, void **provctx) {
  PROV_CTX *ctx = krvn_prov_ctx_new();
  KRVN_LIB_CTX *libctx = ctx != nullptr ? KRVN_LIB_CTX_new_child(handle, in) : nullptr;
  if (libctx == nullptr) {
    legacy_teardown(ctx);
    *provctx = nullptr;
    return 0;
  }
  krvn_prov_ctx_set0_libctx(ctx, libctx);
  krvn_prov_ctx_set0_handle(ctx, handle);
  *provctx = ctx;
  *out = kDispatch;
  return 1;
}
