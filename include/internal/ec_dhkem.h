// The deterministic key-pair derivation of the EC key encapsulation
// (RFC 9180 DeriveKeyPair), which EC key generation from input keying
// material calls.
#ifndef QUORIX_INTERNAL_EC_DHKEM_H
#define QUORIX_INTERNAL_EC_DHKEM_H

#include <cstddef>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"

extern "C" {

// priv = the private scalar RFC 9180 derives from ikm on the key's curve
// (P-256, P-384, P-521): 1; 0 on failure; -2 for a curve without a KEM.
int krvn_ec_dhkem_derive_private(EC_KEY *ec, BIGNUM *priv, const unsigned char *ikm, size_t ikmlen);

}  // extern "C"

#endif
