// The public provider calls: loading, unloading and inspecting providers,
// providers the application builds in, and the record of the providers a
// context's configuration activated.
#include "crypto/provider_local.h"
#include "include/internal/err.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/stack.h"

extern "C" {

KRVN_PROVIDER *KRVN_PROVIDER_try_load_ex(KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params,
                                         int retain_fallbacks) {
  bool isnew = false;
  KRVN_PROVIDER *prov = krvn_provider_find(libctx, name, 0);
  if (prov == nullptr) {
    if ((prov = krvn_provider_new(libctx, name, nullptr, params, 0)) == nullptr) return nullptr;
    isnew = true;
  }
  if (!krvn_provider_activate(prov, 1, 0)) {
    krvn_provider_free(prov);
    return nullptr;
  }
  KRVN_PROVIDER *actual = prov;
  if (isnew && !krvn_provider_add_to_store(prov, &actual, retain_fallbacks)) {
    krvn_provider_deactivate(prov, 1);
    krvn_provider_free(prov);
    return nullptr;
  }
  // Another task stored a provider of this name first: that one is used.
  if (actual != prov && !krvn_provider_activate(actual, 1, 0)) {
    krvn_provider_free(actual);
    return nullptr;
  }
  return actual;
}

KRVN_PROVIDER *KRVN_PROVIDER_try_load(KRVN_LIB_CTX *libctx, const char *name, int retain_fallbacks) {
  return KRVN_PROVIDER_try_load_ex(libctx, name, nullptr, retain_fallbacks);
}

KRVN_PROVIDER *KRVN_PROVIDER_load_ex(KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params) {
  // An explicit load means the application chooses its providers.
  if (!krvn_provider_disable_fallback_loading(libctx)) return nullptr;
  return KRVN_PROVIDER_try_load_ex(libctx, name, params, 0);
}

KRVN_PROVIDER *KRVN_PROVIDER_load(KRVN_LIB_CTX *libctx, const char *name) {
  return KRVN_PROVIDER_load_ex(libctx, name, nullptr);
}

int KRVN_PROVIDER_unload(KRVN_PROVIDER *prov) {
  if (!krvn_provider_deactivate(prov, 1)) return 0;
  krvn_provider_free(prov);
  return 1;
}

int KRVN_PROVIDER_available(KRVN_LIB_CTX *libctx, const char *name) { return krvn_provider_available(libctx, name); }

int KRVN_PROVIDER_do_all(KRVN_LIB_CTX *libctx, int (*cb)(KRVN_PROVIDER *provider, void *cbdata), void *cbdata) {
  return krvn_provider_doall_activated(libctx, cb, cbdata);
}

const KRVN_PARAM *KRVN_PROVIDER_gettable_params(const KRVN_PROVIDER *prov) {
  return krvn_provider_gettable_params(prov);
}

int KRVN_PROVIDER_get_params(const KRVN_PROVIDER *prov, KRVN_PARAM params[]) {
  return krvn_provider_get_params(prov, params);
}

int KRVN_PROVIDER_self_test(const KRVN_PROVIDER *prov) { return krvn_provider_self_test(prov); }

int KRVN_PROVIDER_get_capabilities(const KRVN_PROVIDER *prov, const char *capability, KRVN_CALLBACK *cb,
                                   void *arg) {
  return krvn_provider_get_capabilities(prov, capability, cb, arg);
}

const KRVN_ALGORITHM *KRVN_PROVIDER_query_operation(const KRVN_PROVIDER *prov, int operation_id, int *no_cache) {
  return krvn_provider_query_operation(prov, operation_id, no_cache);
}

void KRVN_PROVIDER_unquery_operation(const KRVN_PROVIDER *prov, int operation_id, const KRVN_ALGORITHM *algs) {
  krvn_provider_unquery_operation(prov, operation_id, algs);
}

void *KRVN_PROVIDER_get0_provider_ctx(const KRVN_PROVIDER *prov) { return krvn_provider_prov_ctx(prov); }

const KRVN_DISPATCH *KRVN_PROVIDER_get0_dispatch(const KRVN_PROVIDER *prov) {
  return krvn_provider_get0_dispatch(prov);
}

const char *KRVN_PROVIDER_get0_name(const KRVN_PROVIDER *prov) { return krvn_provider_name(prov); }

int KRVN_PROVIDER_add_builtin(KRVN_LIB_CTX *libctx, const char *name, KRVN_provider_init_fn *init_fn) {
  if (name == nullptr || init_fn == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  KRVN_PROVIDER_INFO entry{};
  entry.init = init_fn;
  if ((entry.name = KRVN_strdup(name)) == nullptr) return 0;
  if (!krvn_provider_info_add_to_store(libctx, &entry)) {
    krvn_provider_info_clear(&entry);
    return 0;
  }
  return 1;
}

void *krvn_prov_conf_data_new(KRVN_LIB_CTX *) {
  auto *data = static_cast<KRVN_PROVIDER_CONF_GLOBAL *>(KRVN_zalloc(sizeof(KRVN_PROVIDER_CONF_GLOBAL)));
  if (data == nullptr) return nullptr;
  if ((data->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    KRVN_free(data);
    return nullptr;
  }
  return data;
}

void krvn_prov_conf_data_free(void *vdata) {
  auto *data = static_cast<KRVN_PROVIDER_CONF_GLOBAL *>(vdata);
  if (data == nullptr) return;
  KORVANE_sk_pop_free(data->activated_providers, [](void *prov) {
    krvn_provider_free(static_cast<KRVN_PROVIDER *>(prov));
  });
  CRYPTO_THREAD_lock_free(data->lock);
  KRVN_free(data);
}

}  // extern "C"
