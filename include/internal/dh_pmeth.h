// The DH and X9.42 DH key-operation records of the built-in table: what a
// key context runs directly on the DH module when its key has no provider
// implementation.
#ifndef QUORIX_INTERNAL_DH_PMETH_H
#define QUORIX_INTERNAL_DH_PMETH_H

#include "include/korvane/evp.h"

extern "C" {

const EVP_PKEY_METHOD *krvn_dh_pkey_method(void);
const EVP_PKEY_METHOD *krvn_dhx_pkey_method(void);
}

#endif
