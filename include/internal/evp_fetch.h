// The generic fetch: (context, operation, name, query) to a method object
// built from a provider's algorithm row, cached in one of the context's
// method stores (the envelope's unless a kind names another); and the
// context's global query.
#ifndef QUORIX_INTERNAL_EVP_FETCH_H
#define QUORIX_INTERNAL_EVP_FETCH_H

#include "include/internal/lib_ctx.h"
#include "include/internal/method_store.h"
#include "include/korvane/core.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

extern "C" {

// A method type's own constructor, reference and release functions.
typedef void *(*krvn_evp_new_method_fn)(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
typedef int (*krvn_evp_up_ref_method_fn)(void *method);
typedef void (*krvn_evp_free_method_fn)(void *method);

// A kind of method with a store of its own: the library its failures are
// recorded under, the index of its store in the context, and the word the
// failure text names the wanted method by ("Algorithm (X : 0)"), and what
// the text begins with when no provider offers the name (null: nothing).
struct krvn_fetch_kind {
  int err_lib;
  int store_index;
  const char *noun;
  const char *unsupported_hint;
};

void *krvn_generic_fetch(const struct krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx, int operation_id,
                         const char *name, const char *properties, krvn_evp_new_method_fn new_method,
                         krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method);
// Builds every method of the operation, then calls user_fn for each (those
// of providers whose tables are not kept first).
void krvn_generic_do_all(const struct krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx, int operation_id,
                         void (*user_fn)(void *method, void *arg), void *user_arg, krvn_evp_new_method_fn new_method,
                         krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method);
// 1 when the context has no store of the kind.
int krvn_kind_store_cache_flush(const struct krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx);
int krvn_kind_store_remove_all_provided(const struct krvn_fetch_kind *kind, const KRVN_PROVIDER *prov);

void *evp_generic_fetch(KRVN_LIB_CTX *libctx, int operation_id, const char *name, const char *properties,
                        krvn_evp_new_method_fn new_method, krvn_evp_up_ref_method_fn up_ref_method,
                        krvn_evp_free_method_fn free_method);
// How a method type's built-in records are fetched: the name a record's
// number stands for, and the type's own constructor, reference and release.
struct krvn_evp_record_kind {
  const char *(*name_of)(int number);
  krvn_evp_new_method_fn new_method;
  krvn_evp_up_ref_method_fn up_ref_method;
  krvn_evp_free_method_fn free_method;
};

// A built-in record's first fetch, or one after a cache change: by the
// name its number stands for, remembered by the record on success.
void *evp_generic_fetch_spelt_record(KRVN_LIB_CTX *libctx, int operation_id, const void *record, int number,
                                     const struct krvn_evp_record_kind *kind);
// The fetch by name alone of the name a built-in record stands for (one
// that lives as long as the program); a repeated one is answered by the
// record's address and number, without spelling the name. Nothing is
// fetched when the kind has no name for the number. In line, so that a
// repeated fetch is two calls from the caller's own frame.
inline void *evp_generic_fetch_by_record(KRVN_LIB_CTX *libctx, int operation_id, const void *record, int number,
                                         const struct krvn_evp_record_kind *kind) {
  void *method = nullptr;
  auto *store = static_cast<KRVN_METHOD_STORE *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX));
  if (krvn_method_store_recorded_get(store, operation_id, record, number, &method) != 0) return method;
  return evp_generic_fetch_spelt_record(libctx, operation_id, record, number, kind);
}
void *evp_generic_fetch_from_prov(KRVN_PROVIDER *prov, int operation_id, const char *name,
                                  const char *properties, krvn_evp_new_method_fn new_method,
                                  krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method);
void evp_generic_do_all(KRVN_LIB_CTX *libctx, int operation_id, void (*user_fn)(void *method, void *arg),
                        void *user_arg, krvn_evp_new_method_fn new_method,
                        krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method);
int evp_method_store_cache_flush(KRVN_LIB_CTX *libctx);
int evp_method_store_remove_all_provided(const KRVN_PROVIDER *prov);
int evp_is_a(KRVN_PROVIDER *prov, int number, const char *legacy_name, const char *name);
int evp_names_do_all(KRVN_PROVIDER *prov, int number, void (*fn)(const char *name, void *data), void *data);

int evp_set_default_properties_int(KRVN_LIB_CTX *libctx, const char *propq, int loadconfig, int mirrored);
int evp_default_properties_enable_fips_int(KRVN_LIB_CTX *libctx, int enable, int loadconfig);
char *evp_get_global_properties_str(KRVN_LIB_CTX *libctx, int loadconfig);
}

#endif
