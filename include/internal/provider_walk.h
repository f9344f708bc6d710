// The walk over the activated providers' algorithm tables, and the generic
// method construction on top of it: each method type supplies how to build,
// store and find its objects; the construction builds each provider's
// methods of an operation once, into the permanent store, or on every call
// into a temporary one for providers whose tables must not be kept.
#ifndef QUORIX_INTERNAL_PROVIDER_WALK_H
#define QUORIX_INTERNAL_PROVIDER_WALK_H

#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {

// Per table: pre and post answer 1/0 and set *result (pre: 0 means the
// table's rows are already done); reserve_store and unreserve_store bracket
// the table; fn is called once per row.
typedef int (*krvn_algorithm_pre_fn)(KRVN_PROVIDER *provider, int operation_id, int no_store, void *data,
                                     int *result);
typedef int (*krvn_algorithm_reserve_fn)(int no_store, void *data);
typedef void (*krvn_algorithm_row_fn)(KRVN_PROVIDER *provider, const KRVN_ALGORITHM *algo, int no_store,
                                      void *data);
typedef int (*krvn_algorithm_unreserve_fn)(void *data);
typedef int (*krvn_algorithm_post_fn)(KRVN_PROVIDER *provider, int operation_id, int no_store, void *data,
                                      int *result);

// operation_id 0 walks every operation number; a null provider walks all
// activated providers of the context (activating the fallback first).
void krvn_algorithm_do_all(KRVN_LIB_CTX *libctx, int operation_id, KRVN_PROVIDER *provider,
                           krvn_algorithm_pre_fn pre, krvn_algorithm_reserve_fn reserve_store,
                           krvn_algorithm_row_fn fn, krvn_algorithm_unreserve_fn unreserve_store,
                           krvn_algorithm_post_fn post, void *data);

// A new copy of the row's first (canonical) name; null for a row without names.
char *krvn_algorithm_get1_first_name(const KRVN_ALGORITHM *algo);

// What a method type tells the construction. A null store means the
// context's permanent store.
typedef struct krvn_method_construct_method_st {
  void *(*get_tmp_store)(void *data);
  int (*lock_store)(void *store, void *data);
  int (*unlock_store)(void *store, void *data);
  void *(*get)(void *store, KRVN_PROVIDER **prov, void *data);
  int (*put)(void *store, void *method, const KRVN_PROVIDER *prov, const char *name, const char *propdef,
             void *data);
  void *(*construct)(const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov, void *data);
  void (*destruct)(void *method, void *data);
} KRVN_METHOD_CONSTRUCT_METHOD;

// The wanted method after building whatever is not built yet; *provider,
// when given and set, narrows both the walk and the look-up.
void *krvn_method_construct(KRVN_LIB_CTX *libctx, int operation_id, KRVN_PROVIDER **provider, int force_store,
                            const KRVN_METHOD_CONSTRUCT_METHOD *mcm, void *mcm_data);
}

#endif
