// SM2 encryption of the default provider. The scheme and its DER record
// are the EC key's own; this file picks the digest (SM3 unless the caller
// names another) and holds the buffer sizes to the record's bounds.
#include "include/internal/dispatch_fn.h"
#include "include/internal/sm2_crypt.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/asymciphers/asymciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Provides SM2 encryption and decryption as a set of callbacks that share one heap context. A
// caller creates the context, gives it a key through an init call and then encrypts or decrypts;
// without a key both operations return 0. Both take their digest through one helper, so a digest
// set at init or later by parameter governs the next operation. With a null output buffer either
// operation reports a size instead of producing data.
constexpr char kDigest[] = "digest";
constexpr char kProperties[] = "properties";
constexpr char kEngine[] = "engine";

// The library context is borrowed and is not released here. The key is a counted reference owned
// by this record, and the digest holder is reset with it. A new owning field needs handling in
// both sm2_freectx and sm2_dupctx.
struct PROV_SM2_CIPHER_CTX {
  KRVN_LIB_CTX *libctx;
  EC_KEY *key;
  PROV_DIGEST md;
};

PROV_SM2_CIPHER_CTX *as_ctx(void *vctx) { return static_cast<PROV_SM2_CIPHER_CTX *>(vctx); }

void *sm2_newctx(void *provctx) {
  // Zeroed memory matters: a null key marks the context as not yet initialised, and the first
  // sm2_init passes that null to EC_KEY_free.
  auto *ctx = static_cast<PROV_SM2_CIPHER_CTX *>(KRVN_zalloc(sizeof(PROV_SM2_CIPHER_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  return ctx;
}

// Encrypt-init and decrypt-init alike: the key and, when given, the digest.
int sm2_init(void *vctx, void *vkey, const KRVN_PARAM params[]) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  auto *key = static_cast<EC_KEY *>(vkey);
  // The new reference is taken before the old one is dropped. If the same key is set again and the
  // context holds its last reference, freeing first would destroy the key about to be stored.
  if (ctx == nullptr || key == nullptr || !EC_KEY_add_ref(key)) return 0;
  EC_KEY_free(ctx->key);
  ctx->key = key;
  return params == nullptr ? 1 : krvn_prov_digest_load_from_params(&ctx->md, params, ctx->libctx);
}

// The digest named by the caller, else SM3, fetched on first use.
const EVP_MD *sm2_get_md(PROV_SM2_CIPHER_CTX *ctx) {
  const EVP_MD *md = krvn_prov_digest_md(&ctx->md);
  return md != nullptr ? md : krvn_prov_digest_fetch(&ctx->md, ctx->libctx, "SM3", nullptr);
}

int sm2_asym_encrypt(void *vctx, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in,
                     size_t inlen) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->key == nullptr) return 0;
  const EVP_MD *md = sm2_get_md(ctx);
  if (md == nullptr) return 0;
  size_t bound = 0;
  // The bound depends on the key, the digest and the input length, so the digest has to be settled
  // before this call, even for a size query.
  if (!krvn_sm2_ciphertext_size(ctx->key, md, inlen, &bound)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY);
    return 0;
  }
  if (out == nullptr) {
    *outlen = bound;
    return 1;
  }
  // The buffer must hold the full bound, even if the finished record turns out shorter. With a
  // bound of 120, a buffer of 119 is refused before any encryption starts.
  if (outsize < bound) {
    ERR_raise(ERR_LIB_PROV, PROV_R_BAD_LENGTH);
    return 0;
  }
  // Carries the capacity in and the length written out. The local copy keeps *outlen untouched
  // when encryption fails.
  size_t len = outsize;
  if (!krvn_sm2_encrypt(ctx->key, md, in, inlen, out, &len)) return 0;
  *outlen = len;
  return 1;
}

int sm2_asym_decrypt(void *vctx, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in,
                     size_t inlen) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->key == nullptr) return 0;
  const EVP_MD *md = sm2_get_md(ctx);
  if (md == nullptr) return 0;
  // The size query works from the ciphertext alone, yet it comes after the key and digest checks,
  // so it too fails on a context without a key.
  if (out == nullptr) return krvn_sm2_plaintext_size(in, inlen, outlen);
  // The caller's length changes only on success: a failure leaves it no
  // count of bytes that are not there.
  size_t len = outsize;
  if (!krvn_sm2_decrypt(ctx->key, md, in, inlen, out, &len)) return 0;
  *outlen = len;
  return 1;
}

void sm2_freectx(void *vctx) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  EC_KEY_free(ctx->key);
  krvn_prov_digest_reset(&ctx->md);
  KRVN_free(ctx);
}

// The copy shares the key by reference count and gets its own digest holder, so either context can
// be freed first.
void *sm2_dupctx(void *vctx) {
  const PROV_SM2_CIPHER_CTX *src = as_ctx(vctx);
  if (src == nullptr) return nullptr;
  auto *dst = static_cast<PROV_SM2_CIPHER_CTX *>(KRVN_zalloc(sizeof(PROV_SM2_CIPHER_CTX)));
  if (dst == nullptr) return nullptr;
  dst->libctx = src->libctx;
  bool ok = true;
  if (src->key != nullptr) {
    // The key is stored only once its reference is held. Otherwise the clean-up through
    // sm2_freectx would release a reference the copy never took.
    ok = EC_KEY_add_ref(src->key) != 0;
    if (ok) dst->key = src->key;
  }
  if (ok) ok = krvn_prov_digest_copy(&dst->md, &src->md) != 0;
  if (!ok) {
    sm2_freectx(dst);
    return nullptr;
  }
  return dst;
}

int sm2_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kDigest);
  if (p != nullptr) {
    const EVP_MD *md = krvn_prov_digest_md(&ctx->md);
    // Reads the holder directly rather than through sm2_get_md, so asking for the name does not
    // fetch the SM3 default; with no digest held the answer is an empty string. A request without
    // this parameter still succeeds.
    if (!KRVN_PARAM_set_utf8_string(p, md != nullptr ? EVP_MD_get0_name(md) : "")) return 0;
  }
  return 1;
}

int sm2_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_SM2_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  return params == nullptr ? 1 : krvn_prov_digest_load_from_params(&ctx->md, params, ctx->libctx);
}

// Only the digest name can be read back; the properties and engine entries appear in the settable
// list alone.
constexpr KRVN_PARAM kGettable[] = {
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kEngine, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

const KRVN_PARAM *sm2_gettable_ctx_params(void *, void *) { return kGettable; }
const KRVN_PARAM *sm2_settable_ctx_params(void *, void *) { return kSettable; }

}  // namespace

extern "C" {

// Both init entries point to sm2_init, which records no direction, so one initialised context can
// serve either operation. The zero entry ends the table.
const KRVN_DISPATCH krvn_sm2_asym_cipher_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_NEWCTX, sm2_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT, sm2_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT, sm2_asym_encrypt),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT, sm2_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT, sm2_asym_decrypt),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_FREECTX, sm2_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DUPCTX, sm2_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_GET_CTX_PARAMS, sm2_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_GETTABLE_CTX_PARAMS, sm2_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_SET_CTX_PARAMS, sm2_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_SETTABLE_CTX_PARAMS, sm2_settable_ctx_params),
    {0, nullptr},
};

}  // extern "C"
