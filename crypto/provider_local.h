// The provider object and the per-context provider store, shared by the
// files of the provider core: the store and activation, the calls into a
// provider's own functions, the core's upcalls and the public calls.
#ifndef QUORIX_CRYPTO_PROVIDER_LOCAL_H
#define QUORIX_CRYPTO_PROVIDER_LOCAL_H

#include <cstdint>

#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"

extern "C" {

// A provider's own functions, as its dispatch table hands them over.
typedef void krvn_prov_teardown_fn(void *provctx);
typedef const KRVN_PARAM *krvn_prov_gettable_params_fn(void *provctx);
typedef int krvn_prov_get_params_fn(void *provctx, KRVN_PARAM params[]);
typedef int krvn_prov_get_capabilities_fn(void *provctx, const char *capability, KRVN_CALLBACK *cb, void *arg);
typedef int krvn_prov_self_test_fn(void *provctx);
typedef const KRVN_ALGORITHM *krvn_prov_query_operation_fn(void *provctx, int operation_id, int *no_cache);
typedef void krvn_prov_unquery_operation_fn(void *provctx, int operation_id, const KRVN_ALGORITHM *algs);
typedef const KRVN_ITEM *krvn_prov_get_reason_strings_fn(void *provctx);

// A configuration parameter of a provider or of a description.
typedef struct krvn_infopair_st {
  char *name;
  char *value;
} KRVN_INFOPAIR;

typedef struct krvn_provider_store_st PROVIDER_STORE;

// Locks: the store lock comes before a provider's flag lock.
struct krvn_provider_store_st {
  KRVN_LIB_CTX *libctx;
  KORVANE_STACK *providers;  // sorted by name on search; one reference each
  KORVANE_STACK *child_cbs;
  CRYPTO_RWLOCK *default_path_lock;
  CRYPTO_RWLOCK *lock;
  char *default_path;
  KRVN_PROVIDER_INFO *provinfo;
  size_t numprovinfo;
  size_t provinfosz;
  unsigned int use_fallbacks : 1;
  unsigned int freeing : 1;
};

struct krvn_provider_st {
  unsigned int flag_initialized : 1;
  unsigned int flag_activated : 1;
  CRYPTO_RWLOCK *flag_lock;
  int32_t refcnt;
  CRYPTO_RWLOCK *activatecnt_lock;
  int32_t activatecnt;
  char *name;
  char *path;
  DSO *module;
  KRVN_provider_init_fn *init_function;
  KORVANE_STACK *parameters;  // of KRVN_INFOPAIR, never null
  KRVN_LIB_CTX *libctx;
  PROVIDER_STORE *store;  // null until the provider is shared
  int error_lib;
  ERR_STRING_DATA *error_strings;
  krvn_prov_teardown_fn *teardown;
  krvn_prov_gettable_params_fn *gettable_params;
  krvn_prov_get_params_fn *get_params;
  krvn_prov_get_capabilities_fn *get_capabilities;
  krvn_prov_self_test_fn *self_test;
  krvn_prov_query_operation_fn *query_operation;
  krvn_prov_unquery_operation_fn *unquery_operation;
  unsigned char *operation_bits;
  uint32_t operation_bits_sz;
  CRYPTO_RWLOCK *opbits_lock;
  const KRVN_CORE_HANDLE *handle;  // a child's parent provider
  unsigned int ischild : 1;
  void *provctx;
  const KRVN_DISPATCH *dispatch;
};

// Removes every method the provider supplied from its context's method
// stores and forgets which operations were built (the provider stays).
int krvn_provider_remove_store_methods(KRVN_PROVIDER *prov);
}

// The provider object is the handle the core hands to provider functions.
inline const KRVN_CORE_HANDLE *krvn_provider_handle(const KRVN_PROVIDER *prov) {
  return reinterpret_cast<const KRVN_CORE_HANDLE *>(prov);
}
inline KRVN_PROVIDER *krvn_handle_provider(const KRVN_CORE_HANDLE *handle) {
  return reinterpret_cast<KRVN_PROVIDER *>(const_cast<KRVN_CORE_HANDLE *>(handle));
}

// The context's provider store; null, with the error raised, when the
// context has none.
PROVIDER_STORE *krvn_provider_get_store(KRVN_LIB_CTX *libctx);

inline KRVN_PROVIDER *krvn_store_provider_at(KORVANE_STACK *sk, int i) {
  return static_cast<KRVN_PROVIDER *>(KORVANE_sk_value(sk, i));
}

// The child contexts' callbacks of a store (provider_child.cc). The
// callers hold the store lock, except the store's own free.
bool krvn_provider_create_children(KRVN_PROVIDER *prov);
void krvn_provider_remove_children(PROVIDER_STORE *store, KRVN_PROVIDER *prov);
void krvn_provider_child_cbs_free(PROVIDER_STORE *store);

#endif
