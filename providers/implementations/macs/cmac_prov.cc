// CMAC over any CBC-mode cipher named by "cipher". The cipher holder only
// carries the named cipher to the key set-up: afterwards the CMAC state's
// own cipher context holds it, so a later key without a new "cipher" keeps
// the cipher already in use.
#include "include/internal/cmac.h"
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

// The running state in ctx and the cipher named for the next key in cipher are separate. A newly
// named cipher therefore leaves a MAC in progress alone until cmac_setkey hands it over.
struct CmacCtx {
  void *provctx;
  CMAC_CTX *ctx;
  PROV_CIPHER cipher;
};

void cmac_free(void *vctx) {
  CmacCtx *ctx = static_cast<CmacCtx *>(vctx);
  if (ctx == nullptr) return;
  CMAC_CTX_free(ctx->ctx);
  krvn_prov_cipher_reset(&ctx->cipher);
  KRVN_free(ctx);
}

void *cmac_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  CmacCtx *ctx = static_cast<CmacCtx *>(KRVN_zalloc(sizeof(CmacCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->ctx = CMAC_CTX_new();
  // Only the struct itself needs freeing here: the cipher holder is still all zero from
  // KRVN_zalloc.
  if (ctx->ctx == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->provctx = provctx;
  return ctx;
}

// Builds a fresh context and copies the state into it, so source and duplicate can go on with
// different data after a common start.
void *cmac_dup(void *vsrc) {
  if (!krvn_prov_is_running()) return nullptr;
  CmacCtx *src = static_cast<CmacCtx *>(vsrc);
  CmacCtx *dst = static_cast<CmacCtx *>(cmac_new(src->provctx));
  if (dst == nullptr) return nullptr;
  // Both parts are copied because a cipher that was named but not yet keyed lives only in the
  // holder. cmac_free takes down the duplicate if either copy fails.
  if (!CMAC_CTX_copy(dst->ctx, src->ctx) || !krvn_prov_cipher_copy(&dst->cipher, &src->cipher)) {
    cmac_free(dst);
    return nullptr;
  }
  return dst;
}

// Shared by the "key" parameter and the key argument of cmac_init. The result is saved first,
// because the holder is emptied on failure as well as on success, and only after krvn_cmac_init
// has read it.
int cmac_setkey(CmacCtx *ctx, const unsigned char *key, size_t keylen) {
  const int ok = krvn_cmac_init(ctx->ctx, key, keylen, krvn_prov_cipher_cipher(&ctx->cipher),
                                krvn_prov_cipher_engine(&ctx->cipher), nullptr);
  krvn_prov_cipher_reset(&ctx->cipher);
  return ok;
}

// The cipher is handled before the key, so that one call carrying both keys the new cipher. A null
// or empty list succeeds and changes nothing.
int cmac_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  CmacCtx *ctx = static_cast<CmacCtx *>(vctx);
  if (params == nullptr || params->key == nullptr) return 1;
  // "properties" is looked at only along with "cipher"; given alone it has no effect.
  if (KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_CIPHER) != nullptr) {
    if (!krvn_prov_cipher_load_from_params(&ctx->cipher, params,
                                           krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(ctx->provctx))))
      return 0;
    if (EVP_CIPHER_get_mode(krvn_prov_cipher_cipher(&ctx->cipher)) != EVP_CIPH_CBC_MODE) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MODE);
      return 0;
    }
  }
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    return cmac_setkey(ctx, static_cast<const unsigned char *>(p->data), p->data_size);
  }
  return 1;
}

// Parameters go first, so a cipher in them is in place for the key argument. If a key comes both
// ways, the argument is set last and wins.
int cmac_init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  CmacCtx *ctx = static_cast<CmacCtx *>(vctx);
  if (!krvn_prov_is_running() || !cmac_set_ctx_params(ctx, params)) return 0;
  if (key != nullptr) return cmac_setkey(ctx, key, keylen);
  // With no key argument, the all-null call restarts the MAC under the key already set, including
  // one that has just come in through params.
  return CMAC_Init(ctx->ctx, nullptr, 0, nullptr, nullptr);
}

int cmac_update(void *vctx, const unsigned char *data, size_t datalen) {
  return CMAC_Update(static_cast<CmacCtx *>(vctx)->ctx, data, datalen);
}

// A CMAC tag is one cipher block long, 16 bytes for AES. The result is 0 while no cipher has
// reached the CMAC state, which is the case until a key is set.
size_t cmac_size(const CmacCtx *ctx) {
  EVP_CIPHER_CTX *cctx = CMAC_CTX_get0_cipher_ctx(ctx->ctx);
  if (EVP_CIPHER_CTX_get0_cipher(cctx) == nullptr) return 0;
  const int bl = EVP_CIPHER_CTX_get_block_size(cctx);
  return bl > 0 ? static_cast<size_t>(bl) : 0;
}

// A buffer with less room than the tag is refused before anything is
// written.
int cmac_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  CmacCtx *ctx = static_cast<CmacCtx *>(vctx);
  if (!krvn_prov_is_running() || outsize < cmac_size(ctx)) return 0;
  return CMAC_Final(ctx->ctx, out, outl);
}

// Tag size and block size are the same number here, so one call to cmac_size answers both.
int cmac_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const size_t size = cmac_size(static_cast<CmacCtx *>(vctx));
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, size)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_BLOCK_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, size)) return 0;
  return 1;
}

// Lists the names cmac_set_ctx_params acts on; a parameter added there belongs here too.
const KRVN_PARAM *cmac_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

// The functions above have internal linkage, so this table is the way in from other files. Each
// entry's signature has to match its function id.
extern "C" const KRVN_DISPATCH krvn_cmac_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, cmac_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, cmac_dup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, cmac_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, cmac_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, cmac_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, cmac_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS, krvn::prov::size_and_block_size_gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_CTX_PARAMS, cmac_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, cmac_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, cmac_set_ctx_params),
    KRVN_DISPATCH_END,
};
