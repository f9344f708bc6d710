// MAC method objects: built from a provider's algorithm row, fetched and
// counted, and the questions asked of the method itself.
#include <type_traits>

#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "crypto/evp/mac_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

// Fills each function of the dispatch table into its field once; a later
// entry of the same number is ignored and not counted. A MAC needs init,
// update and final and both context functions.
bool take_functions(EVP_MAC *mac, const KRVN_DISPATCH *fns) {
  // Counts the required functions in two groups, the computation and the context handling, for the
  // test at the end.
  struct {
    int mac = 0;
    int ctx = 0;
  } counts;
  // The first entry wins because a filled field returns early, before the count. Two entries for
  // init therefore count as one and cannot stand in for a missing update. A null count marks an
  // optional function.
  auto take = [](auto &field, void (*fn)(void), int *count) {
    if (field != nullptr) return;
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(fn);
    if (count != nullptr) ++*count;
  };
  // The table ends at function number 0. A null table skips the loop, leaves the counts at 0 and
  // is refused.
  for (; fns != nullptr && fns->function_id != 0; ++fns) {
    switch (fns->function_id) {
      case KRVN_FUNC_MAC_NEWCTX:
        take(mac->newctx, fns->function, &counts.ctx);
        break;
      case KRVN_FUNC_MAC_DUPCTX:
        take(mac->dupctx, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_FREECTX:
        take(mac->freectx, fns->function, &counts.ctx);
        break;
      case KRVN_FUNC_MAC_INIT:
        take(mac->init, fns->function, &counts.mac);
        break;
      case KRVN_FUNC_MAC_UPDATE:
        take(mac->update, fns->function, &counts.mac);
        break;
      case KRVN_FUNC_MAC_FINAL:
        take(mac->final, fns->function, &counts.mac);
        break;
      case KRVN_FUNC_MAC_GET_PARAMS:
        take(mac->get_params, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_GET_CTX_PARAMS:
        take(mac->get_ctx_params, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_SET_CTX_PARAMS:
        take(mac->set_ctx_params, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_GETTABLE_PARAMS:
        take(mac->gettable_params, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS:
        take(mac->gettable_ctx_params, fns->function, nullptr);
        break;
      case KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS:
        take(mac->settable_ctx_params, fns->function, nullptr);
        break;
      // Numbers not known here are passed over, so a provider may offer more functions than this
      // list handles.
      default:
        break;
    }
  }
  // The three are init, update and final; the two are newctx and freectx. The rest may be missing,
  // so their callers test the field for null first.
  return counts.mac == 3 && counts.ctx == 2;
}

// These two give the counting functions the untyped signature that the generic fetch and the
// generic walk work with.
int up_ref_method(void *mac) { return EVP_MAC_up_ref(static_cast<EVP_MAC *>(mac)); }
void free_method(void *mac) { EVP_MAC_free(static_cast<EVP_MAC *>(mac)); }

// Carries the caller's typed callback and its argument through the untyped walk.
struct do_all_args {
  void (*fn)(EVP_MAC *mac, void *arg);
  void *arg;
};
// Restores the method's type and passes the caller's own argument on, not the carrier.
void do_all_adapter(void *mac, void *varg) {
  auto *args = static_cast<do_all_args *>(varg);
  krvn_call(args->fn, static_cast<EVP_MAC *>(mac), args->arg);
}

}  // namespace

extern "C" {

// Supplies the MAC-specific part, take_functions, to the constructor template shared by provider
// methods. It returns void * because the generic fetch calls it without knowing the type.
void *evp_mac_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return krvn::evp::provider_record_from_algorithm<EVP_MAC, take_functions>(name_id, algodef, prov);
}

// The result holds a reference that the caller gives back with EVP_MAC_free.
EVP_MAC *EVP_MAC_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {
  return static_cast<EVP_MAC *>(evp_generic_fetch(libctx, KRVN_OP_MAC, algorithm, properties, evp_mac_from_algorithm,
                                                  up_ref_method, free_method));
}

int EVP_MAC_up_ref(EVP_MAC *mac) { return krvn::evp::counted_up_ref(mac); }

void EVP_MAC_free(EVP_MAC *mac) { krvn::evp::counted_free(mac); }

// This and the two getters below return what the method holds, without copying or counting, and
// need a method that is not null.
const KRVN_PROVIDER *EVP_MAC_get0_provider(const EVP_MAC *mac) { return mac->prov; }
const char *EVP_MAC_get0_name(const EVP_MAC *mac) { return mac->type_name; }
const char *EVP_MAC_get0_description(const EVP_MAC *mac) { return mac->description; }

// Compares name numbers and not strings, so any name the map has under the same number matches. If
// the method's name_id is 7, every alias numbered 7 gives 1.
int EVP_MAC_is_a(const EVP_MAC *mac, const char *name) {
  if (mac == nullptr) return 0;
  // Numbers have a meaning only within one map, so the map is taken from the library context of
  // the method's provider.
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(mac->prov != nullptr ? krvn_provider_libctx(mac->prov) : nullptr);
  return krvn_namemap_name2num(namemap, name) == mac->name_id ? 1 : 0;
}

// A method without a provider has no names to list; that counts as success and fn is not called.
int EVP_MAC_names_do_all(const EVP_MAC *mac, void (*fn)(const char *name, void *data), void *data) {
  if (mac->prov == nullptr) return 1;
  return evp_names_do_all(mac->prov, mac->name_id, fn, data);
}

void EVP_MAC_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_MAC *mac, void *arg), void *arg) {
  // Lives on this stack frame, so it is valid for the duration of the walk and must not be kept by
  // the adapter.
  do_all_args args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_MAC, do_all_adapter, &args, evp_mac_from_algorithm, up_ref_method,
                     free_method);
}

// A method that answers no parameters counts as success and leaves params as they were, so the
// caller has to detect unanswered entries itself.
int EVP_MAC_get_params(EVP_MAC *mac, KRVN_PARAM *params) {
  if (mac->get_params == nullptr) return 1;
  return krvn_call(mac->get_params, params);
}

const KRVN_PARAM *EVP_MAC_gettable_params(const EVP_MAC *mac) {
  if (mac->gettable_params == nullptr) return nullptr;
  return krvn_call(mac->gettable_params, krvn_provider_ctx(mac->prov));
}

// Asks what contexts of this method can report, before any context exists: the null stands where
// the algorithm context would go. The cast gives that null the pointer type the call expects.
const KRVN_PARAM *EVP_MAC_gettable_ctx_params(const EVP_MAC *mac) {
  if (mac->gettable_ctx_params == nullptr) return nullptr;
  return krvn_call(mac->gettable_ctx_params, static_cast<void *>(nullptr), krvn_provider_ctx(mac->prov));
}

// Works as the gettable list does. subalg_param_name reads this list to learn whether a MAC takes
// a digest or a cipher.
const KRVN_PARAM *EVP_MAC_settable_ctx_params(const EVP_MAC *mac) {
  if (mac->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(mac->settable_ctx_params, static_cast<void *>(nullptr), krvn_provider_ctx(mac->prov));
}

}  // extern "C"
