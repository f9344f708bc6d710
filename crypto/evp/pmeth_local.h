// What the key-context files share of the legacy method list.
#ifndef QUORIX_CRYPTO_EVP_PMETH_LOCAL_H
#define QUORIX_CRYPTO_EVP_PMETH_LOCAL_H

#include "include/korvane/engine.h"

extern "C" {

// The application's own record for a key type, or null; the built-in
// records are not consulted.
const EVP_PKEY_METHOD *evp_pkey_meth_find_added_by_application(int type);
}

#endif
