// The built-in AES-CCM records: the total length before any AAD, the data
// in one call per message, the tag fetched by control 16 after encryption
// and checked inside the data call when decrypting. After control 22 the
// context takes TLS records, each in one call.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// TLS record: 8-byte explicit IV, payload, M-byte tag; the 4-byte fixed
// part of the nonce comes from control 18.
constexpr int kTlsFixedIv = 4;

EVP_AES_CCM_CTX *ccm_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_CCM_CTX>(ctx); }

size_t nonce_length(const EVP_AES_CCM_CTX *cctx) { return static_cast<size_t>(15 - cctx->L); }

int ccm_set_l(EVP_AES_CCM_CTX *cctx, int arg) {
  if (arg < 2 || arg > 8) return 0;
  cctx->L = arg;
  return 1;
}

int ccm_set_tag(EVP_AES_CCM_CTX *cctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
  if ((arg & 1) != 0 || arg < 4 || arg > 16) return 0;
  if (ctx->encrypt != 0 && ptr != nullptr) return 0;
  if (ptr != nullptr) {
    cctx->tag_set = 1;
    std::memcpy(ctx->buf, ptr, static_cast<size_t>(arg));
  }
  cctx->M = arg;
  return 1;
}

int ccm_get_tag(EVP_AES_CCM_CTX *cctx, const EVP_CIPHER_CTX *ctx, int arg, void *ptr) {
  if (ctx->encrypt == 0 || cctx->tag_set == 0) return 0;
  if (CRYPTO_ccm128_tag(&cctx->ccm, static_cast<unsigned char *>(ptr), static_cast<size_t>(arg)) == 0) return 0;
  cctx->tag_set = 0;
  cctx->iv_set = 0;
  cctx->len_set = 0;
  return 1;
}

int ccm_tls1_aad(EVP_AES_CCM_CTX *cctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
  if (arg != kAesTlsHeader) return 0;
  std::memcpy(ctx->buf, ptr, kAesTlsHeader);
  cctx->tls_aad_len = kAesTlsHeader;
  if (aes_tls_payload_length(ctx->buf, ctx->encrypt, cctx->M) < 0) return 0;
  return cctx->M;
}

int aes_ccm_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  EVP_AES_CCM_CTX *cctx = ccm_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      cctx->key_set = 0;
      cctx->iv_set = 0;
      cctx->tag_set = 0;
      cctx->len_set = 0;
      cctx->L = 8;
      cctx->M = 12;
      cctx->tls_aad_len = -1;
      return 1;
    case EVP_CTRL_GET_IVLEN:
      *static_cast<int *>(ptr) = 15 - cctx->L;
      return 1;
    case EVP_CTRL_AEAD_SET_IVLEN:
      // 7..13 nonce bytes are the lengths of field L = 8..2.
      return ccm_set_l(cctx, arg >= 7 && arg <= 13 ? 15 - arg : 0);
    case EVP_CTRL_CCM_SET_L:
      return ccm_set_l(cctx, arg);
    case EVP_CTRL_AEAD_SET_TAG:
      return ccm_set_tag(cctx, ctx, arg, ptr);
    case EVP_CTRL_AEAD_GET_TAG:
      return ccm_get_tag(cctx, ctx, arg, ptr);
    case EVP_CTRL_AEAD_SET_IV_FIXED:
      if (arg != kTlsFixedIv) return 0;
      std::memcpy(ctx->iv, ptr, kTlsFixedIv);
      return 1;
    case EVP_CTRL_AEAD_TLS1_AAD:
      return ccm_tls1_aad(cctx, ctx, arg, ptr);
    case EVP_CTRL_COPY: {
      EVP_AES_CCM_CTX *dst = ccm_state(static_cast<EVP_CIPHER_CTX *>(ptr));
      if (dst->ccm.key != nullptr) {
        if (dst->ccm.key != &cctx->ks) return 0;
        dst->ccm.key = &dst->ks;
      }
      return 1;
    }
    default:
      return -1;
  }
}

int aes_ccm_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
  if (key == nullptr && iv == nullptr) return 1;
  EVP_AES_CCM_CTX *cctx = ccm_state(ctx);
  if (key != nullptr) {
    const int bits = aes_aead_key_bits(ctx);
    if (bits == 0) return 0;
    const krvn_aes_path &path = krvn_aes_current_path();
    path.set_encrypt_key(key, bits, &cctx->ks);
    CRYPTO_ccm128_init(&cctx->ccm, static_cast<unsigned int>(cctx->M), static_cast<unsigned int>(cctx->L),
                       &cctx->ks, path.encrypt);
    cctx->key_set = 1;
  }
  if (iv != nullptr) {
    std::memcpy(ctx->iv, iv, nonce_length(cctx));
    cctx->iv_set = 1;
  }
  return 1;
}

