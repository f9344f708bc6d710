// A store of method objects per library context and kind of method: keyed
// by a positive method identifier, each with the provider that supplied it
// and its parsed property definition, with a cache of earlier answers
// keyed by the query text and provider. Methods are opaque to the store,
// which handles them only through the reference functions given with them.
#ifndef QUORIX_INTERNAL_METHOD_STORE_H
#define QUORIX_INTERNAL_METHOD_STORE_H

#include "include/internal/property.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct krvn_method_store_st KRVN_METHOD_STORE;
typedef int (*krvn_method_up_ref_fn)(void *method);
typedef void (*krvn_method_free_fn)(void *method);

KRVN_METHOD_STORE *krvn_method_store_new(KRVN_LIB_CTX *ctx);
void krvn_method_store_free(KRVN_METHOD_STORE *store);

int krvn_method_lock_store(KRVN_METHOD_STORE *store);
int krvn_method_unlock_store(KRVN_METHOD_STORE *store);

int krvn_method_store_add(KRVN_METHOD_STORE *store, const KRVN_PROVIDER *prov, int nid, const char *properties,
                          void *method, krvn_method_up_ref_fn method_up_ref, krvn_method_free_fn method_destruct);
int krvn_method_store_remove(KRVN_METHOD_STORE *store, int nid, const void *method);
int krvn_method_store_remove_all_provided(KRVN_METHOD_STORE *store, const KRVN_PROVIDER *prov);
void krvn_method_store_do_all(KRVN_METHOD_STORE *store, void (*fn)(int id, void *method, void *fnarg), void *fnarg);
int krvn_method_store_fetch(KRVN_METHOD_STORE *store, int nid, const char *prop_query, const KRVN_PROVIDER **prov,
                            void **method);

int krvn_method_store_cache_get(KRVN_METHOD_STORE *store, KRVN_PROVIDER *prov, int nid, const char *prop_query,
                                void **result);
int krvn_method_store_cache_set(KRVN_METHOD_STORE *store, KRVN_PROVIDER *prov, int nid, const char *prop_query,
                                void *result, krvn_method_up_ref_fn method_up_ref, krvn_method_free_fn method_destruct);
int krvn_method_store_cache_flush_all(KRVN_METHOD_STORE *store);

// In front of the name map and the cache, for a repeated fetch without a
// query or provider: the caller's own key (an operation and the name text
// it asked by) to what the cache answers for that name under the empty
// query. The answer is remembered by _named_set once the cache holds it
// for nid, and forgotten whenever the cache changes, so a hit (1, with a
// reference taken) is always the cache's current answer. The look-up
// takes no lock.
int krvn_method_store_named_get(KRVN_METHOD_STORE *store, int operation_id, const char *name, void **result);
void krvn_method_store_named_set(KRVN_METHOD_STORE *store, int operation_id, const char *name, int nid);

// The same, keyed by the address of a built-in record that stands for a
// name, together with the record's own number (the name follows from
// that number, so a record at a reused address is only a match when it
// stands for the same name): the caller asks by the record instead of
// spelling and hashing its name. Forgotten on every cache change together
// with the names.
int krvn_method_store_recorded_get(KRVN_METHOD_STORE *store, int operation_id, const void *record, int number,
                                   void **result);
void krvn_method_store_recorded_set(KRVN_METHOD_STORE *store, int operation_id, const void *record, int number,
                                    int nid);

// Puts list into the context's global-query slot and empties every cache,
// under the store's write lock: the store's fetch reads the slot under its
// read lock, so it never meets a list that is being freed. The old list is
// freed; on failure (0) nothing changed and list stays the caller's.
int krvn_method_store_replace_global_query(KRVN_METHOD_STORE *store, KRVN_PROPERTY_LIST **slot,
                                           KRVN_PROPERTY_LIST *list);
}

#endif
