// The CMAC key and cipher set-up with a parameter array, as the providers'
// CMAC MAC calls it.
#ifndef QUORIX_INTERNAL_CMAC_H
#define QUORIX_INTERNAL_CMAC_H

#include <cstddef>

#include "include/korvane/cmac.h"
#include "include/korvane/params.h"

extern "C" {
int krvn_cmac_init(CMAC_CTX *ctx, const void *key, size_t keylen, const EVP_CIPHER *cipher, ENGINE *impl,
                   const KRVN_PARAM params[]);
}

#endif
