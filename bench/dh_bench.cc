// An ffdhe2048 shared secret beside GMP's constant-time power
// (mpz_powm_sec): the same peer value raised to the same 225-bit private
// exponent modulo the RFC 7919 prime. Ours is the whole DH_compute_key
// (Montgomery cache, constant-time exponentiation, the secret checks and
// the padded output).
//
// Comparable medians: pin the run to one core and repeat, e.g.
//   taskset -c 3 bench/dh_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/dh.h"

namespace {

constexpr int kFfdhe2048 = 1126;

void to_mpz(mpz_t z, const BIGNUM *a) {
  std::vector<unsigned char> buf(static_cast<size_t>(BN_num_bytes(a)));
  BN_bn2bin(a, buf.data());
  mpz_import(z, buf.size(), 1, 1, 0, 0, buf.data());
}

// Two keys on the group: ours computes with the first and the second's
// public value.
struct Pair {
  DH *a = DH_new_by_nid(kFfdhe2048);
  DH *b = DH_new_by_nid(kFfdhe2048);
  Pair() {
    DH_generate_key(a);
    DH_generate_key(b);
  }
  ~Pair() {
    DH_free(a);
    DH_free(b);
  }
};

void BM_Ours_Ffdhe2048(benchmark::State &state) {
  Pair keys;
  std::vector<unsigned char> z(static_cast<size_t>(DH_size(keys.a)));
  const BIGNUM *peer = DH_get0_public_key(keys.b);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DH_compute_key_padded(z.data(), peer, keys.a));
  }
}
BENCHMARK(BM_Ours_Ffdhe2048);

void BM_Gmp_Ffdhe2048(benchmark::State &state) {
  Pair keys;
  mpz_t p, x, y, z;
  mpz_inits(p, x, y, z, nullptr);
  to_mpz(p, DH_get0_prime(keys.a));
  to_mpz(x, DH_get0_private_key(keys.a));
  to_mpz(y, DH_get0_public_key(keys.b));
  for (auto _ : state) {
    mpz_powm_sec(z, y, x, p);
    benchmark::DoNotOptimize(z);
  }
  mpz_clears(p, x, y, z, nullptr);
}
BENCHMARK(BM_Gmp_Ffdhe2048);

}  // namespace
