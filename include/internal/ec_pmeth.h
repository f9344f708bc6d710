// The legacy key-operation records of the EC module: EC (ECDSA, ECDH and
// generation) and the four curves of the X25519 family. The envelope's
// built-in table lists them; each accessor returns one constant record.
#ifndef QUORIX_INTERNAL_EC_PMETH_H
#define QUORIX_INTERNAL_EC_PMETH_H

#include "include/korvane/engine.h"

extern "C" {

const EVP_PKEY_METHOD *krvn_ec_pkey_method(void);
const EVP_PKEY_METHOD *krvn_ecx25519_pkey_method(void);
const EVP_PKEY_METHOD *krvn_ecx448_pkey_method(void);
const EVP_PKEY_METHOD *krvn_ed25519_pkey_method(void);
const EVP_PKEY_METHOD *krvn_ed448_pkey_method(void);

}  // extern "C"

#endif
