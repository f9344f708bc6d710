// X25519 and Ed25519 beside libsodium and Nettle: one shared secret, one
// public key, one signature of a 64-byte message, one verification. On a
// CPU with AVX libsodium runs its vector ladder for both X25519 calls and
// its portable 64-bit-limb code otherwise; its Ed25519 is always the
// portable code. Our raw signature includes the product that checks the
// public key against the private one; a key record that derived its public
// key signs without it. X25519 key generation runs twice, on the key record
// alone and through a key context and the default provider's key manager,
// so the difference is what the envelope adds to each key share; the
// shared secret likewise runs once more as EVP_PKEY_derive on a key context
// bound to the default provider's exchange.
#include <benchmark/benchmark.h>
#include <nettle/curve25519.h>
#include <nettle/eddsa.h>
#include <sodium.h>

#include <cstdint>

#include "include/internal/curve25519.h"
#include "include/internal/ecx.h"
#include "include/korvane/evp.h"

namespace {

const uint8_t kPriv[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d, 0x3c, 0x16, 0xc1,
                           0x72, 0x51, 0xb2, 0x66, 0x45, 0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0,
                           0x99, 0x2a, 0xb1, 0x77, 0xfb, 0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
const uint8_t kMsg[64] = {0x5a};

struct Keys {
  uint8_t x_pub[32], ed_pub[32], sodium_sk[64], sig[64];
  Keys() {
    if (sodium_init() < 0) abort();
    krvn_x25519_public_from_private(x_pub, kPriv);
    crypto_sign_seed_keypair(ed_pub, sodium_sk, kPriv);
    crypto_sign_detached(sig, nullptr, kMsg, sizeof kMsg, sodium_sk);
  }
};
const Keys &keys() {
  static const Keys k;
  return k;
}

template <class F>
void run(benchmark::State &state, F f) {
  uint8_t out[64];
  for (auto _ : state) {
    f(out);
    benchmark::DoNotOptimize(out);
  }
}

void X25519Shared_Quorix(benchmark::State &s) {
  run(s, [](uint8_t *o) { krvn_x25519(o, kPriv, keys().x_pub); });
}
void X25519Shared_Libsodium(benchmark::State &s) {
  run(s, [](uint8_t *o) { benchmark::DoNotOptimize(crypto_scalarmult(o, kPriv, keys().x_pub)); });
}
void X25519Shared_Nettle(benchmark::State &s) {
  run(s, [](uint8_t *o) { curve25519_mul(o, kPriv, keys().x_pub); });
}
void X25519Public_Quorix(benchmark::State &s) {
  run(s, [](uint8_t *o) { krvn_x25519_public_from_private(o, kPriv); });
}
void X25519Public_Libsodium(benchmark::State &s) {
  run(s, [](uint8_t *o) { benchmark::DoNotOptimize(crypto_scalarmult_base(o, kPriv)); });
}
void X25519Public_Nettle(benchmark::State &s) {
  run(s, [](uint8_t *o) { curve25519_mul_g(o, kPriv); });
}
void Ed25519Sign_Quorix(benchmark::State &s) {
  run(s, [](uint8_t *o) {
    benchmark::DoNotOptimize(krvn_ed25519_sign(o, kMsg, sizeof kMsg, keys().ed_pub, kPriv, 0, 0, 0, nullptr, 0,
                                               nullptr, nullptr));
  });
}
void Ed25519SignRecord_Quorix(benchmark::State &s) {
  ECX_KEY *key = krvn_ecx_key_op(nullptr, kPriv, sizeof kPriv, ECX_NID_ED25519, KEY_OP_PRIVATE, nullptr, nullptr);
  run(s, [key](uint8_t *o) {
    benchmark::DoNotOptimize(krvn_ecx_ed25519_sign(key, o, kMsg, sizeof kMsg, 0, 0, 0, nullptr, 0));
  });
  krvn_ecx_key_free(key);
}
void Ed25519Sign_Libsodium(benchmark::State &s) {
  run(s, [](uint8_t *o) { crypto_sign_detached(o, nullptr, kMsg, sizeof kMsg, keys().sodium_sk); });
}
void Ed25519Sign_Nettle(benchmark::State &s) {
  run(s, [](uint8_t *o) { ed25519_sha512_sign(keys().ed_pub, kPriv, sizeof kMsg, kMsg, o); });
}
void Ed25519Verify_Quorix(benchmark::State &s) {
  run(s, [](uint8_t *o) {
    o[0] = static_cast<uint8_t>(krvn_ed25519_verify(kMsg, sizeof kMsg, keys().sig, keys().ed_pub, 0, 0, 0, nullptr,
                                                    0, nullptr, nullptr));
  });
}
void Ed25519Verify_Libsodium(benchmark::State &s) {
  run(s, [](uint8_t *o) {
    o[0] = static_cast<uint8_t>(crypto_sign_verify_detached(keys().sig, kMsg, sizeof kMsg, keys().ed_pub));
  });
}
void Ed25519Verify_Nettle(benchmark::State &s) {
  run(s, [](uint8_t *o) {
    o[0] = static_cast<uint8_t>(ed25519_sha512_verify(keys().ed_pub, sizeof kMsg, kMsg, keys().sig));
  });
}

void X25519Keygen_Record(benchmark::State &s) {
  for (auto _ : s) {
    ECX_KEY *key = krvn_ecx_key_op(nullptr, nullptr, 0, ECX_NID_X25519, KEY_OP_KEYGEN, nullptr, nullptr);
    benchmark::DoNotOptimize(key);
    krvn_ecx_key_free(key);
  }
}
void X25519Keygen_Provider(benchmark::State &s) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr);
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1) {
    s.SkipWithError("no X25519 key context");
    EVP_PKEY_CTX_free(ctx);
    return;
  }
  for (auto _ : s) {
    EVP_PKEY *pk = nullptr;
    benchmark::DoNotOptimize(EVP_PKEY_generate(ctx, &pk));
    EVP_PKEY_free(pk);
  }
  EVP_PKEY_CTX_free(ctx);
}

