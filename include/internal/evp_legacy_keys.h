// The key object's legacy keys by type, without the type error's public
// face: the forms the envelope's own code and the key modules take
// (the public accessors are in include/korvane/evp.h).
#ifndef QUORIX_INTERNAL_EVP_LEGACY_KEYS_H
#define QUORIX_INTERNAL_EVP_LEGACY_KEYS_H

#include "include/internal/ecx.h"
#include "include/korvane/dh.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

extern "C" {

// The legacy key of a key of that type (a provider key's downgraded
// copy), without a new reference; null with the type error otherwise.
RSA *evp_pkey_get0_RSA_int(const EVP_PKEY *pkey);
DH *evp_pkey_get0_DH_int(const EVP_PKEY *pkey);
EC_KEY *evp_pkey_get0_EC_KEY_int(const EVP_PKEY *pkey);
// type is the key type asked for (X25519, X448, ED25519 or ED448).
ECX_KEY *evp_pkey_get0_ECX_KEY(const EVP_PKEY *pkey, int type);

// The same with a new reference, or null.
ECX_KEY *krvn_evp_pkey_get1_X25519(EVP_PKEY *pkey);
ECX_KEY *krvn_evp_pkey_get1_X448(EVP_PKEY *pkey);
ECX_KEY *krvn_evp_pkey_get1_ED25519(EVP_PKEY *pkey);
ECX_KEY *krvn_evp_pkey_get1_ED448(EVP_PKEY *pkey);

}

#endif
