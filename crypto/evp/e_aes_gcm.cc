// The built-in AES-GCM records: a message is AAD, then data, then the
// final call that makes or checks the tag; after control 22 one TLS record
// goes through in a single call with its explicit IV, payload and tag.
//
// An IV is never used for two messages: the final call of an encryption
// clears IV set, and the TLS path makes each record take a fresh
// invocation field.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// TLS record: 8-byte explicit IV, payload, 16-byte tag.
constexpr int kTlsTag = 16;
// The fixed field of a generated IV leaves at least this much to count.
constexpr int kMinInvocationField = 8;
constexpr int kMinFixedField = 4;

EVP_AES_GCM_CTX *gcm_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_GCM_CTX>(ctx); }

// The last 8 bytes of the IV as a big-endian counter; nothing carries
// beyond them.
void next_invocation(unsigned char *iv, int ivlen) {
  for (int i = ivlen - 1; i >= ivlen - 8; --i) {
    if (++iv[i] != 0) return;
  }
}

int gcm_set_ivlen(EVP_AES_GCM_CTX *gctx, EVP_CIPHER_CTX *ctx, int arg) {
  if (arg <= 0) return 0;
  // A separate buffer is always larger than the context's own IV, so an
  // IV length at or below 16 fits whichever buffer holds it.
  if (arg > EVP_MAX_IV_LENGTH && arg > gctx->ivlen) {
    if (gctx->iv != ctx->iv) KRVN_free(gctx->iv);
    gctx->iv = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(arg)));
    if (gctx->iv == nullptr) {
      // The state stays usable: back to the context's own IV.
      gctx->iv = ctx->iv;
      gctx->ivlen = ctx->cipher->iv_len;
      return 0;
    }
  }
  gctx->ivlen = arg;
  return 1;
}

int gcm_set_iv_fixed(EVP_AES_GCM_CTX *gctx, const EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
  if (arg == -1) {
    std::memcpy(gctx->iv, ptr, static_cast<size_t>(gctx->ivlen));
    gctx->iv_gen = 1;
    return 1;
  }
  if (arg < kMinFixedField || gctx->ivlen - arg < kMinInvocationField) return 0;
  std::memcpy(gctx->iv, ptr, static_cast<size_t>(arg));
  if (ctx->encrypt != 0 &&
      RAND_bytes_ex(nullptr, gctx->iv + arg, static_cast<size_t>(gctx->ivlen - arg), 0) <= 0)
    return 0;
  gctx->iv_gen = 1;
  return 1;
}

int gcm_iv_gen(EVP_AES_GCM_CTX *gctx, int arg, void *ptr) {
  if (gctx->iv_gen == 0 || gctx->key_set == 0) return 0;
  CRYPTO_gcm128_setiv(&gctx->gcm, gctx->iv, static_cast<size_t>(gctx->ivlen));
  const int n = (arg <= 0 || arg > gctx->ivlen) ? gctx->ivlen : arg;
  std::memcpy(ptr, gctx->iv + gctx->ivlen - n, static_cast<size_t>(n));
  next_invocation(gctx->iv, gctx->ivlen);
  gctx->iv_set = 1;
  return 1;
}

// The invocation field of a received record: it must fit inside the IV.
int gcm_set_iv_inv(EVP_AES_GCM_CTX *gctx, const EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
  if (gctx->iv_gen == 0 || gctx->key_set == 0 || ctx->encrypt != 0) return 0;
  if (arg < 0 || arg > gctx->ivlen) return 0;
  std::memcpy(gctx->iv + gctx->ivlen - arg, ptr, static_cast<size_t>(arg));
  CRYPTO_gcm128_setiv(&gctx->gcm, gctx->iv, static_cast<size_t>(gctx->ivlen));
  gctx->iv_set = 1;
  return 1;
}

int gcm_tls1_aad(EVP_AES_GCM_CTX *gctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
  if (arg != kAesTlsHeader) return 0;
  std::memcpy(ctx->buf, ptr, kAesTlsHeader);
  gctx->tls_aad_len = kAesTlsHeader;
  gctx->tls_enc_records = 0;
  return aes_tls_payload_length(ctx->buf, ctx->encrypt, kTlsTag) < 0 ? 0 : kTlsTag;
}

