// P-256 key generation through the provider's key manager (a key context
// made once, one EVP_PKEY_generate per key) beside the same generation on
// the key object alone (EC_KEY_generate_key on a fresh key): the
// difference is what the envelope and the manager add to each key share.
#include <benchmark/benchmark.h>

#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

constexpr int kNidP256 = 415;

void BM_KeyObjectGenerate(benchmark::State &state) {
  EC_GROUP *group = EC_GROUP_new_by_curve_name(kNidP256);
  for (auto _ : state) {
    EC_KEY *key = EC_KEY_new();
    if (key == nullptr || !EC_KEY_set_ec_group(key, group) || !EC_KEY_generate_key(key)) {
      state.SkipWithError("EC_KEY_generate_key failed");
      EC_KEY_free(key);
      break;
    }
    EC_KEY_free(key);
  }
  EC_GROUP_free(group);
}
BENCHMARK(BM_KeyObjectGenerate)->Name("P-256/EC_KEY_generate_key");

void BM_ProviderGenerate(benchmark::State &state) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  char group[] = "P-256";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", group, 0), KRVN_PARAM_construct_end()};
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_params(ctx, params) != 1) {
    state.SkipWithError("no EC key manager");
    EVP_PKEY_CTX_free(ctx);
    return;
  }
  for (auto _ : state) {
    EVP_PKEY *pkey = nullptr;
    if (EVP_PKEY_generate(ctx, &pkey) != 1) {
      state.SkipWithError("EVP_PKEY_generate failed");
      break;
    }
    EVP_PKEY_free(pkey);
  }
  EVP_PKEY_CTX_free(ctx);
}
BENCHMARK(BM_ProviderGenerate)->Name("P-256/EVP_PKEY_generate");

}  // namespace
