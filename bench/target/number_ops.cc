// The big-number operations: RSA signatures (PKCS #1 v1.5 over SHA-256,
// the private side by the CRT) and their verification with e = 65537, an
// ffdhe2048 agreement and the constant-time power under them, and the
// constant-time inverses of key generation; and RSA-2048 key generation
// through the key API, on a fixed random stream so that every repeat makes
// the same key.
#include <initializer_list>

#include "bench/target/fixed_keys.h"
#include "bench/target/target_bench.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/support/fixed_rand.h"

namespace tbench {
namespace {

constexpr int kNidSha256 = 672;
constexpr int kFfdhe2048 = 1126;
constexpr unsigned kMaxModulusBytes = 4096 / 8;

BIGNUM *from_hex(const char *hex) {
  BIGNUM *b = nullptr;
  return BN_hex2bn(&b, hex) != 0 ? b : nullptr;
}

// The key's numbers handed to an RSA object, and a signature of the digest,
// made without blinding so that its random numbers leave every run's
// set-up the same.
struct RsaKey {
  RSA *rsa = RSA_new();
  unsigned char sig[kMaxModulusBytes];
  unsigned int sig_len = 0;
  bool ok = false;
  explicit RsaKey(const RsaKeyHex &k) {
    if (rsa == nullptr || RSA_set0_key(rsa, from_hex(k.n), from_hex(k.e), from_hex(k.d)) != 1 ||
        RSA_set0_factors(rsa, from_hex(k.p), from_hex(k.q)) != 1 ||
        RSA_set0_crt_params(rsa, from_hex(k.dp), from_hex(k.dq), from_hex(k.qinv)) != 1)
      return;
    RSA_blinding_off(rsa);
    RSA_set_flags(rsa, RSA_FLAG_NO_BLINDING);
    ok = RSA_sign(kNidSha256, kDigest, 32, sig, &sig_len, rsa) == 1;
    RSA_clear_flags(rsa, RSA_FLAG_NO_BLINDING);
  }
  ~RsaKey() { RSA_free(rsa); }
  RsaKey(const RsaKey &) = delete;
  RsaKey &operator=(const RsaKey &) = delete;
};

template <const RsaKeyHex &Key>
uint32_t rsa_sign(unsigned long repeats, bool &ok) {
  const RsaKey k(Key);
  if (!(ok = k.ok)) return 0;
  return fold(repeats, [&] {
    unsigned char sig[kMaxModulusBytes];
    unsigned int len = 0;
    if (RSA_sign(kNidSha256, kDigest, 32, sig, &len, k.rsa) != 1) ok = false;
    return word_of(sig);
  });
}

uint32_t rsa2048_verify(unsigned long repeats, bool &ok) {
  const RsaKey k(kRsa2048);
  if (!(ok = k.ok)) return 0;
  return fold(repeats, [&] {
    const int r = RSA_verify(kNidSha256, kDigest, 32, k.sig, k.sig_len, k.rsa);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
}

// A fixed private value (224 bits, as a drawn one has) with its public one.
DH *ffdhe2048_key(size_t first) {
  DH *dh = DH_new_by_nid(kFfdhe2048);
  BIGNUM *priv = BN_bin2bn(kDigest + first, 28, nullptr);
  if (dh == nullptr || priv == nullptr || DH_set0_key_pair(dh, nullptr, priv) != 1) {
    BN_free(priv);
    DH_free(dh);
    return nullptr;
  }
  if (DH_generate_key(dh) == 1) return dh;
  DH_free(dh);
  return nullptr;
}

// Our side's secret with the peer's public value.
uint32_t ffdhe2048(unsigned long repeats, bool &ok) {
  DH *own = ffdhe2048_key(16), *peer = ffdhe2048_key(8);
  ok = own != nullptr && peer != nullptr;
  const uint32_t result = !ok ? 0 : fold(repeats, [&] {
    unsigned char z[2048 / 8];
    if (DH_compute_key_padded(z, DH_get0_public_key(peer), own) != static_cast<int>(sizeof z)) ok = false;
    return word_of(z);
  });
  DH_free(peer);
  DH_free(own);
  return result;
}

// A 2048-bit secret exponent (the RSA key's d) and modulus (its n), and a
// base below the modulus.
uint32_t mod_exp_consttime_2048(unsigned long repeats, bool &ok) {
  BIGNUM *m = from_hex(kRsa2048.n), *e = from_hex(kRsa2048.d), *a = from_hex(kRsa4096.p), *r = BN_new();
  BN_CTX *ctx = BN_CTX_new();
  ok = m != nullptr && e != nullptr && a != nullptr && r != nullptr && ctx != nullptr && BN_nnmod(a, a, m, ctx) == 1;
  const uint32_t result = !ok ? 0 : fold(repeats, [&] {
    if (BN_mod_exp_mont_consttime(r, a, e, m, ctx, nullptr) != 1) ok = false;
    return static_cast<uint32_t>(BN_num_bits(r));
  });
  BN_CTX_free(ctx);
  BN_free(r);
  BN_free(a);
  BN_free(e);
  BN_free(m);
  return result;
}

// The inverses of RSA-2048's generation with its primes secret: q^-1 mod p
// (an odd 1024-bit modulus) and e^-1 modulo phi = (p - 1)(q - 1) (an even
// 2048-bit one).
template <bool Even>
uint32_t mod_inverse_consttime(unsigned long repeats, bool &ok) {
  BIGNUM *p = from_hex(kRsa2048.p), *q = from_hex(kRsa2048.q), *e = from_hex(kRsa2048.e), *r = BN_new();
  BIGNUM *phi = BN_new();
  BN_CTX *ctx = BN_CTX_new();
  ok = p != nullptr && q != nullptr && e != nullptr && r != nullptr && phi != nullptr && ctx != nullptr;
  if (ok && Even) {
    BN_sub_word(p, 1);
    BN_sub_word(q, 1);
    ok = BN_mul(phi, p, q, ctx) == 1;
  }
  BIGNUM *a = Even ? e : q, *m = Even ? phi : p;
  if (ok) BN_set_flags(m, BN_FLG_CONSTTIME);
  const uint32_t result = !ok ? 0 : fold(repeats, [&] {
    if (BN_mod_inverse(r, a, m, ctx) == nullptr) ok = false;
    return static_cast<uint32_t>(BN_num_bits(r));
  });
  BN_CTX_free(ctx);
  for (BIGNUM *x : {p, q, e, r, phi}) BN_free(x);
  return result;
}

// The primes depend on the random stream; restarting it gives every
// repeat the same search, so the count is one generation's.
uint32_t rsa2048_keygen(unsigned long repeats, bool &ok) {
  ok = qtest::fixed_rand::install() == 1;
  const uint32_t result = !ok ? 0 : fold(repeats, [&] {
    qtest::fixed_rand::reseed(qtest::fixed_rand::kStartState);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *pkey = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048) != 1 ||
        EVP_PKEY_generate(ctx, &pkey) != 1)
      ok = false;
    const uint32_t bits = static_cast<uint32_t>(EVP_PKEY_get_bits(pkey));
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(ctx);
    return bits;
  });
  qtest::fixed_rand::uninstall();
  return result;
}

const Operation kOperations[] = {
    {"rsa2048-sign", rsa_sign<kRsa2048>},
    {"rsa2048-verify", rsa2048_verify},
    {"rsa4096-sign", rsa_sign<kRsa4096>},
    {"ffdhe2048", ffdhe2048},
    {"mod-exp-consttime-2048", mod_exp_consttime_2048},
    {"mod-inverse-consttime-1024", mod_inverse_consttime<false>},
    {"mod-inverse-consttime-2048-even", mod_inverse_consttime<true>},
    {"rsa2048-keygen", rsa2048_keygen},
};

}  // namespace

std::span<const Operation> number_operations() { return kOperations; }

}  // namespace tbench
