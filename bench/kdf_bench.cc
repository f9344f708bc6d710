// Key derivations through the envelope beside Nettle: whole HKDF-SHA256
// derivations (extract and expand of 42 bytes, as a TLS 1.3 key step) per
// second, and PBKDF2-HMAC-SHA256 iterations per second.
#include <benchmark/benchmark.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <sodium.h>

#include <cstdint>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

// Times four key derivations, each as a pair of rows that run the toolkit and a peer library on
// the same inputs and costs. The HKDF, PBKDF2 and Argon2id rows of the toolkit fetch, build and
// configure one context before the loop, so only the derive call is timed; the scrypt row passes
// everything in one call. The salt is shared by all the rows, while the other two arrays serve
// HKDF. Each array names its first byte and the language zeroes the rest.
unsigned char kIkm[32] = {0x0b}, kSalt[16] = {0x01}, kInfo[10] = {0xf0};
// Longer than one 32-byte SHA-256 block, so expand computes two blocks and uses 10 bytes of the
// second.
constexpr size_t kOut = 42;

void hkdf_ours(benchmark::State &state) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, digest, 0),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, kIkm, sizeof kIkm),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, kSalt, sizeof kSalt),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_INFO, kInfo, sizeof kInfo),
                               KRVN_PARAM_construct_end()};
  // The parameters point at locals and at the shared arrays, so those must still be alive here.
  EVP_KDF_CTX_set_params(ctx, params);
  unsigned char out[kOut];
  for (auto _ : state) {
    // The null parameter list leaves the settings made before the loop in force, so each pass
    // repeats the same derivation.
    EVP_KDF_derive(ctx, out, sizeof out, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
}

void hkdf_nettle(benchmark::State &state) {
  unsigned char prk[32], out[kOut];
  hmac_sha256_ctx c;
  for (auto _ : state) {
    // Extract is HMAC keyed with the salt over the input key. Keying sits inside the loop because
    // the same context is rekeyed below for expand.
    hmac_sha256_set_key(&c, sizeof kSalt, kSalt);
    // The casts bridge Nettle's generic callbacks, which take an untyped context, and the typed
    // HMAC functions; 32 is the digest size.
    hkdf_extract(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                 reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), 32, sizeof kIkm, kIkm, prk);
    // Expand must run under the key extract has just produced, so this order is fixed.
    hmac_sha256_set_key(&c, sizeof prk, prk);
    hkdf_expand(&c, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), 32, sizeof kInfo, kInfo, sizeof out,
                out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// Both PBKDF2 rows multiply their item count by this, so the rate is in PBKDF2 iterations, not
// derivations.
constexpr uint64_t kIter = 4096;

void pbkdf2_ours(benchmark::State &state) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  unsigned char pass[] = "password";
  uint64_t iter = kIter;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, digest, 0),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, pass, 8),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, kSalt, sizeof kSalt),
                               KRVN_PARAM_construct_uint64(KRVN_KDF_PARAM_ITER, &iter), KRVN_PARAM_construct_end()};
  EVP_KDF_CTX_set_params(ctx, params);
  // 32 bytes is exactly one PBKDF2 block, so a derivation costs kIter rounds; a longer output
  // would add whole blocks and upset the rate.
  unsigned char out[32];
  for (auto _ : state) {
    EVP_KDF_derive(ctx, out, sizeof out, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kIter));
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
}

void pbkdf2_nettle(benchmark::State &state) {
  const unsigned char pass[] = "password";
  unsigned char out[32];
  for (auto _ : state) {
    // The length 8 leaves out the string's terminating zero, which sizeof would count.
    pbkdf2_hmac_sha256(8, pass, kIter, sizeof kSalt, kSalt, sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kIter));
}

// scrypt at N = 2^14, r = 8, p = 1 (16 MiB of work memory).
void scrypt_ours(benchmark::State &state) {
  unsigned char out[64];
  for (auto _ : state) {
    EVP_PBE_scrypt("password", 8, kSalt, sizeof kSalt, 1u << 14, 8, 1, 0, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
}

void scrypt_sodium(benchmark::State &state) {
  const unsigned char pass[] = "password";
  unsigned char out[64];
  for (auto _ : state) {
    // The low-level call takes N, r and p directly, so the costs match the other row: 128 * 8 *
    // 16384 bytes is 16 MiB.
    benchmark::DoNotOptimize(
        crypto_pwhash_scryptsalsa208sha256_ll(pass, 8, kSalt, sizeof kSalt, 1u << 14, 8, 1, out, sizeof out));
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(hkdf_ours)->Name("HKDF-SHA256/ours");
BENCHMARK(hkdf_nettle)->Name("HKDF-SHA256/nettle");
BENCHMARK(pbkdf2_ours)->Name("PBKDF2-HMAC-SHA256/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pbkdf2_nettle)->Name("PBKDF2-HMAC-SHA256/nettle")->Unit(benchmark::kMillisecond);
BENCHMARK(scrypt_ours)->Name("scrypt-N16384-r8-p1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(scrypt_sodium)->Name("scrypt-N16384-r8-p1/libsodium")->Unit(benchmark::kMillisecond);


// Argon2id at t = 3, 64 MiB, one lane.
constexpr uint32_t kArgonPasses = 3, kArgonKib = 64 * 1024;

void argon2id_ours(benchmark::State &state) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "ARGON2ID", nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  unsigned char pass[] = "password";
  uint32_t iter = kArgonPasses, mem = kArgonKib;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, pass, 8),
                               KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, kSalt, sizeof kSalt),
                               KRVN_PARAM_construct_uint32(KRVN_KDF_PARAM_ITER, &iter),
                               KRVN_PARAM_construct_uint32(KRVN_KDF_PARAM_ARGON2_MEMCOST, &mem),
                               KRVN_PARAM_construct_end()};
  // No lane count is among these parameters, so the p1 in the row's name rests on the default.
  EVP_KDF_CTX_set_params(ctx, params);
  unsigned char out[32];
  for (auto _ : state) {
    EVP_KDF_derive(ctx, out, sizeof out, nullptr);
    benchmark::DoNotOptimize(out);
  }
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
}

void argon2id_sodium(benchmark::State &state) {
  // A repeated start returns 1, so only a negative result is a failure; after the skip the loop
  // below makes no passes.
  if (sodium_init() < 0) state.SkipWithError("libsodium did not start");
  unsigned char out[32];
  for (auto _ : state) {
    // Memory is given in bytes here, 65536 KiB * 1024 = 67108864, and the passes go in as the
    // operations limit. The salt has no length argument: libsodium reads 16 bytes, so kSalt must
    // not shrink.
    benchmark::DoNotOptimize(crypto_pwhash(out, sizeof out, "password", 8, kSalt, kArgonPasses,
                                           size_t{kArgonKib} * 1024, crypto_pwhash_ALG_ARGON2ID13));
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(argon2id_ours)->Name("Argon2id-t3-64MiB-p1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(argon2id_sodium)->Name("Argon2id-t3-64MiB-p1/libsodium")->Unit(benchmark::kMillisecond);

}  // namespace
