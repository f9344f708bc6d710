// The ChaCha20-Poly1305 method table: key and nonce set-up through the
// inner ChaCha20 context, the AEAD steps, and the TLS record settings.
#include "include/internal/chacha_aead.h"
#include "providers/implementations/ciphers/cipher_chacha20_poly1305.h"

namespace {

namespace aead = krvn::chacha_aead;

// The cast is valid because base is the first member, so the frame's pointer and the whole record
// share one address.
PROV_CHACHA20_POLY1305_CTX *aead_of(PROV_CIPHER_CTX *ctx) {
  return reinterpret_cast<PROV_CHACHA20_POLY1305_CTX *>(ctx);
}

using InitFn = int (*)(void *, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM[]);

InitFn inner_init(const PROV_CIPHER_CTX *ctx) { return ctx->encrypting ? krvn_chacha20_einit : krvn_chacha20_dinit; }

// Only the key goes to the inner context: the null IV of length 0 leaves the nonce to
// chacha20_poly1305_initiv. The restart comes first, so the old message state does not carry over
// to the new key.
int chacha20_poly1305_initkey(PROV_CIPHER_CTX *bctx, const uint8_t *key, size_t keylen) {
  PROV_CHACHA20_POLY1305_CTX *ctx = aead_of(bctx);
  aead::restart(*ctx);
  return inner_init(bctx)(&ctx->chacha, key, keylen, nullptr, 0, nullptr);
}

// The 12-byte nonce follows a block counter of 0.
int chacha20_poly1305_initiv(PROV_CIPHER_CTX *bctx) {
  PROV_CHACHA20_POLY1305_CTX *ctx = aead_of(bctx);
  aead::restart(*ctx);
  unsigned char iv[16] = {};
  std::memcpy(iv + 4, bctx->initial_iv, aead::kNonceLen);
  const int ret = inner_init(bctx)(&ctx->chacha, nullptr, 0, iv, sizeof iv, nullptr);
  // This must follow the inner initialisation, which is what hands the new IV to the stream that
  // keep_nonce is given.
  aead::keep_nonce(*ctx, ctx->chacha.stream);
  bctx->iv_set = 1;
  return ret;
}

// The answer is a byte count narrowed to int, not a plain 1 as in the entries below.
int chacha20_poly1305_tls_init(PROV_CIPHER_CTX *bctx, unsigned char *aad, size_t alen) {
  PROV_CHACHA20_POLY1305_CTX *ctx = aead_of(bctx);
  return static_cast<int>(aead::set_tls_header(*ctx, &ctx->chacha.stream, bctx->encrypting, aad, alen));
}

int chacha20_poly1305_tls_iv_set_fixed(PROV_CIPHER_CTX *bctx, unsigned char *fixed, size_t flen) {
  PROV_CHACHA20_POLY1305_CTX *ctx = aead_of(bctx);
  return aead::set_fixed_iv(*ctx, &ctx->chacha.stream, fixed, flen) ? 1 : 0;
}

int chacha20_poly1305_aead_cipher(PROV_CIPHER_CTX *bctx, unsigned char *out, size_t *outl, const unsigned char *in,
                                  size_t len) {
  PROV_CHACHA20_POLY1305_CTX *ctx = aead_of(bctx);
  return aead::step(*ctx, &ctx->chacha.stream, &ctx->poly1305, bctx->encrypting, out, outl, in, len) ? 1 : 0;
}

// The inner braces fill base. Its bulk cipher and copy entries are null, so data must go through
// aead_cipher, never through the frame's hw->cipher.
constexpr PROV_CIPHER_HW_CHACHA20_POLY1305 kChaCha20Poly1305 = {
    {chacha20_poly1305_initkey, nullptr, nullptr}, chacha20_poly1305_aead_cipher, chacha20_poly1305_initiv,
    chacha20_poly1305_tls_init, chacha20_poly1305_tls_iv_set_fixed};

}  // namespace

// One table serves whatever key size is asked for. Since base is first, its address is also that
// of the full table.
extern "C" const PROV_CIPHER_HW *krvn_prov_cipher_hw_chacha20_poly1305(size_t) { return &kChaCha20Poly1305.base; }
