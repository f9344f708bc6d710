// The built-in ChaCha20 record: a 256-bit key and a 16-byte IV (a 32-bit
// block counter, then the 96-bit nonce), the keystream position kept in the
// context's state between calls.
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/chacha_stream.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

typedef KRVN_CHACHA_STREAM EVP_CHACHA_KEY;

EVP_CHACHA_KEY *chacha_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_CHACHA_KEY>(ctx); }

int chacha_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
  EVP_CHACHA_KEY *st = chacha_state(ctx);
  if (key != nullptr) krvn_chacha_stream_set_key(st, key);
  if (iv != nullptr) krvn_chacha_stream_set_iv(st, iv);
  st->partial_len = 0;
  return 1;
}

int chacha_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn_chacha_stream_xor(chacha_state(ctx), out, in, len);
  return 1;
}

constexpr int kChaCha20Nid = 1019;

const EVP_CIPHER kChaCha20 =
    legacy_cipher_record(kChaCha20Nid, 1, 32, 16, EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV,
                         {chacha_init_key, chacha_cipher, nullptr, nullptr}, sizeof(EVP_CHACHA_KEY));

}  // namespace

const EVP_CIPHER *EVP_chacha20(void) { return &kChaCha20; }
