// HPKE base mode with X25519, HKDF-SHA256 and AES-128-GCM: a whole
// single-shot message (context, encapsulation with a fresh ephemeral key,
// key schedule, a 1 KiB seal) and the 1 KiB seal alone on an established
// context, which is the AEAD pass plus the nonce. No peer library offers
// HPKE; the seal alone sits beside the AES-128-GCM figures of evp_aead_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"

namespace {

constexpr KRVN_HPKE_SUITE kSuite = {KRVN_HPKE_KEM_ID_X25519, KRVN_HPKE_KDF_ID_HKDF_SHA256,
                                    KRVN_HPKE_AEAD_ID_AES_GCM_128};
constexpr size_t kMessage = 1024;

struct Recipient {
  unsigned char pub[32];
  size_t publen = sizeof pub;
  EVP_PKEY *priv = nullptr;
  Recipient() {
    if (KRVN_HPKE_keygen(kSuite, pub, &publen, &priv, nullptr, 0, nullptr, nullptr) != 1) abort();
  }
};
const Recipient &recipient() {
  static const Recipient r;
  return r;
}

void HpkeSingleShot1K(benchmark::State &state) {
  const std::vector<unsigned char> pt(kMessage, 0x61);
  std::vector<unsigned char> ct(kMessage + 16);
  unsigned char enc[32];
  for (auto _ : state) {
    KRVN_HPKE_CTX *ctx = KRVN_HPKE_CTX_new(KRVN_HPKE_MODE_BASE, kSuite, KRVN_HPKE_ROLE_SENDER, nullptr, nullptr);
    size_t enclen = sizeof enc, ctlen = ct.size();
    if (ctx == nullptr ||
        KRVN_HPKE_encap(ctx, enc, &enclen, recipient().pub, recipient().publen, nullptr, 0) != 1 ||
        KRVN_HPKE_seal(ctx, ct.data(), &ctlen, nullptr, 0, pt.data(), pt.size()) != 1)
      state.SkipWithError("seal failed");
    KRVN_HPKE_CTX_free(ctx);
    benchmark::DoNotOptimize(ct.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
}

void HpkeSeal1K(benchmark::State &state) {
  const std::vector<unsigned char> pt(kMessage, 0x61);
  std::vector<unsigned char> ct(kMessage + 16);
  unsigned char enc[32];
  size_t enclen = sizeof enc;
  KRVN_HPKE_CTX *ctx = KRVN_HPKE_CTX_new(KRVN_HPKE_MODE_BASE, kSuite, KRVN_HPKE_ROLE_SENDER, nullptr, nullptr);
  if (ctx == nullptr || KRVN_HPKE_encap(ctx, enc, &enclen, recipient().pub, recipient().publen, nullptr, 0) != 1) {
    state.SkipWithError("no context");
    KRVN_HPKE_CTX_free(ctx);
    return;
  }
  for (auto _ : state) {
    size_t ctlen = ct.size();
    if (KRVN_HPKE_seal(ctx, ct.data(), &ctlen, nullptr, 0, pt.data(), pt.size()) != 1) state.SkipWithError("seal failed");
    benchmark::DoNotOptimize(ct.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
  KRVN_HPKE_CTX_free(ctx);
}

BENCHMARK(HpkeSingleShot1K);
BENCHMARK(HpkeSeal1K);

}  // namespace
