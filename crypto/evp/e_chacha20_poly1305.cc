// The built-in ChaCha20-Poly1305 record: a 256-bit key, a nonce of up to 12
// bytes (12 unless control 9 says otherwise) and a 16-byte tag, with the
// one-call TLS record of control 22. Its state is allocated by control 0,
// the AEAD data followed by the Poly1305 state in one block, which control
// 8 copies whole and the clean-up wipes whole.
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/chacha_aead.h"
#include "include/internal/err.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
namespace aead = krvn::chacha_aead;

typedef KRVN_CHACHA_STREAM EVP_CHACHA_KEY;

typedef struct {
  EVP_CHACHA_KEY key;
  uint32_t nonce[3];
  unsigned char tag[16];
  unsigned char tls_aad[16];
  uint64_t aad_len;
  uint64_t text_len;
  int aad_pending;
  int mac_inited;
  int tag_len;
  int nonce_len;
  unsigned int tls_payload_length;
} EVP_CHACHA_AEAD_CTX;

constexpr size_t kPolyOffset = (sizeof(EVP_CHACHA_AEAD_CTX) + alignof(POLY1305) - 1) & ~(alignof(POLY1305) - 1);

size_t state_size() { return kPolyOffset + krvn_poly1305_ctx_size(); }

EVP_CHACHA_AEAD_CTX *aead_data(const EVP_CIPHER_CTX *ctx) {
  return krvn::evp::legacy_state<EVP_CHACHA_AEAD_CTX>(ctx);
}

POLY1305 *poly_of(EVP_CHACHA_AEAD_CTX *actx) {
  return reinterpret_cast<POLY1305 *>(reinterpret_cast<unsigned char *>(actx) + kPolyOffset);
}

// A nonce shorter than 12 bytes is padded with zeros on the left; the
// block counter starts at 0.
int chacha20_poly1305_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
  EVP_CHACHA_AEAD_CTX *actx = aead_data(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (actx == nullptr) return 0;
  aead::restart(*actx);
  if (key != nullptr) krvn_chacha_stream_set_key(&actx->key, key);
  if (iv != nullptr) {
    unsigned char block[16] = {};
    const auto n = static_cast<size_t>(actx->nonce_len);
    std::memcpy(block + sizeof block - n, iv, n);
    krvn_chacha_stream_set_iv(&actx->key, block);
    aead::keep_nonce(*actx, actx->key);
  }
  return 1;
}

// A byte count, or -1. A TLS record counts its tag in both directions:
// the caller takes it off a decrypted record.
int chacha20_poly1305_do_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_CHACHA_AEAD_CTX *actx = aead_data(ctx);
  if (actx == nullptr) return -1;
  size_t written = 0;
  if (!aead::step(*actx, &actx->key, poly_of(actx), ctx->encrypt != 0, out, &written, in, len)) return -1;
  return static_cast<int>(len);
}

int chacha20_poly1305_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  EVP_CHACHA_AEAD_CTX *actx = aead_data(ctx);
  if (type == EVP_CTRL_INIT) {
    if (actx == nullptr) {
      actx = static_cast<EVP_CHACHA_AEAD_CTX *>(KRVN_zalloc(state_size()));
      KRVN_RAISE_RETURN_IF(actx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
      ctx->cipher_data = actx;
    }
    aead::restart(*actx);
    actx->tag_len = 0;
    actx->nonce_len = static_cast<int>(aead::kNonceLen);
    std::memset(actx->tls_aad, 0, sizeof actx->tls_aad);
    return 1;
  }
  if (type == EVP_CTRL_COPY) {
    if (actx != nullptr) {
      void *copy = KRVN_malloc(state_size());
      KRVN_RAISE_RETURN_IF(copy == nullptr, ERR_LIB_EVP, EVP_R_COPY_ERROR, 0);
      std::memcpy(copy, actx, state_size());
      static_cast<EVP_CIPHER_CTX *>(ptr)->cipher_data = copy;
    }
    return 1;
  }
  // Every other control works on the state control 0 made.
  if (actx == nullptr) return 0;
  switch (type) {
    case EVP_CTRL_GET_IVLEN:
      *static_cast<int *>(ptr) = actx->nonce_len;
      return 1;
    case EVP_CTRL_AEAD_SET_IVLEN:
      if (arg < 1 || arg > static_cast<int>(aead::kNonceLen)) return 0;
      actx->nonce_len = arg;
      return 1;
    case EVP_CTRL_AEAD_SET_IV_FIXED:
      if (arg != static_cast<int>(aead::kNonceLen)) return 0;
      return aead::set_fixed_iv(*actx, &actx->key, static_cast<const unsigned char *>(ptr), aead::kNonceLen) ? 1 : 0;
    case EVP_CTRL_AEAD_SET_TAG:
      if (arg < 1 || arg > static_cast<int>(aead::kTagLen)) return 0;
      if (ptr != nullptr) {
        std::memcpy(actx->tag, ptr, static_cast<size_t>(arg));
        actx->tag_len = arg;
      }
      return 1;
    case EVP_CTRL_AEAD_GET_TAG:
      if (arg < 1 || arg > static_cast<int>(aead::kTagLen) || ctx->encrypt == 0) return 0;
      std::memcpy(ptr, actx->tag, static_cast<size_t>(arg));
      return 1;
    case EVP_CTRL_AEAD_TLS1_AAD:
      if (arg != static_cast<int>(aead::kTlsHeaderLen)) return 0;
      return static_cast<int>(aead::set_tls_header(*actx, &actx->key, ctx->encrypt != 0,
                                                   static_cast<const unsigned char *>(ptr), aead::kTlsHeaderLen));
    case EVP_CTRL_AEAD_SET_MAC_KEY:
      return 1;
    default:
      return -1;
  }
}

// The envelope frees the state; it holds keys and keystream.
int chacha20_poly1305_cleanup(EVP_CIPHER_CTX *ctx) {
  if (ctx->cipher_data != nullptr) KORVANE_cleanse(ctx->cipher_data, state_size());
  return 1;
}

constexpr int kChaCha20Poly1305Nid = 1018;

const EVP_CIPHER kChaCha20Poly1305 = legacy_cipher_record(
    kChaCha20Poly1305Nid, 1, 32, 12,
    EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_CUSTOM_COPY |
        EVP_CIPH_CTRL_INIT | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV,
    {chacha20_poly1305_init_key, chacha20_poly1305_do_cipher, chacha20_poly1305_ctrl, chacha20_poly1305_cleanup}, 0);

}  // namespace

const EVP_CIPHER *EVP_chacha20_poly1305(void) { return &kChaCha20Poly1305; }
