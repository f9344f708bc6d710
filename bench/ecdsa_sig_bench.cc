// ECDSA P-256 signing and verification of a short message through the
// digest-sign envelope and the key API beside the same work done at the
// algorithm level (hash, then the EC key's own sign or verify): what the
// provider layers add on top of the arithmetic.
#include <benchmark/benchmark.h>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

const unsigned char kMessage[32] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29,
                                    0xF6, 0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB,
                                    0x1F, 0x88, 0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51};

// One P-256 key both as the key API holds it and as a key object.
struct Keys {
  EVP_PKEY *pkey = nullptr;
  EC_KEY *ec = nullptr;
  Keys() {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_group_name(ctx, "P-256");
    EVP_PKEY_generate(ctx, &pkey);
    EVP_PKEY_CTX_free(ctx);
    ec = EC_KEY_new_by_curve_name(415);
    BIGNUM *priv = nullptr;
    EVP_PKEY_get_bn_param(pkey, "priv", &priv);
    unsigned char pub[65];
    size_t publen = 0;
    EVP_PKEY_get_octet_string_param(pkey, "pub", pub, sizeof pub, &publen);
    EC_KEY_set_private_scalar(ec, priv);
    EC_KEY_oct2key(ec, pub, publen, nullptr);
    BN_clear_free(priv);
  }
  ~Keys() {
    EC_KEY_free(ec);
    EVP_PKEY_free(pkey);
  }
};

void digest(unsigned char out[32]) {
  unsigned int len = 0;
  EVP_Digest(kMessage, sizeof kMessage, out, &len, EVP_sha256(), nullptr);
}

void SignDigestSign(benchmark::State &s) {
  Keys k;
  unsigned char sig[80];
  for (auto _ : s) {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    size_t len = sizeof sig;
    EVP_DigestSignInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, nullptr);
    benchmark::DoNotOptimize(EVP_DigestSign(md, sig, &len, kMessage, sizeof kMessage));
    EVP_MD_CTX_free(md);
  }
}

void SignKeyApi(benchmark::State &s) {
  Keys k;
  unsigned char sig[80], h[32];
  for (auto _ : s) {
    digest(h);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
    size_t len = sizeof sig;
    EVP_PKEY_sign_init(ctx);
    benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig, &len, h, sizeof h));
    EVP_PKEY_CTX_free(ctx);
  }
}

void SignAlgorithm(benchmark::State &s) {
  Keys k;
  unsigned char sig[80], h[32];
  for (auto _ : s) {
    unsigned int len = 0;
    digest(h);
    benchmark::DoNotOptimize(ECDSA_sign_ex(0, h, sizeof h, sig, &len, nullptr, nullptr, k.ec));
  }
}

struct Signed : Keys {
  unsigned char sig[80];
  unsigned int siglen = 0;
  Signed() {
    unsigned char h[32];
    digest(h);
    ECDSA_sign(0, h, sizeof h, sig, &siglen, ec);
  }
};

void VerifyDigestVerify(benchmark::State &s) {
  Signed k;
  for (auto _ : s) {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    EVP_DigestVerifyInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, nullptr);
    benchmark::DoNotOptimize(EVP_DigestVerify(md, k.sig, k.siglen, kMessage, sizeof kMessage));
    EVP_MD_CTX_free(md);
  }
}

void VerifyKeyApi(benchmark::State &s) {
  Signed k;
  unsigned char h[32];
  for (auto _ : s) {
    digest(h);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
    EVP_PKEY_verify_init(ctx);
    benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, k.sig, k.siglen, h, sizeof h));
    EVP_PKEY_CTX_free(ctx);
  }
}

void VerifyAlgorithm(benchmark::State &s) {
  Signed k;
  unsigned char h[32];
  for (auto _ : s) {
    digest(h);
    benchmark::DoNotOptimize(ECDSA_verify(0, h, sizeof h, k.sig, static_cast<int>(k.siglen), k.ec));
  }
}

BENCHMARK(SignDigestSign)->Name("Sign/P-256/EVP_DigestSign");
BENCHMARK(SignKeyApi)->Name("Sign/P-256/EVP_PKEY_sign");
BENCHMARK(SignAlgorithm)->Name("Sign/P-256/ECDSA_sign_ex");
BENCHMARK(VerifyDigestVerify)->Name("Verify/P-256/EVP_DigestVerify");
BENCHMARK(VerifyKeyApi)->Name("Verify/P-256/EVP_PKEY_verify");
BENCHMARK(VerifyAlgorithm)->Name("Verify/P-256/ECDSA_verify");

}  // namespace
