// The built-in RC4-HMAC-MD5 record of the TLS RC4-MD5 suites. Outside a TLS
// record it is plain RC4. Control 22 hands over a record's 13-byte MAC
// header; the next call then covers that record's payload and its 16-byte
// MAC, which encryption appends and decryption checks.
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/rc4_hmac_md5.h"
#include "include/korvane/evp.h"

namespace {

namespace rc4md5 = krvn::rc4md5;
using krvn::evp::legacy_state;

constexpr uint32_t kNoRecord = ~uint32_t{0};

struct Rc4Md5State {
  RC4_KEY ks;
  rc4md5::MacState mac;
  uint32_t payload_length;
};

Rc4Md5State *state(EVP_CIPHER_CTX *ctx) { return legacy_state<Rc4Md5State>(ctx); }

int init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  const int len = EVP_CIPHER_CTX_get_key_length(ctx);
  if (len <= 0) return 0;
  Rc4Md5State *s = state(ctx);
  RC4_set_key(&s->ks, len, key);
  rc4md5::reset(&s->mac);
  s->payload_length = kNoRecord;
  return 1;
}

int do_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Rc4Md5State *s = state(ctx);
  const uint32_t p = s->payload_length;
  if (p == kNoRecord) {
    rc4md5::stream(&s->ks, out, in, len);
    return 1;
  }
  if (len != size_t{p} + rc4md5::kMacSize) return 0;
  // A forged record leaves no length to judge the next one by.
  s->payload_length = kNoRecord;
  return rc4md5::record(&s->mac, &s->ks, EVP_CIPHER_CTX_is_encrypting(ctx) != 0, out, in, len, p);
}

int ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  Rc4Md5State *s = state(ctx);
  switch (type) {
    case EVP_CTRL_AEAD_SET_MAC_KEY:
      if (arg < 0 || (arg > 0 && ptr == nullptr)) return 0;
      rc4md5::set_key(&s->mac, static_cast<const unsigned char *>(ptr), static_cast<size_t>(arg));
      return 1;
    case EVP_CTRL_AEAD_TLS1_AAD: {
      if (arg != static_cast<int>(rc4md5::kHeaderSize) || ptr == nullptr) return -1;
      size_t payload = 0;
      if (!rc4md5::start(&s->mac, static_cast<unsigned char *>(ptr), EVP_CIPHER_CTX_is_encrypting(ctx) != 0,
                         &payload))
        return -1;
      s->payload_length = static_cast<uint32_t>(payload);
      return static_cast<int>(rc4md5::kMacSize);
    }
    default:
      return -1;
  }
}

const EVP_CIPHER kRc4HmacMd5 = krvn::evp::legacy_cipher_record(
    915, 1, 16, 0, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_FLAG_AEAD_CIPHER,
    {init_key, do_cipher, ctrl, nullptr}, sizeof(Rc4Md5State));

}  // namespace

extern "C" const EVP_CIPHER *EVP_rc4_hmac_md5(void) { return &kRc4HmacMd5; }
