// The legacy halves of the key conversions to and from DER and PKCS#8:
// the key methods alone, for the callers that must not reach a provider
// (PEM's traditional forms) and for the fallbacks of the public calls.
#ifndef QUORIX_INTERNAL_PKEY_DER_H
#define QUORIX_INTERNAL_PKEY_DER_H

#include "include/korvane/types.h"

extern "C" {

// A new key from a PKCS#8 structure through its type's key method.
EVP_PKEY *evp_pkcs82pkey_legacy(const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq);

// A private key of a known type from its type-specific or PKCS#8 DER.
EVP_PKEY *krvn_d2i_PrivateKey_legacy(int type, EVP_PKEY **a, const unsigned char **pp, long length,
                                     KRVN_LIB_CTX *libctx, const char *propq);
}

#endif
