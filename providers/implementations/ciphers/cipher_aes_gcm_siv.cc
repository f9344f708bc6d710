// The default provider's "AES-128-GCM-SIV", "AES-192-GCM-SIV" and
// "AES-256-GCM-SIV": the caller's key generates a message key pair for
// each 12-byte nonce; additional data comes in any pieces, the message in
// one update, and the 16-byte tag through "tag".
#include "providers/implementations/ciphers/cipher_aes_gcm_siv.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_siv_common.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using Ctx = PROV_AES_GCM_SIV_CTX;

constexpr unsigned int kMode = EVP_CIPH_GCM_SIV_MODE;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;
// The IV size is reported in bits but checked in bytes: 96 / 8 equals kNonceLen.
constexpr size_t kBlockBits = 8, kIvBits = 96, kTagLen = 16, kNonceLen = 12;

Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

// Rounds up to whole 16-byte blocks: 0 stays 0, 1 and 16 give 16, 17 gives 32. It must agree with
// the rounding in collect_aad, which sizes the buffer that is freed and copied here.
size_t padded(size_t n) { return (n + 15) & ~size_t{15}; }

// Zeroed memory leaves no AES context, no additional data and every flag clear. The key length is
// fixed here in bytes and cannot change later; the method table lookup takes it in bits.
void *gcm_siv_newctx(void *provctx, size_t key_len) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->key_len = key_len;
  ctx->hw = krvn_prov_cipher_hw_aes_gcm_siv(key_len * 8);
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  ctx->provctx = provctx;
  return ctx;
}

// Wipes the padded size, which is what was allocated, not just the bytes collected. Clearing both
// fields lets the next collect_aad start from an empty buffer.
void drop_aad(Ctx *ctx) {
  if (ctx->aad != nullptr) KRVN_clear_free(ctx->aad, padded(ctx->aad_len));
  ctx->aad = nullptr;
  ctx->aad_len = 0;
}

void gcm_siv_freectx(void *vctx) {
  Ctx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  drop_aad(ctx);
  // The AES context is a separate object owned by this one, so it has to go before the memory
  // holding its pointer is wiped.
  krvn_call(ctx->hw->clean_ctx, vctx);
  KRVN_clear_free(ctx, sizeof(*ctx));
}

void *gcm_siv_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  const Ctx *in = as_ctx(vctx);
  if (in->hw == nullptr) return nullptr;
  auto *out = static_cast<Ctx *>(KRVN_malloc(sizeof(Ctx)));
  if (out == nullptr) return nullptr;
  std::memcpy(out, in, sizeof(Ctx));
  // The byte copy brought over pointers that the source still owns. They are cleared before
  // anything can fail, so the clean-up below cannot free the source's buffer.
  out->aad = nullptr;
  out->ecb_ctx = nullptr;
  if (in->aad != nullptr) out->aad = static_cast<unsigned char *>(KRVN_malloc(padded(in->aad_len)));
  // Only the buffer is allocated here; dup_ctx fills it and duplicates the AES context. It is not
  // called when the allocation failed, as it copies into out->aad without a check of its own.
  if ((in->aad != nullptr && out->aad == nullptr) || !krvn_call(in->hw->dup_ctx, vctx, static_cast<void *>(out))) {
    drop_aad(out);
    KRVN_clear_free(out, sizeof(*out));
    return nullptr;
  }
  return out;
}

