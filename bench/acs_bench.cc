// ARIA, Camellia and SM4 through the envelope's provider ciphers at 64 B,
// 1 KiB and 16 KiB: CBC for each, GCM for ARIA and SM4, SM4-XTS by data
// unit; Camellia-128-CBC beside Nettle (which has neither ARIA nor SM4).
#include <nettle/camellia.h>
#include <nettle/cbc.h>

#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/korvane/evp.h"

namespace {

constexpr size_t kLargest = 16 * 1024;
const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const uint8_t kIv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

struct Envelope {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 32];
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

// One message per call: a new IV on the keyed context, the data, final.
qbench::Run envelope(const std::string &name) {
  auto s = std::make_shared<Envelope>();
  return [s, name](const uint8_t *in, size_t len, uint8_t *) {
    // Made on the first call, not while the program's statics are set up.
    if (s->ctx == nullptr) {
      s->cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, nullptr, nullptr);
      EVP_CIPHER_CTX_set_padding(s->ctx, 0);
    }
    EVP_EncryptInit_ex2(s->ctx, nullptr, nullptr, kIv, nullptr);
    int n = 0, f = 0;
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
  };
}

struct NettleCbc {
  camellia128_ctx key;
  uint8_t iv[16];
  uint8_t out[kLargest];
};

qbench::Run nettle_camellia_cbc() {
  auto s = std::make_shared<NettleCbc>();
  camellia128_set_encrypt_key(&s->key, kKey);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    std::copy(kIv, kIv + 16, s->iv);
    cbc_encrypt(&s->key, reinterpret_cast<nettle_cipher_func *>(camellia128_crypt), 16, s->iv, len, s->out, in);
  };
}

void register_all() {
  qbench::add("CAMELLIA-128-CBC", "envelope", envelope("CAMELLIA-128-CBC"));
  qbench::add("CAMELLIA-128-CBC", "nettle", nettle_camellia_cbc());
  for (const char *name : {"ARIA-128-CBC", "SM4-CBC", "ARIA-128-GCM", "SM4-GCM", "SM4-XTS"})
    qbench::add(name, "envelope", envelope(name));
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
