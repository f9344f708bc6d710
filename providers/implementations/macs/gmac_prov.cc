// GMAC: the GCM tag over data that is only authenticated, computed by a
// GCM cipher named by "cipher" with the "key" and "iv" given.
#include <climits>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/prov_cipher.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// GMAC gives the full 16-byte GCM tag whatever the cipher's key size.
constexpr size_t kTagSize = 16;

// Unlike the CMAC context, the holder is not emptied once the cipher is in use: it stays until
// another cipher is loaded or the context is freed.
struct GmacCtx {
  void *provctx;
  EVP_CIPHER_CTX *ctx;
  PROV_CIPHER cipher;
};

void gmac_free(void *vctx) {
  GmacCtx *ctx = static_cast<GmacCtx *>(vctx);
  if (ctx == nullptr) return;
  EVP_CIPHER_CTX_free(ctx->ctx);
  krvn_prov_cipher_reset(&ctx->cipher);
  KRVN_free(ctx);
}

void *gmac_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  GmacCtx *ctx = static_cast<GmacCtx *>(KRVN_zalloc(sizeof(GmacCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->ctx = EVP_CIPHER_CTX_new();
  if (ctx->ctx == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->provctx = provctx;
  return ctx;
}

// Copies the cipher context with whatever key, IV and data it has taken in, then the holder.
// gmac_free releases the half-filled duplicate if either copy fails.
void *gmac_dup(void *vsrc) {
  if (!krvn_prov_is_running()) return nullptr;
  GmacCtx *src = static_cast<GmacCtx *>(vsrc);
  GmacCtx *dst = static_cast<GmacCtx *>(gmac_new(src->provctx));
  if (dst == nullptr) return nullptr;
  if (!EVP_CIPHER_CTX_copy(dst->ctx, src->ctx) || !krvn_prov_cipher_copy(&dst->cipher, &src->cipher)) {
    gmac_free(dst);
    return nullptr;
  }
  return dst;
}

int gmac_setkey(GmacCtx *ctx, const unsigned char *key, size_t keylen) {
  // EVP_EncryptInit_ex takes the key as a bare pointer and reads as many bytes as the cipher
  // needs, so the length has to be checked here. For AES-256-GCM, a 16-byte key is refused rather
  // than read 16 bytes past its end.
  if (keylen != static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx->ctx))) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  return EVP_EncryptInit_ex(ctx->ctx, nullptr, nullptr, key, nullptr);
}

// The order is cipher, key, IV: the key check asks the context for its cipher's key length, and
// the IV length is set on that same cipher. There is no rollback, so a cipher already set stays
// when the key after it is refused.
int gmac_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  GmacCtx *ctx = static_cast<GmacCtx *>(vctx);
  if (params == nullptr || params->key == nullptr) return 1;
  if (ctx->ctx == nullptr) return 0;
  if (KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_CIPHER) != nullptr) {
    if (!krvn_prov_cipher_load_from_params(&ctx->cipher, params,
                                           krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(ctx->provctx))))
      return 0;
    if (EVP_CIPHER_get_mode(krvn_prov_cipher_cipher(&ctx->cipher)) != EVP_CIPH_GCM_MODE) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MODE);
      return 0;
    }
    // Sets the cipher alone, with key and IV null; they follow in the steps below or in a later
    // call.
    if (!EVP_EncryptInit_ex(ctx->ctx, krvn_prov_cipher_cipher(&ctx->cipher), krvn_prov_cipher_engine(&ctx->cipher),
                            nullptr, nullptr))
      return 0;
  }
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING ||
        !gmac_setkey(ctx, static_cast<const unsigned char *>(p->data), p->data_size))
      return 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_IV);
  if (p != nullptr) {
    // The control call takes an int length, so anything longer is refused before the cast could
    // change its value.
    if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data_size > INT_MAX) return 0;
    // The length must be set before the IV itself, because the init call reads as many bytes as
    // the context's current IV length. A 16-byte IV would otherwise be cut to GCM's default of 12.
    if (EVP_CIPHER_CTX_ctrl(ctx->ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(p->data_size), nullptr) <= 0 ||
        !EVP_EncryptInit_ex(ctx->ctx, nullptr, nullptr, nullptr, static_cast<const unsigned char *>(p->data)))
      return 0;
  }
  return 1;
}

// The key argument is applied after the parameters, so a cipher named in them is already there for
// the length check in gmac_setkey.
int gmac_init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  GmacCtx *ctx = static_cast<GmacCtx *>(vctx);
  if (!krvn_prov_is_running() || !gmac_set_ctx_params(ctx, params)) return 0;
  if (key != nullptr) return gmac_setkey(ctx, key, keylen);
  return EVP_EncryptInit_ex(ctx->ctx, nullptr, nullptr, nullptr, nullptr);
}

// Data goes in as additional authenticated data (a null output), in
// pieces the cipher's int length can carry.
int gmac_update(void *vctx, const unsigned char *data, size_t datalen) {
  EVP_CIPHER_CTX *cctx = static_cast<GmacCtx *>(vctx)->ctx;
  if (datalen == 0) return 1;
  int outlen = 0;
  // The test is strict, so the last call always has 1 to INT_MAX bytes left. A length of INT_MAX +
  // 5 gives one full piece and then 5 bytes; exactly INT_MAX skips the loop.
  while (datalen > INT_MAX) {
    if (!EVP_EncryptUpdate(cctx, nullptr, &outlen, data, INT_MAX)) return 0;
    data += INT_MAX;
    datalen -= INT_MAX;
  }
  return EVP_EncryptUpdate(cctx, nullptr, &outlen, data, static_cast<int>(datalen));
}

int gmac_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  GmacCtx *ctx = static_cast<GmacCtx *>(vctx);
  // Checked before finalising, so a buffer that is too small leaves the computation open.
  if (!krvn_prov_is_running() || outsize < kTagSize) return 0;
  int hlen = 0;
  // GCM holds back no partial block, so this call writes nothing to out. It completes the tag,
  // which can be read only afterwards.
  if (!EVP_EncryptFinal_ex(ctx->ctx, out, &hlen)) return 0;
  // The parameter points straight at out, so the query below writes the 16 tag bytes into the
  // caller's buffer.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, out, kTagSize),
                         KRVN_PARAM_construct_end()};
  if (!EVP_CIPHER_CTX_get_params(ctx->ctx, params)) return 0;
  *outl = kTagSize;
  return 1;
}

// Needs no context, as the size is a constant; this is why it sits under the algorithm's
// parameters and not the context's. Not being asked for the size counts as success.
int gmac_get_params(KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
  return p == nullptr || KRVN_PARAM_set_size_t(p, kTagSize);
}

const KRVN_PARAM *gmac_gettable_params(void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_end()};
  return known;
}

// Beyond the names CMAC takes there is "iv". Size 0 marks values of no fixed length.
const KRVN_PARAM *gmac_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

// Offers the tag size through GET_PARAMS and has no entries for reading context parameters.
extern "C" const KRVN_DISPATCH krvn_gmac_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, gmac_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, gmac_dup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, gmac_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, gmac_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, gmac_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, gmac_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_PARAMS, gmac_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_PARAMS, gmac_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, gmac_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, gmac_set_ctx_params),
    KRVN_DISPATCH_END,
};
