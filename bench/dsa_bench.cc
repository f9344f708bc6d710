// DSA-2048/256 signing and verification beside Nettle's, over one set of
// domain parameters and one key pair that Nettle generates and both sides
// share, for a SHA-256-sized digest.
//
// Comparable medians: pin the run to one core and repeat, e.g.
//   taskset -c 3 bench/dsa_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/dsa.h>
#include <nettle/knuth-lfib.h>

#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"

namespace {

// Adapts the generator to the callback type Nettle expects, which passes its state as void *.
void lfib_random(void *ctx, size_t n, uint8_t *dst) { knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst); }

// Converts by way of hexadecimal text. The two extra bytes leave room for a minus sign and the
// terminating NUL, as mpz_get_str requires. BN_hex2bn allocates the number because a starts null,
// and the caller owns it.
BIGNUM *from_mpz(const mpz_t z) {
  std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
  mpz_get_str(buf.data(), 16, z);
  BIGNUM *a = nullptr;
  BN_hex2bn(&a, buf.data());
  return a;
}

struct Keys {
  dsa_params params;
  mpz_t x, y;
  knuth_lfib_ctx rng;
  DSA *ours = nullptr;
  unsigned char digest[32];
  std::vector<unsigned char> sig;
  dsa_signature nsig;

  Keys() {
    // A fixed seed makes the generator repeat its sequence, so the parameters, keys and digest
    // come out the same in each run. It must precede every call that draws from rng.
    knuth_lfib_init(&rng, 2048);
    dsa_params_init(&params);
    mpz_inits(x, y, nullptr);
    dsa_signature_init(&nsig);
    dsa_generate_params(&params, &rng, lfib_random, nullptr, nullptr, 2048, 256);
    dsa_generate_keypair(&params, y, x, &rng, lfib_random);
    ours = DSA_new();
    // The set0 calls hand the new numbers over to the DSA object, which is why ~Keys frees only
    // ours.
    DSA_set0_pqg(ours, from_mpz(params.p), from_mpz(params.q), from_mpz(params.g));
    DSA_set0_key(ours, from_mpz(y), from_mpz(x));
    knuth_lfib_random(&rng, sizeof(digest), digest);
    // DSA_size is the upper bound for an encoded signature. The encoding can be shorter, so the
    // vector is cut to len afterwards, because BM_OursVerify passes sig.size() as the exact
    // length.
    sig.resize(static_cast<size_t>(DSA_size(ours)));
    unsigned int len = 0;
    DSA_sign(0, digest, sizeof(digest), sig.data(), &len, ours);
    sig.resize(len);
    dsa_sign(&params, x, &rng, lfib_random, sizeof(digest), digest, &nsig);
  }
  ~Keys() {
    DSA_free(ours);
    dsa_signature_clear(&nsig);
    mpz_clears(x, y, nullptr);
    dsa_params_clear(&params);
  }
};

// Built on first use and shared by all four benchmarks, so the slow parameter generation happens
// once and outside the timed loops.
Keys &keys() {
  static Keys k;
  return k;
}

void BM_OursSign(benchmark::State &state) {
  Keys &k = keys();
  std::vector<unsigned char> sig(static_cast<size_t>(DSA_size(k.ours)));
  unsigned int len = 0;
  for (auto _ : state) {
    if (DSA_sign(0, k.digest, sizeof(k.digest), sig.data(), &len, k.ours) != 1) state.SkipWithError("sign");
    benchmark::DoNotOptimize(sig.data());
  }
}

void BM_NettleSign(benchmark::State &state) {
  Keys &k = keys();
  dsa_signature s;
  dsa_signature_init(&s);
  for (auto _ : state) {
    // Each signature draws from the shared rng and moves it on, so successive iterations use
    // different nonces.
    if (dsa_sign(&k.params, k.x, &k.rng, lfib_random, sizeof(k.digest), k.digest, &s) != 1)
      state.SkipWithError("sign");
    benchmark::DoNotOptimize(&s);
  }
  dsa_signature_clear(&s);
}

void BM_OursVerify(benchmark::State &state) {
  Keys &k = keys();
  for (auto _ : state) {
    if (DSA_verify(0, k.digest, sizeof(k.digest), k.sig.data(), static_cast<int>(k.sig.size()), k.ours) != 1)
      state.SkipWithError("verify");
  }
}

void BM_NettleVerify(benchmark::State &state) {
  Keys &k = keys();
  for (auto _ : state) {
    // Checks the signature Nettle made in Keys, held as a pair of integers, so no decoding is
    // timed here, whereas our side parses an encoded one.
    if (dsa_verify(&k.params, k.y, sizeof(k.digest), k.digest, &k.nsig) != 1) state.SkipWithError("verify");
  }
}

BENCHMARK(BM_OursSign);
BENCHMARK(BM_NettleSign);
BENCHMARK(BM_OursVerify);
BENCHMARK(BM_NettleVerify);

}  // namespace
