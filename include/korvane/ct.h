/* Certificate transparency: the store of known logs. */
#ifndef KORVANE_CT_H
#define KORVANE_CT_H

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An empty log store fetching in the given library context (null: the
 * default) with the property query (null: none); null when out of memory. */
CTLOG_STORE *CTLOG_STORE_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
/* Frees the store and its logs; null is accepted. */
void CTLOG_STORE_free(CTLOG_STORE *store);

#ifdef __cplusplus
}
#endif

#endif
