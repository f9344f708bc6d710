// The shared operations of the CCM ciphers: creation defaults,
// initialisation, the context parameters, and the one processing core
// behind update, final and the one-shot call, with the TLS record form
// (explicit nonce, payload and tag in one buffer).
#include "providers/implementations/ciphers/ciphercommon_ccm.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"

namespace {

// Runs CCM messages through a family's method table in two forms that share one context. In the
// ordinary form the nonce comes first, then the total length if there is AAD, then the AAD, then
// the payload in a single call; the tag is set before decryption or read after encryption. Once a
// TLS record header has been set as a parameter, each processing call instead handles one whole
// record in place. The context's buffer serves both forms, holding either the expected tag or the
// saved record header, and the set flags enforce the order of the ordinary form.
constexpr size_t kNoTlsAad = ~size_t{0};
constexpr size_t kTlsAadLength = 13;
constexpr size_t kTlsExplicitNonce = 8;
constexpr size_t kTlsFixedNonce = 4;

PROV_CCM_CTX *as_ctx(void *vctx) { return static_cast<PROV_CCM_CTX *>(vctx); }

// The length field and the nonce share 15 bytes, so a longer nonce means a shorter maximum
// message: a 12-byte nonce leaves L = 3, and the message length must then fit in 24 bits.
size_t nonce_length(const PROV_CCM_CTX *ctx) { return 15 - ctx->length_field_size; }

// CCM authenticates the message length in its first block, which is why the length goes in
// together with the nonce, before any AAD or payload.
bool ccm_set_nonce(PROV_CCM_CTX *ctx, size_t mlen) {
  if (!krvn_call(ctx->hw->setiv, ctx, static_cast<const unsigned char *>(ctx->nonce), nonce_length(ctx), mlen))
    return false;
  ctx->length_set = 1;
  return true;
}

// The saved record header: its length field loses the explicit nonce and,
// when decrypting, the tag. The tag length is what a record carries after
// its payload; 0 refuses the header.
size_t ccm_tls_init(PROV_CCM_CTX *ctx, const unsigned char *aad, size_t alen) {
  if (alen != kTlsAadLength) return 0;
  std::memcpy(ctx->buffer, aad, alen);
  ctx->tls_aad_length = alen;
  // The length is big-endian in the last two header bytes. Decrypting with a 16-byte tag, a record
  // length of 48 becomes 48 - 8 - 16 = 24, stored as 00 18; when encrypting, only the 8 are taken
  // off. Both subtractions are guarded so that a short length cannot wrap.
  size_t len = static_cast<size_t>(ctx->buffer[alen - 2]) << 8 | ctx->buffer[alen - 1];
  if (len < kTlsExplicitNonce) return 0;
  len -= kTlsExplicitNonce;
  if (!ctx->encrypting) {
    if (len < ctx->tag_length) return 0;
    len -= ctx->tag_length;
  }
  ctx->buffer[alen - 2] = static_cast<unsigned char>(len >> 8);
  ctx->buffer[alen - 1] = static_cast<unsigned char>(len);
  // Never 0 for an accepted header, since the tag length starts at 12 and can only be set to 4 to
  // 16; the caller can therefore read 0 as refusal.
  return ctx->tag_length;
}

// One record in place: explicit nonce, payload, tag.
int ccm_tls_cipher(PROV_CCM_CTX *ctx, unsigned char *out, size_t *padlen, const unsigned char *in, size_t len) {
  const size_t m = ctx->tag_length;
  // The length test also keeps the payload subtraction below from wrapping; a record of exactly 8
  // + m bytes is accepted with an empty payload.
  bool ok = krvn_prov_is_running() && in != nullptr && out == in && len >= kTlsExplicitNonce + m;
  if (ok) {
    // The record's sequence number is its explicit nonce.
    if (ctx->encrypting) std::memcpy(out, ctx->buffer, kTlsExplicitNonce);
    // Because in equals out, this reads the sequence number just written when encrypting and the
    // received one when decrypting, so the copy above must come first. The 4 fixed and 8 explicit
    // bytes fill a 12-byte nonce, which needs L = 3.
    std::memcpy(ctx->nonce + kTlsFixedNonce, in, kTlsExplicitNonce);
    const size_t payload = len - kTlsExplicitNonce - m;
    const unsigned char *pin = in + kTlsExplicitNonce;
    unsigned char *pout = out + kTlsExplicitNonce;
    ok = ccm_set_nonce(ctx, payload) &&
         krvn_call(ctx->hw->setaad, ctx, static_cast<const unsigned char *>(ctx->buffer), ctx->tls_aad_length);
    if (ok && ctx->encrypting) {
      ok = krvn_call(ctx->hw->auth_encrypt, ctx, pin, pout, payload, pout + payload, m);
      // Encryption reports the whole record, decryption only the payload, which starts 8 bytes
      // into out. For a 48-byte record with a 16-byte tag that is 48 against 24.
      if (ok) *padlen = len;
    } else if (ok) {
      ok = krvn_call(ctx->hw->auth_decrypt, ctx, pin, pout, payload, pin + payload, m);
      if (ok) *padlen = payload;
    }
  }
  if (!ok) *padlen = 0;
  return ok ? 1 : 0;
}

// Out absent: the total length (in absent too) or the AAD. Out present:
// the whole payload, or, with in absent, the final call.
int ccm_cipher_core(PROV_CCM_CTX *ctx, unsigned char *out, size_t *padlen, const unsigned char *in, size_t len) {
  if (!ctx->key_set) return 0;
  // Nothing in these functions but krvn_ccm_init_ctx puts kNoTlsAad back, so after a record header
  // later calls keep taking this branch. It comes before the iv_set test because a record brings
  // its own nonce.
  if (ctx->tls_aad_length != kNoTlsAad) return ccm_tls_cipher(ctx, out, padlen, in, len);
  if (in == nullptr && out != nullptr) {
    *padlen = 0;
    return 1;
  }
  bool ok = ctx->iv_set;
  if (ok && out == nullptr) {
    if (in == nullptr) {
      ok = ccm_set_nonce(ctx, len);
    } else {
      // The AAD goes after B0, which needs the length: it must come first.
      ok = (ctx->length_set || len == 0) && krvn_call(ctx->hw->setaad, ctx, in, len);
    }
  } else if (ok) {
    // Without AAD the caller may skip the length call, and the payload's own size is used. With
    // AAD the length was fixed earlier, so this must not start the message again.
    if (!ctx->length_set) ok = ccm_set_nonce(ctx, len);
    if (ok && ctx->encrypting) {
      // No tag is written here; it is fetched later through the tag parameter, which tag_set
      // permits.
      ok = krvn_call(ctx->hw->auth_encrypt, ctx, in, out, len, static_cast<unsigned char *>(nullptr), size_t{0});
      if (ok) ctx->tag_set = 1;
    } else if (ok) {
      // The expected tag must already be in the buffer, since the payload is checked in this same
      // call.
      ok = ctx->tag_set &&
           krvn_call(ctx->hw->auth_decrypt, ctx, in, out, len, static_cast<const unsigned char *>(ctx->buffer),
                     ctx->tag_length);
      // Each message needs its own nonce and tag.
      if (ok) ctx->iv_set = ctx->tag_set = ctx->length_set = 0;
    }
  }
  *padlen = ok ? len : 0;
  return ok ? 1 : 0;
}

int ccm_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
             const KRVN_PARAM params[], int enc) {
  PROV_CCM_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  ctx->encrypting = enc != 0;
  if (iv != nullptr) {
    // The nonce is checked against the length in force before this call's params are read, so a
    // different nonce length has to be set in an earlier call.
    if (ivlen != nonce_length(ctx)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
    std::memcpy(ctx->nonce, iv, ivlen);
    ctx->iv_set = 1;
  }
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!krvn_call(ctx->hw->setkey, ctx, key, keylen)) return 0;
  }
  // Runs last because the parameters depend on the direction set above: a tag value is refused
  // when encrypting, and a record header is trimmed differently when decrypting.
  return krvn_ccm_set_ctx_params(ctx, params);
}

