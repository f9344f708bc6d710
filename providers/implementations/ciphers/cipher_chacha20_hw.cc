// The ChaCha20 method table: key and IV set-up into the keystream
// position, and the run of the stream over it.
#include "providers/implementations/ciphers/cipher_chacha20.h"

namespace {

KRVN_CHACHA_STREAM *stream_of(PROV_CIPHER_CTX *ctx) { return &reinterpret_cast<PROV_CHACHA20_CTX *>(ctx)->stream; }

// Without a key the counter stays; pending keystream goes either way.
int chacha20_initkey(PROV_CIPHER_CTX *ctx, const uint8_t *key, size_t) {
  KRVN_CHACHA_STREAM *st = stream_of(ctx);
  if (key != nullptr)
    krvn_chacha_stream_set_key(st, key);
  else
    st->partial_len = 0;
  return 1;
}

int chacha20_initiv(PROV_CIPHER_CTX *ctx) {
  KRVN_CHACHA_STREAM *st = stream_of(ctx);
  if (ctx->iv_set)
    krvn_chacha_stream_set_iv(st, ctx->initial_iv);
  else
    st->partial_len = 0;
  return 1;
}

int chacha20_cipher(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn_chacha_stream_xor(stream_of(ctx), out, in, len);
  return 1;
}

constexpr PROV_CIPHER_HW_CHACHA20 kChaCha20 = {{chacha20_initkey, chacha20_cipher, nullptr}, chacha20_initiv};

}  // namespace

extern "C" const PROV_CIPHER_HW *krvn_prov_cipher_hw_chacha20(size_t) { return &kChaCha20.base; }
