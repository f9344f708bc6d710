// The default provider's "ChaCha20-Poly1305": a 256-bit key, a 12-byte
// nonce and a 16-byte tag. Additional data comes by updates without
// output, payload by updates with output, the tag through "tag". For TLS
// 1.2 the connection IV is set once ("tlsivfixed"), and each record is its
// header data ("tlsaad") and then one update over payload and tag.
#include "providers/implementations/ciphers/cipher_chacha20_poly1305.h"

#include "include/internal/chacha_aead.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace aead = krvn::chacha_aead;

// The IV here is the 12-byte nonce. The inner ChaCha20 context is set up separately with a 16-byte
// IV, because it also holds the 4-byte block counter: 4 + 12 = 16.
constexpr size_t kKeyBits = 256, kBlockBits = 8, kIvBits = 96;
constexpr unsigned int kMode = 0;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;

using Ctx = PROV_CHACHA20_POLY1305_CTX;

Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

// Valid only while base.hw points at the table that krvn_prov_cipher_hw_chacha20_poly1305 returns,
// as newctx sets it; the entries beyond the frame's own are reached through this cast.
const PROV_CIPHER_HW_CHACHA20_POLY1305 *hw_of(const Ctx *ctx) {
  return reinterpret_cast<const PROV_CIPHER_HW_CHACHA20_POLY1305 *>(ctx->base.hw);
}

// Two frame records are set up: the outer one, which the provider calls work on, and the one in
// the inner ChaCha20 context, with its own IV length and method table.
void *chacha20_poly1305_newctx(void *) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  krvn_cipher_generic_init_ctx(&ctx->base, kKeyBits, kBlockBits, kIvBits, kMode, kFlags,
                               krvn_prov_cipher_hw_chacha20_poly1305(kKeyBits), nullptr);
  // Set explicitly, since the zeroed memory is not what marks the absence of a TLS record.
  ctx->tls_payload_length = aead::kNoRecord;
  krvn_chacha20_initctx(&ctx->chacha);
  return ctx;
}

// sizeof(Ctx) takes in the inner ChaCha20 context, so its key is wiped along with the outer
// record.
void chacha20_poly1305_freectx(void *vctx) { krvn_chacha20_free_sized(vctx, sizeof(Ctx)); }

// Works as a byte copy because the context starts with the frame's record; a member pointing into
// the context itself would break it.
void *chacha20_poly1305_dupctx(void *vctx) { return krvn_chacha20_dup_sized(vctx, sizeof(Ctx)); }

int chacha20_poly1305_get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, kMode, kFlags, kKeyBits, kBlockBits, kIvBits);
}

int chacha20_poly1305_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  Ctx *ctx = as_ctx(vctx);
  const struct {
    const char *name;
    size_t value;
  } sizes[] = {
      {KRVN_CIPHER_PARAM_IVLEN, kIvBits / 8},
      {KRVN_CIPHER_PARAM_KEYLEN, kKeyBits / 8},
      {KRVN_CIPHER_PARAM_AEAD_TAGLEN, ctx->tag_len},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, ctx->tls_aad_pad_size},
  };
  // Sizes that were not asked for are skipped. If one cannot be stored the call fails, but those
  // already written stay written.
  for (const auto &s : sizes) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, s.name);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, s.value))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    // While decrypting, the tag field holds what the caller supplied for comparison, not a
    // computed result, so it is not given out.
    if (!ctx->base.encrypting) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_TAG_NOT_SET, 0);
    // The caller's buffer size picks how much of the tag is returned: 12 yields its first 12
    // bytes, while 0 or 17 is refused. The upper bound also keeps the copy inside the 16-byte tag.
    if (p->data_size == 0 || p->data_size > aead::kTagLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
    if (!KRVN_PARAM_set_octet_string(p, ctx->tag, p->data_size))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  return 1;
}

// The tag is listed with size 0 because its length varies, up to 16 bytes.
const KRVN_PARAM *chacha20_poly1305_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAGLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_end(),
  };
  return known;
}

// A fixed length: its own value is accepted and changes nothing.
int check_length(const KRVN_PARAM params[], const char *name, size_t fixed, int reason) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  // An absent parameter passes, so callers need not repeat the fixed lengths.
  if (p == nullptr) return 1;
  size_t len;
  if (!KRVN_PARAM_get_size_t(p, &len)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  if (len != fixed) KRVN_RAISE_RETURN(ERR_LIB_PROV, reason, 0);
  return 1;
}

