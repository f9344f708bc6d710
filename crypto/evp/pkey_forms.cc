// A key in the form another party needs: a legacy copy of a provider key
// (kept in the key's legacy cache) and the key's contents in a given key
// manager (kept in its export cache).
#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"

namespace {

// The name a key's type is reported by in error data.
const char *type_name_of(const EVP_PKEY *src) {
  return src->type == -1 ? EVP_KEYMGMT_get0_name(src->keymgmt) : OBJ_nid2sn(src->type);
}

// The legacy key's own change count, as its module keeps it.
uint32_t legacy_dirty(const EVP_PKEY *pk) { return static_cast<uint32_t>(krvn_call(pk->ameth->dirty_cnt, pk)); }

void raise_export_failure(const char *name) {
  ERR_raise_data(ERR_LIB_EVP, EVP_R_KEYMGMT_EXPORT_FAILURE, "key type = %s", name);
}

// Fills dest, typed already, with src's key data through the legacy
// method's import.
bool import_downgraded(EVP_PKEY *dest, const EVP_PKEY *src, const char *name) {
  const EVP_PKEY_ASN1_METHOD *ameth = dest->ameth;
  if (ameth == nullptr || ameth->import_from == nullptr) {
    ERR_raise_data(ERR_LIB_EVP, EVP_R_NO_IMPORT_FUNCTION, "key type = %s", name);
    return false;
  }
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(EVP_KEYMGMT_get0_provider(src->keymgmt));
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_pkey(libctx, dest, nullptr);
  if (pctx == nullptr) {
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    return false;
  }
  const bool ok =
      evp_keymgmt_export(src->keymgmt, src->keydata, KRVN_KEYMGMT_SELECT_ALL, ameth->import_from, pctx) != 0;
  EVP_PKEY_CTX_free(pctx);
  if (ok && ameth->dirty_cnt != nullptr) dest->dirty_cnt_copy = legacy_dirty(dest);
  return ok;
}

// A legacy key exported into keymgmt, or the copy another task cached
// meanwhile.
void *export_legacy(EVP_PKEY *pk, KRVN_LIB_CTX *libctx, EVP_KEYMGMT *keymgmt, const char *propquery) {
  const EVP_PKEY_ASN1_METHOD *ameth = pk->ameth;
  const int selection = KRVN_KEYMGMT_SELECT_ALL;
  int lock_failed = 0;
  void *cached = evp_keymgmt_util_lookup_export(pk, keymgmt, selection, legacy_dirty(pk), &lock_failed);
  if (cached != nullptr || lock_failed != 0) return cached;
  if (EVP_KEYMGMT_is_a(keymgmt, OBJ_nid2sn(pk->type)) == 0) return nullptr;
  void *fresh = evp_keymgmt_newdata(keymgmt);
  if (fresh == nullptr) return nullptr;
  auto *importer = reinterpret_cast<void *>(keymgmt->import);
  if (krvn_call(ameth->export_to, static_cast<const EVP_PKEY *>(pk), fresh, importer, libctx, propquery) == 0) {
    evp_keymgmt_freedata(keymgmt, fresh);
    return nullptr;
  }
  return evp_keymgmt_util_keep_export(pk, keymgmt, fresh, selection, legacy_dirty(pk));
}

}  // namespace

extern "C" {

void *evp_pkey_get_legacy(EVP_PKEY *pk) {
  if (pk == nullptr || (pk->pkey == nullptr && pk->keydata == nullptr)) return nullptr;
  if (pk->keymgmt == nullptr) return pk->pkey;

  if (CRYPTO_THREAD_read_lock(pk->lock) == 0) return nullptr;
  void *cached = pk->legacy_cache_pkey;
  CRYPTO_THREAD_unlock(pk->lock);
  if (cached != nullptr) return cached;

  EVP_PKEY *tmp = nullptr;
  if (evp_pkey_copy_downgraded(&tmp, pk) == 0) return nullptr;
  if (CRYPTO_THREAD_write_lock(pk->lock) == 0) {
    EVP_PKEY_free(tmp);
    return nullptr;
  }
  // A copy another task cached meanwhile wins; this one goes with tmp.
  if (pk->legacy_cache_pkey == nullptr) {
    pk->legacy_cache_pkey = tmp->pkey;
    tmp->pkey = nullptr;
  }
  cached = pk->legacy_cache_pkey;
  CRYPTO_THREAD_unlock(pk->lock);
  EVP_PKEY_free(tmp);
  return cached;
}

int evp_pkey_copy_downgraded(EVP_PKEY **dest, const EVP_PKEY *src) {
  if (src == nullptr || src->keymgmt == nullptr || src->keydata == nullptr) return 0;
  if (src->type == EVP_PKEY_NONE) {
    ERR_raise_data(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, "keymgmt key type = %s but legacy type = EVP_PKEY_NONE",
                   EVP_KEYMGMT_get0_name(src->keymgmt));
    return 0;
  }
  const char *name = type_name_of(src);
  const bool created = *dest == nullptr;
  if (created) {
    *dest = EVP_PKEY_new();
    KRVN_RAISE_RETURN_IF(*dest == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, 0);
  } else {
    evp_pkey_empty(*dest);
  }
  if (EVP_PKEY_set_type(*dest, src->type) != 0 && import_downgraded(*dest, src, name))
    return 1;
  raise_export_failure(name);
  if (created) {
    EVP_PKEY_free(*dest);
    *dest = nullptr;
  }
  return 0;
}

void *evp_pkey_export_to_provider(EVP_PKEY *pk, KRVN_LIB_CTX *libctx, EVP_KEYMGMT **keymgmt, const char *propquery) {
  if (pk == nullptr || (pk->pkey == nullptr && pk->keydata == nullptr)) return nullptr;
  const bool legacy = pk->keymgmt == nullptr;
  if (legacy && (pk->ameth == nullptr || pk->ameth->dirty_cnt == nullptr || pk->ameth->export_to == nullptr))
    return nullptr;

  EVP_KEYMGMT *target = nullptr;
  bool fetched = false;
  if (keymgmt != nullptr) {
    target = *keymgmt;
    *keymgmt = nullptr;
  }
  if (target == nullptr) {
    // A context made for the key finds the key manager its type has.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(libctx, pk, propquery);
    if (ctx != nullptr) {
      target = ctx->keymgmt;
      ctx->keymgmt = nullptr;
      EVP_PKEY_CTX_free(ctx);
    }
    if (target == nullptr) return nullptr;
    fetched = true;
  }
  void *keydata = legacy ? export_legacy(pk, libctx, target, propquery)
                         : evp_keymgmt_util_export_to_provider(pk, target, KRVN_KEYMGMT_SELECT_ALL);
  if (keydata == nullptr) {
    if (fetched) EVP_KEYMGMT_free(target);
    return nullptr;
  }
  if (keymgmt != nullptr)
    *keymgmt = target;
  else if (fetched)
    EVP_KEYMGMT_free(target);
  return keydata;
}

}  // extern "C"
