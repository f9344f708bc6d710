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

struct Signed : Keys {
  unsigned char sig[80];
  unsigned int siglen = 0;
  Signed() {
    unsigned char h[32];
    digest(h);
    ECDSA_sign(0, h, sizeof h, sig, &siglen, ec);
  }
};

// Each way's one signature (or verification), from the message on.
template <bool Verify>
int through_digest_sign(Signed &k) {
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  size_t len = sizeof k.sig;
  int ok;
  if (Verify) {
    EVP_DigestVerifyInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, nullptr);
    ok = EVP_DigestVerify(md, k.sig, k.siglen, kMessage, sizeof kMessage);
  } else {
    EVP_DigestSignInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, nullptr);
    ok = EVP_DigestSign(md, k.sig, &len, kMessage, sizeof kMessage);
  }
  EVP_MD_CTX_free(md);
  return ok;
}

template <bool Verify>
int through_key_api(Signed &k) {
  unsigned char h[32];
  digest(h);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k.pkey, nullptr);
  size_t len = sizeof k.sig;
  const int ok = Verify ? EVP_PKEY_verify_init(ctx) > 0 && EVP_PKEY_verify(ctx, k.sig, k.siglen, h, sizeof h)
                        : EVP_PKEY_sign_init(ctx) > 0 && EVP_PKEY_sign(ctx, k.sig, &len, h, sizeof h);
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

template <bool Verify>
int at_algorithm_level(Signed &k) {
  unsigned char h[32];
  digest(h);
  return Verify ? ECDSA_verify(0, h, sizeof h, k.sig, static_cast<int>(k.siglen), k.ec)
                : ECDSA_sign_ex(0, h, sizeof h, k.sig, &k.siglen, nullptr, nullptr, k.ec);
}

// A verification checks the key's signature made before the loop; a
// signing overwrites it, which no later case reads.
template <int (*Op)(Signed &)>
void Run(benchmark::State &s) {
  Signed k;
  for (auto _ : s) benchmark::DoNotOptimize(Op(k));
}

BENCHMARK(Run<through_digest_sign<false>>)->Name("Sign/P-256/EVP_DigestSign");
BENCHMARK(Run<through_key_api<false>>)->Name("Sign/P-256/EVP_PKEY_sign");
BENCHMARK(Run<at_algorithm_level<false>>)->Name("Sign/P-256/ECDSA_sign_ex");
BENCHMARK(Run<through_digest_sign<true>>)->Name("Verify/P-256/EVP_DigestVerify");
BENCHMARK(Run<through_key_api<true>>)->Name("Verify/P-256/EVP_PKEY_verify");
BENCHMARK(Run<at_algorithm_level<true>>)->Name("Verify/P-256/ECDSA_verify");

}  // namespace
