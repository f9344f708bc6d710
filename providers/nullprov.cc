// The null provider: no algorithms at all. Loading it keeps the default
// provider from being activated as fallback while offering nothing.

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "providers/builtin_inits.h"
#include "providers/common/provider_util.h"

namespace {

const KRVN_ALGORITHM *null_query(void *, int, int *no_cache) {
  *no_cache = 0;
  return nullptr;
}

int null_get_params(void *, KRVN_PARAM params[]) { return krvn_prov_get_params(params, "Korvane Null Provider"); }

const KRVN_DISPATCH kDispatch[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, krvn_prov_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_PARAMS, null_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, null_query),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" int krvn_null_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *, const KRVN_DISPATCH **out,
                                       void **provctx) {
  *out = kDispatch;
  *provctx = const_cast<KRVN_CORE_HANDLE *>(handle);
  return 1;
}
