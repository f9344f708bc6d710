// What the two synthetic-IV ciphers (AES-SIV and AES-GCM-SIV) share: the
// same settable and gettable names, the fixed sizes they report, the end
// of a message, the way the tag is handed out, and the shape of their
// dispatch tables.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_SIV_COMMON_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_SIV_COMMON_H

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {
// "keylen", "taglen" and "tag"; "keylen", "speed" and "tag".
const KRVN_PARAM *krvn_siv_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_siv_settable_ctx_params(void *cctx, void *provctx);
// Writes "taglen" and "keylen" where asked; 0 with "failed to set parameter".
int krvn_siv_get_sizes(KRVN_PARAM params[], size_t tag_len, size_t key_len);
}

namespace krvn::prov {
namespace {

// The final call: the cipher routine with no data ends the message, and
// nothing more is written. Ctx is the family's context, whose hw names
// that routine.
template <class Ctx>
int siv_final(void *vctx, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  Ctx *ctx = static_cast<Ctx *>(vctx);
  if (!krvn_call(ctx->hw->cipher, vctx, static_cast<unsigned char *>(nullptr),
                 static_cast<const unsigned char *>(nullptr), size_t{0}))
    return 0;
  *outl = 0;
  return 1;
}

// "tag" only once an encryption has made it and only whole, written by
// Copy(param) (false when it cannot); then the sizes.
template <class Copy>
int siv_get_ctx_params(KRVN_PARAM params[], bool tag_ready, size_t tag_len, size_t key_len, Copy copy) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr && p->data_type == KRVN_PARAM_OCTET_STRING) {
    if (!tag_ready || p->data_size != tag_len || !copy(p))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  return krvn_siv_get_sizes(params, tag_len, key_len);
}

}  // namespace
}  // namespace krvn::prov

// One row's table: its own newctx and get_params, the family's shared rest.
#define KRVN_SIV_FAMILY_TABLE(newctx, einit, dinit, cipher, final, freectx, dupctx, get_params, get_ctx, set_ctx) \
  {                                                                                                                \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &newctx),                                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &einit),                                                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &dinit),                                                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &cipher), KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &final), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &cipher),                                                     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &freectx),                                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &dupctx),                                                     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &get_params),                                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &get_ctx),                                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &set_ctx),                                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_siv_gettable_ctx_params),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_siv_settable_ctx_params),                  \
        KRVN_DISPATCH_END,                                                                                         \
  }

#endif
