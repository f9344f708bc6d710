// The GCM and CCM record logic of the built-in 128-bit block ciphers, once
// for all of them: what is buffered and checked, what each control does,
// and the one-call TLS record paths. A cipher family supplies a traits
// type naming its legacy state and the key set-up that builds the schedule
// and initialises the mode state over its block function:
//
//   struct Traits {
//     using State = ...;  // the fields the templates below name
//     static int set_key(EVP_CIPHER_CTX *ctx, State *s, const unsigned char *key);  // 1, or 0 raised
//   };
//
// A GCM state holding a `tls_enc_records` field counts the records
// encrypted under one TLS header and refuses the one that would wrap it.
//
// An IV is never used for two messages: the final call of a GCM encryption
// clears IV set, and the TLS path makes each record take a fresh
// invocation field.
#ifndef QUORIX_CRYPTO_EVP_AEAD_RECORD_LOCAL_H
#define QUORIX_CRYPTO_EVP_AEAD_RECORD_LOCAL_H

#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

namespace krvn::evp {

template <class Traits>
struct GcmRecord {
  using State = typename Traits::State;

  // TLS record: 8-byte explicit IV, payload, 16-byte tag.
  static constexpr int kTlsTag = 16;
  // The fixed field of a generated IV leaves at least this much to count.
  static constexpr int kMinInvocationField = 8;
  static constexpr int kMinFixedField = 4;
  static constexpr bool kCountsRecords = requires(State s) { s.tls_enc_records; };

  static State *state(const EVP_CIPHER_CTX *ctx) { return legacy_state<State>(ctx); }

  // The last 8 bytes of the IV as a big-endian counter; nothing carries
  // beyond them.
  static void next_invocation(unsigned char *iv, int ivlen) {
    for (int i = ivlen - 1; i >= ivlen - 8; --i) {
      if (++iv[i] != 0) return;
    }
  }

