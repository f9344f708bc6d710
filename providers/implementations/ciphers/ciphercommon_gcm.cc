// The shared operations of the GCM frame: creation, initialisation, the
// context parameters, the IV's life (the caller's, a random one, or a
// fixed part with a counting invocation field for TLS), the streaming and
// one-shot processing, and whole TLS records in place.
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

#include <cstring>
#include <limits>

#include "runtime/runtime.h"
#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/internal/param_index.h"
#include "include/internal/params.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rand.h"
#include "providers/common/provider_ctx.h"

namespace {

using krvn::param_index::of;

constexpr size_t kUnset = std::numeric_limits<size_t>::max();
// A fixed IV of this size restores the whole IV: the largest size a
// parameter record can state.
constexpr size_t kWholeIv = std::numeric_limits<decltype(KRVN_PARAM::data_size)>::max();
constexpr size_t kRandomIvMin = 12;
constexpr size_t kCounterBytes = 8;
constexpr size_t kTlsOverhead = GCM_TLS_EXPLICIT_IV_LEN + GCM_TLS_TAG_LEN;

PROV_GCM_CTX *as_ctx(void *vctx) { return static_cast<PROV_GCM_CTX *>(vctx); }

bool hw_setiv(PROV_GCM_CTX *ctx, const unsigned char *iv, size_t len) {
  return krvn_call(ctx->hw->setiv, ctx, iv, len) != 0;
}

bool random_bytes(PROV_GCM_CTX *ctx, unsigned char *buf, size_t len) {
  return RAND_bytes_ex(ctx->libctx, buf, len, 0) > 0;
}

// An IV for a context that is to encrypt without one given.
bool make_random_iv(PROV_GCM_CTX *ctx) {
  if (ctx->iv_length < kRandomIvMin || !random_bytes(ctx, ctx->iv, ctx->iv_length)) return false;
  ctx->iv_state = GCM_IV_STATE_BUFFERED;
  ctx->iv_generated = 1;
  return true;
}

// Hands out the tail of the IV this message uses, then moves the
// invocation counter (the IV's last eight bytes) on for the next one. The
// counter wraps to zero; an IV too short to hold it is refused, so no byte
// outside the IV is touched.
bool generate_iv(PROV_GCM_CTX *ctx, unsigned char *out, size_t len) {
  if (!ctx->iv_generation || !ctx->key_set || ctx->iv_length < kCounterBytes) return false;
  if (!hw_setiv(ctx, ctx->iv, ctx->iv_length)) return false;
  if (len == 0 || len > ctx->iv_length) len = ctx->iv_length;
  std::memcpy(out, ctx->iv + ctx->iv_length - len, len);
  unsigned char *counter = ctx->iv + ctx->iv_length - kCounterBytes;
  krvn::store_be64(counter, krvn::load_be64(counter) + 1);
  ctx->iv_state = GCM_IV_STATE_COPIED;
  return true;
}

// A receiver's invocation field, from the record or the caller; a field
// longer than the IV is refused.
bool set_invocation(PROV_GCM_CTX *ctx, const unsigned char *in, size_t len) {
  if (!ctx->iv_generation || !ctx->key_set || ctx->encrypting || len > ctx->iv_length) return false;
  std::memcpy(ctx->iv + ctx->iv_length - len, in, len);
  if (!hw_setiv(ctx, ctx->iv, ctx->iv_length)) return false;
  ctx->iv_state = GCM_IV_STATE_COPIED;
  return true;
}

// The fixed part of a TLS IV; a sender draws the invocation field at
// random.
bool set_fixed_iv(PROV_GCM_CTX *ctx, const unsigned char *iv, size_t len) {
  if (len == kWholeIv) {
    std::memcpy(ctx->iv, iv, ctx->iv_length);
  } else {
    if (len < GCM_TLS_FIXED_IV_MIN || ctx->iv_length < GCM_TLS_INVOCATION_MIN ||
        len > ctx->iv_length - GCM_TLS_INVOCATION_MIN)
      return false;
    std::memcpy(ctx->iv, iv, len);
    if (ctx->encrypting) {
      if (!random_bytes(ctx, ctx->iv + len, ctx->iv_length - len)) return false;
      ctx->iv_generated = 1;
    }
  }
  ctx->iv_generation = 1;
  ctx->iv_state = GCM_IV_STATE_BUFFERED;
  return true;
}

// Keeps a TLS record header and takes the explicit IV (and, on receipt,
// the tag) out of the length it announces. The pad to report, 0 for a
// header that cannot be right.
size_t set_tls_aad(PROV_GCM_CTX *ctx, const unsigned char *aad, size_t len) {
  if (len != GCM_TLS_AAD_LEN) return 0;
  std::memcpy(ctx->buffer, aad, len);
  ctx->tls_aad_length = len;
  unsigned char *field = ctx->buffer + len - 2;
  size_t n = static_cast<size_t>(field[0]) << 8 | field[1];
  if (n < GCM_TLS_EXPLICIT_IV_LEN) return 0;
  n -= GCM_TLS_EXPLICIT_IV_LEN;
  if (!ctx->encrypting) {
    if (n < GCM_TLS_TAG_LEN) return 0;
    n -= GCM_TLS_TAG_LEN;
  }
  field[0] = static_cast<unsigned char>(n >> 8);
  field[1] = static_cast<unsigned char>(n);
  return GCM_TLS_TAG_LEN;
}

// One record in place: explicit IV, payload, tag. The record's IV and the
// header are used up whatever the outcome.
int tls_cipher(PROV_GCM_CTX *ctx, unsigned char *out, size_t *outl, const unsigned char *in, size_t len) {
  size_t produced = 0;
  int ok = 0;
  if (krvn_prov_is_running() && ctx->key_set && out == in && len >= kTlsOverhead) {
    bool ready = true;
    if (ctx->encrypting && ++ctx->tls_records == 0) {
      KRVN_RAISE_FOR("gcm_tls_cipher", ERR_LIB_PROV, PROV_R_TOO_MANY_RECORDS);
      ready = false;
    }
    if (ready) ready = ctx->encrypting ? generate_iv(ctx, out, GCM_TLS_EXPLICIT_IV_LEN)
                                       : set_invocation(ctx, out, GCM_TLS_EXPLICIT_IV_LEN);
    if (ready) {
      const size_t payload = len - kTlsOverhead;
      unsigned char *text = out + GCM_TLS_EXPLICIT_IV_LEN;
      unsigned char *tag = text + payload;
      if (krvn_call(ctx->hw->oneshot, ctx, ctx->buffer, ctx->tls_aad_length, static_cast<const unsigned char *>(text),
                    payload, text, tag, size_t{GCM_TLS_TAG_LEN}) != 0) {
        produced = ctx->encrypting ? len : payload;
        ok = 1;
      } else if (!ctx->encrypting) {
        // Nothing of a forged record may reach the caller.
        KORVANE_cleanse(text, payload);
      }
    }
  }
  ctx->iv_state = GCM_IV_STATE_FINISHED;
  ctx->tls_aad_length = kUnset;
  *outl = produced;
  return ok;
}

// Additional data (no output), payload, or with no input the end of the
// message: the tag is made, or compared with the expected one.
int cipher_internal(PROV_GCM_CTX *ctx, unsigned char *out, size_t *outl, const unsigned char *in, size_t len) {
  if (ctx->tls_aad_length != kUnset) return tls_cipher(ctx, out, outl, in, len);
  *outl = 0;
  if (!ctx->key_set || ctx->iv_state == GCM_IV_STATE_FINISHED) return 0;
  if (ctx->iv_state == GCM_IV_STATE_UNINITIALISED && (!ctx->encrypting || !make_random_iv(ctx))) return 0;
  if (ctx->iv_state == GCM_IV_STATE_BUFFERED) {
    if (!hw_setiv(ctx, ctx->iv, ctx->iv_length)) return 0;
    ctx->iv_state = GCM_IV_STATE_COPIED;
  }
  if (in != nullptr) {
    const int ok = out == nullptr ? krvn_call(ctx->hw->aadupdate, ctx, in, len)
                                  : krvn_call(ctx->hw->cipherupdate, ctx, in, len, out);
    if (ok == 0) return 0;
    *outl = len;
    return 1;
  }
  if (!ctx->encrypting && ctx->tag_length == kUnset) return 0;
  // A message ends once, whether its tag matched or not.
  const int ok = krvn_call(ctx->hw->cipherfinal, ctx, static_cast<unsigned char *>(ctx->buffer));
  ctx->iv_state = GCM_IV_STATE_FINISHED;
  return ok != 0 ? 1 : 0;
}

int gcm_init(PROV_GCM_CTX *ctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
             const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  ctx->encrypting = enc != 0;
  if (iv != nullptr) {
    KRVN_RAISE_RETURN_IF(ivlen == 0 || ivlen > GCM_IV_MAX_SIZE, ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
    ctx->iv_length = ivlen;
    std::memcpy(ctx->iv, iv, ivlen);
    ctx->iv_state = GCM_IV_STATE_BUFFERED;
  }
  if (key != nullptr) {
    KRVN_RAISE_RETURN_IF(keylen != ctx->key_length, ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (krvn_call(ctx->hw->setkey, ctx, key, ctx->key_length) == 0) return 0;
    ctx->tls_records = 0;
    // The key set-up clears the mode state, and with it an IV already
    // handed over: the held IV is handed over again, under the new key,
    // rather than the message going on from a zero counter and an
    // unmasked tag.
    if (ctx->iv_state == GCM_IV_STATE_COPIED) ctx->iv_state = GCM_IV_STATE_BUFFERED;
  }
  return krvn_gcm_set_ctx_params(ctx, params);
}

// Each failure of a setting records its reason against the setter.
int set_failed(int reason) {
  KRVN_RAISE_FOR("krvn_gcm_set_ctx_params", ERR_LIB_PROV, reason);
  return 0;
}

int get_failed(int reason) {
  KRVN_RAISE_FOR("krvn_gcm_get_ctx_params", ERR_LIB_PROV, reason);
  return 0;
}

// An octet string with its bytes present, as a read of one requires.
bool is_octets(const KRVN_PARAM *p) { return p->data_type == KRVN_PARAM_OCTET_STRING && p->data != nullptr; }

int set_one(PROV_GCM_CTX *ctx, const KRVN_PARAM *p) {
  switch (krvn_param_find_pidx(p->key)) {
    case of(KRVN_CIPHER_PARAM_AEAD_TAG): {
      void *dst = ctx->buffer;
      size_t len = 0;
      if (!KRVN_PARAM_get_octet_string(p, &dst, sizeof ctx->buffer, &len))
        return set_failed(PROV_R_FAILED_TO_GET_PARAMETER);
      if (len == 0 || ctx->encrypting) return set_failed(PROV_R_INVALID_TAG);
      ctx->tag_length = len;
      return 1;
    }
    case of(KRVN_CIPHER_PARAM_IVLEN): {
      size_t len = 0;
      if (!KRVN_PARAM_get_size_t(p, &len)) return set_failed(PROV_R_FAILED_TO_GET_PARAMETER);
      if (len == 0 || len > GCM_IV_MAX_SIZE) return set_failed(PROV_R_INVALID_IV_LENGTH);
      if (len != ctx->iv_length) {
        // An IV of the old length can no longer be used.
        if (ctx->iv_state != GCM_IV_STATE_UNINITIALISED) ctx->iv_state = GCM_IV_STATE_FINISHED;
        ctx->iv_length = len;
      }
      return 1;
    }
    case of(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD): {
      if (!is_octets(p)) return set_failed(PROV_R_FAILED_TO_GET_PARAMETER);
      const size_t pad = set_tls_aad(ctx, static_cast<const unsigned char *>(p->data), p->data_size);
      if (pad == 0) return set_failed(PROV_R_INVALID_AAD);
      ctx->tls_aad_pad = pad;
      return 1;
    }
    case of(KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED):
      if (!is_octets(p) || !set_fixed_iv(ctx, static_cast<const unsigned char *>(p->data), p->data_size))
        return set_failed(PROV_R_FAILED_TO_GET_PARAMETER);
      return 1;
    case of(KRVN_CIPHER_PARAM_AEAD_TLS1_SET_IV_INV):
      return is_octets(p) && set_invocation(ctx, static_cast<const unsigned char *>(p->data), p->data_size);
    default:
      return 1;
  }
}

// The IV as a copy where the caller gave room, else by reference.
bool put_iv(KRVN_PARAM *p, const unsigned char *iv, size_t len) {
  ERR_set_mark();
  const bool copied = KRVN_PARAM_set_octet_string(p, iv, len) != 0;
  ERR_pop_to_mark();
  return copied || KRVN_PARAM_set_octet_ptr(p, iv, len) != 0;
}

int get_one(PROV_GCM_CTX *ctx, KRVN_PARAM *p) {
  switch (krvn_param_find_pidx(p->key)) {
    case of(KRVN_CIPHER_PARAM_IVLEN):
      return KRVN_PARAM_set_size_t(p, ctx->iv_length) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    case of(KRVN_CIPHER_PARAM_KEYLEN):
      return KRVN_PARAM_set_size_t(p, ctx->key_length) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    case of(KRVN_CIPHER_PARAM_AEAD_TAGLEN): {
      const size_t len = ctx->tag_length == kUnset ? GCM_TAG_MAX_SIZE : ctx->tag_length;
      return KRVN_PARAM_set_size_t(p, len) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    }
    case of(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD):
      return KRVN_PARAM_set_size_t(p, ctx->tls_aad_pad) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    case of(KRVN_CIPHER_PARAM_IV):
    case of(KRVN_CIPHER_PARAM_UPDATED_IV):
      if (ctx->iv_state == GCM_IV_STATE_UNINITIALISED) return 0;
      if (p->data_size < ctx->iv_length) return get_failed(PROV_R_INVALID_IV_LENGTH);
      return put_iv(p, ctx->iv, ctx->iv_length) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    case of(KRVN_CIPHER_PARAM_AEAD_TAG): {
      const size_t len = p->data_size;
      if (len == 0 || len > GCM_TAG_MAX_SIZE || !ctx->encrypting || ctx->tag_length == kUnset)
        return get_failed(PROV_R_INVALID_TAG);
      return KRVN_PARAM_set_octet_string(p, ctx->buffer, len) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    }
    case of(KRVN_CIPHER_PARAM_AEAD_TLS1_GET_IV_GEN):
      return is_octets(p) && generate_iv(ctx, static_cast<unsigned char *>(p->data), p->data_size);
    case of(KRVN_CIPHER_PARAM_AEAD_IV_GENERATED):
      return KRVN_PARAM_set_uint(p, ctx->iv_generated) ? 1 : get_failed(PROV_R_FAILED_TO_SET_PARAMETER);
    default:
      return 1;
  }
}

}  // namespace

extern "C" {

void krvn_gcm_init_ctx(void *provctx, PROV_GCM_CTX *ctx, size_t keybits, const PROV_GCM_HW *hw) {
  ctx->mode = EVP_CIPH_GCM_MODE;
  ctx->key_length = keybits / 8;
  ctx->iv_length = kRandomIvMin;
  ctx->tag_length = kUnset;
  ctx->tls_aad_length = kUnset;
  ctx->padding = 1;
  ctx->hw = hw;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
}

int krvn_gcm_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return gcm_init(as_ctx(vctx), key, keylen, iv, ivlen, params, 1);
}

int krvn_gcm_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return gcm_init(as_ctx(vctx), key, keylen, iv, ivlen, params, 0);
}

int krvn_gcm_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p)
    if (!set_one(as_ctx(vctx), p)) return 0;
  return 1;
}

int krvn_gcm_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p)
    if (!get_one(as_ctx(vctx), p)) return 0;
  return 1;
}

int krvn_gcm_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                           size_t inl) {
  if (inl == 0) {
    *outl = 0;
    return 1;
  }
  KRVN_RAISE_RETURN_IF(outsize < inl, ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  KRVN_RAISE_RETURN_IF(!cipher_internal(as_ctx(vctx), out, outl, in, inl), ERR_LIB_PROV,
                       PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

int krvn_gcm_stream_final(void *vctx, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  if (!cipher_internal(as_ctx(vctx), nullptr, outl, nullptr, 0)) return 0;
  *outl = 0;
  return 1;
}

int krvn_gcm_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                    size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  KRVN_RAISE_RETURN_IF(outsize < inl, ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!cipher_internal(as_ctx(vctx), out, outl, in, inl)) return 0;
  *outl = inl;
  return 1;
}

}  // extern "C"
