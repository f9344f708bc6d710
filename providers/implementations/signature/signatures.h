// The signatures of the built-in providers: each one's dispatch table and
// the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_SIGNATURE_SIGNATURES_H
#define QUORIX_PROVIDERS_SIGNATURE_SIGNATURES_H

#include "include/korvane/core.h"

extern "C" {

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

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_signature_algs[];
}

#endif
