// The RSA and RSA-PSS key-operation records of the built-in table: what a
// key context runs directly on the RSA module when its key has no
// provider implementation.
#ifndef QUORIX_INTERNAL_RSA_PMETH_H
#define QUORIX_INTERNAL_RSA_PMETH_H

#include "include/korvane/evp.h"

extern "C" {

const EVP_PKEY_METHOD *krvn_rsa_pkey_method(void);
const EVP_PKEY_METHOD *krvn_rsa_pss_pkey_method(void);
}

#endif
