// The curve operations: an X25519 shared secret, Ed25519 signing and
// verification of a short message, ECDSA on P-256 and P-384 over a digest
// and a P-256 ECDH product, through the calls the host benchmarks time.
#include "bench/target/target_bench.h"
#include "include/internal/ec.h"
#include "include/internal/curve25519.h"
#include "include/internal/ecx.h"
#include "include/korvane/ec.h"

namespace tbench {
namespace {

constexpr int kP256 = 415;
constexpr int kP384 = 715;

// RFC 7748's first private key, also the Ed25519 private key.
const uint8_t kPriv[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d, 0x3c, 0x16, 0xc1,
                           0x72, 0x51, 0xb2, 0x66, 0x45, 0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0,
                           0x99, 0x2a, 0xb1, 0x77, 0xfb, 0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
const uint8_t kMsg[64] = {0x5a};

uint32_t x25519(unsigned long repeats, bool &ok) {
  // The peer's public value, from a second private key.
  uint8_t peer[32];
  krvn_x25519_public_from_private(peer, kDigest);
  return fold(repeats, [&] {
    uint8_t shared[32];
    if (krvn_x25519(shared, kPriv, peer) != 1) ok = false;
    return word_of(shared);
  });
}

struct EdKey {
  uint8_t pub[32], sig[64];
  bool ok;
  EdKey()
      : ok(krvn_ed25519_public_from_private(nullptr, pub, kPriv, nullptr) == 1 &&
           krvn_ed25519_sign(sig, kMsg, sizeof kMsg, pub, kPriv, 0, 0, 0, nullptr, 0, nullptr, nullptr) == 1) {}
};

uint32_t ed25519_sign(unsigned long repeats, bool &ok) {
  const EdKey k;
  if (!(ok = k.ok)) return 0;
  return fold(repeats, [&] {
    uint8_t sig[64];
    if (krvn_ed25519_sign(sig, kMsg, sizeof kMsg, k.pub, kPriv, 0, 0, 0, nullptr, 0, nullptr, nullptr) != 1) ok = false;
    return word_of(sig);
  });
}

// Through a key record that derived its public key, as a key object signs:
// the pair is known to belong together, so no signature recomputes it.
uint32_t ed25519_sign_key(unsigned long repeats, bool &ok) {
  ECX_KEY *key = krvn_ecx_key_op(nullptr, kPriv, sizeof kPriv, ECX_NID_ED25519, KEY_OP_PRIVATE, nullptr, nullptr);
  if (!(ok = key != nullptr)) return 0;
  const uint32_t folded = fold(repeats, [&] {
    uint8_t sig[64];
    if (krvn_ecx_ed25519_sign(key, sig, kMsg, sizeof kMsg, 0, 0, 0, nullptr, 0) != 1) ok = false;
    return word_of(sig);
  });
  krvn_ecx_key_free(key);
  return folded;
}

uint32_t ed25519_verify(unsigned long repeats, bool &ok) {
  const EdKey k;
  if (!(ok = k.ok)) return 0;
  return fold(repeats, [&] {
    const int r = krvn_ed25519_verify(kMsg, sizeof kMsg, k.sig, k.pub, 0, 0, 0, nullptr, 0, nullptr, nullptr);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
}

// A fixed key on the curve, its private value from the digest's bytes from
// first, so that every run's set-up is the same.
struct EcKey {
  EC_KEY *key;
  int digest_len;
  bool ok = false;
  ECDSA_SIG *sig = nullptr;
  EcKey(int nid, size_t first) : key(EC_KEY_new_by_curve_name(nid)), digest_len(nid == kP256 ? 32 : 48) {
    if (key == nullptr) return;
    const EC_GROUP *group = EC_KEY_get0_ec_group(key);
    EC_POINT *pub = EC_POINT_new(group);
    ok = pub != nullptr && EC_KEY_oct2priv(key, kDigest + first, static_cast<size_t>(digest_len) - first) == 1 &&
         EC_POINT_mul(group, pub, EC_KEY_get0_private_scalar(key), nullptr, nullptr, nullptr) == 1 &&
         EC_KEY_set_public_point(key, pub) == 1;
    EC_POINT_free(pub);
  }
  // A signature of the digest to verify, by a fixed nonce: a verification
  // takes a count of its own for each signature, so every run verifies the
  // same one.
  bool sign() {
    if (!ok) return false;
    const EC_GROUP *group = EC_KEY_get0_ec_group(key);
    const BIGNUM *order = EC_GROUP_get0_order(group);
    BN_CTX *ctx = BN_CTX_new();
    EC_POINT *kg = EC_POINT_new(group);
    BIGNUM *k = BN_bin2bn(kDigest + 8, digest_len - 8, nullptr), *r = BN_new(), *kinv = BN_new();
    if (ctx != nullptr && kg != nullptr && k != nullptr && r != nullptr && kinv != nullptr &&
        EC_POINT_mul(group, kg, k, nullptr, nullptr, ctx) == 1 &&
        EC_POINT_get_affine_coordinates(group, kg, r, nullptr, ctx) == 1 && BN_nnmod(r, r, order, ctx) == 1 &&
        BN_mod_inverse(kinv, k, order, ctx) != nullptr)
      sig = ECDSA_do_sign_ex(kDigest, digest_len, kinv, r, key);
    BN_free(kinv);
    BN_free(r);
    BN_free(k);
    EC_POINT_free(kg);
    BN_CTX_free(ctx);
    return sig != nullptr;
  }
  ~EcKey() {
    ECDSA_SIG_free(sig);
    EC_KEY_free(key);
  }
  EcKey(const EcKey &) = delete;
  EcKey &operator=(const EcKey &) = delete;
};

// The DER signature, as an application asks for it.
template <int Nid>
uint32_t ecdsa_sign(unsigned long repeats, bool &ok) {
  const EcKey k(Nid, 0);
  if (!(ok = k.ok)) return 0;
  return fold(repeats, [&] {
    unsigned char der[2 * 48 + 8];
    unsigned int len = 0;
    if (ECDSA_sign(0, kDigest, k.digest_len, der, &len, k.key) != 1) ok = false;
    return word_of(der) ^ len;
  });
}

uint32_t ecdsa_verify_p256(unsigned long repeats, bool &ok) {
  EcKey k(kP256, 0);
  if (!(ok = k.sign())) return 0;
  return fold(repeats, [&] {
    const int r = ECDSA_do_verify(kDigest, k.digest_len, k.sig, k.key);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
}

uint32_t ecdh_p256(unsigned long repeats, bool &ok) {
  const EcKey own(kP256, 0), peer(kP256, 1);
  if (!(ok = own.ok && peer.ok)) return 0;
  return fold(repeats, [&] {
    uint8_t shared[32];
    if (ECDH_compute_key(shared, sizeof shared, EC_KEY_get0_public_point(peer.key), own.key, nullptr) != 32)
      ok = false;
    return word_of(shared);
  });
}

const Operation kOperations[] = {
    {"x25519", x25519},
    {"ed25519-sign", ed25519_sign},
    {"ed25519-sign-key", ed25519_sign_key},
    {"ed25519-verify", ed25519_verify},
    {"p256-ecdsa-sign", ecdsa_sign<kP256>},
    {"p256-ecdsa-verify", ecdsa_verify_p256},
    {"p256-ecdh", ecdh_p256},
    {"p384-ecdsa-sign", ecdsa_sign<kP384>},
};

}  // namespace

std::span<const Operation> curve_operations() { return kOperations; }

}  // namespace tbench
