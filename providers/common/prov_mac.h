// The MAC context an algorithm context works with (the KDFs' and
// generators' HMAC, KMAC or CMAC): fetched by the name a parameter array
// gives and set up with the digest or cipher it names.
#ifndef QUORIX_PROVIDERS_COMMON_PROV_MAC_H
#define QUORIX_PROVIDERS_COMMON_PROV_MAC_H

#include <stddef.h>

#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

extern "C" {

// Passes the named digest, cipher, property query and key to the MAC
// context; names not given are taken from the array's records.
int krvn_prov_set_macctx(EVP_MAC_CTX *macctx, const KRVN_PARAM params[], const char *ciphername,
                         const char *mdname, const char *engine, const char *properties, const unsigned char *key,
                         size_t keylen);

// Replaces *macctx by a new context of the MAC the array (or macname)
// names, then sets it up from the array; without a MAC name and context
// nothing happens.
int krvn_prov_macctx_load_from_params(EVP_MAC_CTX **macctx, const KRVN_PARAM params[], const char *macname,
                                      const char *ciphername, const char *mdname, KRVN_LIB_CTX *libctx);
}

#endif