// The computed tag against the expected one; a mismatch or a failed
// decryption leaves no plaintext behind.
int ccm_decrypt_checked(EVP_AES_CCM_CTX *cctx, unsigned char *out, const unsigned char *in, size_t len,
                        const unsigned char *expected) {
  int rv = -1;
  if (CRYPTO_ccm128_decrypt(&cctx->ccm, in, out, len) == 0) {
    unsigned char tag[16];
    const size_t m = static_cast<size_t>(cctx->M);
    if (CRYPTO_ccm128_tag(&cctx->ccm, tag, m) == m && CRYPTO_memcmp(tag, expected, m) == 0) rv = 0;
    KORVANE_cleanse(tag, sizeof tag);
  }
  if (rv != 0) KORVANE_cleanse(out, len);
  return rv;
}

int aes_ccm_tls_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_CCM_CTX *cctx = ccm_state(ctx);
  const size_t m = static_cast<size_t>(cctx->M);
  if (out != in || len < kAesTlsExplicitIv + m) return -1;
  // The record's sequence number is its explicit IV.
  if (ctx->encrypt != 0) std::memcpy(out, ctx->buf, kAesTlsExplicitIv);
  std::memcpy(ctx->iv + kTlsFixedIv, out, kAesTlsExplicitIv);
  const size_t payload_len = len - kAesTlsExplicitIv - m;
  unsigned char *payload = out + kAesTlsExplicitIv;
  if (CRYPTO_ccm128_setiv(&cctx->ccm, ctx->iv, nonce_length(cctx), payload_len) != 0) return -1;
  CRYPTO_ccm128_aad(&cctx->ccm, ctx->buf, static_cast<size_t>(cctx->tls_aad_len));
  if (ctx->encrypt != 0) {
    if (CRYPTO_ccm128_encrypt(&cctx->ccm, payload, payload, payload_len) != 0) return -1;
    if (CRYPTO_ccm128_tag(&cctx->ccm, payload + payload_len, m) == 0) return -1;
    return static_cast<int>(len);
  }
  if (ccm_decrypt_checked(cctx, payload, payload, payload_len, payload + payload_len) != 0) return -1;
  return static_cast<int>(payload_len);
}

int aes_ccm_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_CCM_CTX *cctx = ccm_state(ctx);
  if (cctx->key_set == 0) return -1;
  if (cctx->tls_aad_len >= 0) return aes_ccm_tls_cipher(ctx, out, in, len);
  // CCM has nothing left to give at the end.
  if (in == nullptr && out != nullptr) return 0;
  if (cctx->iv_set == 0) return -1;
  if (in == nullptr) {
    if (CRYPTO_ccm128_setiv(&cctx->ccm, ctx->iv, nonce_length(cctx), len) != 0) return -1;
    cctx->len_set = 1;
    return static_cast<int>(len);
  }
  if (out == nullptr) {
    // The message length goes into the first block, ahead of the AAD.
    if (cctx->len_set == 0 && len != 0) return -1;
    CRYPTO_ccm128_aad(&cctx->ccm, in, len);
    return static_cast<int>(len);
  }
  if (ctx->encrypt == 0 && cctx->tag_set == 0) return -1;
  if (cctx->len_set == 0) {
    if (CRYPTO_ccm128_setiv(&cctx->ccm, ctx->iv, nonce_length(cctx), len) != 0) return -1;
    cctx->len_set = 1;
  }
  if (ctx->encrypt != 0) {
    if (CRYPTO_ccm128_encrypt(&cctx->ccm, in, out, len) != 0) return -1;
    cctx->tag_set = 1;
    return static_cast<int>(len);
  }
  const int rv = ccm_decrypt_checked(cctx, out, in, len, ctx->buf) == 0 ? static_cast<int>(len) : -1;
  cctx->iv_set = 0;
  cctx->tag_set = 0;
  cctx->len_set = 0;
  return rv;
}

constexpr EVP_CIPHER ccm(int nid, int key_len) {
  return legacy_cipher_record(nid, 1, key_len, 12, kAesAeadFlags | EVP_CIPH_CCM_MODE,
                              {aes_ccm_init_key, aes_ccm_cipher, aes_ccm_ctrl, nullptr}, sizeof(EVP_AES_CCM_CTX));
}

const EVP_CIPHER kAes128Ccm = ccm(896, 16);
const EVP_CIPHER kAes192Ccm = ccm(899, 24);
const EVP_CIPHER kAes256Ccm = ccm(902, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_ccm(void) { return &kAes128Ccm; }
const EVP_CIPHER *EVP_aes_192_ccm(void) { return &kAes192Ccm; }
const EVP_CIPHER *EVP_aes_256_ccm(void) { return &kAes256Ccm; }

}  // extern "C"
