// The core's side of providers: the provider object (which is also the
// core handle passed to provider functions), the per-context provider
// store, activation with counted references, fallback loading, the calls
// into a provider's own functions and the child-provider machinery.
#ifndef QUORIX_INTERNAL_PROVIDER_H
#define QUORIX_INTERNAL_PROVIDER_H

#include "include/korvane/core.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dso.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "include/korvane/stack.h"
#include "include/korvane/types.h"

extern "C" {

// A provider description: a row of the built-in table, or one the
// configuration or the application added to a store.
typedef struct krvn_provider_info_st {
  char *name;
  char *path;
  KRVN_provider_init_fn *init;
  KORVANE_STACK *parameters;  // of (name, value) pairs, or null
  unsigned int is_fallback : 1;
} KRVN_PROVIDER_INFO;

// The providers built into the library, ended by an all-zero row.
extern const KRVN_PROVIDER_INFO krvn_builtin_providers[];

// The core dispatch table handed to every provider's init function.
extern const KRVN_DISPATCH *krvn_core_dispatch(void);

// Per-context store (made and freed through the context's object table).
void *krvn_provider_store_new(KRVN_LIB_CTX *libctx);
void krvn_provider_store_free(void *store);

KRVN_PROVIDER *krvn_provider_find(KRVN_LIB_CTX *libctx, const char *name, int noconfig);
KRVN_PROVIDER *krvn_provider_new(KRVN_LIB_CTX *libctx, const char *name, KRVN_provider_init_fn *init_function,
                                 KRVN_PARAM *params, int noconfig);
int krvn_provider_up_ref(KRVN_PROVIDER *prov);
void krvn_provider_free(KRVN_PROVIDER *prov);

int krvn_provider_set_module_path(KRVN_PROVIDER *prov, const char *module_path);
int krvn_provider_add_parameter(KRVN_PROVIDER *prov, const char *name, const char *value);
int krvn_provider_info_add_parameter(KRVN_PROVIDER_INFO *provinfo, const char *name, const char *value);
int krvn_provider_info_add_to_store(KRVN_LIB_CTX *libctx, KRVN_PROVIDER_INFO *entry);
void krvn_provider_info_clear(KRVN_PROVIDER_INFO *info);
int krvn_provider_disable_fallback_loading(KRVN_LIB_CTX *libctx);

int krvn_provider_activate(KRVN_PROVIDER *prov, int upcalls, int aschild);
int krvn_provider_deactivate(KRVN_PROVIDER *prov, int removechildren);
int krvn_provider_add_to_store(KRVN_PROVIDER *prov, KRVN_PROVIDER **actualprov, int retain_fallbacks);
int krvn_provider_doall_activated(KRVN_LIB_CTX *libctx, int (*cb)(KRVN_PROVIDER *provider, void *cbdata),
                                  void *cbdata);
int krvn_provider_available(KRVN_LIB_CTX *libctx, const char *name);

int krvn_provider_set_operation_bit(KRVN_PROVIDER *prov, size_t bitnum);
int krvn_provider_test_operation_bit(KRVN_PROVIDER *prov, size_t bitnum, int *result);

void krvn_provider_teardown(const KRVN_PROVIDER *prov);
const KRVN_PARAM *krvn_provider_gettable_params(const KRVN_PROVIDER *prov);
int krvn_provider_get_params(const KRVN_PROVIDER *prov, KRVN_PARAM params[]);
int krvn_provider_get_capabilities(const KRVN_PROVIDER *prov, const char *capability, KRVN_CALLBACK *cb,
                                   void *arg);
int krvn_provider_self_test(const KRVN_PROVIDER *prov);
const KRVN_ALGORITHM *krvn_provider_query_operation(const KRVN_PROVIDER *prov, int operation_id, int *no_cache);
void krvn_provider_unquery_operation(const KRVN_PROVIDER *prov, int operation_id, const KRVN_ALGORITHM *algs);

const char *krvn_provider_name(const KRVN_PROVIDER *prov);
const DSO *krvn_provider_dso(const KRVN_PROVIDER *prov);
const char *krvn_provider_module_name(const KRVN_PROVIDER *prov);
const char *krvn_provider_module_path(const KRVN_PROVIDER *prov);
KRVN_LIB_CTX *krvn_provider_libctx(const KRVN_PROVIDER *prov);
void *krvn_provider_ctx(const KRVN_PROVIDER *prov);
void *krvn_provider_prov_ctx(const KRVN_PROVIDER *prov);
const KRVN_DISPATCH *krvn_provider_get0_dispatch(const KRVN_PROVIDER *prov);
// The provider's own error-library number, for the core's error upcalls.
int krvn_provider_error_lib(const KRVN_PROVIDER *prov);
// The configured (name, value) pairs, for the core's get-params upcall:
// the count, and the pair at an index (null past the end).
int krvn_provider_parameter_count(const KRVN_PROVIDER *prov);
int krvn_provider_parameter(const KRVN_PROVIDER *prov, int index, const char **name, const char **value);

int krvn_provider_is_child(const KRVN_PROVIDER *prov);
int krvn_provider_set_child(KRVN_PROVIDER *prov, const KRVN_CORE_HANDLE *handle);
const KRVN_CORE_HANDLE *krvn_provider_get_parent(const KRVN_PROVIDER *prov);

typedef int (*krvn_provider_create_child_cb)(const KRVN_CORE_HANDLE *provider, void *cbdata);
typedef int (*krvn_provider_remove_child_cb)(const KRVN_CORE_HANDLE *provider, void *cbdata);
typedef int (*krvn_provider_global_props_cb)(const char *props, void *cbdata);
int krvn_provider_register_child_cb(const KRVN_CORE_HANDLE *handle, krvn_provider_create_child_cb create_cb,
                                    krvn_provider_remove_child_cb remove_cb,
                                    krvn_provider_global_props_cb global_props_cb, void *cbdata);
void krvn_provider_deregister_child_cb(const KRVN_CORE_HANDLE *handle);
int krvn_provider_default_props_update(KRVN_LIB_CTX *libctx, const char *props);

// Child library contexts (a provider such as "legacy" runs in one).
int krvn_provider_init_as_child(KRVN_LIB_CTX *ctx, const KRVN_CORE_HANDLE *parent_handle,
                                const KRVN_DISPATCH *in);
void krvn_provider_deinit_child(KRVN_LIB_CTX *ctx);
int krvn_provider_up_ref_parent(KRVN_PROVIDER *prov, int activate);
int krvn_provider_free_parent(KRVN_PROVIDER *prov, int deactivate);
void *krvn_child_prov_data_new(KRVN_LIB_CTX *libctx);
void krvn_child_prov_data_free(void *data);
// The configuration's record of the providers it activated, one per
// context: the configuration module takes the lock while it activates,
// and each provider on the stack (made on first need) holds a reference
// that goes with the context.
typedef struct krvn_provider_conf_global_st {
  CRYPTO_RWLOCK *lock;
  KORVANE_STACK *activated_providers;
} KRVN_PROVIDER_CONF_GLOBAL;
void *krvn_prov_conf_data_new(KRVN_LIB_CTX *libctx);
void krvn_prov_conf_data_free(void *data);
int krvn_provider_add_conf_module(void);
}

#endif
