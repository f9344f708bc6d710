// The base provider: encoders, decoders, the file store loader and the
// seed source, without the algorithms themselves. Its tables fill as those
// arrive; every table is cacheable.

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "providers/builtin_inits.h"
#include "providers/common/bio_prov.h"
#include "providers/common/core_prov_ctx.h"
#include "providers/common/provider_util.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/rands/rands.h"
#include "providers/implementations/storemgmt/storemgmt.h"

namespace {

// The all-null entry ends the table; a new algorithm has to go in front of it.
const KRVN_ALGORITHM kRands[] = {{"SEED-SRC", "provider=base", krvn_seed_src_functions, nullptr},
                                 {nullptr, nullptr, nullptr, nullptr}};
constexpr KRVN_ALGORITHM kStore[] = {
    {"file", "provider=base,fips=yes", krvn_file_store_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Clears no_cache before looking at the operation, so the caller gets a defined value there even
// when an unsupported operation gives null.
const KRVN_ALGORITHM *base_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  switch (operation_id) {
    case KRVN_OP_RAND: return kRands;
    case KRVN_OP_ENCODER: return krvn_base_encoder_algs;
    case KRVN_OP_DECODER: return krvn_base_decoder_algs;
    case KRVN_OP_STORE: return kStore;
    default: return nullptr;
  }
}

int base_get_params(void *, KRVN_PARAM params[]) { return krvn_prov_get_params(params, "Korvane Base Provider"); }

// What the core receives from init. Teardown and the list of gettable parameters are shared
// helpers, while the parameter values and the query are this provider's own.
const KRVN_DISPATCH kDispatch[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_TEARDOWN, krvn_prov_ctx_teardown_core),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, krvn_prov_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_PARAMS, base_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, base_query),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" int krvn_base_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in,
                                       const KRVN_DISPATCH **out, void **provctx) {
  // The result needs no check, as the function returns 1 once it has walked the table. Stream
  // functions kept earlier stay in place.
  krvn_prov_bio_from_dispatch(in);
  // On failure the result is 0 and out is left unwritten, so a caller must not read it then.
  if (!krvn_prov_ctx_from_core(handle, in, provctx)) return 0;
  *out = kDispatch;
  return 1;
}