// An octet string with its bytes: a size alone is nothing to read from
// or write into.
bool holds_octets(const KRVN_PARAM *p) { return p->data_type == KRVN_PARAM_OCTET_STRING && p->data != nullptr; }

// A parameter that was not asked for counts as success.
bool set_size(KRVN_PARAM params[], const char *key, size_t value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_size_t(p, value);
}

// The nonce, exactly 15 - L bytes of it, into a parameter that holds at
// least that many.
int get_nonce(PROV_CCM_CTX *ctx, KRVN_PARAM params[], const char *key) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  if (p == nullptr) return 1;
  const size_t n = nonce_length(ctx);
  int reason = 0;
  if (p->data_size < n)
    reason = PROV_R_INVALID_IV_LENGTH;
  else if (!KRVN_PARAM_set_octet_string(p, ctx->nonce, n) && !KRVN_PARAM_set_octet_ptr(p, ctx->nonce, n))
    reason = PROV_R_FAILED_TO_SET_PARAMETER;
  if (reason == 0) return 1;
  KRVN_RAISE_FOR("krvn_ccm_get_ctx_params", ERR_LIB_PROV, reason);
  return 0;
}

}  // namespace

extern "C" {

// These defaults mean a 7-byte nonce and a 12-byte tag until parameters change them.
void krvn_ccm_init_ctx(PROV_CCM_CTX *ctx, size_t keybits, const PROV_CCM_HW *hw) {
  ctx->length_field_size = 8;
  ctx->tag_length = 12;
  ctx->key_length = keybits / 8;
  ctx->key_set = ctx->iv_set = ctx->tag_set = ctx->length_set = ctx->encrypting = 0;
  ctx->tls_aad_length = kNoTlsAad;
  ctx->hw = hw;
}

int krvn_ccm_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return ccm_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int krvn_ccm_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return ccm_init(vctx, key, keylen, iv, ivlen, params, 0);
}

