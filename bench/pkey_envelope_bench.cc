// What the key envelope costs around a legacy key's arithmetic: handing an
// RSA-2048 and a P-256 key to the default provider's key manager the first
// time (cold) and from the key's export cache afterwards; making and
// duplicating a key context for a P-256 key; and one signature through
// EVP_DigestSign beside the algorithm's own call (hash, then RSA_sign or
// ECDSA_do_sign) on the same key.
#include <benchmark/benchmark.h>

#include "include/internal/evp_pkey.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"

namespace {

const unsigned char kMessage[32] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29,
                                    0xF6, 0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB,
                                    0x1F, 0x88, 0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51};
constexpr int kP256 = 415;  // prime256v1

// A key of the algorithm's own record, wrapped in a key object the way a
// program that made the record wraps it: legacy, exported on first use.
struct RsaKey {
  RSA *rsa = RSA_new();
  EVP_PKEY *pkey = EVP_PKEY_new();
  RsaKey() {
    BIGNUM *e = BN_new();
    BN_set_word(e, 65537);
    RSA_generate_key_ex(rsa, 2048, e, nullptr);
    BN_free(e);
    EVP_PKEY_set1_RSA(pkey, rsa);
  }
  ~RsaKey() {
    EVP_PKEY_free(pkey);
    RSA_free(rsa);
  }
  static constexpr const char *kManager = "RSA";
};

struct EcKey {
  EC_KEY *ec = EC_KEY_new_by_curve_name(kP256);
  EVP_PKEY *pkey = EVP_PKEY_new();
  EcKey() {
    EC_KEY_generate_key(ec);
    EVP_PKEY_set1_EC_KEY(pkey, ec);
  }
  ~EcKey() {
    EVP_PKEY_free(pkey);
    EC_KEY_free(ec);
  }
  static constexpr const char *kManager = "EC";
};

// The export with the key manager fetched once, so that only the hand-over
// is measured; a cold one empties the key's export cache first.
template <class Key, bool Cold>
void Export(benchmark::State &s) {
  Key k;
  EVP_KEYMGMT *manager = EVP_KEYMGMT_fetch(nullptr, Key::kManager, nullptr);
  for (auto _ : s) {
    if (Cold) evp_keymgmt_util_clear_operation_cache(k.pkey);
    EVP_KEYMGMT *km = manager;
    benchmark::DoNotOptimize(evp_pkey_export_to_provider(k.pkey, nullptr, &km, nullptr));
  }
  EVP_KEYMGMT_free(manager);
}

// A context for the key, made and freed; and one duplicated, fresh or set
// up for signing. The key's export is cached before the loop.
void ContextNew(benchmark::State &s) {
  EcKey k;
  EVP_PKEY_CTX_free(EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr));
  for (auto _ : s) {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
    benchmark::DoNotOptimize(ctx);
    EVP_PKEY_CTX_free(ctx);
  }
}

template <bool SignInit>
void ContextDup(benchmark::State &s) {
  EcKey k;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
  if (SignInit && EVP_PKEY_sign_init(ctx) <= 0) s.SkipWithError("no signing context");
  for (auto _ : s) {
    EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx);
    benchmark::DoNotOptimize(copy);
    EVP_PKEY_CTX_free(copy);
  }
  EVP_PKEY_CTX_free(ctx);
}

// One signature of the message from its bytes on.
template <class Key>
void DigestSign(benchmark::State &s) {
  Key k;
  unsigned char sig[256];
  for (auto _ : s) {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    size_t len = sizeof sig;
    const int ok = EVP_DigestSignInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, nullptr) == 1 &&
                   EVP_DigestSign(md, sig, &len, kMessage, sizeof kMessage) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) s.SkipWithError("EVP_DigestSign failed");
  }
}

void digest(unsigned char out[32]) {
  unsigned int len = 0;
  EVP_Digest(kMessage, sizeof kMessage, out, &len, EVP_sha256(), nullptr);
}

void RsaSign(benchmark::State &s) {
  RsaKey k;
  unsigned char h[32], sig[256];
  for (auto _ : s) {
    unsigned int len = 0;
    digest(h);
    if (RSA_sign(EVP_MD_get_type(EVP_sha256()), h, sizeof h, sig, &len, k.rsa) != 1) s.SkipWithError("RSA_sign failed");
  }
}

void EcdsaDoSign(benchmark::State &s) {
  EcKey k;
  unsigned char h[32];
  for (auto _ : s) {
    digest(h);
    ECDSA_SIG *sig = ECDSA_do_sign(h, sizeof h, k.ec);
    if (sig == nullptr) s.SkipWithError("ECDSA_do_sign failed");
    ECDSA_SIG_free(sig);
  }
}

BENCHMARK(Export<RsaKey, true>)->Name("Export/RSA-2048/cold");
BENCHMARK(Export<RsaKey, false>)->Name("Export/RSA-2048/cached");
BENCHMARK(Export<EcKey, true>)->Name("Export/P-256/cold");
BENCHMARK(Export<EcKey, false>)->Name("Export/P-256/cached");
BENCHMARK(ContextNew)->Name("Context/P-256/EVP_PKEY_CTX_new_from_pkey");
BENCHMARK(ContextDup<false>)->Name("Context/P-256/EVP_PKEY_CTX_dup");
BENCHMARK(ContextDup<true>)->Name("Context/P-256/EVP_PKEY_CTX_dup-signing");
BENCHMARK(DigestSign<RsaKey>)->Name("Sign/RSA-2048/EVP_DigestSign");
BENCHMARK(RsaSign)->Name("Sign/RSA-2048/RSA_sign");
BENCHMARK(DigestSign<EcKey>)->Name("Sign/P-256/EVP_DigestSign");
BENCHMARK(EcdsaDoSign)->Name("Sign/P-256/ECDSA_do_sign");

}  // namespace
