// MB/s of every digest of the toolkit that this tree builds, beside
// Nettle's (or libsodium's, for BLAKE2b) version of the same digest where
// one exists: Nettle has no Whirlpool, MDC2, BLAKE2 or SHAKE128, libsodium
// only BLAKE2b. The extendable-output functions write 32 bytes.
#include <nettle/md2.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/ripemd160.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#include <nettle/sm3.h>
#include <sodium.h>

#include "bench/bench_support.h"
#include "include/internal/sha.h"
#include "include/korvane/sha.h"
#include "include/korvane/whrlpool.h"

#if __has_include("include/korvane/md2.h")
#include "include/korvane/md2.h"
// Each of these macros exists exactly when its header is in the tree, and the same macro guards
// the digest's rows in register_digests, so a missing digest drops out of the table and not out of
// the build.
#define QBENCH_MD2 1
#endif
#if __has_include("include/korvane/md4.h")
#include "include/korvane/md4.h"
#define QBENCH_MD4 1
#endif
#if __has_include("include/korvane/md5.h")
#include "include/korvane/md5.h"
#define QBENCH_MD5 1
#endif
#if __has_include("include/korvane/mdc2.h")
#include "include/korvane/mdc2.h"
#define QBENCH_MDC2 1
#endif
#if __has_include("include/korvane/ripemd.h")
#include "include/korvane/ripemd.h"
#define QBENCH_RIPEMD 1
#endif
#if __has_include("include/internal/sha3.h")
#include "include/internal/sha3.h"
// This macro also guards sponge, whose KECCAK1600_CTX comes from the header just included;
// QBENCH_BLAKE2 does the same for the blake2 helper.
#define QBENCH_SHA3 1
#endif
#if __has_include("include/internal/sm3.h")
#include "include/internal/sm3.h"
#define QBENCH_SM3 1
#endif
#if __has_include("include/internal/blake2.h")
#include "include/internal/blake2.h"
#define QBENCH_BLAKE2 1
#endif

