// RSA key generation beside Nettle's: two-prime keys of 2048 and 3072 bits
// with e = 65537 (ours by the standards-track generator), and ours through
// the key API and the default provider's key manager on a fixed random
// stream, which makes the same key every time: a repeatable figure.
// Generation time is otherwise random, so read the median of many
// repetitions, e.g.
//   taskset -c 3 bench/rsa_gen_bench --benchmark_repetitions=15
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>

#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/support/fixed_rand.h"

namespace {

void lfib_random(void *ctx, size_t n, uint8_t *dst) { knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst); }

void BM_OursKeygen(benchmark::State &state) {
  BIGNUM *e = BN_new();
  BN_set_word(e, 65537);
  for (auto _ : state) {
    RSA *r = RSA_new();
    if (rsa_multiprime_keygen(r, static_cast<int>(state.range(0)), 2, e, nullptr) != 1)
      state.SkipWithError("keygen");
    RSA_free(r);
  }
  BN_free(e);
}

void BM_OursKeygenByKeyApiFixedStream(benchmark::State &state) {
  qtest::FixedRand fixed;
  for (auto _ : state) {
    qtest::fixed_rand::reseed(qtest::fixed_rand::kStartState);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *pkey = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(state.range(0))) != 1 ||
        EVP_PKEY_generate(ctx, &pkey) != 1)
      state.SkipWithError("keygen");
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
  }
}

void BM_NettleKeygen(benchmark::State &state) {
  knuth_lfib_ctx rng;
  knuth_lfib_init(&rng, 17);
  for (auto _ : state) {
    rsa_public_key pub;
    rsa_private_key priv;
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
    mpz_set_ui(pub.e, 65537);
    if (rsa_generate_keypair(&pub, &priv, &rng, lfib_random, nullptr, nullptr,
                             static_cast<unsigned>(state.range(0)), 0) != 1)
      state.SkipWithError("keygen");
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
}

}  // namespace

BENCHMARK(BM_OursKeygen)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_OursKeygenByKeyApiFixedStream)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_NettleKeygen)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond)->Iterations(8);
