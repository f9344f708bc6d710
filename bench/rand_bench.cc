// Random bytes per second: RAND_bytes and RAND_priv_bytes through the
// default context's chain at 32 B and 4 KiB a request, and a CTR-DRBG
// instance over AES-256 beside the raw AES-256-CTR cipher it runs on (the
// difference is the generator's own work: its update after every request,
// the reseed checks, the envelope's lock).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"

namespace {

constexpr int64_t kSmall = 32;
constexpr int64_t kLarge = 4096;

void bytes_processed(benchmark::State &state, int64_t len) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * len);
}

void front_end(benchmark::State &state, int (*draw)(unsigned char *, int)) {
  const int len = static_cast<int>(state.range(0));
  std::vector<unsigned char> buf(static_cast<size_t>(len));
  for (auto _ : state) {
    if (draw(buf.data(), len) != 1) {
      state.SkipWithError("the draw failed");
      break;
    }
    benchmark::DoNotOptimize(buf.data());
  }
  bytes_processed(state, len);
}

void BM_RAND_bytes(benchmark::State &state) { front_end(state, RAND_bytes); }
void BM_RAND_priv_bytes(benchmark::State &state) { front_end(state, RAND_priv_bytes); }
BENCHMARK(BM_RAND_bytes)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_RAND_priv_bytes)->Arg(kSmall)->Arg(kLarge);

// A CTR-DRBG with the seed source as its parent, as the chain makes them.
void BM_CTR_DRBG_AES256(benchmark::State &state) {
  const size_t len = static_cast<size_t>(state.range(0));
  EVP_RAND *seed_rand = EVP_RAND_fetch(nullptr, "SEED-SRC", nullptr);
  EVP_RAND *ctr_rand = EVP_RAND_fetch(nullptr, "CTR-DRBG", nullptr);
  EVP_RAND_CTX *seed = seed_rand != nullptr ? EVP_RAND_CTX_new(seed_rand, nullptr) : nullptr;
  EVP_RAND_CTX *drbg = ctr_rand != nullptr && seed != nullptr ? EVP_RAND_CTX_new(ctr_rand, seed) : nullptr;
  EVP_RAND_free(seed_rand);
  EVP_RAND_free(ctr_rand);
  char cipher[] = "AES-256-CTR";
  int use_df = 1;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_DRBG_PARAM_CIPHER, cipher, 0),
                               KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &use_df),
                               KRVN_PARAM_construct_end()};
  if (drbg == nullptr || EVP_RAND_instantiate(seed, 0, 0, nullptr, 0, nullptr) != 1 ||
      EVP_RAND_instantiate(drbg, 256, 0, nullptr, 0, params) != 1) {
    state.SkipWithError("no CTR-DRBG");
  } else {
    std::vector<unsigned char> buf(len);
    for (auto _ : state) {
      if (EVP_RAND_generate(drbg, buf.data(), len, 0, 0, nullptr, 0) != 1) {
        state.SkipWithError("the generate failed");
        break;
      }
      benchmark::DoNotOptimize(buf.data());
    }
    bytes_processed(state, static_cast<int64_t>(len));
  }
  EVP_RAND_CTX_free(drbg);
  EVP_RAND_CTX_free(seed);
}
BENCHMARK(BM_CTR_DRBG_AES256)->Arg(kSmall)->Arg(kLarge);

// The same key stream without the generator: AES-256-CTR over zeros.
void BM_AES256_CTR(benchmark::State &state) {
  const int len = static_cast<int>(state.range(0));
  static const unsigned char kKey[32] = {1, 2, 3};
  static const unsigned char kIv[16] = {4, 5, 6};
  EVP_CIPHER *aes = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (aes == nullptr || ctx == nullptr || EVP_EncryptInit_ex2(ctx, aes, kKey, kIv, nullptr) != 1) {
    state.SkipWithError("no AES-256-CTR");
  } else {
    std::vector<unsigned char> in(static_cast<size_t>(len)), out(static_cast<size_t>(len));
    for (auto _ : state) {
      int outl = 0;
      if (EVP_EncryptUpdate(ctx, out.data(), &outl, in.data(), len) != 1) {
        state.SkipWithError("the update failed");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    bytes_processed(state, len);
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(aes);
}
BENCHMARK(BM_AES256_CTR)->Arg(kSmall)->Arg(kLarge);

}  // namespace

// The random services answer registered tasks, as a program's main task is.
int main(int argc, char **argv) {
  if (frame_task_init(nullptr, nullptr) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  frame_task_cleanup(nullptr);
  return 0;
}
