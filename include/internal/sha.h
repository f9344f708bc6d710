// Internal forms of the SHA family shared with other digests and ciphers.
#ifndef QUORIX_CRYPTO_SHA_SHA_LOCAL_H
#define QUORIX_CRYPTO_SHA_SHA_LOCAL_H

#include <cstddef>

#include "include/korvane/sha.h"

extern "C" {
int krvn_sha256_192_init(SHA256_CTX *c);
int krvn_sha512_224_init(SHA512_CTX *c);
int krvn_sha512_256_init(SHA512_CTX *c);
int krvn_sha1_ctrl(SHA_CTX *c, int code, int len, void *secret);
unsigned char *krvn_sha1(const unsigned char *data, size_t len, unsigned char *md);

// Block functions: `blocks` whole blocks of input, read in place at any
// alignment; only the state words of the record change.
//
// The portable compressions are the host's block functions; the PowerPC
// build keeps them as the reference its own routines are tested against.
void sha1_blocks_portable(SHA_CTX *c, const void *in, size_t blocks);
void sha256_blocks_portable(SHA256_CTX *c, const void *in, size_t blocks);
void sha512_blocks_portable(SHA512_CTX *c, const void *in, size_t blocks);
#if defined(__powerpc__)
// The PowerPC routines (sha*_ppc.S).
void sha1_blocks_ppc(SHA_CTX *c, const void *in, size_t blocks);
void sha256_blocks_ppc(SHA256_CTX *c, const void *in, size_t blocks);
void sha512_blocks_ppc(SHA512_CTX *c, const void *in, size_t blocks);
#endif
// The block functions of this build.
void sha256_blocks(SHA256_CTX *c, const void *in, size_t blocks);
void sha512_blocks(SHA512_CTX *c, const void *in, size_t blocks);
}

namespace krvn::sha {
#if defined(__powerpc__)
inline constexpr auto &sha1_blocks = sha1_blocks_ppc;
#else
inline constexpr auto &sha1_blocks = sha1_blocks_portable;
#endif
}  // namespace krvn::sha

#endif
