// The key context as far as keys need one today: a key, the library
// context and query it is handled in, and the key manager for its type.
#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"

extern "C" {

// Ties a key to a key manager that can handle it and packs both into a context, which the release
// function takes apart. A provider key contributes its own manager with an extra reference; for a
// legacy key one is fetched by the short name of its type. Either way one manager reference is
// held from then on, so each later failure must free it, and success hands it to the context. The
// context also owns its copied strings and a key reference, but only borrows the library context.
EVP_PKEY_CTX *evp_pkey_ctx_new_for_key(KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, const char *propquery) {
  const char *keytype = nullptr;
  int id = -1;
  EVP_KEYMGMT *keymgmt = nullptr;
  if (pkey->keymgmt != nullptr) {
    keytype = EVP_KEYMGMT_get0_name(pkey->keymgmt);
    KRVN_RAISE_RETURN_IF(EVP_KEYMGMT_up_ref(pkey->keymgmt) == 0, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, nullptr);
    keymgmt = pkey->keymgmt;
    id = evp_pkey_name2type(keytype);
  } else {
    id = pkey->type;
    keytype = OBJ_nid2sn(id);
    if (keytype != nullptr) keymgmt = EVP_KEYMGMT_fetch(libctx, keytype, propquery);
  }
  // Both forms of "no legacy type" become -1, so one test below lets the manager's type fill the
  // gap: -1 with 6 becomes 6, while 6 with 7 is refused.
  if (id == EVP_PKEY_NONE) id = -1;
  KRVN_RAISE_RETURN_IF(keymgmt == nullptr, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, nullptr);
  // A key manager that names a legacy type must name the key's.
  const int legacy = evp_keymgmt_get_legacy_alg(keymgmt);
  if (legacy != EVP_PKEY_NONE && id == -1) id = legacy;
  if (legacy != EVP_PKEY_NONE && id != legacy) {
    EVP_KEYMGMT_free(keymgmt);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, nullptr);
  }
  auto *ctx = static_cast<EVP_PKEY_CTX *>(KRVN_zalloc(sizeof(EVP_PKEY_CTX)));
  if (ctx != nullptr && propquery != nullptr) {
    ctx->propquery = KRVN_strdup(propquery);
    if (ctx->propquery == nullptr) {
      KRVN_free(ctx);
      ctx = nullptr;
    }
  }
  if (ctx == nullptr) {
    EVP_KEYMGMT_free(keymgmt);
    return nullptr;
  }
  ctx->libctx = libctx;
  ctx->keytype = KRVN_strdup(keytype);
  if (ctx->keytype == nullptr) {
    KRVN_free(ctx->propquery);
    KRVN_free(ctx);
    EVP_KEYMGMT_free(keymgmt);
    return nullptr;
  }
  ctx->keymgmt = keymgmt;
  ctx->legacy_keytype = id;
  ctx->pkey = pkey;
  // Taken last, when nothing can fail any more, so the failure exits need not give a key reference
  // back.
  EVP_PKEY_up_ref(pkey);
  return ctx;
}

void evp_pkey_ctx_release(EVP_PKEY_CTX *ctx) {
  if (ctx == nullptr) return;
  EVP_KEYMGMT_free(ctx->keymgmt);
  KRVN_free(ctx->propquery);
  KRVN_free(ctx->keytype);
  EVP_PKEY_free(ctx->pkey);
  KRVN_free(ctx);
}

}  // extern "C"
