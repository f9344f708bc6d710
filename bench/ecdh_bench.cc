// An ECDH shared secret on P-256 beside Nettle: ours is the whole agreement
// through the key method table (peer check, ladder, affine x, output);
// Nettle's is the peer point's check, its variable-base product and the
// product's x. The same agreement runs once more as EVP_PKEY_derive on a
// key context bound to the default provider's exchange, so the difference
// is what the envelope and the exchange add.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kP256 = 415;

void BM_Ecdh_P256_Ours(benchmark::State &state) {
  EC_KEY *own = EC_KEY_new_by_curve_name(kP256), *peer = EC_KEY_new_by_curve_name(kP256);
  if (EC_KEY_generate_key(own) != 1 || EC_KEY_generate_key(peer) != 1) {
    state.SkipWithError("key generation failed");
    return;
  }
  unsigned char out[32];
  for (auto _ : state) {
    if (ECDH_compute_key(out, sizeof out, EC_KEY_get0_public_point(peer), own, nullptr) != 32) {
      state.SkipWithError("agreement failed");
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  EC_KEY_free(peer);
  EC_KEY_free(own);
}
BENCHMARK(BM_Ecdh_P256_Ours);

void BM_Ecdh_P256_Provider(benchmark::State &state) {
  EVP_PKEY *own = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  EVP_PKEY *peer = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  EVP_PKEY_CTX *ctx = own != nullptr ? EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr) : nullptr;
  if (ctx == nullptr || peer == nullptr || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, peer) != 1) {
    state.SkipWithError("no ECDH exchange");
  } else {
    unsigned char out[32];
    for (auto _ : state) {
      size_t len = sizeof out;
      if (EVP_PKEY_derive(ctx, out, &len) != 1) {
        state.SkipWithError("agreement failed");
        break;
      }
      benchmark::DoNotOptimize(out);
    }
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(peer);
  EVP_PKEY_free(own);
}
BENCHMARK(BM_Ecdh_P256_Provider);

// Nettle's public-key half takes the same peer point and scalar as numbers.
void BM_Ecdh_P256_Nettle(benchmark::State &state) {
  EC_KEY *own = EC_KEY_new_by_curve_name(kP256), *peer = EC_KEY_new_by_curve_name(kP256);
  BIGNUM *px = BN_new(), *py = BN_new();
  if (EC_KEY_generate_key(own) != 1 || EC_KEY_generate_key(peer) != 1 ||
      EC_POINT_get_affine_coordinates(EC_KEY_get0_ec_group(peer), EC_KEY_get0_public_point(peer),
                                      px, py, nullptr) != 1) {
    state.SkipWithError("key set-up failed");
    return;
  }
  char *hx = BN_bn2hex(px), *hy = BN_bn2hex(py), *hd = BN_bn2hex(EC_KEY_get0_private_scalar(own));
  const struct ecc_curve *curve = nettle_get_secp_256r1();
  mpz_t x, y, d;
  mpz_init_set_str(x, hx, 16);
  mpz_init_set_str(y, hy, 16);
  mpz_init_set_str(d, hd, 16);
  struct ecc_point q, r;
  struct ecc_scalar s;
  ecc_point_init(&q, curve);
  ecc_point_init(&r, curve);
  ecc_scalar_init(&s, curve);
  ecc_scalar_set(&s, d);
  mpz_t rx;
  mpz_init(rx);
  for (auto _ : state) {
    if (ecc_point_set(&q, x, y) != 1) {
      state.SkipWithError("peer point refused");
      break;
    }
    ecc_point_mul(&r, &s, &q);
    ecc_point_get(&r, rx, nullptr);
    benchmark::DoNotOptimize(rx);
  }
  mpz_clears(rx, x, y, d, nullptr);
  ecc_scalar_clear(&s);
  ecc_point_clear(&r);
  ecc_point_clear(&q);
  CRYPTO_free(hx, __FILE__, __LINE__);
  CRYPTO_free(hy, __FILE__, __LINE__);
  CRYPTO_free(hd, __FILE__, __LINE__);
  BN_free(px);
  BN_free(py);
  EC_KEY_free(peer);
  EC_KEY_free(own);
}
BENCHMARK(BM_Ecdh_P256_Nettle);

}  // namespace
