// The random generators of the built-in providers: each generator's
// dispatch table, for the providers' algorithm tables.
#ifndef QUORIX_PROVIDERS_RANDS_RANDS_H
#define QUORIX_PROVIDERS_RANDS_RANDS_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_drbg_ctr_functions[];
extern const KRVN_DISPATCH krvn_drbg_hash_functions[];
extern const KRVN_DISPATCH krvn_drbg_hmac_functions[];
extern const KRVN_DISPATCH krvn_seed_src_functions[];
extern const KRVN_DISPATCH krvn_test_rng_functions[];
}

#endif
