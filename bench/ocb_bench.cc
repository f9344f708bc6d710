// AES-128-OCB sealed through a cipher context (the key set once; per
// message a new nonce, the data, the final call and the tag) beside the
// OCB mode functions over the same AES path, at 64 B, 1 KiB and 16 KiB.
// The host's Nettle has no OCB, so there is no third row.
#include <memory>

#include "bench/bench_support.h"
#include "include/internal/aes_path.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/modes.h"

namespace {

constexpr size_t kLargest = 16 * 1024;

const uint8_t kKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                          0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const uint8_t kNonce[12] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab};

struct RawOcb {
  AES_KEY enc, dec;
  OCB128_CONTEXT ocb;
  bool keyed = false;
  uint8_t out[kLargest + 16];
  uint8_t tag[16];
  ~RawOcb() { CRYPTO_ocb128_cleanup(&ocb); }
};

qbench::Run raw_ocb() {
  auto s = std::make_shared<RawOcb>();
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    // Keyed on the first call, once the library's start has read the
    // machine's capabilities.
    if (!s->keyed) {
      s->keyed = true;
      KORVANE_init_crypto(0, nullptr);
      const krvn_aes_path &path = krvn_aes_current_path();
      path.set_encrypt_key(kKey, 128, &s->enc);
      path.set_decrypt_key(kKey, 128, &s->dec);
      CRYPTO_ocb128_init(&s->ocb, &s->enc, &s->dec, path.encrypt, path.decrypt, nullptr);
    }
    CRYPTO_ocb128_setiv(&s->ocb, kNonce, sizeof kNonce, 16);
    CRYPTO_ocb128_encrypt(&s->ocb, in, s->out, len);
    CRYPTO_ocb128_tag(&s->ocb, s->tag, 16);
  };
}

struct Envelope {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 16];
  uint8_t tag[16];
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

qbench::Run envelope_ocb() {
  auto s = std::make_shared<Envelope>();
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    // Made on the first run, not while the program's statics are set up.
    if (s->ctx == nullptr) {
      s->cipher = EVP_CIPHER_fetch(nullptr, "AES-128-OCB", nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, kNonce, nullptr);
    }
    int n = 0, f = 0;
    EVP_EncryptInit_ex2(s->ctx, nullptr, nullptr, kNonce, nullptr);
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
    EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_GET_TAG, 16, s->tag);
  };
}

void register_all() {
  qbench::add("AES-128-OCB", "modes", raw_ocb());
  qbench::add("AES-128-OCB", "envelope", envelope_ocb());
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
