// Calls into a provider's own functions, each with the answer a provider
// that lacks the function gets, and what the core reads of a provider.
#include "crypto/provider_local.h"
#include "runtime/runtime.h"
#include "include/korvane/dso.h"

extern "C" {

void krvn_provider_teardown(const KRVN_PROVIDER *prov) {
  // A child runs its parent's functions on its parent's context, which
  // only the parent ends.
  if (prov->teardown != nullptr && !prov->ischild) krvn_call(prov->teardown, prov->provctx);
}

const KRVN_PARAM *krvn_provider_gettable_params(const KRVN_PROVIDER *prov) {
  return prov->gettable_params != nullptr ? krvn_call(prov->gettable_params, prov->provctx) : nullptr;
}

int krvn_provider_get_params(const KRVN_PROVIDER *prov, KRVN_PARAM params[]) {
  return prov->get_params != nullptr ? krvn_call(prov->get_params, prov->provctx, params) : 0;
}

int krvn_provider_get_capabilities(const KRVN_PROVIDER *prov, const char *capability, KRVN_CALLBACK *cb,
                                   void *arg) {
  if (prov->get_capabilities == nullptr) return 1;
  return krvn_call(prov->get_capabilities, prov->provctx, capability, cb, arg);
}

int krvn_provider_self_test(const KRVN_PROVIDER *prov) {
  if (prov->self_test == nullptr) return 1;
  int ret = krvn_call(prov->self_test, prov->provctx);
  // What a provider that failed its own test built must not be used.
  if (ret == 0) krvn_provider_remove_store_methods(const_cast<KRVN_PROVIDER *>(prov));
  return ret;
}

const KRVN_ALGORITHM *krvn_provider_query_operation(const KRVN_PROVIDER *prov, int operation_id, int *no_cache) {
  if (prov->query_operation == nullptr) return nullptr;
  return krvn_call(prov->query_operation, prov->provctx, operation_id, no_cache);
}

void krvn_provider_unquery_operation(const KRVN_PROVIDER *prov, int operation_id, const KRVN_ALGORITHM *algs) {
  if (prov->unquery_operation != nullptr) krvn_call(prov->unquery_operation, prov->provctx, operation_id, algs);
}

const char *krvn_provider_name(const KRVN_PROVIDER *prov) { return prov->name; }

const DSO *krvn_provider_dso(const KRVN_PROVIDER *prov) { return prov->module; }

// The shared-object layer names a missing module as its own failure.
const char *krvn_provider_module_name(const KRVN_PROVIDER *prov) { return DSO_get_filename(prov->module); }

const char *krvn_provider_module_path(const KRVN_PROVIDER *prov) { return DSO_get_filename(prov->module); }

KRVN_LIB_CTX *krvn_provider_libctx(const KRVN_PROVIDER *prov) {
  return prov != nullptr ? prov->libctx : nullptr;
}

void *krvn_provider_ctx(const KRVN_PROVIDER *prov) { return prov != nullptr ? prov->provctx : nullptr; }

void *krvn_provider_prov_ctx(const KRVN_PROVIDER *prov) { return prov != nullptr ? prov->provctx : nullptr; }

const KRVN_DISPATCH *krvn_provider_get0_dispatch(const KRVN_PROVIDER *prov) {
  return prov != nullptr ? prov->dispatch : nullptr;
}

int krvn_provider_error_lib(const KRVN_PROVIDER *prov) { return prov->error_lib; }

int krvn_provider_is_child(const KRVN_PROVIDER *prov) { return prov->ischild; }

int krvn_provider_set_child(KRVN_PROVIDER *prov, const KRVN_CORE_HANDLE *handle) {
  prov->handle = handle;
  prov->ischild = 1;
  return 1;
}

const KRVN_CORE_HANDLE *krvn_provider_get_parent(const KRVN_PROVIDER *prov) { return prov->handle; }

}  // extern "C"
