// The digests of the built-in providers: each family's dispatch table, the
// two providers' digest algorithm tables that their queries answer, and
// what a provider's teardown does for the digests.
#ifndef QUORIX_PROVIDERS_DIGESTS_DIGESTS_H
#define QUORIX_PROVIDERS_DIGESTS_DIGESTS_H

#include <cstddef>

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_sha1_functions[];
extern const KRVN_DISPATCH krvn_sha224_functions[];
extern const KRVN_DISPATCH krvn_sha256_functions[];
extern const KRVN_DISPATCH krvn_sha256_192_functions[];
extern const KRVN_DISPATCH krvn_sha384_functions[];
extern const KRVN_DISPATCH krvn_sha512_functions[];
extern const KRVN_DISPATCH krvn_sha512_224_functions[];
extern const KRVN_DISPATCH krvn_sha512_256_functions[];
extern const KRVN_DISPATCH krvn_sha3_224_functions[];
extern const KRVN_DISPATCH krvn_sha3_256_functions[];
extern const KRVN_DISPATCH krvn_sha3_384_functions[];
extern const KRVN_DISPATCH krvn_sha3_512_functions[];
extern const KRVN_DISPATCH krvn_keccak_224_functions[];
extern const KRVN_DISPATCH krvn_keccak_256_functions[];
extern const KRVN_DISPATCH krvn_keccak_384_functions[];
extern const KRVN_DISPATCH krvn_keccak_512_functions[];
extern const KRVN_DISPATCH krvn_keccak_kmac_128_functions[];
extern const KRVN_DISPATCH krvn_keccak_kmac_256_functions[];
extern const KRVN_DISPATCH krvn_shake_128_functions[];
extern const KRVN_DISPATCH krvn_shake_256_functions[];
extern const KRVN_DISPATCH krvn_blake2s256_functions[];
extern const KRVN_DISPATCH krvn_blake2b512_functions[];
extern const KRVN_DISPATCH krvn_sm3_functions[];
extern const KRVN_DISPATCH krvn_md5_functions[];
extern const KRVN_DISPATCH krvn_md5_sha1_functions[];
extern const KRVN_DISPATCH krvn_ripemd160_functions[];
extern const KRVN_DISPATCH krvn_nullmd_functions[];
extern const KRVN_DISPATCH krvn_md2_functions[];
extern const KRVN_DISPATCH krvn_md4_functions[];
extern const KRVN_DISPATCH krvn_mdc2_functions[];
extern const KRVN_DISPATCH krvn_wp_functions[];

// Ended by a row whose names are null: 27 rows of the "default" provider,
// 5 of the "legacy" provider.
extern const KRVN_ALGORITHM krvn_default_digest_algs[];
extern const KRVN_ALGORITHM krvn_legacy_digest_algs[];

// Frees every parked digest context (digest_reuse.h) and tells how many
// there were: a provider's teardown runs it, so nothing outlives the last
// provider.
size_t krvn_digest_ctx_drain(void);
}

#endif