// The destination holds the source's bytes: its key and IV pointers are
// moved to its own schedule and IV.
int gcm_copy(EVP_AES_GCM_CTX *gctx, EVP_CIPHER_CTX *ctx, EVP_CIPHER_CTX *out) {
  EVP_AES_GCM_CTX *dst = gcm_state(out);
  if (dst->gcm.key != nullptr) {
    if (dst->gcm.key != &gctx->ks) return 0;
    dst->gcm.key = &dst->ks;
  }
  if (gctx->iv == ctx->iv || gctx->ivlen <= EVP_MAX_IV_LENGTH) {
    // An IV that fits the context's own buffer goes there, so that every
    // separate buffer stays larger than 16 bytes.
    if (gctx->iv != ctx->iv) std::memcpy(out->iv, gctx->iv, static_cast<size_t>(gctx->ivlen));
    dst->iv = out->iv;
    return 1;
  }
  dst->iv = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(gctx->ivlen)));
  if (dst->iv == nullptr) return 0;
  std::memcpy(dst->iv, gctx->iv, static_cast<size_t>(gctx->ivlen));
  return 1;
}

int aes_gcm_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  EVP_AES_GCM_CTX *gctx = gcm_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      gctx->key_set = 0;
      gctx->iv_set = 0;
      gctx->iv_gen = 0;
      gctx->ivlen = ctx->cipher->iv_len;
      gctx->iv = ctx->iv;
      gctx->taglen = -1;
      gctx->tls_aad_len = -1;
      return 1;
    case EVP_CTRL_GET_IVLEN:
      *static_cast<int *>(ptr) = gctx->ivlen;
      return 1;
    case EVP_CTRL_AEAD_SET_IVLEN:
      return gcm_set_ivlen(gctx, ctx, arg);
    case EVP_CTRL_AEAD_SET_TAG:
      if (arg <= 0 || arg > 16 || ctx->encrypt != 0) return 0;
      std::memcpy(ctx->buf, ptr, static_cast<size_t>(arg));
      gctx->taglen = arg;
      return 1;
    case EVP_CTRL_AEAD_GET_TAG:
      if (arg <= 0 || arg > 16 || ctx->encrypt == 0 || gctx->taglen < 0) return 0;
      std::memcpy(ptr, ctx->buf, static_cast<size_t>(arg));
      return 1;
    case EVP_CTRL_AEAD_SET_IV_FIXED:
      return gcm_set_iv_fixed(gctx, ctx, arg, ptr);
    case EVP_CTRL_GCM_IV_GEN:
      return gcm_iv_gen(gctx, arg, ptr);
    case EVP_CTRL_GCM_SET_IV_INV:
      return gcm_set_iv_inv(gctx, ctx, arg, ptr);
    case EVP_CTRL_AEAD_TLS1_AAD:
      return gcm_tls1_aad(gctx, ctx, arg, ptr);
    case EVP_CTRL_COPY:
      return gcm_copy(gctx, ctx, static_cast<EVP_CIPHER_CTX *>(ptr));
    default:
      return -1;
  }
}

int aes_gcm_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
  if (key == nullptr && iv == nullptr) return 1;
  EVP_AES_GCM_CTX *gctx = gcm_state(ctx);
  if (key != nullptr) {
    const int bits = aes_aead_key_bits(ctx);
    if (bits == 0) return 0;
    const krvn_aes_path &path = krvn_aes_current_path();
    path.set_encrypt_key(key, bits, &gctx->ks);
    CRYPTO_gcm128_init(&gctx->gcm, &gctx->ks, path.encrypt);
    // A key alone keeps an IV given before it.
    if (iv == nullptr && gctx->iv_set != 0) iv = gctx->iv;
    if (iv != nullptr) {
      CRYPTO_gcm128_setiv(&gctx->gcm, iv, static_cast<size_t>(gctx->ivlen));
      gctx->iv_set = 1;
    }
    gctx->key_set = 1;
  } else {
    if (gctx->key_set != 0)
      CRYPTO_gcm128_setiv(&gctx->gcm, iv, static_cast<size_t>(gctx->ivlen));
    else
      std::memcpy(gctx->iv, iv, static_cast<size_t>(gctx->ivlen));
    gctx->iv_set = 1;
    gctx->iv_gen = 0;
  }
  return 1;
}

