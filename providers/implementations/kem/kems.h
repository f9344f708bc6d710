// The key encapsulations of the built-in providers: each one's dispatch
// table and the algorithm table the default provider's query answers.
#ifndef QUORIX_PROVIDERS_KEM_KEMS_H
#define QUORIX_PROVIDERS_KEM_KEMS_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_rsa_asym_kem_functions[];
// One table serves the X25519 and X448 rows.
extern const KRVN_DISPATCH krvn_ecx_asym_kem_functions[];
extern const KRVN_DISPATCH krvn_ec_asym_kem_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_kem_algs[];
}

#endif
