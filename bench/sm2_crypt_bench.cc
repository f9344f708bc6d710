// SM2 encryption and decryption on the SM2 curve with SM3, for a short and
// a longer message, beside the one variable-base ladder product that each
// of them repeats (encryption does two, k·G and k·P; decryption one, d·C1),
// so the figures show what the mask, the check value and the DER add.
// No peer library offers SM2.
#include <benchmark/benchmark.h>

#include <vector>

#include "include/internal/sm2_crypt.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kNidSm2 = 1172;

EC_KEY *sm2_key() {
  EC_KEY *key = EC_KEY_new_by_curve_name(kNidSm2);
  if (key != nullptr && EC_KEY_generate_key(key) != 1) {
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

void BM_Sm2_Encrypt(benchmark::State &state) {
  EC_KEY *key = sm2_key();
  const std::vector<unsigned char> msg(static_cast<size_t>(state.range(0)), 0x61);
  size_t bound = 0;
  if (key == nullptr || !krvn_sm2_ciphertext_size(key, EVP_sm3(), msg.size(), &bound)) {
    state.SkipWithError("set-up failed");
    EC_KEY_free(key);
    return;
  }
  std::vector<unsigned char> out(bound);
  for (auto _ : state) {
    size_t len = out.size();
    if (!krvn_sm2_encrypt(key, EVP_sm3(), msg.data(), msg.size(), out.data(), &len)) {
      state.SkipWithError("encryption failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  EC_KEY_free(key);
}
BENCHMARK(BM_Sm2_Encrypt)->Arg(32)->Arg(1024);

void BM_Sm2_Decrypt(benchmark::State &state) {
  EC_KEY *key = sm2_key();
  const std::vector<unsigned char> msg(static_cast<size_t>(state.range(0)), 0x61);
  size_t len = 0;
  std::vector<unsigned char> ct;
  if (key != nullptr && krvn_sm2_ciphertext_size(key, EVP_sm3(), msg.size(), &len)) {
    ct.resize(len);
    if (krvn_sm2_encrypt(key, EVP_sm3(), msg.data(), msg.size(), ct.data(), &len)) ct.resize(len);
    else ct.clear();
  }
  if (ct.empty()) {
    state.SkipWithError("set-up failed");
    EC_KEY_free(key);
    return;
  }
  std::vector<unsigned char> pt(msg.size());
  for (auto _ : state) {
    size_t ptlen = pt.size();
    if (!krvn_sm2_decrypt(key, EVP_sm3(), ct.data(), ct.size(), pt.data(), &ptlen)) {
      state.SkipWithError("decryption failed");
      break;
    }
    benchmark::DoNotOptimize(pt.data());
  }
  EC_KEY_free(key);
}
BENCHMARK(BM_Sm2_Decrypt)->Arg(32)->Arg(1024);

// d·Q on the SM2 curve through the ladder, as decryption's d·C1 takes it.
void BM_Sm2_Ladder(benchmark::State &state) {
  EC_KEY *key = sm2_key();
  if (key == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const EC_GROUP *g = EC_KEY_get0_ec_group(key);
  EC_POINT *r = EC_POINT_new(g);
  for (auto _ : state) {
    if (!EC_POINT_mul(g, r, nullptr, EC_KEY_get0_public_point(key), EC_KEY_get0_private_scalar(key),
                      nullptr)) {
      state.SkipWithError("product failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  EC_POINT_free(r);
  EC_KEY_free(key);
}
BENCHMARK(BM_Sm2_Ladder);

}  // namespace