// The first failure ends the call; the settings before it stay made.
int chacha20_poly1305_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  Ctx *ctx = as_ctx(vctx);
  // Checked before anything is stored, so a wrong key or IV length leaves the tag and the TLS
  // state untouched.
  if (!check_length(params, KRVN_CIPHER_PARAM_KEYLEN, kKeyBits / 8, PROV_R_INVALID_KEY_LENGTH) ||
      !check_length(params, KRVN_CIPHER_PARAM_IVLEN, kIvBits / 8, PROV_R_INVALID_IV_LENGTH))
    return 0;

  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (p->data_size == 0 || p->data_size > aead::kTagLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
    // A tag without data only says how long the expected one will be.
    if (p->data != nullptr) {
      // Encryption computes the tag itself, so a value is refused there; a bare length is accepted
      // in both directions.
      if (ctx->base.encrypting) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_TAG_NOT_NEEDED, 0);
      std::memcpy(ctx->tag, p->data, p->data_size);
    }
    // Set with or without data: a 12-byte tag, or a null one of size 12, both make the tag length
    // 12.
    ctx->tag_len = p->data_size;
  }

  const PROV_CIPHER_HW_CHACHA20_POLY1305 *hw = hw_of(ctx);
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The result doubles as status and size: 0 is failure, anything else is kept as the pad size
    // and can be read back through the TLS AAD pad parameter.
    const int pad = krvn_call(hw->tls_init, &ctx->base, static_cast<unsigned char *>(p->data), p->data_size);
    if (pad == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DATA, 0);
    ctx->tls_aad_pad_size = static_cast<size_t>(pad);
  }
  // When one call carries both TLS parameters, the header data is handled first, whatever their
  // order in the array.
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (krvn_call(hw->tls_iv_set_fixed, &ctx->base, static_cast<unsigned char *>(p->data), p->data_size) == 0)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  }
  return 1;
}

using InitFn = int (*)(void *, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM[]);

// The frame stores the IV and sets the key through the method table; the
// nonce goes into the inner context here.
int chacha20_poly1305_init(InitFn generic, void *vctx, const unsigned char *key, size_t keylen,
                           const unsigned char *iv, size_t ivlen, const KRVN_PARAM params[]) {
  // The direction has to be recorded before the parameters are applied, because the setter accepts
  // a tag value only when decrypting. They are therefore held back here and set last, which lets a
  // decrypt init carry the expected tag.
  int ret = generic(vctx, key, keylen, iv, ivlen, nullptr);
  // Skipped without an IV, so a call that gives only the key does not load a nonce.
  if (ret && iv != nullptr) ret = krvn_call(hw_of(as_ctx(vctx))->initiv, &as_ctx(vctx)->base);
  if (ret && !chacha20_poly1305_set_ctx_params(vctx, params)) ret = 0;
  return ret;
}

// The direction chosen here decides later whether a tag may be read (encrypting) or supplied
// (decrypting).
int chacha20_poly1305_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                            size_t ivlen, const KRVN_PARAM params[]) {
  return chacha20_poly1305_init(krvn_cipher_generic_encrypt_init, vctx, key, keylen, iv, ivlen, params);
}

int chacha20_poly1305_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                            size_t ivlen, const KRVN_PARAM params[]) {
  return chacha20_poly1305_init(krvn_cipher_generic_decrypt_init, vctx, key, keylen, iv, ivlen, params);
}

// Update and one-shot: an empty call neither starts nor ends a message.
int chacha20_poly1305_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                             size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  // final ends the message by calling the same aead_cipher entry with null input and length 0, so
  // an empty update is answered here and never passed on.
  if (inl == 0) {
    *outl = 0;
    return 1;
  }
  // This comes before any look at out, so it also applies to additional data: 20 bytes of it need
  // an outsize of at least 20 although nothing is written.
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  Ctx *ctx = as_ctx(vctx);
  // Zero and negative results both become 0, the only failure value callers see.
  return krvn_call(hw_of(ctx)->aead_cipher, &ctx->base, out, outl, in, inl) > 0 ? 1 : 0;
}

// No payload is left to write at this point, so the caller's buffer size is ignored and the
// reported length is 0. On failure *outl is left as it was.
int chacha20_poly1305_final(void *vctx, unsigned char *out, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  Ctx *ctx = as_ctx(vctx);
  size_t written = 0;
  if (krvn_call(hw_of(ctx)->aead_cipher, &ctx->base, out, &written, static_cast<const unsigned char *>(nullptr),
                size_t{0}) <= 0)
    return 0;
  *outl = 0;
  return 1;
}

}  // namespace

extern "C" {

// Update and one-shot share one function, so outside TLS records a one-shot call does not finish
// the message; that takes the final entry. The settable list is the one shared by the AEAD
// ciphers, while the gettable list is this cipher's own.
const KRVN_DISPATCH krvn_chacha20_poly1305_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &chacha20_poly1305_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &chacha20_poly1305_einit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &chacha20_poly1305_dinit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &chacha20_poly1305_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &chacha20_poly1305_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &chacha20_poly1305_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &chacha20_poly1305_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &chacha20_poly1305_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &chacha20_poly1305_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &chacha20_poly1305_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &chacha20_poly1305_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &chacha20_poly1305_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_aead_settable_ctx_params),
    KRVN_DISPATCH_END,
};
}
