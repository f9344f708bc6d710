/* Library contexts: the scope of providers, fetched algorithms, random
 * generators and configuration. A null context means the calling task's
 * default, else the opener's global default. */
#ifndef KORVANE_LIB_CTX_H
#define KORVANE_LIB_CTX_H

#include "korvane/core.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

KRVN_LIB_CTX *KRVN_LIB_CTX_new(void);
/* For a provider: a context whose streams reach the core's through the
 * core BIO functions of the given table. */
KRVN_LIB_CTX *KRVN_LIB_CTX_new_from_dispatch(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in);
/* As above, and mirroring every provider activated in the context that
 * loaded the calling provider. */
KRVN_LIB_CTX *KRVN_LIB_CTX_new_child(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in);
/* Null and the task's current default are left alone. */
void KRVN_LIB_CTX_free(KRVN_LIB_CTX *ctx);
KRVN_LIB_CTX *KRVN_LIB_CTX_get0_global_default(void);
/* Makes ctx the task's default (the global default is kept as "none") and
 * answers the previous default; null changes nothing. */
KRVN_LIB_CTX *KRVN_LIB_CTX_set0_default(KRVN_LIB_CTX *ctx);
int KRVN_LIB_CTX_get_conf_diagnostics(KRVN_LIB_CTX *ctx);
void KRVN_LIB_CTX_set_conf_diagnostics(KRVN_LIB_CTX *ctx, int value);
void *KRVN_LIB_CTX_get_data(KRVN_LIB_CTX *ctx, int index);
/* Runs the modules of a configuration file in ctx; 1 when they all ran. */
int KRVN_LIB_CTX_load_config(KRVN_LIB_CTX *ctx, const char *config_file);

#ifdef __cplusplus
}
#endif

#endif
