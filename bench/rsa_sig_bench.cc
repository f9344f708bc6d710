// RSA-2048 signing (PSS and PKCS #1 v1.5) and PSS verification of a short
// message through the digest-sign envelope beside the same work done at the
// algorithm level (hash, pad, then the key's private or public operation):
// what the provider layers add on top of the arithmetic.
#include <benchmark/benchmark.h>

#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"

namespace {

const unsigned char kMessage[32] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29,
                                    0xF6, 0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB,
                                    0x1F, 0x88, 0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51};
constexpr size_t kSize = 256;

// One key twice: as an RSA key for the algorithm-level calls, and imported
// into the default provider, as a key the key API made would be.
struct Keys {
  RSA *rsa = RSA_new();
  EVP_PKEY *pkey = nullptr;
  unsigned char sig[kSize];
  Keys() {
    BIGNUM *e = BN_new();
    BN_set_word(e, 65537);
    RSA_generate_key_ex(rsa, 2048, e, nullptr);
    BN_free(e);
    const struct {
      const char *key;
      const BIGNUM *v;
    } parts[] = {{"n", RSA_get0_modulus(rsa)},          {"e", RSA_get0_public_exponent(rsa)},
                 {"d", RSA_get0_private_exponent(rsa)}, {"rsa-factor1", RSA_get0_prime1(rsa)},
                 {"rsa-factor2", RSA_get0_prime2(rsa)}, {"rsa-exponent1", RSA_get0_exponent1(rsa)},
                 {"rsa-exponent2", RSA_get0_exponent2(rsa)}, {"rsa-coefficient1", RSA_get0_coefficient(rsa)}};
    KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
    for (const auto &p : parts) KRVN_PARAM_BLD_push_BN(bld, p.key, p.v);
    KRVN_PARAM *params = KRVN_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &pkey, KRVN_KEYMGMT_SELECT_KEYPAIR, params);
    EVP_PKEY_CTX_free(ctx);
    KRVN_PARAM_free(params);
    KRVN_PARAM_BLD_free(bld);
  }
  ~Keys() {
    EVP_PKEY_free(pkey);
    RSA_free(rsa);
  }
};

char kPss[] = "pss";
char kDigestSalt[] = "digest";

// PSS with a salt as long as the digest, or the key's default padding.
template <bool Pss>
struct Padding {
  KRVN_PARAM params[3] = {KRVN_PARAM_construct_utf8_string("pad-mode", kPss, 0),
                          KRVN_PARAM_construct_utf8_string("saltlen", kDigestSalt, 0), KRVN_PARAM_construct_end()};
  const KRVN_PARAM *get() const { return Pss ? params : nullptr; }
};

void digest(unsigned char out[32]) {
  unsigned int len = 0;
  EVP_Digest(kMessage, sizeof kMessage, out, &len, EVP_sha256(), nullptr);
}

template <bool Pss>
int envelope_sign(Keys &k) {
  Padding<Pss> pad;
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  size_t len = sizeof k.sig;
  const int ok = EVP_DigestSignInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, pad.get()) > 0 &&
                 EVP_DigestSign(md, k.sig, &len, kMessage, sizeof kMessage) > 0;
  EVP_MD_CTX_free(md);
  return ok;
}

int envelope_verify(Keys &k) {
  Padding<true> pad;
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  const int ok = EVP_DigestVerifyInit_ex(md, nullptr, "SHA2-256", nullptr, nullptr, k.pkey, pad.get()) > 0 &&
                 EVP_DigestVerify(md, k.sig, sizeof k.sig, kMessage, sizeof kMessage) > 0;
  EVP_MD_CTX_free(md);
  return ok;
}

int algorithm_pss_sign(Keys &k) {
  unsigned char h[32], em[kSize];
  digest(h);
  return RSA_padding_add_PKCS1_PSS(k.rsa, em, h, EVP_sha256(), RSA_PSS_SALTLEN_DIGEST) > 0 &&
         RSA_encrypt_with_private_key(kSize, em, k.sig, k.rsa, RSA_NO_PADDING) > 0;
}

int algorithm_pkcs1_sign(Keys &k) {
  unsigned char h[32];
  digest(h);
  unsigned int len = 0;
  return RSA_sign(EVP_MD_get_type(EVP_sha256()), h, sizeof h, k.sig, &len, k.rsa);
}

int algorithm_pss_verify(Keys &k) {
  unsigned char h[32], em[kSize];
  digest(h);
  return RSA_decrypt_with_public_key(kSize, k.sig, em, k.rsa, RSA_NO_PADDING) > 0 &&
         RSA_verify_PKCS1_PSS(k.rsa, h, EVP_sha256(), em, RSA_PSS_SALTLEN_DIGEST) > 0;
}

// A verification checks a PSS signature made before the loop; a signing
// overwrites the one it was given, which no later case reads.
template <int (*Op)(Keys &)>
void Run(benchmark::State &s) {
  static Keys k;
  if (!algorithm_pss_sign(k)) s.SkipWithError("no signature");
  for (auto _ : s) benchmark::DoNotOptimize(Op(k));
}

BENCHMARK(Run<envelope_sign<true>>)->Name("Sign/RSA-2048-PSS/EVP_DigestSign");
BENCHMARK(Run<algorithm_pss_sign>)->Name("Sign/RSA-2048-PSS/pad+private");
BENCHMARK(Run<envelope_sign<false>>)->Name("Sign/RSA-2048-PKCS1/EVP_DigestSign");
BENCHMARK(Run<algorithm_pkcs1_sign>)->Name("Sign/RSA-2048-PKCS1/RSA_sign");
BENCHMARK(Run<envelope_verify>)->Name("Verify/RSA-2048-PSS/EVP_DigestVerify");
BENCHMARK(Run<algorithm_pss_verify>)->Name("Verify/RSA-2048-PSS/public+check");

}  // namespace