namespace {

using qbench::add;
using qbench::digest;

// Nettle's digests all take (context, length, data) and (context, length, out).
template <class Ctx, void (*Init)(Ctx *), void (*Update)(Ctx *, size_t, const uint8_t *),
          void (*Digest)(Ctx *, size_t, uint8_t *), size_t Size>
qbench::Run nettle() {
  // Init, Update and Digest are template arguments, not captured values, so the lambdas carry no
  // state and call them directly. Size is needed because Nettle's last call takes the number of
  // bytes to write: SHA384 passes 48 although it runs on a sha512_ctx.
  return digest<Ctx>([](Ctx *c) { Init(c); }, [](Ctx *c, const uint8_t *in, size_t len) { Update(c, len, in); },
                     [](Ctx *c, uint8_t *out) { Digest(c, Size, out); });
}

// Ours take (context, data, length) and (out, context).
template <class Ctx, class Data, int (*Init)(Ctx *), int (*Update)(Ctx *, Data, size_t),
          int (*Final)(unsigned char *, Ctx *)>
qbench::Run ours() {
  // Data is a parameter because a function pointer given as a template argument must match its
  // type exactly: MD2_Update and MDC2_Update take const unsigned char *, the others const void *,
  // and neither converts to the other. Final gets no length, so the output size is fixed by the
  // function or by the context.
  return digest<Ctx>([](Ctx *c) { Init(c); }, [](Ctx *c, const uint8_t *in, size_t len) { Update(c, in, len); },
                     [](Ctx *c, uint8_t *out) { Final(out, c); });
}

#ifdef QBENCH_BLAKE2
// BLAKE2 with its default parameters: unkeyed, the full digest size.
template <class Ctx, class Param, void (*ParamInit)(Param *), int (*Init)(Ctx *, const Param *),
          int (*Update)(Ctx *, const void *, size_t), int (*Final)(unsigned char *, Ctx *)>
qbench::Run blake2() {
  // Three callbacks as in ours, but the first has two steps, because the BLAKE2 init reads a
  // parameter block.
  return digest<Ctx>(
      [](Ctx *c) {
        // The block is uninitialised until ParamInit fills it, so that call has to come before
        // Init. It lives only for this callback.
        Param p;
        ParamInit(&p);
        Init(c, &p);
      },
      [](Ctx *c, const uint8_t *in, size_t len) { Update(c, in, len); }, [](Ctx *c, uint8_t *out) { Final(out, c); });
}
#endif

#ifdef QBENCH_SHA3
// The sponge with a padding byte, a security size in bits and an output size.
qbench::Run sponge(unsigned char pad, size_t bits, size_t out_len) {
  // Captured by value: pad, bits and out_len are parameters of sponge and are gone by the time the
  // returned function runs. Each call starts from a context of its own.
  return [=](const uint8_t *in, size_t len, uint8_t *out) {
    KECCAK1600_CTX c;
    // The init takes the output size in bits and the final call takes it in bytes, so 32 bytes go
    // in here as 256 and below as 32.
    krvn_keccak_kmac_init(&c, pad, bits, 8 * out_len);
    krvn_sha3_update(&c, in, len);
    krvn_sha3_final(&c, out, out_len);
  };
}
#endif

// Each add gives the digest's name, the implementation's name and the function to run. Rows of one
// digest share the first string exactly, which is what puts ours beside its peer.
void register_digests() {
  add("SHA1", "ours", ours<SHA_CTX, const void *, SHA1_Init, SHA1_Update, SHA1_Final>());
  add("SHA1", "nettle", nettle<sha1_ctx, nettle_sha1_init, nettle_sha1_update, nettle_sha1_digest, 20>());
  // SHA-224 is SHA-256 with another starting state and a shorter output, so it shares the context
  // and the update function on both sides. Only the init and the last call differ.
  add("SHA224", "ours", ours<SHA256_CTX, const void *, SHA224_Init, SHA224_Update, SHA224_Final>());
  add("SHA224", "nettle", nettle<sha256_ctx, nettle_sha224_init, nettle_sha256_update, nettle_sha224_digest, 28>());
  add("SHA256", "ours", ours<SHA256_CTX, const void *, SHA256_Init, SHA256_Update, SHA256_Final>());
  add("SHA256", "nettle", nettle<sha256_ctx, nettle_sha256_init, nettle_sha256_update, nettle_sha256_digest, 32>());
  // SHA-384 stands to SHA-512 in the same way: the context and update are those of SHA-512, and
  // Nettle is asked for 48 bytes.
  add("SHA384", "ours", ours<SHA512_CTX, const void *, SHA384_Init, SHA384_Update, SHA384_Final>());
  add("SHA384", "nettle", nettle<sha512_ctx, nettle_sha384_init, nettle_sha512_update, nettle_sha384_digest, 48>());
  add("SHA512", "ours", ours<SHA512_CTX, const void *, SHA512_Init, SHA512_Update, SHA512_Final>());
  add("SHA512", "nettle", nettle<sha512_ctx, nettle_sha512_init, nettle_sha512_update, nettle_sha512_digest, 64>());
  // Here only the init differs from the SHA512 row. SHA512_Final takes no length, so the 28-byte
  // size can reach it only through what the init left in the context. Nettle has a separate digest
  // function for each truncated form instead.
  add("SHA512/224", "ours", ours<SHA512_CTX, const void *, krvn_sha512_224_init, SHA512_Update, SHA512_Final>());
  add("SHA512/224", "nettle",
      nettle<sha512_ctx, nettle_sha512_224_init, nettle_sha512_update, nettle_sha512_224_digest, 28>());
  add("SHA512/256", "ours", ours<SHA512_CTX, const void *, krvn_sha512_256_init, SHA512_Update, SHA512_Final>());
  add("SHA512/256", "nettle",
      nettle<sha512_ctx, nettle_sha512_256_init, nettle_sha512_update, nettle_sha512_256_digest, 32>());
  add("WHIRLPOOL", "ours", ours<WHIRLPOOL_CTX, const void *, WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final>());
#ifdef QBENCH_MD2
  add("MD2", "ours", ours<MD2_CTX, const unsigned char *, MD2_Init, MD2_Update, MD2_Final>());
  add("MD2", "nettle", nettle<md2_ctx, nettle_md2_init, nettle_md2_update, nettle_md2_digest, 16>());
#endif
#ifdef QBENCH_MDC2
  add("MDC2", "ours", ours<MDC2_CTX, const unsigned char *, MDC2_Init, MDC2_Update, MDC2_Final>());
#endif
#ifdef QBENCH_MD4
  add("MD4", "ours", ours<MD4_CTX, const void *, MD4_Init, MD4_Update, MD4_Final>());
  add("MD4", "nettle", nettle<md4_ctx, nettle_md4_init, nettle_md4_update, nettle_md4_digest, 16>());
#endif
#ifdef QBENCH_MD5
  add("MD5", "ours", ours<MD5_CTX, const void *, MD5_Init, MD5_Update, MD5_Final>());
  add("MD5", "nettle", nettle<md5_ctx, nettle_md5_init, nettle_md5_update, nettle_md5_digest, 16>());
#endif
#ifdef QBENCH_RIPEMD
  add("RIPEMD160", "ours", ours<RIPEMD160_CTX, const void *, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>());
  add("RIPEMD160", "nettle",
      nettle<ripemd160_ctx, nettle_ripemd160_init, nettle_ripemd160_update, nettle_ripemd160_digest, 20>());
#endif
#ifdef QBENCH_SHA3
  // In Keccak a block is 200 bytes less twice the security size in bytes: 200 - 2 * 28 = 144 for
  // SHA3-224, 136 for 256, 104 for 384 and 72 for 512. A larger digest therefore needs more
  // permutations for the same input, and its MB/s falls.
  add("SHA3-224", "ours", sponge(0x06, 224, 28));
  add("SHA3-224", "nettle",
      nettle<sha3_224_ctx, nettle_sha3_224_init, nettle_sha3_224_update, nettle_sha3_224_digest, 28>());
  add("SHA3-256", "ours", sponge(0x06, 256, 32));
  add("SHA3-256", "nettle",
      nettle<sha3_256_ctx, nettle_sha3_256_init, nettle_sha3_256_update, nettle_sha3_256_digest, 32>());
  add("SHA3-384", "ours", sponge(0x06, 384, 48));
  add("SHA3-384", "nettle",
      nettle<sha3_384_ctx, nettle_sha3_384_init, nettle_sha3_384_update, nettle_sha3_384_digest, 48>());
  add("SHA3-512", "ours", sponge(0x06, 512, 64));
  add("SHA3-512", "nettle",
      nettle<sha3_512_ctx, nettle_sha3_512_init, nettle_sha3_512_update, nettle_sha3_512_digest, 64>());
  // The padding byte is what tells the two families apart: SHAKE256 and SHA3-256 both pass 256
  // bits and 32 bytes here, and only 0x1f against 0x06 makes their outputs differ. SHAKE128 has
  // the largest block of the group, 200 - 2 * 16 = 168 bytes.
  add("SHAKE128", "ours", sponge(0x1f, 128, 32));
  add("SHAKE256", "ours", sponge(0x1f, 256, 32));
  // Nettle runs SHAKE256 on the SHA3-256 context, init and update; only the last call is its own.
  // The 32 is a chosen output length, matching the row above.
  add("SHAKE256", "nettle",
      nettle<sha3_256_ctx, nettle_sha3_256_init, nettle_sha3_256_update, nettle_sha3_256_shake, 32>());
#endif
#ifdef QBENCH_SM3
  add("SM3", "ours", ours<SM3_CTX, const void *, krvn_sm3_init, krvn_sm3_update, krvn_sm3_final>());
  add("SM3", "nettle", nettle<sm3_ctx, nettle_sm3_init, nettle_sm3_update, nettle_sm3_digest, 32>());
#endif
#ifdef QBENCH_BLAKE2
  add("BLAKE2b-512", "ours",
      blake2<BLAKE2B_CTX, BLAKE2B_PARAM, krvn_blake2b_param_init, krvn_blake2b_init, krvn_blake2b_update,
             krvn_blake2b_final>());
  // libsodium's one-shot call needs no context. The null key of length 0 selects the unkeyed hash
  // and 64 the full size, the same settings as our row.
  add("BLAKE2b-512", "sodium", [](const uint8_t *in, size_t len, uint8_t *out) {
    crypto_generichash_blake2b(out, 64, in, len, nullptr, 0);
  });
  add("BLAKE2s-256", "ours",
      blake2<BLAKE2S_CTX, BLAKE2S_PARAM, krvn_blake2s_param_init, krvn_blake2s_init, krvn_blake2s_update,
             krvn_blake2s_final>());
#endif
}

// Initialising this constant runs the registration during static initialisation, before main. The
// comma operator supplies the 0, since register_digests returns void, and nothing reads the value
// afterwards.
[[maybe_unused]] const int registered = (register_digests(), 0);

}  // namespace