  static int set_ivlen(State *gctx, EVP_CIPHER_CTX *ctx, int arg) {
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

  static int set_iv_fixed(State *gctx, const EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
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

  static int iv_gen(State *gctx, int arg, void *ptr) {
    if (gctx->iv_gen == 0 || gctx->key_set == 0) return 0;
    CRYPTO_gcm128_setiv(&gctx->gcm, gctx->iv, static_cast<size_t>(gctx->ivlen));
    const int n = (arg <= 0 || arg > gctx->ivlen) ? gctx->ivlen : arg;
    std::memcpy(ptr, gctx->iv + gctx->ivlen - n, static_cast<size_t>(n));
    next_invocation(gctx->iv, gctx->ivlen);
    gctx->iv_set = 1;
    return 1;
  }

  // The invocation field of a received record: it must fit inside the IV.
  static int set_iv_inv(State *gctx, const EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
    if (gctx->iv_gen == 0 || gctx->key_set == 0 || ctx->encrypt != 0) return 0;
    if (arg < 0 || arg > gctx->ivlen) return 0;
    std::memcpy(gctx->iv + gctx->ivlen - arg, ptr, static_cast<size_t>(arg));
    CRYPTO_gcm128_setiv(&gctx->gcm, gctx->iv, static_cast<size_t>(gctx->ivlen));
    gctx->iv_set = 1;
    return 1;
  }

  static int tls1_aad(State *gctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
    if (arg != kAesTlsHeader) return 0;
    std::memcpy(ctx->buf, ptr, kAesTlsHeader);
    gctx->tls_aad_len = kAesTlsHeader;
    if constexpr (kCountsRecords) gctx->tls_enc_records = 0;
    return aes_tls_payload_length(ctx->buf, ctx->encrypt, kTlsTag) < 0 ? 0 : kTlsTag;
  }

  // The destination holds the source's bytes: its key and IV pointers are
  // moved to its own schedule and IV.
  static int copy(State *gctx, EVP_CIPHER_CTX *ctx, EVP_CIPHER_CTX *out) {
    State *dst = state(out);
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

  static int ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
    State *gctx = state(ctx);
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
        return set_ivlen(gctx, ctx, arg);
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
        return set_iv_fixed(gctx, ctx, arg, ptr);
      case EVP_CTRL_GCM_IV_GEN:
        return iv_gen(gctx, arg, ptr);
      case EVP_CTRL_GCM_SET_IV_INV:
        return set_iv_inv(gctx, ctx, arg, ptr);
      case EVP_CTRL_AEAD_TLS1_AAD:
        return tls1_aad(gctx, ctx, arg, ptr);
      case EVP_CTRL_COPY:
        return copy(gctx, ctx, static_cast<EVP_CIPHER_CTX *>(ptr));
      default:
        return -1;
    }
  }

  static int init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
    if (key == nullptr && iv == nullptr) return 1;
    State *gctx = state(ctx);
    if (key != nullptr) {
      if (Traits::set_key(ctx, gctx, key) == 0) return 0;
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
  static int tls_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    State *gctx = state(ctx);
    if (out != in || len < static_cast<size_t>(kAesTlsExplicitIv + kTlsTag)) return -1;
    int rv = -1;
    const size_t payload_len = len - kAesTlsExplicitIv - kTlsTag;
    unsigned char *payload = out + kAesTlsExplicitIv;
    bool counted = true;
    if constexpr (kCountsRecords) {
      if (ctx->encrypt != 0 && ++gctx->tls_enc_records == 0) {
        ERR_raise(ERR_LIB_EVP, EVP_R_TOO_MANY_RECORDS);
        counted = false;
      }
    }
    if (counted &&
        EVP_CIPHER_CTX_ctrl(ctx, ctx->encrypt != 0 ? EVP_CTRL_GCM_IV_GEN : EVP_CTRL_GCM_SET_IV_INV,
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

  static int cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    State *gctx = state(ctx);
    if (gctx->key_set == 0) return -1;
    if (gctx->tls_aad_len >= 0) return tls_cipher(ctx, out, in, len);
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

  static int cleanup(EVP_CIPHER_CTX *ctx) {
    State *gctx = state(ctx);
    if (gctx == nullptr) return 0;
    KORVANE_cleanse(&gctx->gcm, sizeof gctx->gcm);
    if (gctx->iv != ctx->iv) KRVN_clear_free(gctx->iv, static_cast<size_t>(gctx->ivlen));
    return 1;
  }

  static constexpr EVP_CIPHER record(int nid, int key_len) {
    return legacy_cipher_record(nid, 1, key_len, 12, kAesAeadFlags | EVP_CIPH_GCM_MODE,
                                {init_key, cipher, ctrl, cleanup}, sizeof(State));
  }
};

template <class Traits>
struct CcmRecord {
  using State = typename Traits::State;

  // TLS record: 8-byte explicit IV, payload, M-byte tag; the 4-byte fixed
  // part of the nonce comes from control 18.
  static constexpr int kTlsFixedIv = 4;

  static State *state(const EVP_CIPHER_CTX *ctx) { return legacy_state<State>(ctx); }

  static size_t nonce_length(const State *cctx) { return static_cast<size_t>(15 - cctx->L); }

  static int set_l(State *cctx, int arg) {
    if (arg < 2 || arg > 8) return 0;
    cctx->L = arg;
    return 1;
  }

  static int set_tag(State *cctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
    if ((arg & 1) != 0 || arg < 4 || arg > 16) return 0;
    if (ctx->encrypt != 0 && ptr != nullptr) return 0;
    if (ptr != nullptr) {
      cctx->tag_set = 1;
      std::memcpy(ctx->buf, ptr, static_cast<size_t>(arg));
    }
    cctx->M = arg;
    return 1;
  }

  static int get_tag(State *cctx, const EVP_CIPHER_CTX *ctx, int arg, void *ptr) {
    if (ctx->encrypt == 0 || cctx->tag_set == 0) return 0;
    if (CRYPTO_ccm128_tag(&cctx->ccm, static_cast<unsigned char *>(ptr), static_cast<size_t>(arg)) == 0) return 0;
    cctx->tag_set = 0;
    cctx->iv_set = 0;
    cctx->len_set = 0;
    return 1;
  }

  static int tls1_aad(State *cctx, EVP_CIPHER_CTX *ctx, int arg, const void *ptr) {
    if (arg != kAesTlsHeader) return 0;
    std::memcpy(ctx->buf, ptr, kAesTlsHeader);
    cctx->tls_aad_len = kAesTlsHeader;
    if (aes_tls_payload_length(ctx->buf, ctx->encrypt, cctx->M) < 0) return 0;
    return cctx->M;
  }

  static int ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
    State *cctx = state(ctx);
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
        return set_l(cctx, arg >= 7 && arg <= 13 ? 15 - arg : 0);
      case EVP_CTRL_CCM_SET_L:
        return set_l(cctx, arg);
      case EVP_CTRL_AEAD_SET_TAG:
        return set_tag(cctx, ctx, arg, ptr);
      case EVP_CTRL_AEAD_GET_TAG:
        return get_tag(cctx, ctx, arg, ptr);
      case EVP_CTRL_AEAD_SET_IV_FIXED:
        if (arg != kTlsFixedIv) return 0;
        std::memcpy(ctx->iv, ptr, kTlsFixedIv);
        return 1;
      case EVP_CTRL_AEAD_TLS1_AAD:
        return tls1_aad(cctx, ctx, arg, ptr);
      case EVP_CTRL_COPY: {
        State *dst = state(static_cast<EVP_CIPHER_CTX *>(ptr));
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

  static int init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
    if (key == nullptr && iv == nullptr) return 1;
    State *cctx = state(ctx);
    if (key != nullptr) {
      if (Traits::set_key(ctx, cctx, key) == 0) return 0;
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
  static int decrypt_checked(State *cctx, unsigned char *out, const unsigned char *in, size_t len,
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

  static int tls_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    State *cctx = state(ctx);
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
    if (decrypt_checked(cctx, payload, payload, payload_len, payload + payload_len) != 0) return -1;
    return static_cast<int>(payload_len);
  }

  static int cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    State *cctx = state(ctx);
    if (cctx->key_set == 0) return -1;
    if (cctx->tls_aad_len >= 0) return tls_cipher(ctx, out, in, len);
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
    const int rv = decrypt_checked(cctx, out, in, len, ctx->buf) == 0 ? static_cast<int>(len) : -1;
    cctx->iv_set = 0;
    cctx->tag_set = 0;
    cctx->len_set = 0;
    return rv;
  }

  static constexpr EVP_CIPHER record(int nid, int key_len) {
    return legacy_cipher_record(nid, 1, key_len, 12, kAesAeadFlags | EVP_CIPH_CCM_MODE,
                                {init_key, cipher, ctrl, nullptr}, sizeof(State));
  }
};

}  // namespace krvn::evp

#endif
