// The key exchanges of the built-in providers: each one's dispatch table
// and the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_EXCHANGE_EXCHANGES_H
#define QUORIX_PROVIDERS_EXCHANGE_EXCHANGES_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_dh_keyexch_functions[];
extern const KRVN_DISPATCH krvn_ecdh_keyexch_functions[];
extern const KRVN_DISPATCH krvn_x25519_keyexch_functions[];
extern const KRVN_DISPATCH krvn_x448_keyexch_functions[];
extern const KRVN_DISPATCH krvn_kdf_tls1_prf_keyexch_functions[];
extern const KRVN_DISPATCH krvn_kdf_hkdf_keyexch_functions[];
extern const KRVN_DISPATCH krvn_kdf_scrypt_keyexch_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_keyexch_algs[];
}

#endif
