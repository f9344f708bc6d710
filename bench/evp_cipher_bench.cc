// The envelope's cost over the raw cipher modes: AES-128 and AES-256 in
// CBC and CTR through a cipher context (initialised once, then update and
// final per message; and initialised again for every message, with the
// cipher kept and with it given again), beside the mode functions over the
// AES core and Nettle's, at 64 B, 1 KiB and 16 KiB. CBC runs without
// padding so every variant encrypts the same number of blocks.
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/ctr.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/korvane/aes.h"
#include "include/korvane/evp.h"
#include "include/korvane/modes.h"

namespace {

constexpr size_t kLargest = 16 * 1024;

const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const uint8_t kIv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

void aes_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}

struct Raw {
  AES_KEY key;
  uint8_t out[kLargest + 16];
};

qbench::Run raw_mode(int bits, bool ctr) {
  auto s = std::make_shared<Raw>();
  AES_set_encrypt_key(kKey, bits, &s->key);
  if (ctr) {
    return [s](const uint8_t *in, size_t len, uint8_t *) {
      uint8_t iv[16], ecount[16];
      unsigned int num = 0;
      std::memcpy(iv, kIv, 16);
      CRYPTO_ctr128_encrypt(in, s->out, len, &s->key, iv, ecount, &num, aes_block);
    };
  }
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    uint8_t iv[16];
    std::memcpy(iv, kIv, 16);
    CRYPTO_cbc128_encrypt(in, s->out, len, &s->key, iv, aes_block);
  };
}

template <class Ctx>
struct Peer {
  Ctx ctx;
  uint8_t out[kLargest + 16];
};

template <class Ctx, void (*SetKey)(Ctx *, const uint8_t *), void (*Encrypt)(const Ctx *, size_t, uint8_t *, const uint8_t *)>
qbench::Run nettle_mode(bool ctr) {
  auto s = std::make_shared<Peer<Ctx>>();
  SetKey(&s->ctx, kKey);
  auto block = [](const void *c, size_t len, uint8_t *dst, const uint8_t *src) {
    Encrypt(static_cast<const Ctx *>(c), len, dst, src);
  };
  return [s, block, ctr](const uint8_t *in, size_t len, uint8_t *) {
    uint8_t iv[16];
    std::memcpy(iv, kIv, 16);
    if (ctr)
      ctr_crypt(&s->ctx, block, 16, iv, len, s->out, in);
    else
      cbc_encrypt(&s->ctx, block, 16, iv, len, s->out, in);
  };
}

// How a message starts on the context: not at all (the running state goes
// on), by initialising again with the cipher it holds, or by handing the
// cipher over again.
enum class Start { Reused, Reinit, NewCipher };

struct Envelope {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 32];
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

qbench::Run envelope(const std::string &name, Start start) {
  auto s = std::make_shared<Envelope>();
  return [s, name, start](const uint8_t *in, size_t len, uint8_t *) {
    // Made on the first call, not while the program's statics are set up.
    if (s->ctx == nullptr) {
      s->cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, kIv, nullptr);
      EVP_CIPHER_CTX_set_padding(s->ctx, 0);
    }
    if (start == Start::Reinit) EVP_EncryptInit_ex2(s->ctx, nullptr, kKey, kIv, nullptr);
    if (start == Start::NewCipher) EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, kIv, nullptr);
    int n = 0, f = 0;
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
  };
}

void register_all() {
  for (int bits : {128, 256}) {
    for (bool ctr : {false, true}) {
      const std::string name = "AES-" + std::to_string(bits) + (ctr ? "-CTR" : "-CBC");
      qbench::add(name, "modes", raw_mode(bits, ctr));
      qbench::add(name, "envelope", envelope(name, Start::Reused));
      qbench::add(name, "envelope-reinit", envelope(name, Start::Reinit));
      qbench::add(name, "envelope-new-cipher", envelope(name, Start::NewCipher));
      qbench::add(name, "nettle",
                  bits == 128 ? nettle_mode<aes128_ctx, aes128_set_encrypt_key, aes128_encrypt>(ctr)
                              : nettle_mode<aes256_ctx, aes256_set_encrypt_key, aes256_encrypt>(ctr));
    }
  }
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