// Parameters are applied one after another, so a failure leaves the earlier ones in force.
int gcm_siv_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  Ctx *ctx = as_ctx(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data_size != kTagLen)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The expected tag matters only to decryption. When encrypting, a tag of the right size is
    // accepted and ignored.
    if (!ctx->enc) {
      std::memcpy(ctx->user_tag, p->data, kTagLen);
      ctx->have_user_tag = 1;
    }
  }
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_SPEED);
  if (p != nullptr) {
    unsigned int speed;
    if (!KRVN_PARAM_get_uint(p, &speed)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // Lets the cipher method take more than one message between initialisations, which it
    // otherwise refuses.
    ctx->speed = speed != 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t len;
    if (!KRVN_PARAM_get_size_t(p, &len)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The key length can be confirmed but not changed: a context made for 16 bytes accepts only
    // 16.
    if (len != ctx->key_len) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  return 1;
}

// Every initialisation derives the message keys afresh, and starts a new
// message: additional data collected before it belongs to the old one.
int gcm_siv_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  Ctx *ctx = as_ctx(vctx);
  // Set before the parameters are applied at the end, because an expected tag is stored only when
  // this says decryption.
  ctx->enc = enc != 0;
  if (key != nullptr) {
    if (keylen != ctx->key_len) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    // The key is kept, so a later call may bring a new nonce alone, or the reverse; the derivation
    // below uses whatever is stored for both.
    std::memcpy(ctx->key_gen_key, key, keylen);
  }
  if (iv != nullptr) {
    if (ivlen != kNonceLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
    std::memcpy(ctx->nonce, iv, kNonceLen);
  }
  drop_aad(ctx);
  if (!krvn_call(ctx->hw->initkey, vctx)) return 0;
  return gcm_siv_set_ctx_params(vctx, params);
}

int gcm_siv_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return gcm_siv_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int gcm_siv_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return gcm_siv_init(vctx, key, keylen, iv, ivlen, params, 0);
}

// Serves additional data and message alike: the cipher method takes a null output to mean
// additional data. On success the length reported is the input length in both cases.
int gcm_siv_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  // An empty update never reaches the cipher method, so it does not count as the message; an empty
  // message is dealt with at the final.
  if (inl == 0) {
    if (outl != nullptr) *outl = 0;
    return 1;
  }
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  Ctx *ctx = as_ctx(vctx);
  if (!krvn_call(ctx->hw->cipher, vctx, out, in, inl)) return 0;
  if (outl != nullptr) *outl = inl;
  return 1;
}

int gcm_siv_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  Ctx *ctx = as_ctx(vctx);
  // The tag counts as ready only when encrypting and after a message went through without error. A
  // decrypting context passes false, although its computed tag sits in the same field.
  return krvn::prov::siv_get_ctx_params(params, ctx->enc && ctx->generated_tag, kTagLen, ctx->key_len,
                                        [ctx](KRVN_PARAM *p) {
                                          return KRVN_PARAM_set_octet_string(p, ctx->tag, kTagLen) != 0;
                                        });
}

template <size_t KeyLen>
void *newctx(void *provctx) {
  return gcm_siv_newctx(provctx, KeyLen);
}

// KeyLen is in bytes and the generic function takes bits: 32 * 8 reports 256.
template <size_t KeyLen>
int get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, kMode, kFlags, KeyLen * 8, kBlockBits, kIvBits);
}

}  // namespace

// The argument is the key length in bytes. Only newctx and get_params are instantiated for it; the
// other functions read key_len from the context.
#define KRVN_GCM_SIV_TABLE(keylen)                                                                            \
  KRVN_SIV_FAMILY_TABLE(newctx<keylen>, gcm_siv_einit, gcm_siv_dinit, gcm_siv_cipher, krvn::prov::siv_final<Ctx>, \
                        gcm_siv_freectx, gcm_siv_dupctx, get_params<keylen>, gcm_siv_get_ctx_params,              \
                        gcm_siv_set_ctx_params)

extern "C" {
const KRVN_DISPATCH krvn_aes128gcm_siv_functions[] = KRVN_GCM_SIV_TABLE(16);
const KRVN_DISPATCH krvn_aes192gcm_siv_functions[] = KRVN_GCM_SIV_TABLE(24);
const KRVN_DISPATCH krvn_aes256gcm_siv_functions[] = KRVN_GCM_SIV_TABLE(32);
}
