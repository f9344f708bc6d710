/* The envelope: algorithms fetched by name from a library context's
 * providers, and the context's default property query. */
#ifndef KORVANE_EVP_H
#define KORVANE_EVP_H

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

int EVP_set_default_properties(KRVN_LIB_CTX *libctx, const char *propq);
int EVP_default_properties_is_fips_enabled(KRVN_LIB_CTX *libctx);
int EVP_default_properties_enable_fips(KRVN_LIB_CTX *libctx, int enable);

#ifdef __cplusplus
}
#endif

#endif
