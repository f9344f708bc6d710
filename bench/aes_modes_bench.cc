// The special AES modes through the envelope beside their raw mode
// functions and Nettle, at 64 B, 1 KiB and 16 KiB. AES-128-XTS: one data
// unit per message, each with its own tweak through a re-initialisation
// that keeps the key, as a disk sector is encrypted.
#include <nettle/xts.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/korvane/aes.h"
#include "include/korvane/evp.h"
#include "include/korvane/modes.h"

namespace {

constexpr size_t kLargest = 16 * 1024;

// Two different AES-128 halves.
const uint8_t kXtsKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                             0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                             0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const uint8_t kTweak[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                            0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

void aes_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}

struct RawXts {
  AES_KEY data_key, tweak_key;
  XTS128_CONTEXT xts;
  uint8_t out[kLargest];
};

qbench::Run raw_xts() {
  auto s = std::make_shared<RawXts>();
  AES_set_encrypt_key(kXtsKey, 128, &s->data_key);
  AES_set_encrypt_key(kXtsKey + 16, 128, &s->tweak_key);
  s->xts = {&s->data_key, &s->tweak_key, aes_block, aes_block};
  return [s](const uint8_t *in, size_t len, uint8_t *) { CRYPTO_xts128_encrypt(&s->xts, kTweak, in, s->out, len, 1); };
}

struct NettleXts {
  xts_aes128_key key;
  uint8_t out[kLargest];
};

qbench::Run nettle_xts() {
  auto s = std::make_shared<NettleXts>();
  xts_aes128_set_encrypt_key(&s->key, kXtsKey);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    xts_aes128_encrypt_message(&s->key, kTweak, len, s->out, in);
  };
}

struct Envelope {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 32];
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

qbench::Run envelope_xts() {
  auto s = std::make_shared<Envelope>();
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    // Made on the first call, not while the program's statics are set up.
    if (s->ctx == nullptr) {
      s->cipher = EVP_CIPHER_fetch(nullptr, "AES-128-XTS", nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex2(s->ctx, s->cipher, kXtsKey, nullptr, nullptr);
    }
    EVP_EncryptInit_ex2(s->ctx, nullptr, nullptr, kTweak, nullptr);
    int n = 0, f = 0;
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
  };
}

void register_all() {
  qbench::add("AES-128-XTS", "modes", raw_xts());
  qbench::add("AES-128-XTS", "envelope", envelope_xts());
  qbench::add("AES-128-XTS", "nettle", nettle_xts());
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
