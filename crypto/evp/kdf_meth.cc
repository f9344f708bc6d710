// Key-derivation method objects: built from a provider's algorithm row,
// fetched and counted, and the questions asked of the method itself.
#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "crypto/evp/kdf_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

namespace ev = krvn::evp;

// Fills each function of the dispatch table into its field once; a later
// entry of the same number is ignored and not counted. A derivation needs
// its derive function and both context functions.
bool take_functions(EVP_KDF *kdf, const KRVN_DISPATCH *fns) {
  // Only the required functions are counted, in two groups, so that the test at the end needs no
  // look at the fields.
  struct {
    int derive = 0;
    int ctx = 0;
  } counts;
  // An entry numbered 0 ends the table. A null table skips the loop, leaves both counts at 0 and
  // is refused.
  for (; fns != nullptr && fns->function_id != 0; ++fns) {
    switch (fns->function_id) {
      case KRVN_FUNC_KDF_NEWCTX:
        if (ev::take_first(kdf->newctx, fns->function)) ++counts.ctx;
        break;
      case KRVN_FUNC_KDF_DUPCTX:
        // Optional functions are taken but not counted. Their fields may stay null, so code that
        // calls them has to test first, as EVP_KDF_CTX_reset does.
        ev::take_first(kdf->dupctx, fns->function);
        break;
      case KRVN_FUNC_KDF_FREECTX:
        if (ev::take_first(kdf->freectx, fns->function)) ++counts.ctx;
        break;
      case KRVN_FUNC_KDF_RESET:
        ev::take_first(kdf->reset, fns->function);
        break;
      case KRVN_FUNC_KDF_DERIVE:
        if (ev::take_first(kdf->derive, fns->function)) ++counts.derive;
        break;
      case KRVN_FUNC_KDF_GETTABLE_PARAMS:
        ev::take_first(kdf->gettable_params, fns->function);
        break;
      case KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS:
        ev::take_first(kdf->gettable_ctx_params, fns->function);
        break;
      case KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS:
        ev::take_first(kdf->settable_ctx_params, fns->function);
        break;
      case KRVN_FUNC_KDF_GET_PARAMS:
        ev::take_first(kdf->get_params, fns->function);
        break;
      case KRVN_FUNC_KDF_GET_CTX_PARAMS:
        ev::take_first(kdf->get_ctx_params, fns->function);
        break;
      case KRVN_FUNC_KDF_SET_CTX_PARAMS:
        ev::take_first(kdf->set_ctx_params, fns->function);
        break;
      // An unknown number is passed over, so a table with extra entries can still be accepted.
      default:
        break;
    }
  }
  // Repeats are not counted, so these totals are reached only with all three functions present.
  // Newctx, freectx and derive give 2 and 1 and pass; newctx listed twice without freectx gives a
  // context count of 1 and fails.
  return counts.derive == 1 && counts.ctx == 2;
}

// The generic fetch and walk handle methods as void pointers; these two adapters restore the type
// before touching the count.
int up_ref_method(void *kdf) { return EVP_KDF_up_ref(static_cast<EVP_KDF *>(kdf)); }
void free_method(void *kdf) { EVP_KDF_free(static_cast<EVP_KDF *>(kdf)); }

}  // namespace

extern "C" {

// Both the fetch and the walk over provided methods are given this constructor, so take_functions
// sets the rules for a method whichever way it is reached.
void *evp_kdf_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return ev::provider_record_from_algorithm<EVP_KDF, take_functions>(name_id, algodef, prov);
}

EVP_KDF *EVP_KDF_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {
  // The cast back is sound because the constructor passed in the same call builds EVP_KDF records.
  // The caller owns a reference to the result and gives it up with EVP_KDF_free, as derive_once
  // does.
  return static_cast<EVP_KDF *>(evp_generic_fetch(libctx, KRVN_OP_KDF, algorithm, properties, evp_kdf_from_algorithm,
                                                  up_ref_method, free_method));
}

int EVP_KDF_up_ref(EVP_KDF *kdf) { return ev::counted_up_ref(kdf); }

void EVP_KDF_free(EVP_KDF *kdf) { ev::counted_free(kdf); }

// This getter and the two after it lend what the method holds and take no reference, so the
// results must not be freed. None of them accepts a null method.
const KRVN_PROVIDER *EVP_KDF_get0_provider(const EVP_KDF *kdf) { return kdf->prov; }
const char *EVP_KDF_get0_name(const EVP_KDF *kdf) { return kdf->type_name; }
const char *EVP_KDF_get0_description(const EVP_KDF *kdf) { return kdf->description; }

int EVP_KDF_is_a(const EVP_KDF *kdf, const char *name) {
  if (kdf == nullptr) return 0;
  // Names are compared by number, so another name registered under the same number matches too.
  // The number must be looked up in the map of the provider's own library context; a method with
  // no provider uses the map for a null context.
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(kdf->prov != nullptr ? krvn_provider_libctx(kdf->prov) : nullptr);
  return krvn_namemap_name2num(namemap, name) == kdf->name_id ? 1 : 0;
}

int EVP_KDF_names_do_all(const EVP_KDF *kdf, void (*fn)(const char *name, void *data), void *data) {
  return ev::names_do_all(kdf, fn, data);
}

void EVP_KDF_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KDF *kdf, void *arg), void *arg) {
  // The pair lives in this stack frame, so its address is good only until this call returns. The
  // adapter receives it as its argument to reach the caller's typed callback.
  ev::do_all_args<EVP_KDF> args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_KDF, ev::do_all_adapter<EVP_KDF>, &args, evp_kdf_from_algorithm, up_ref_method,
                     free_method);
}

int EVP_KDF_get_params(EVP_KDF *kdf, KRVN_PARAM *params) {
  // A provider without this function counts as success and leaves params untouched, so a return of
  // 1 does not prove that anything was filled in.
  if (kdf->get_params == nullptr) return 1;
  return krvn_call(kdf->get_params, params);
}

const KRVN_PARAM *EVP_KDF_gettable_params(const EVP_KDF *kdf) { return ev::gettable_params(kdf); }

const KRVN_PARAM *EVP_KDF_gettable_ctx_params(const EVP_KDF *kdf) {
  return ev::ctx_param_list(kdf, &EVP_KDF::gettable_ctx_params);
}

const KRVN_PARAM *EVP_KDF_settable_ctx_params(const EVP_KDF *kdf) {
  return ev::ctx_param_list(kdf, &EVP_KDF::settable_ctx_params);
}

}  // extern "C"
