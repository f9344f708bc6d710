// The MACs of the built-in providers: each MAC's dispatch table and the
// "default" provider's MAC algorithm table that its query answers.
#ifndef QUORIX_PROVIDERS_MACS_MACS_H
#define QUORIX_PROVIDERS_MACS_MACS_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_blake2bmac_functions[];
extern const KRVN_DISPATCH krvn_blake2smac_functions[];
extern const KRVN_DISPATCH krvn_hmac_functions[];
extern const KRVN_DISPATCH krvn_kmac128_functions[];
extern const KRVN_DISPATCH krvn_kmac256_functions[];
extern const KRVN_DISPATCH krvn_siphash_functions[];
extern const KRVN_DISPATCH krvn_poly1305_functions[];
extern const KRVN_DISPATCH krvn_cmac_functions[];
extern const KRVN_DISPATCH krvn_gmac_functions[];

// Ended by a row whose names are null.
extern const KRVN_ALGORITHM krvn_default_mac_algs[];
}

#endif
