// SM2 signing and verification on sm2p256v1 beside our ECDSA on P-256, the
// curve of the same size (no reference library has SM2): the raw value on
// a finished digest, the DER front end, and the one-call form with Z and e
// over a short message.
#include <benchmark/benchmark.h>

#include "include/internal/sm2.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kNidSm2 = 1172, kNidP256 = 415;

const unsigned char kDigest[32] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29,
                                   0xF6, 0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB,
                                   0x1F, 0x88, 0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51};
const unsigned char kId[] = "1234567812345678";
const unsigned char kMessage[] = "message digest";

struct Key {
  EC_KEY *key;
  BIGNUM *e;
  explicit Key(int nid) : key(EC_KEY_new_by_curve_name(nid)), e(BN_bin2bn(kDigest, 32, nullptr)) {
    EC_KEY_generate_key(key);
  }
  ~Key() {
    BN_free(e);
    EC_KEY_free(key);
  }
};

void Sm2SignRaw(benchmark::State &s) {
  Key k(kNidSm2);
  for (auto _ : s) ECDSA_SIG_free(sm2_sig_gen(k.key, k.e));
}

void Sm2SignDer(benchmark::State &s) {
  Key k(kNidSm2);
  unsigned char out[72];
  unsigned int len = 0;
  for (auto _ : s) benchmark::DoNotOptimize(krvn_sm2_internal_sign(kDigest, 32, out, &len, k.key));
}

void Sm2SignMessage(benchmark::State &s) {
  Key k(kNidSm2);
  EVP_MD *sm3 = EVP_MD_fetch(nullptr, "SM3", nullptr);
  for (auto _ : s)
    ECDSA_SIG_free(krvn_sm2_do_sign(k.key, sm3, kId, sizeof kId - 1, kMessage, sizeof kMessage - 1));
  EVP_MD_free(sm3);
}

void Sm2Verify(benchmark::State &s) {
  Key k(kNidSm2);
  ECDSA_SIG *sig = sm2_sig_gen(k.key, k.e);
  for (auto _ : s) benchmark::DoNotOptimize(sm2_sig_verify(k.key, sig, k.e));
  ECDSA_SIG_free(sig);
}

void EcdsaP256SignRaw(benchmark::State &s) {
  Key k(kNidP256);
  for (auto _ : s) ECDSA_SIG_free(ECDSA_do_sign(kDigest, 32, k.key));
}

void EcdsaP256Verify(benchmark::State &s) {
  Key k(kNidP256);
  ECDSA_SIG *sig = ECDSA_do_sign(kDigest, 32, k.key);
  for (auto _ : s) benchmark::DoNotOptimize(ECDSA_do_verify(kDigest, 32, sig, k.key));
  ECDSA_SIG_free(sig);
}

BENCHMARK(Sm2SignRaw);
BENCHMARK(Sm2SignDer);
BENCHMARK(Sm2SignMessage);
BENCHMARK(EcdsaP256SignRaw);
BENCHMARK(Sm2Verify);
BENCHMARK(EcdsaP256Verify);

}  // namespace

// ---- end of SM2 signature benchmarks ----