// The keys are made once; each iteration is one derivation on the same
// context, what a key share's agreement costs past its set-up.
void X25519Shared_Provider(benchmark::State &s) {
  EVP_PKEY *own = EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, kPriv, sizeof kPriv);
  EVP_PKEY *peer = EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr, keys().x_pub, 32);
  EVP_PKEY_CTX *ctx = own != nullptr ? EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr) : nullptr;
  if (ctx == nullptr || peer == nullptr || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, peer) != 1) {
    s.SkipWithError("no X25519 exchange");
  } else {
    run(s, [ctx](uint8_t *o) {
      size_t len = 32;
      benchmark::DoNotOptimize(EVP_PKEY_derive(ctx, o, &len));
    });
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(peer);
  EVP_PKEY_free(own);
}

// One init and one signature (or verification) per message, as a caller of
// the digest-sign calls pays it, beside the key record's own signature and
// the raw verification above: the difference is what the envelope and the
// default provider's signature add.
void Ed25519Sign_DigestSign(benchmark::State &s) {
  EVP_PKEY *key = EVP_PKEY_new_raw_private_key_ex(nullptr, "ED25519", nullptr, kPriv, sizeof kPriv);
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  if (key == nullptr || md == nullptr) {
    s.SkipWithError("no Ed25519 key");
  } else {
    run(s, [key, md](uint8_t *o) {
      size_t len = 64;
      benchmark::DoNotOptimize(EVP_DigestSignInit_ex(md, nullptr, nullptr, nullptr, nullptr, key, nullptr));
      benchmark::DoNotOptimize(EVP_DigestSign(md, o, &len, kMsg, sizeof kMsg));
    });
  }
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
}
void Ed25519Verify_DigestVerify(benchmark::State &s) {
  EVP_PKEY *key = EVP_PKEY_new_raw_public_key_ex(nullptr, "ED25519", nullptr, keys().ed_pub, 32);
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  if (key == nullptr || md == nullptr) {
    s.SkipWithError("no Ed25519 key");
  } else {
    run(s, [key, md](uint8_t *o) {
      benchmark::DoNotOptimize(EVP_DigestVerifyInit_ex(md, nullptr, nullptr, nullptr, nullptr, key, nullptr));
      o[0] = static_cast<uint8_t>(EVP_DigestVerify(md, keys().sig, 64, kMsg, sizeof kMsg));
    });
  }
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
}

}  // namespace

BENCHMARK(X25519Keygen_Record);
BENCHMARK(X25519Keygen_Provider);
BENCHMARK(X25519Shared_Quorix);
BENCHMARK(X25519Shared_Provider);
BENCHMARK(X25519Shared_Libsodium);
BENCHMARK(X25519Shared_Nettle);
BENCHMARK(X25519Public_Quorix);
BENCHMARK(X25519Public_Libsodium);
BENCHMARK(X25519Public_Nettle);
BENCHMARK(Ed25519Sign_Quorix);
BENCHMARK(Ed25519SignRecord_Quorix);
BENCHMARK(Ed25519Sign_DigestSign);
BENCHMARK(Ed25519Sign_Libsodium);
BENCHMARK(Ed25519Sign_Nettle);
BENCHMARK(Ed25519Verify_Quorix);
BENCHMARK(Ed25519Verify_DigestVerify);
BENCHMARK(Ed25519Verify_Libsodium);
BENCHMARK(Ed25519Verify_Nettle);
