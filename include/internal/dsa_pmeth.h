// The DSA key-operation record of the built-in table: what a key context
// runs directly on the DSA module when its key has no provider
// implementation.
#ifndef QUORIX_INTERNAL_DSA_PMETH_H
#define QUORIX_INTERNAL_DSA_PMETH_H

#include "include/korvane/evp.h"

extern "C" {

const EVP_PKEY_METHOD *krvn_dsa_pkey_method(void);
}

#endif
