// What the two synthetic-IV ciphers (AES-SIV and AES-GCM-SIV) share: the
// same settable and gettable names, the fixed sizes they report, and the
// shape of their dispatch tables.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_SIV_COMMON_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_SIV_COMMON_H

#include "providers/implementations/ciphers/ciphercommon.h"

extern "C" {
// "keylen", "taglen" and "tag"; "keylen", "speed" and "tag".
const KRVN_PARAM *krvn_siv_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_siv_settable_ctx_params(void *cctx, void *provctx);
// Writes "taglen" and "keylen" where asked; 0 with "failed to set parameter".
int krvn_siv_get_sizes(KRVN_PARAM params[], size_t tag_len, size_t key_len);
}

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