int krvn_ccm_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_CCM_CTX *ctx = as_ctx(vctx);
  if (params == nullptr) return 1;

  // The tag is handled before the record header, so a tag length given in the same call already
  // counts when the header is trimmed.
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    const size_t len = p->data_size;
    if ((len & 1) != 0 || len < 4 || len > 16) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
    // Without data the parameter only chooses the tag length, which is how an encrypting caller
    // sets it.
    if (p->data != nullptr) {
      if (ctx->encrypting) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_TAG_NOT_NEEDED, 0);
      std::memcpy(ctx->buffer, p->data, len);
      ctx->tag_set = 1;
    }
    ctx->tag_length = len;
  }

  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN);
  if (p != nullptr) {
    size_t ivlen;
    if (!KRVN_PARAM_get_size_t(p, &ivlen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (ivlen < 7 || ivlen > 13) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
    const size_t l = 15 - ivlen;
    // A nonce stored at the old length no longer fits, so a new one must be given; setting the
    // same length again keeps it.
    if (l != ctx->length_field_size) {
      ctx->length_field_size = l;
      ctx->iv_set = 0;
    }
  }

  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD);
  if (p != nullptr) {
    if (!holds_octets(p)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    const size_t pad = ccm_tls_init(ctx, static_cast<const unsigned char *>(p->data), p->data_size);
    if (pad == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DATA, 0);
    ctx->tls_aad_pad = pad;
  }

  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED);
  if (p != nullptr) {
    if (!holds_octets(p)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (p->data_size != kTlsFixedNonce) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
    // Only the first 4 nonce bytes change, and iv_set stays as it was; each record fills in the
    // other 8.
    std::memcpy(ctx->nonce, p->data, kTlsFixedNonce);
  }
  return 1;
}

int krvn_ccm_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_CCM_CTX *ctx = as_ctx(vctx);
  if (!set_size(params, KRVN_CIPHER_PARAM_IVLEN, nonce_length(ctx)) ||
      !set_size(params, KRVN_CIPHER_PARAM_AEAD_TAGLEN, ctx->tag_length))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  // Both names return the same stored bytes, as no separate running nonce is kept. After a record
  // they include its explicit part.
  if (!get_nonce(ctx, params, KRVN_CIPHER_PARAM_IV) || !get_nonce(ctx, params, KRVN_CIPHER_PARAM_UPDATED_IV)) return 0;
  if (!set_size(params, KRVN_CIPHER_PARAM_KEYLEN, ctx->key_length) ||
      !set_size(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, ctx->tls_aad_pad))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);

  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    // Reading the tag clears tag_set below, so a second read fails until another message has been
    // encrypted.
    if (!ctx->encrypting || !ctx->tag_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_TAG_NOT_SET, 0);
    if (!holds_octets(p)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    if (!krvn_call(ctx->hw->gettag, ctx, static_cast<unsigned char *>(p->data), static_cast<size_t>(p->data_size)))
      return 0;
    p->return_size = p->data_size;
    // The tag closes the message: the next one needs a fresh nonce.
    ctx->tag_set = ctx->iv_set = ctx->length_set = 0;
  }
  return 1;
}

int krvn_ccm_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                           size_t inl) {
  // This applies to length and AAD calls too, although they write no output: their outsize must
  // also cover inl.
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!ccm_cipher_core(as_ctx(vctx), out, outl, in, inl))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

int krvn_ccm_stream_final(void *vctx, unsigned char *out, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  // The core writes its length even on failure; the local variable keeps *outl untouched unless
  // the call succeeds.
  size_t unused = 0;
  if (!ccm_cipher_core(as_ctx(vctx), out, &unused, nullptr, 0)) return 0;
  *outl = 0;
  return 1;
}

// Reports inl on success even for a decrypted record, where krvn_ccm_stream_update would give the
// payload length alone.
int krvn_ccm_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                    size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  size_t unused = 0;
  if (!ccm_cipher_core(as_ctx(vctx), out, &unused, in, inl)) return 0;
  *outl = inl;
  return 1;
}
}
