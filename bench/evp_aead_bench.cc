// The envelope's cost over the raw authenticated modes: AES-128-GCM,
// AES-256-GCM and ChaCha20-Poly1305 sealed through a cipher context (the key
// set once, a new IV, the data, the final call and the tag per message),
// beside the mode functions over the toolkit's cores, Nettle's gcm_aes128,
// gcm_aes256 and chacha_poly1305, and libsodium's ChaCha20-Poly1305, at
// 16 B, 64 B, 1 KiB and 16 KiB. An envelope row whose cipher no provider
// offers is reported as skipped.
#include <nettle/chacha-poly1305.h>
#include <nettle/gcm.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/internal/aes_path.h"
#include "include/internal/chacha_stream.h"
#include "include/internal/poly1305.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/modes.h"

namespace {

constexpr size_t kLargest = 16 * 1024;
const std::vector<size_t> kAeadSizes = {16, 64, 1024, 16 * 1024};

const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const uint8_t kNonce[12] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab};

struct Buffers {
  uint8_t out[kLargest + 16];
  uint8_t tag[16];
};

// GCM over the AES path the capability word picks, as the provider does.
struct RawGcm : Buffers {
  AES_KEY key;
  GCM128_CONTEXT gcm;
  bool keyed = false;
};

qbench::Run raw_gcm(int bits) {
  auto s = std::make_shared<RawGcm>();
  return [s, bits](const uint8_t *in, size_t len, uint8_t *) {
    // Keyed on the first call, once the library's start has read the
    // machine's capabilities.
    if (!s->keyed) {
      s->keyed = true;
      KORVANE_init_crypto(0, nullptr);
      const krvn_aes_path &path = krvn_aes_current_path();
      path.set_encrypt_key(kKey, bits, &s->key);
      CRYPTO_gcm128_init(&s->gcm, &s->key, path.encrypt);
    }
    CRYPTO_gcm128_setiv(&s->gcm, kNonce, sizeof kNonce);
    CRYPTO_gcm128_encrypt(&s->gcm, in, s->out, len);
    CRYPTO_gcm128_tag(&s->gcm, s->tag, 16);
  };
}

// RFC 8439 section 2.8 over the ChaCha20 and Poly1305 cores.
struct RawChaPoly : Buffers {
  KRVN_CHACHA_STREAM stream;
  POLY1305 mac;
};

qbench::Run raw_chacha_poly() {
  auto s = std::make_shared<RawChaPoly>();
  krvn_chacha_stream_set_key(&s->stream, kKey);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    KORVANE_init_crypto(0, nullptr);
    uint8_t iv[16] = {0}, block0[64] = {0}, lengths[16] = {0};
    static const uint8_t zeros[16] = {0};
    std::memcpy(iv + 4, kNonce, sizeof kNonce);
    krvn_chacha_stream_set_iv(&s->stream, iv);
    krvn_chacha_stream_xor(&s->stream, block0, block0, sizeof block0);
    krvn_chacha_stream_xor(&s->stream, s->out, in, len);
    Poly1305_Init(&s->mac, block0);
    Poly1305_Update(&s->mac, s->out, len);
    if (len % 16 != 0) Poly1305_Update(&s->mac, zeros, 16 - len % 16);
    for (int i = 0; i < 8; ++i) lengths[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(len) >> (8 * i));
    Poly1305_Update(&s->mac, lengths, sizeof lengths);
    Poly1305_Final(&s->mac, s->tag);
  };
}

template <class Ctx>
struct NettleState : Buffers {
  Ctx ctx;
};

template <class Ctx, void (*SetKey)(Ctx *, const uint8_t *), void (*SetIv)(Ctx *, size_t, const uint8_t *),
          void (*Encrypt)(Ctx *, size_t, uint8_t *, const uint8_t *), void (*Digest)(Ctx *, size_t, uint8_t *)>
qbench::Run nettle_aead() {
  auto s = std::make_shared<NettleState<Ctx>>();
  SetKey(&s->ctx, kKey);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    SetIv(&s->ctx, sizeof kNonce, kNonce);
    Encrypt(&s->ctx, len, s->out, in);
    Digest(&s->ctx, 16, s->tag);
  };
}

// Nettle's ChaCha20-Poly1305 takes its nonce without a length.
void chacha_poly1305_nonce(chacha_poly1305_ctx *ctx, size_t, const uint8_t *nonce) {
  chacha_poly1305_set_nonce(ctx, nonce);
}

qbench::Run sodium_chacha_poly() {
  auto s = std::make_shared<Buffers>();
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    static const int ready = sodium_init();
    (void)ready;
    unsigned long long taglen = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(s->out, s->tag, &taglen, in, len, nullptr, 0, nullptr, kNonce,
                                                       kKey);
  };
}

struct Envelope : Buffers {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  bool tried = false;
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

// The context keeps its key; each message is a new IV, the data, the final
// call and the tag read out.
void add_envelope(const std::string &name) {
  for (size_t len : kAeadSizes) {
    auto s = std::make_shared<Envelope>();
    benchmark::RegisterBenchmark((name + "/envelope/" + std::to_string(len)).c_str(), [s, name, len](benchmark::State &state) {
      // Made on the first run, not while the program's statics are set up.
      if (!s->tried) {
        s->tried = true;
        s->cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
        s->ctx = EVP_CIPHER_CTX_new();
        if (s->cipher == nullptr || EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, kNonce, nullptr) != 1) {
          EVP_CIPHER_free(s->cipher);
          s->cipher = nullptr;
        }
      }
      if (s->cipher == nullptr) {
        state.SkipWithError("no provider offers this cipher");
        return;
      }
      std::vector<uint8_t> in(len, 0x5A);
      for (auto _ : state) {
        int n = 0, f = 0;
        EVP_EncryptInit_ex2(s->ctx, nullptr, nullptr, kNonce, nullptr);
        EVP_EncryptUpdate(s->ctx, s->out, &n, in.data(), static_cast<int>(len));
        EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
        EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_GET_TAG, 16, s->tag);
        benchmark::DoNotOptimize(s->tag);
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
    });
  }
}

void register_all() {
  qbench::add("AES-128-GCM", "modes", raw_gcm(128), kAeadSizes);
  add_envelope("AES-128-GCM");
  qbench::add("AES-128-GCM", "nettle",
              nettle_aead<gcm_aes128_ctx, gcm_aes128_set_key, gcm_aes128_set_iv, gcm_aes128_encrypt,
                          gcm_aes128_digest>(),
              kAeadSizes);
  qbench::add("AES-256-GCM", "modes", raw_gcm(256), kAeadSizes);
  add_envelope("AES-256-GCM");
  qbench::add("AES-256-GCM", "nettle",
              nettle_aead<gcm_aes256_ctx, gcm_aes256_set_key, gcm_aes256_set_iv, gcm_aes256_encrypt,
                          gcm_aes256_digest>(),
              kAeadSizes);
  qbench::add("ChaCha20-Poly1305", "modes", raw_chacha_poly(), kAeadSizes);
  add_envelope("ChaCha20-Poly1305");
  qbench::add("ChaCha20-Poly1305", "nettle",
              nettle_aead<chacha_poly1305_ctx, chacha_poly1305_set_key, chacha_poly1305_nonce, chacha_poly1305_encrypt,
                          chacha_poly1305_digest>(),
              kAeadSizes);
  qbench::add("ChaCha20-Poly1305", "libsodium", sodium_chacha_poly(), kAeadSizes);
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
