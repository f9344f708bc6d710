// The envelope against Nettle over random lengths: every digest both
// libraries have, fetched from the providers and on the legacy path.
#include <gtest/gtest.h>
#include <nettle/md2.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/ripemd160.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#include <nettle/sm3.h>

#include "evp_digest_support.h"

namespace {

using qtest::nettle_hex;
using Theirs = std::string (*)(const qtest::Bytes &);

// alg has to be a key of evptest::records(), since the test looks it up with at(), which throws on
// an unknown name.
struct Pair {
  const char *alg;  // as in evptest::records()
  Theirs theirs;
  // Handed to digest_hex as the output length. For a fixed-length digest it must be the exact
  // size: digest_hex returns an empty string when the final reports any other length, and the
  // comparison then fails.
  size_t len;
};

// The lambda captures nothing, so it converts to the plain function pointer Theirs.
#define NETTLE(ctx, name, len) \
  [](const qtest::Bytes &m) { return nettle_hex<ctx, name##_init, name##_update, name##_digest>(m, len); }

const Pair kPairs[] = {
    {"MD2", NETTLE(md2_ctx, md2, 16), 16},
    {"MD4", NETTLE(md4_ctx, md4, 16), 16},
    {"MD5", NETTLE(md5_ctx, md5, 16), 16},
    {"RIPEMD160", NETTLE(ripemd160_ctx, ripemd160, 20), 20},
    {"SHA1", NETTLE(sha1_ctx, sha1, 20), 20},
    {"SHA224", NETTLE(sha224_ctx, sha224, 28), 28},
    {"SHA256", NETTLE(sha256_ctx, sha256, 32), 32},
    {"SHA384", NETTLE(sha384_ctx, sha384, 48), 48},
    {"SHA512", NETTLE(sha512_ctx, sha512, 64), 64},
    {"SHA512/224", NETTLE(sha512_224_ctx, sha512_224, 28), 28},
    {"SHA512/256", NETTLE(sha512_256_ctx, sha512_256, 32), 32},
    {"SHA3-224", NETTLE(sha3_224_ctx, sha3_224, 28), 28},
    {"SHA3-256", NETTLE(sha3_256_ctx, sha3_256, 32), 32},
    {"SHA3-384", NETTLE(sha3_384_ctx, sha3_384, 48), 48},
    {"SHA3-512", NETTLE(sha3_512_ctx, sha3_512, 64), 64},
    {"SM3", NETTLE(sm3_ctx, sm3, 32), 32},
    {"SHAKE256", [](const qtest::Bytes &m) {
       // The shake function stands where the digest function would. The record is
       // extendable-output, so digest_hex asks for these 77 bytes through EVP_DigestFinalXOF.
       return nettle_hex<sha3_256_ctx, sha3_256_init, sha3_256_update, sha3_256_shake>(m, 77);
     }, 77},
};

TEST(EvpDigestAgainstNettle, RandomLengthsThroughProvidersAndTheLegacyPath) {
  // MD2 and MD4 are offered only by the legacy provider, so it has to stay loaded for the whole
  // loop.
  evptest::LegacyLoaded loaded;
  uint32_t x = 2024;
  for (int round = 0; round < 12; ++round) {
    // The seed is fixed and the arithmetic wraps at 32 bits, so every run uses the same lengths,
    // from 0 to 5000. In the first round x becomes 87935527, which gives n = 2944 and, below,
    // piece = 128.
    const size_t n = (x = x * 1664525 + 1013904223) % 5001;
    const qtest::Bytes m = qtest::pseudo_random(n, x);
    const size_t piece = 1 + x % 300;
    for (const Pair &p : kPairs) {
      const std::string want = p.theirs(m);
      const EVP_MD *record = evptest::records().at(p.alg).getter();
      EXPECT_EQ(evptest::digest_hex(record, m, p.len, piece), want) << p.alg << " " << n;
      // A duplicated record counts as the application's own, which sends initialisation down the
      // legacy path while the digest stays the same.
      EVP_MD *dup = EVP_MD_meth_dup(record);
      EXPECT_EQ(evptest::digest_hex(dup, m, p.len, piece), want) << p.alg << " " << n << " legacy path";
      EVP_MD_meth_free(dup);
    }
  }
}

}  // namespace
