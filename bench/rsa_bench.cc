// RSA private and public operations beside Nettle's: a PKCS #1 v1.5
// SHA-256 signature (CRT with blinding on both sides: Nettle's
// rsa_sha256_sign_digest_tr) and its verification with e = 65537, for
// 2048- and 3072-bit keys that Nettle generates and both sides share.
//
// Comparable medians: pin the run to one core and repeat, e.g.
//   taskset -c 3 bench/rsa_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>

#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/rsa.h"

namespace {

// Times signing and verifying on both libraries with the same key and digest for each size. The
// key material is built once, on first use and before any timed loop, from a generator seeded with
// the key size, so the keys repeat from run to run. The signature made during that set-up by our
// side is the input of both verify rows.
constexpr int kNidSha256 = 672;

void lfib_random(void *ctx, size_t n, uint8_t *dst) { knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst); }

BIGNUM *from_mpz(const mpz_t z) {
  // Two extra bytes leave room for a sign and the terminating null: a 2048-bit modulus has 512 hex
  // digits and gets 514 bytes.
  std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
  mpz_get_str(buf.data(), 16, z);
  BIGNUM *a = nullptr;
  BN_hex2bn(&a, buf.data());
  return a;
}

// One key on both sides, its digest and a signature of it.
struct Keys {
  rsa_public_key pub;
  rsa_private_key priv;
  knuth_lfib_ctx rng;
  RSA *ours = nullptr;
  unsigned char digest[32];
  std::vector<unsigned char> sig;

  explicit Keys(unsigned bits) {
    knuth_lfib_init(&rng, bits);
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
    // The exponent must be set before generation, because the final 0 passed there tells Nettle to
    // use the given e instead of picking one.
    mpz_set_ui(pub.e, 65537);
    rsa_generate_keypair(&pub, &priv, &rng, lfib_random, nullptr, nullptr, bits, 0);
    ours = RSA_new();
    // The set0 calls take ownership of the new numbers, so RSA_free releases them and nothing here
    // frees them singly.
    RSA_set0_key(ours, from_mpz(pub.n), from_mpz(pub.e), from_mpz(priv.d));
    RSA_set0_factors(ours, from_mpz(priv.p), from_mpz(priv.q));
    // Nettle's a, b and c are d mod p-1, d mod q-1 and the inverse of q mod p, the order this call
    // expects.
    RSA_set0_crt_params(ours, from_mpz(priv.a), from_mpz(priv.b), from_mpz(priv.c));
    knuth_lfib_random(&rng, sizeof(digest), digest);
    sig.resize(pub.size);
    unsigned int len = 0;
    RSA_sign(kNidSha256, digest, sizeof(digest), sig.data(), &len, ours);
  }
  ~Keys() {
    RSA_free(ours);
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
};

Keys &keys(unsigned bits) {
  // The first call builds both keys, even if one size is run. Sizes other than 2048 select the
  // 3072-bit key.
  static Keys k2048(2048), k3072(3072);
  return bits == 2048 ? k2048 : k3072;
}

void BM_OursSign(benchmark::State &state) {
  Keys &k = keys(static_cast<unsigned>(state.range(0)));
  std::vector<unsigned char> sig(k.pub.size);
  unsigned int len = 0;
  for (auto _ : state) {
    if (RSA_sign(kNidSha256, k.digest, sizeof(k.digest), sig.data(), &len, k.ours) != 1) state.SkipWithError("sign");
    benchmark::DoNotOptimize(sig.data());
  }
}

void BM_NettleSign(benchmark::State &state) {
  Keys &k = keys(static_cast<unsigned>(state.range(0)));
  mpz_t s;
  mpz_init(s);
  for (auto _ : state) {
    // Blinding draws from k.rng, so each signature advances the key's generator.
    if (rsa_sha256_sign_digest_tr(&k.pub, &k.priv, &k.rng, lfib_random, k.digest, s) != 1)
      state.SkipWithError("sign");
    benchmark::DoNotOptimize(s);
  }
  mpz_clear(s);
}

void BM_OursVerify(benchmark::State &state) {
  Keys &k = keys(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    if (RSA_verify(kNidSha256, k.digest, sizeof(k.digest), k.sig.data(), static_cast<unsigned int>(k.sig.size()),
                   k.ours) != 1)
      state.SkipWithError("verify");
  }
}

void BM_NettleVerify(benchmark::State &state) {
  Keys &k = keys(static_cast<unsigned>(state.range(0)));
  mpz_t s;
  mpz_init(s);
  // Reads the signature as big-endian bytes. This happens once, outside the loop, whereas
  // RSA_verify is handed the bytes each time.
  mpz_import(s, k.sig.size(), 1, 1, 0, 0, k.sig.data());
  for (auto _ : state) {
    if (rsa_sha256_verify_digest(&k.pub, k.digest, s) != 1) state.SkipWithError("verify");
  }
  mpz_clear(s);
}

BENCHMARK(BM_OursSign)->Arg(2048)->Arg(3072);
BENCHMARK(BM_NettleSign)->Arg(2048)->Arg(3072);
BENCHMARK(BM_OursVerify)->Arg(2048)->Arg(3072);
BENCHMARK(BM_NettleVerify)->Arg(2048)->Arg(3072);

}  // namespace
