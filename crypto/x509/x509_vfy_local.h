// The calls between chain building, the verification driver and its
// chain checks.
#ifndef QUORIX_CRYPTO_X509_VFY_LOCAL_H
#define QUORIX_CRYPTO_X509_VFY_LOCAL_H

#include "include/internal/x509_vfy.h"

extern "C" {

// 1 trusted chain, 0 verification failure (already reported), negative
// on an internal error. The chain must hold exactly the target.
int krvn_x509_build_chain(X509_STORE_CTX *ctx);
// The per-certificate extension checks and the security-level checks of
// a built chain: 0 when the callback refused a reported error, else 1.
int krvn_x509_check_chain_extensions(X509_STORE_CTX *ctx);
int krvn_x509_check_chain_key_levels(X509_STORE_CTX *ctx);
// The minimum key strength in bits of a security level (levels above 5
// count as 5); 0 for level 0 or below.
int krvn_x509_level_min_bits(int level);
// Whether the context carries DANE records that take part in trust.
bool krvn_x509_dane_enabled(const X509_STORE_CTX *ctx);

}  // extern "C"

#endif
