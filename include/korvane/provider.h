/* Providers: named units that publish algorithm implementations into a
 * library context. A null context means the default one. */
#ifndef KORVANE_PROVIDER_H
#define KORVANE_PROVIDER_H

#include "korvane/core.h"
#include "korvane/params.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives programs a handle to a named provider in a library context and lets them query it through
   that handle. Loading, availability, enumeration, built-in registration and the search path work
   on the context, while parameters, self-test, capabilities and algorithm tables are asked of one
   provider, until unload takes the handle back. */
KRVN_PROVIDER *KRVN_PROVIDER_try_load_ex(KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params,
                                         int retain_fallbacks);
KRVN_PROVIDER *KRVN_PROVIDER_try_load(KRVN_LIB_CTX *libctx, const char *name, int retain_fallbacks);
KRVN_PROVIDER *KRVN_PROVIDER_load_ex(KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params);
KRVN_PROVIDER *KRVN_PROVIDER_load(KRVN_LIB_CTX *libctx, const char *name);
int KRVN_PROVIDER_unload(KRVN_PROVIDER *prov);
int KRVN_PROVIDER_available(KRVN_LIB_CTX *libctx, const char *name);
/* cbdata reaches cb untyped, so both sides must agree on what it points to. */
int KRVN_PROVIDER_do_all(KRVN_LIB_CTX *libctx, int (*cb)(KRVN_PROVIDER *provider, void *cbdata), void *cbdata);

const KRVN_PARAM *KRVN_PROVIDER_gettable_params(const KRVN_PROVIDER *prov);
/* No element count is passed, so the array itself has to mark where it ends. */
int KRVN_PROVIDER_get_params(const KRVN_PROVIDER *prov, KRVN_PARAM params[]);
int KRVN_PROVIDER_self_test(const KRVN_PROVIDER *prov);
/* Results arrive through cb, called with arg; the int returned carries none of them. */
int KRVN_PROVIDER_get_capabilities(const KRVN_PROVIDER *prov, const char *capability, KRVN_CALLBACK *cb,
                                   void *arg);
/* The table is read-only to the caller; keep its pointer and operation_id, since the unquery call
   takes both. */
const KRVN_ALGORITHM *KRVN_PROVIDER_query_operation(const KRVN_PROVIDER *prov, int operation_id, int *no_cache);
void KRVN_PROVIDER_unquery_operation(const KRVN_PROVIDER *prov, int operation_id, const KRVN_ALGORITHM *algs);
void *KRVN_PROVIDER_get0_provider_ctx(const KRVN_PROVIDER *prov);
const KRVN_DISPATCH *KRVN_PROVIDER_get0_dispatch(const KRVN_PROVIDER *prov);
const char *KRVN_PROVIDER_get0_name(const KRVN_PROVIDER *prov);

/* The entry point is passed as a function pointer, so it must already be linked into the program. */
int KRVN_PROVIDER_add_builtin(KRVN_LIB_CTX *libctx, const char *name, KRVN_provider_init_fn *init_fn);
int KRVN_PROVIDER_set_default_search_path(KRVN_LIB_CTX *libctx, const char *path);
const char *KRVN_PROVIDER_get0_default_search_path(KRVN_LIB_CTX *libctx);

#ifdef __cplusplus
}
#endif

#endif
