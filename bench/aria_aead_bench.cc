// ARIA-128-GCM and ARIA-128-CCM per message (key kept, new nonce, data,
// tag): the built-in records on the legacy path (an application-built
// duplicate), the provider ciphers through the envelope, and Nettle's GCM
// and CCM over the toolkit's ARIA block routine (Nettle has no ARIA of its
// own), at 16 B, 64 B, 1 KiB and 16 KiB.
#include <nettle/ccm.h>
#include <nettle/gcm.h>

#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/internal/aria.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"

namespace {

// Times one whole AEAD message per call, from new nonce to finished tag, for ARIA-128 in GCM and
// CCM. Each factory returns a closure that holds its state through a shared pointer, so the four
// input sizes of a row reuse one key schedule and one output buffer. The envelope closures build
// their context on the first call, while the Nettle ones are keyed as the rows are registered.
// Registration runs from the static initialiser at the end.
constexpr size_t kLargest = 16 * 1024;
const std::vector<size_t> kAeadSizes = {16, 64, 1024, 16 * 1024};

const uint8_t kKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                          0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const uint8_t kNonce[12] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab};
// CCM's nonce and length field share 15 bytes, so 7 nonce bytes leave 8 for the message length;
// kNonce gives its first 7.
constexpr int kCcmNonce = 7, kCcmTag = 12;

struct Buffers {
  uint8_t out[kLargest + 16];
  uint8_t tag[16];
};

struct Context : Buffers {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  bool ready = false;
  ~Context() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

// One message through a context keyed once; CCM states its length first
// and its tag length before the key.
qbench::Run envelope(const std::string &name, bool legacy) {
  auto s = std::make_shared<Context>();
  return [s, name, legacy](const uint8_t *in, size_t len, uint8_t *) {
    const bool ccm = name.find("CCM") != std::string::npos;
    if (!s->ready) {
      s->ready = true;
      KORVANE_init_crypto(0, nullptr);
      const EVP_CIPHER *builtin = ccm ? EVP_aria_128_ccm() : EVP_aria_128_gcm();
      // Either way the destructor frees the result, a duplicate of the built-in record or a
      // fetched cipher.
      s->cipher = legacy ? EVP_CIPHER_meth_dup(builtin) : EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      // The cipher comes first, without a key, so that the CCM lengths are in place when the key
      // arrives.
      EVP_EncryptInit_ex(s->ctx, s->cipher, nullptr, nullptr, nullptr);
      if (ccm) {
        EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_SET_IVLEN, kCcmNonce, nullptr);
        EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_SET_TAG, kCcmTag, nullptr);
      }
      EVP_EncryptInit_ex(s->ctx, nullptr, nullptr, kKey, nullptr);
    }
    int n = 0, f = 0;
    // A null cipher and key keep what is set; the nonce alone starts the new message.
    EVP_EncryptInit_ex(s->ctx, nullptr, nullptr, nullptr, kNonce);
    if (ccm) EVP_EncryptUpdate(s->ctx, nullptr, &n, nullptr, static_cast<int>(len));
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
    EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_GET_TAG, ccm ? kCcmTag : 16, s->tag);
  };
}

void aria_blocks(const void *key, size_t length, uint8_t *dst, const uint8_t *src) {
  // The length must be whole blocks: 32 bytes take two steps, at 0 and 16.
  for (size_t i = 0; i < length; i += 16) krvn_aria_encrypt(src + i, dst + i, static_cast<const ARIA_KEY *>(key));
}

struct NettleGcm : Buffers {
  ARIA_KEY ks;
  gcm_key key;
  gcm_ctx ctx;
};

qbench::Run nettle_gcm() {
  auto s = std::make_shared<NettleGcm>();
  krvn_aria_set_encrypt_key(kKey, 128, &s->ks);
  // The hash key is derived by encrypting under ks, so the schedule has to be set first.
  gcm_set_key(&s->key, &s->ks, aria_blocks);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    gcm_set_iv(&s->ctx, &s->key, sizeof kNonce, kNonce);
    gcm_encrypt(&s->ctx, &s->key, &s->ks, aria_blocks, len, s->out, in);
    gcm_digest(&s->ctx, &s->key, &s->ks, aria_blocks, 16, s->tag);
  };
}

struct NettleCcm : Buffers {
  ARIA_KEY ks;
  ccm_ctx ctx;
};

qbench::Run nettle_ccm() {
  auto s = std::make_shared<NettleCcm>();
  krvn_aria_set_encrypt_key(kKey, 128, &s->ks);
  return [s](const uint8_t *in, size_t len, uint8_t *) {
    // CCM binds the lengths into its first block: no associated data, len bytes of text, a 12-byte
    // tag.
    ccm_set_nonce(&s->ctx, &s->ks, aria_blocks, kCcmNonce, kNonce, 0, len, kCcmTag);
    ccm_encrypt(&s->ctx, &s->ks, aria_blocks, len, s->out, in);
    ccm_digest(&s->ctx, &s->ks, aria_blocks, kCcmTag, s->tag);
  };
}

void register_all() {
  qbench::add("ARIA-128-GCM", "record", envelope("ARIA-128-GCM", true), kAeadSizes);
  qbench::add("ARIA-128-GCM", "provider", envelope("ARIA-128-GCM", false), kAeadSizes);
  qbench::add("ARIA-128-GCM", "nettle-modes", nettle_gcm(), kAeadSizes);
  qbench::add("ARIA-128-CCM", "record", envelope("ARIA-128-CCM", true), kAeadSizes);
  qbench::add("ARIA-128-CCM", "provider", envelope("ARIA-128-CCM", false), kAeadSizes);
  qbench::add("ARIA-128-CCM", "nettle-modes", nettle_ccm(), kAeadSizes);
}

// Must stay below kAeadSizes, since statics of one file are constructed in the order they are
// defined.
[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
