// The deterministic key-pair derivation of the EC key encapsulation
// (RFC 9180 DeriveKeyPair), which EC, X25519 and X448 key generation from
// input keying material calls.
#ifndef QUORIX_INTERNAL_EC_DHKEM_H
#define QUORIX_INTERNAL_EC_DHKEM_H

#include <cstddef>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/internal/ecx.h"

extern "C" {

// priv = the private scalar RFC 9180 derives from ikm on the key's curve
// (P-256, P-384, P-521): 1; 0 on failure; -2 for a curve without a KEM.
int krvn_ec_dhkem_derive_private(EC_KEY *ec, BIGNUM *priv, const unsigned char *ikm, size_t ikmlen);

// privout (Nsk bytes: 32 for X25519, 56 for X448, by the key's type) = the
// private key RFC 9180 derives from ikm, unclamped: 1, or 0 on failure.
int krvn_ecx_dhkem_derive_private(ECX_KEY *ecx, unsigned char *privout, const unsigned char *ikm, size_t ikmlen);

}  // extern "C"

#endif
