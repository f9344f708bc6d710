// The signatures of the built-in providers: each one's dispatch table and
// the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_SIGNATURE_SIGNATURES_H
#define QUORIX_PROVIDERS_SIGNATURE_SIGNATURES_H

#include "include/korvane/core.h"

extern "C" {

// DSA over a digest of the caller's choice, and with each fixed digest.
extern const KRVN_DISPATCH krvn_dsa_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha1_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha224_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha256_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha384_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha512_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha3_224_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha3_256_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha3_384_signature_functions[];
extern const KRVN_DISPATCH krvn_dsa_sha3_512_signature_functions[];
// RSA over a digest of the caller's choice, and PKCS #1 v1.5 with each
// fixed digest.
extern const KRVN_DISPATCH krvn_rsa_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_ripemd160_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha1_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha224_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha256_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha384_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha512_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha512_224_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha512_256_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha3_224_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha3_256_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha3_384_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sha3_512_signature_functions[];
extern const KRVN_DISPATCH krvn_rsa_sm3_signature_functions[];
// The five EdDSA forms.
extern const KRVN_DISPATCH krvn_ed25519_signature_functions[];
extern const KRVN_DISPATCH krvn_ed25519ph_signature_functions[];
extern const KRVN_DISPATCH krvn_ed25519ctx_signature_functions[];
extern const KRVN_DISPATCH krvn_ed448_signature_functions[];
extern const KRVN_DISPATCH krvn_ed448ph_signature_functions[];
// ECDSA over a digest of the caller's choice, and with each fixed digest.
extern const KRVN_DISPATCH krvn_ecdsa_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha1_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha224_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha256_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha384_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha512_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha3_224_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha3_256_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha3_384_signature_functions[];
extern const KRVN_DISPATCH krvn_ecdsa_sha3_512_signature_functions[];
// SM2 over a digest with the signer's identity digest in front.
extern const KRVN_DISPATCH krvn_sm2_signature_functions[];
// The MAC keys' values offered as signatures (digest-sign only).
extern const KRVN_DISPATCH krvn_mac_legacy_hmac_signature_functions[];
extern const KRVN_DISPATCH krvn_mac_legacy_siphash_signature_functions[];
extern const KRVN_DISPATCH krvn_mac_legacy_poly1305_signature_functions[];
extern const KRVN_DISPATCH krvn_mac_legacy_cmac_signature_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_signature_algs[];
}

#endif
