// The default provider's "AES-128-SIV", "AES-192-SIV" and "AES-256-SIV":
// a double-length key, no IV (a nonce is one more string of associated
// data), each update without output one associated-data string, each
// update with output one whole message, and the synthetic IV as "tag".
#include "providers/implementations/ciphers/cipher_aes_siv.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_siv_common.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using Ctx = PROV_AES_SIV_CTX;

// Translates the provider's cipher calls into calls on the SIV method table, doing the length,
// parameter and running checks here and leaving the cryptography to ctx->hw. A context is created
// for one fixed key length, then keyed by an encrypt or decrypt init, which also records the
// direction in enc. Associated-data updates must come before the message, because the synthetic IV
// is computed over both. When encrypting, the tag is read afterwards through
// aes_siv_get_ctx_params; when decrypting, it must be set through aes_siv_set_ctx_params before
// the message, since it is also the starting point of the CTR keystream.
constexpr unsigned int kMode = EVP_CIPH_SIV_MODE;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;
constexpr size_t kBlockBits = 8, kIvBits = 0, kTagLen = 16;

Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

// The zeroed allocation matters: the first initkey frees ctx->cbc and ctx->ctr before fetching new
// ones, so both must start out null. key_length is in bytes here, while the method table is asked
// for in bits.
void *siv_newctx(void *provctx, size_t key_length) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->mode = kMode;
  ctx->tag_len = kTagLen;
  ctx->key_length = key_length;
  ctx->hw = krvn_prov_cipher_hw_aes_siv(key_length * 8);
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  return ctx;
}

void siv_freectx(void *vctx) {
  Ctx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  // The cleanup reads the SIV state and cipher pointers out of the context, so it has to run
  // before the memory is wiped.
  krvn_call(ctx->hw->cleanup, vctx);
  KRVN_clear_free(ctx, sizeof(*ctx));
}

void *siv_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  Ctx *in = as_ctx(vctx);
  auto *out = static_cast<Ctx *>(KRVN_malloc(sizeof(Ctx)));
  if (out == nullptr) return nullptr;
  // The method table overwrites the whole of out, so it needs no zeroing. On failure it has
  // already cleaned the half-made SIV state, and just the block itself is left to release.
  if (!krvn_call(in->hw->dupctx, vctx, static_cast<void *>(out))) {
    KRVN_free(out);
    return nullptr;
  }
  return out;
}

// A tag while encrypting ends the call at once: the other settings go with it.
int aes_siv_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  Ctx *ctx = as_ctx(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (ctx->enc) return 1;
    if (p->data_type != KRVN_PARAM_OCTET_STRING ||
        !krvn_call(ctx->hw->settag, vctx, static_cast<const unsigned char *>(p->data), p->data_size))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  }
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_SPEED);
  if (p != nullptr) {
    unsigned int speed;
    if (!KRVN_PARAM_get_uint(p, &speed)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    krvn_call(ctx->hw->setspeed, vctx, static_cast<int>(speed));
  }
  // The length is fixed at creation, so this can confirm it but not change it: AES-128-SIV accepts
  // 32 and refuses 16.
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t len;
    if (!KRVN_PARAM_get_size_t(p, &len)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (len != ctx->key_length) return 0;
  }
  return 1;
}

int siv_init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  Ctx *ctx = as_ctx(vctx);
  // Set before the parameters are read, because aes_siv_set_ctx_params uses enc to decide whether
  // a tag is taken or ignored.
  ctx->enc = enc != 0;
  // A null key keeps the present one, so a context can be started again with just a direction and
  // parameters.
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!krvn_call(ctx->hw->initkey, vctx, key, keylen)) return 0;
  }
  return aes_siv_set_ctx_params(vctx, params);
}

int siv_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *, size_t,
              const KRVN_PARAM params[]) {
  return siv_init(vctx, key, keylen, params, 1);
}

int siv_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *, size_t,
              const KRVN_PARAM params[]) {
  return siv_init(vctx, key, keylen, params, 0);
}

// An update without output is always a string of the vector, even empty.
int siv_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  // An empty update with an output buffer succeeds without reaching the SIV state; the same update
  // without one still adds an empty string.
  if (out != nullptr) {
    if (inl == 0) {
      if (outl != nullptr) *outl = 0;
      return 1;
    }
    if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  }
  Ctx *ctx = as_ctx(vctx);
  static const unsigned char empty[1] = {0};
  // The method table takes a null input as the request to finish, so a null pointer from the
  // caller is replaced by a readable dummy byte.
  if (krvn_call(ctx->hw->cipher, vctx, out, in != nullptr ? in : empty, inl) <= 0) return 0;
  if (outl != nullptr) *outl = inl;
  return 1;
}

int aes_siv_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  Ctx *ctx = as_ctx(vctx);
  return krvn::prov::siv_get_ctx_params(params, ctx->enc, ctx->tag_len, ctx->key_length, [ctx](KRVN_PARAM *p) {
    if (!krvn_siv128_get_tag(&ctx->siv, static_cast<unsigned char *>(p->data), p->data_size)) return false;
    p->return_size = ctx->tag_len;
    return true;
  });
}

template <size_t KeyLength>
void *newctx(void *provctx) {
  return siv_newctx(provctx, KeyLength);
}

template <size_t KeyLength>
int get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, kMode, kFlags, KeyLength * 8, kBlockBits, kIvBits);
}

}  // namespace

#define KRVN_SIV_TABLE(keylen)                                                                                \
  KRVN_SIV_FAMILY_TABLE(newctx<keylen>, siv_einit, siv_dinit, siv_cipher, krvn::prov::siv_final<Ctx>, siv_freectx, \
                        siv_dupctx, get_params<keylen>, aes_siv_get_ctx_params, aes_siv_set_ctx_params)

extern "C" {
// Sizes are whole double keys in bytes: 32 is two 16-byte AES keys.
const KRVN_DISPATCH krvn_aes128siv_functions[] = KRVN_SIV_TABLE(32);
const KRVN_DISPATCH krvn_aes192siv_functions[] = KRVN_SIV_TABLE(48);
const KRVN_DISPATCH krvn_aes256siv_functions[] = KRVN_SIV_TABLE(64);
}