// One TLS record in place; whatever the outcome the record is spent.
int aes_gcm_tls_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_GCM_CTX *gctx = gcm_state(ctx);
  if (out != in || len < static_cast<size_t>(kAesTlsExplicitIv + kTlsTag)) return -1;
  int rv = -1;
  const size_t payload_len = len - kAesTlsExplicitIv - kTlsTag;
  unsigned char *payload = out + kAesTlsExplicitIv;
  if (ctx->encrypt != 0 && ++gctx->tls_enc_records == 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_TOO_MANY_RECORDS);
  } else if (EVP_CIPHER_CTX_ctrl(ctx, ctx->encrypt != 0 ? EVP_CTRL_GCM_IV_GEN : EVP_CTRL_GCM_SET_IV_INV,
                                 kAesTlsExplicitIv, out) > 0 &&
             CRYPTO_gcm128_aad(&gctx->gcm, ctx->buf, static_cast<size_t>(gctx->tls_aad_len)) == 0) {
    if (ctx->encrypt != 0) {
      if (CRYPTO_gcm128_encrypt(&gctx->gcm, payload, payload, payload_len) == 0) {
        CRYPTO_gcm128_tag(&gctx->gcm, payload + payload_len, kTlsTag);
        rv = static_cast<int>(len);
      }
    } else if (CRYPTO_gcm128_decrypt(&gctx->gcm, payload, payload, payload_len) == 0) {
      CRYPTO_gcm128_tag(&gctx->gcm, ctx->buf, kTlsTag);
      if (CRYPTO_memcmp(ctx->buf, payload + payload_len, kTlsTag) == 0)
        rv = static_cast<int>(payload_len);
      else
        KORVANE_cleanse(payload, payload_len);
    }
  }
  gctx->iv_set = 0;
  gctx->tls_aad_len = -1;
  return rv;
}

int aes_gcm_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_GCM_CTX *gctx = gcm_state(ctx);
  if (gctx->key_set == 0) return -1;
  if (gctx->tls_aad_len >= 0) return aes_gcm_tls_cipher(ctx, out, in, len);
  if (gctx->iv_set == 0) return -1;
  if (in != nullptr) {
    int r;
    if (out == nullptr)
      r = CRYPTO_gcm128_aad(&gctx->gcm, in, len);
    else if (ctx->encrypt != 0)
      r = CRYPTO_gcm128_encrypt(&gctx->gcm, in, out, len);
    else
      r = CRYPTO_gcm128_decrypt(&gctx->gcm, in, out, len);
    return r != 0 ? -1 : static_cast<int>(len);
  }
  if (ctx->encrypt == 0) {
    if (gctx->taglen < 0) return -1;
    // A mismatch leaves IV set: only a good tag ends the message.
    if (CRYPTO_gcm128_finish(&gctx->gcm, ctx->buf, static_cast<size_t>(gctx->taglen)) != 0) return -1;
    gctx->iv_set = 0;
    return 0;
  }
  CRYPTO_gcm128_tag(&gctx->gcm, ctx->buf, 16);
  gctx->taglen = 16;
  gctx->iv_set = 0;
  return 0;
}

int aes_gcm_cleanup(EVP_CIPHER_CTX *ctx) {
  EVP_AES_GCM_CTX *gctx = gcm_state(ctx);
  if (gctx == nullptr) return 0;
  KORVANE_cleanse(&gctx->gcm, sizeof gctx->gcm);
  if (gctx->iv != ctx->iv) KRVN_clear_free(gctx->iv, static_cast<size_t>(gctx->ivlen));
  return 1;
}

constexpr EVP_CIPHER gcm(int nid, int key_len) {
  return legacy_cipher_record(nid, 1, key_len, 12, kAesAeadFlags | EVP_CIPH_GCM_MODE,
                              {aes_gcm_init_key, aes_gcm_cipher, aes_gcm_ctrl, aes_gcm_cleanup},
                              sizeof(EVP_AES_GCM_CTX));
}

const EVP_CIPHER kAes128Gcm = gcm(895, 16);
const EVP_CIPHER kAes192Gcm = gcm(898, 24);
const EVP_CIPHER kAes256Gcm = gcm(901, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_gcm(void) { return &kAes128Gcm; }
const EVP_CIPHER *EVP_aes_192_gcm(void) { return &kAes192Gcm; }
const EVP_CIPHER *EVP_aes_256_gcm(void) { return &kAes256Gcm; }

}  // extern "C"
