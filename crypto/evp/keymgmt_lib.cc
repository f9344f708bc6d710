// The provider key layer: key data assigned to key objects, built from
// parameters or generated, copied, compared, and exported into other key
// managers with the copies kept in the key's export cache.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

using ImportData = evp_keymgmt_util_try_import_data_st;

// Ties provider key data to key objects and moves it between key managers. A transfer is an export
// from the source manager with evp_keymgmt_util_try_import as its callback, which creates the
// destination data on demand. Copies made for other managers stay in the key's operation_cache and
// count as current only while dirty_cnt_copy equals the key's dirty count. Such an export looks in
// the cache under the read lock, exports with no lock held, then stores under the write lock,
// where races are settled. Managers are the same here when name id and provider agree, even at
// different addresses.
bool same_keymgmt(const EVP_KEYMGMT *a, const EVP_KEYMGMT *b) {
  return a == b || (a->name_id == b->name_id && a->prov == b->prov);
}

// The key data goes before the manager reference, because freeing the data calls through that
// manager.
void free_export(KRVN_PKEY_EXPORT *e) {
  if (e == nullptr) return;
  if (e->keydata != nullptr) evp_keymgmt_freedata(e->keymgmt, e->keydata);
  EVP_KEYMGMT_free(e->keymgmt);
  KRVN_free(e);
}

// Takes the whole cache out of the key, so that a caller under the key's
// lock can free it through the providers once the lock is released.
KORVANE_STACK_OF(KRVN_PKEY_EXPORT) *detach_cache(EVP_PKEY *pk) {
  KORVANE_STACK_OF(KRVN_PKEY_EXPORT) *cache = pk->operation_cache;
  pk->operation_cache = nullptr;
  return cache;
}

void free_cache(KORVANE_STACK_OF(KRVN_PKEY_EXPORT) *cache) { sk_KRVN_PKEY_EXPORT_pop_free(cache, free_export); }

// Exports pk's data into import->keymgmt through the import callback;
// data the import made is freed again when the export fails after it.
bool export_into(const EVP_PKEY *pk, int selection, ImportData *import) {
  if (evp_keymgmt_util_export(pk, selection, evp_keymgmt_util_try_import, import) != 0) return true;
  // Data the caller supplied has keydata_created at 0 and is left alone, so a failed copy into a
  // filled key does not free that key's data.
  if (import->keydata_created != 0 && import->keydata != nullptr) {
    evp_keymgmt_freedata(import->keymgmt, import->keydata);
    import->keydata = nullptr;
    import->keydata_created = 0;
  }
  return false;
}

// The digest name answered in buf (return size n), or "UNDEF" for an
// answer too short to be a name.
const char *digest_answer(const char *buf, size_t n) { return n < 2 ? "UNDEF" : buf; }

}  // namespace

extern "C" {

// Runs as the callback of an export and loads the exported parameters into data->keydata, making
// that first when it is null. The caller reads the result from the struct, not from the return
// value.
int evp_keymgmt_util_try_import(const KRVN_PARAM params[], void *arg) {
  auto *data = static_cast<ImportData *>(arg);
  if (data->keydata == nullptr) {
    data->keydata = evp_keymgmt_newdata(data->keymgmt);
    KRVN_RAISE_RETURN_IF(data->keydata == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, 0);
    data->keydata_created = 1;
  }
  // An empty export has nothing to import: the empty key data stands.
  if (params == nullptr || params[0].key == nullptr) return 1;
  if (evp_keymgmt_import(data->keymgmt, data->keydata, data->selection, params) != 0) return 1;
  // Clearing both fields after the free keeps export_into from freeing the same data again when it
  // sees the export fail.
  if (data->keydata_created != 0) {
    evp_keymgmt_freedata(data->keymgmt, data->keydata);
    data->keydata = nullptr;
    data->keydata_created = 0;
  }
  return 0;
}

// On success the key object holds keydata; on failure it stays with the caller, which is why the
// fromdata and gen helpers free it themselves. The type is set only after all three pointers have
// passed the null test.
int evp_keymgmt_util_assign_pkey(EVP_PKEY *pkey, EVP_KEYMGMT *keymgmt, void *keydata) {
  if (pkey == nullptr || keymgmt == nullptr || keydata == nullptr ||
      EVP_PKEY_set_type_by_keymgmt(pkey, keymgmt) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
  pkey->keydata = keydata;
  // Has to follow the assignment above, as the sizes are read through pkey->keydata.
  evp_keymgmt_util_cache_keyinfo(pkey);
  return 1;
}

// When this returns null, keydata has not been taken over and the caller must still free it.
// Freeing the new key object cannot touch it, since a failed assignment never stores it.
EVP_PKEY *evp_keymgmt_util_make_pkey(EVP_KEYMGMT *keymgmt, void *keydata) {
  EVP_PKEY *pkey = EVP_PKEY_new();
  if (pkey != nullptr && evp_keymgmt_util_assign_pkey(pkey, keymgmt, keydata) == 0) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  return pkey;
}

// Keeps three sizes in the key object so that they can be read without asking the provider. The
// locals start at 0, so a value the provider leaves unanswered is stored as 0, as are all three
// when the manager has no get_params. A failed query keeps the former values.
void evp_keymgmt_util_cache_keyinfo(EVP_PKEY *pk) {
  if (pk->keydata == nullptr) return;
  int bits = 0, security_bits = 0, size = 0;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int(KRVN_PKEY_PARAM_BITS, &bits),
                         KRVN_PARAM_construct_int(KRVN_PKEY_PARAM_SECURITY_BITS, &security_bits),
                         KRVN_PARAM_construct_int(KRVN_PKEY_PARAM_MAX_SIZE, &size), KRVN_PARAM_construct_end()};
  if (evp_keymgmt_get_params(pk->keymgmt, pk->keydata, params) == 0) return;
  pk->cache_bits = bits;
  pk->cache_security_bits = security_bits;
  pk->cache_size = size;
}

// Builds key data from params and attaches it to target. The returned pointer is borrowed from
// target, so the caller must not free it.
void *evp_keymgmt_util_fromdata(EVP_PKEY *target, EVP_KEYMGMT *keymgmt, int selection, const KRVN_PARAM params[]) {
  void *keydata = evp_keymgmt_newdata(keymgmt);
  if (keydata == nullptr) return nullptr;
  // Either failure leaves keydata unattached, so one free serves both.
  if (evp_keymgmt_import(keymgmt, keydata, selection, params) == 0 ||
      evp_keymgmt_util_assign_pkey(target, keymgmt, keydata) == 0) {
    evp_keymgmt_freedata(keymgmt, keydata);
    return nullptr;
  }
  return keydata;
}

// Like evp_keymgmt_util_fromdata, but the data comes from the generator. The genctx stays the
// caller's to clean up, whatever the outcome.
void *evp_keymgmt_util_gen(EVP_PKEY *target, EVP_KEYMGMT *keymgmt, void *genctx, KRVN_CALLBACK *cb, void *cbarg) {
  void *keydata = evp_keymgmt_gen(keymgmt, genctx, cb, cbarg);
  if (keydata == nullptr) return nullptr;
  if (evp_keymgmt_util_assign_pkey(target, keymgmt, keydata) == 0) {
    evp_keymgmt_freedata(keymgmt, keydata);
    return nullptr;
  }
  return keydata;
}

int evp_keymgmt_util_has(EVP_PKEY *pk, int selection) {
  if (pk->keymgmt == nullptr) return 0;
  return evp_keymgmt_has(pk->keymgmt, pk->keydata, selection);
}

int evp_keymgmt_util_export(const EVP_PKEY *pk, int selection, KRVN_CALLBACK *export_cb, void *export_cbarg) {
  if (pk == nullptr || export_cb == nullptr || pk->keymgmt == nullptr) return 0;
  return evp_keymgmt_export(pk->keymgmt, pk->keydata, selection, export_cb, export_cbarg);
}

// Copies the selected parts of from into to, which may be untyped, typed but empty, or already
// filled. Key data is duplicated inside one manager where possible and otherwise exported and
// imported. The fields of to are written only once the data is ready, and to itself must not be
// null.
int evp_keymgmt_util_copy(EVP_PKEY *to, EVP_PKEY *from, int selection) {
  if (from == nullptr || from->keydata == nullptr) return 0;
  EVP_KEYMGMT *to_keymgmt = to->keymgmt != nullptr ? to->keymgmt : from->keymgmt;
  void *to_keydata = to->keydata;
  void *alloc_keydata = nullptr;
  // A duplicate is always new data and cannot be merged into existing data. Copying parameters
  // into a key that already has data therefore takes the import route below, even when dup exists.
  if (to_keymgmt == from->keymgmt && to_keymgmt->dup != nullptr && to_keydata == nullptr) {
    to_keydata = alloc_keydata = evp_keymgmt_dup(to_keymgmt, from->keydata, selection);
    if (to_keydata == nullptr) return 0;
  } else if (EVP_KEYMGMT_is_a(to_keymgmt, EVP_KEYMGMT_get0_name(from->keymgmt)) != 0) {
    // A non-null to_keydata makes the import write into the existing data in place; null makes it
    // create new data.
    ImportData import = {to_keymgmt, to_keydata, 0, selection};
    if (!export_into(from, selection, &import)) return 0;
    // Remembering the new data separately lets the type failure below free it without ever freeing
    // data that to already had.
    if (to_keydata == nullptr) to_keydata = alloc_keydata = import.keydata;
  } else {
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_DIFFERENT_KEY_TYPES, 0);
  }
  if (to->keymgmt == nullptr && EVP_PKEY_set_type_by_keymgmt(to, to_keymgmt) == 0) {
    if (alloc_keydata != nullptr) evp_keymgmt_freedata(to_keymgmt, alloc_keydata);
    return 0;
  }
  // Data changed in place leaves the key's exported copies behind.
  if (to->keydata != nullptr) ++to->dirty_cnt;
  to->keydata = to_keydata;
  evp_keymgmt_util_cache_keyinfo(to);
  return 1;
}

// Does not look at the dirty counts or take the lock: the caller must hold the key's lock and know
// that the cache is current. The entry keeps ownership of its key data.
KRVN_PKEY_EXPORT *evp_keymgmt_util_find_operation_cache(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection) {
  const int n = sk_KRVN_PKEY_EXPORT_num(pk->operation_cache);
  for (int i = 0; i < n; ++i) {
    KRVN_PKEY_EXPORT *e = sk_KRVN_PKEY_EXPORT_value(pk->operation_cache, i);
    // An entry must cover every requested bit but may hold more: one made for selection 7 serves a
    // request for 3, while one made for 3 does not serve 7.
    if ((e->selection & selection) == selection && same_keymgmt(e->keymgmt, keymgmt)) return e;
  }
  return nullptr;
}

// On success the new entry takes over keydata and holds its own reference to keymgmt. On failure
// keydata remains the caller's. Null keydata counts as success and stores nothing.
int evp_keymgmt_util_cache_keydata(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, void *keydata, int selection) {
  if (keydata == nullptr) return 1;
  if (pk->operation_cache == nullptr) {
    pk->operation_cache = sk_KRVN_PKEY_EXPORT_new_null();
    if (pk->operation_cache == nullptr) return 0;
  }
  auto *e = static_cast<KRVN_PKEY_EXPORT *>(KRVN_zalloc(sizeof(KRVN_PKEY_EXPORT)));
  if (e == nullptr) return 0;
  EVP_KEYMGMT_up_ref(keymgmt);
  e->keymgmt = keymgmt;
  e->keydata = keydata;
  e->selection = selection;
  if (sk_KRVN_PKEY_EXPORT_push(pk->operation_cache, e) <= 0) {
    // Undoes the reference taken for the entry, which never reached the cache and so will not pass
    // through free_export.
    EVP_KEYMGMT_free(keymgmt);
    KRVN_free(e);
    return 0;
  }
  return 1;
}

// Takes no lock, so the caller has to keep other tasks away from the cache meanwhile.
int evp_keymgmt_util_clear_operation_cache(EVP_PKEY *pk) {
  if (pk != nullptr) free_cache(detach_cache(pk));
  return 1;
}

// Returns key data that keymgmt can work on, or null when none can be had. The pointer belongs to
// the key or its cache, so the caller must not free it.
void *evp_keymgmt_util_export_to_provider(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection) {
  if (keymgmt == nullptr || pk->keydata == nullptr) return nullptr;
  if (same_keymgmt(keymgmt, pk->keymgmt)) return pk->keydata;

  int lock_failed = 0;
  void *cached = evp_keymgmt_util_lookup_export(pk, keymgmt, selection, pk->dirty_cnt, &lock_failed);
  // A failed lock ends the attempt with null, since storing a new export would need the same lock.
  if (cached != nullptr || lock_failed != 0) return cached;

  if (pk->keymgmt->export_ == nullptr) return nullptr;
  if (EVP_KEYMGMT_is_a(pk->keymgmt, EVP_KEYMGMT_get0_name(keymgmt)) == 0) return nullptr;
  // No lock is held during the export, so two tasks may both get here and make a copy;
  // evp_keymgmt_util_keep_export decides which one survives.
  ImportData import = {keymgmt, nullptr, 0, selection};
  if (!export_into(pk, selection, &import)) return nullptr;
  void *fresh = import.keydata;

  return evp_keymgmt_util_keep_export(pk, keymgmt, fresh, selection, pk->dirty_cnt);
}

// A null result with *lock_failed still 0 is a plain miss. The flag is written only on failure, so
// the caller must set it to 0 beforehand.
void *evp_keymgmt_util_lookup_export(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection, uint32_t dirty,
                                     int *lock_failed) {
  if (CRYPTO_THREAD_read_lock(pk->lock) == 0) {
    *lock_failed = 1;
    return nullptr;
  }
  void *cached = nullptr;
  // Copies stored at count 3 are passed over once evp_keymgmt_util_copy has raised the key's count
  // to 4.
  if (dirty == pk->dirty_cnt_copy) {
    KRVN_PKEY_EXPORT *e = evp_keymgmt_util_find_operation_cache(pk, keymgmt, selection);
    if (e != nullptr) cached = e->keydata;
  }
  CRYPTO_THREAD_unlock(pk->lock);
  return cached;
}

// Takes over fresh whatever happens: it ends up in the cache or is freed. Afterwards the caller
// may use only the returned pointer, which can be another task's copy.
void *evp_keymgmt_util_keep_export(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, void *fresh, int selection, uint32_t dirty) {
  if (CRYPTO_THREAD_write_lock(pk->lock) == 0) {
    evp_keymgmt_freedata(keymgmt, fresh);
    return nullptr;
  }
  // Copies of an origin that has changed since go first, so that none of
  // them is taken for a copy another task made of the current one.
  KORVANE_STACK_OF(KRVN_PKEY_EXPORT) *stale = dirty != pk->dirty_cnt_copy ? detach_cache(pk) : nullptr;
  // Another task may have exported the same while this one did: its copy
  // is the one kept.
  KRVN_PKEY_EXPORT *e = evp_keymgmt_util_find_operation_cache(pk, keymgmt, selection);
  void *ret = nullptr;
  if (e != nullptr && e->keydata != nullptr) {
    ret = e->keydata;
  } else {
    if (evp_keymgmt_util_cache_keydata(pk, keymgmt, fresh, selection) != 0) {
      // Set only once the entry is stored, so that lookups with this count start to accept the
      // cache.
      pk->dirty_cnt_copy = dirty;
      ret = fresh;
      // The cache owns the data now; without this the free after the unlock would destroy it.
      fresh = nullptr;
    }
  }
  CRYPTO_THREAD_unlock(pk->lock);
  // The providers free what they made without the key's lock held.
  free_cache(stale);
  if (fresh != nullptr) evp_keymgmt_freedata(keymgmt, fresh);
  return ret;
}

// Gives 1 for a match, 0 for a difference, -1 for different key types and -2 when no common
// manager is found. Callers must compare with 1, because the negative answers are also true as
// conditions.
int evp_keymgmt_util_match(EVP_PKEY *pk1, EVP_PKEY *pk2, int selection) {
  if (pk1 == nullptr && pk2 == nullptr) return 1;
  if (pk1 == nullptr || pk2 == nullptr) return 0;
  EVP_KEYMGMT *km1 = pk1->keymgmt, *km2 = pk2->keymgmt;
  const void *kd1 = pk1->keydata, *kd2 = pk2->keydata;
  if (km1 != km2) {
    if (km1 != nullptr && km2 != nullptr && EVP_KEYMGMT_is_a(km1, EVP_KEYMGMT_get0_name(km2)) == 0)
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_DIFFERENT_KEY_TYPES, -1);
    if (km2 != nullptr && km2->match != nullptr) {
      void *moved = kd1 != nullptr ? evp_keymgmt_util_export_to_provider(pk1, km2, selection) : nullptr;
      // A key without data needs no export: it simply adopts the other manager, kd1 stays null,
      // and the checks at the end decide.
      if (kd1 == nullptr || moved != nullptr) {
        km1 = km2;
        kd1 = moved;
      }
    }
    // The other direction is tried only if the first did not bring both keys to one manager.
    if (km1 != km2 && km1 != nullptr && km1->match != nullptr) {
      void *moved = kd2 != nullptr ? evp_keymgmt_util_export_to_provider(pk2, km1, selection) : nullptr;
      if (kd2 == nullptr || moved != nullptr) {
        km2 = km1;
        kd2 = moved;
      }
    }
    if (km1 != km2) return -2;
  }
  if (kd1 == nullptr && kd2 == nullptr) return 1;
  if (kd1 == nullptr || kd2 == nullptr) return 0;
  return evp_keymgmt_match(km1, kd1, kd2, selection);
}

// Returns 2 for a mandatory digest, 1 for a default one, -2 when the provider names neither and 0
// when the query fails. In the last two cases mdname is not written.
int evp_keymgmt_util_get_deflt_digest_name(EVP_KEYMGMT *keymgmt, void *keydata, char *mdname, size_t mdname_sz) {
  char deflt[100] = "";
  char mandatory[100] = "";
  // The code below reads these by position, default at 0 and mandatory at 1, so the order must be
  // kept.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_PKEY_PARAM_DEFAULT_DIGEST, deflt, sizeof deflt),
                         KRVN_PARAM_construct_utf8_string(KRVN_PKEY_PARAM_MANDATORY_DIGEST, mandatory,
                                                          sizeof mandatory),
                         KRVN_PARAM_construct_end()};
  if (evp_keymgmt_get_params(keymgmt, keydata, params) == 0) return 0;
  const char *name = nullptr;
  int result = -2;
  // A mandatory digest wins even when a default was answered too. An empty mandatory answer still
  // counts and gives "UNDEF" with result 2.
  if (KRVN_PARAM_modified(&params[1]) != 0) {
    name = digest_answer(mandatory, params[1].return_size);
    result = 2;
  } else if (KRVN_PARAM_modified(&params[0]) != 0) {
    name = digest_answer(deflt, params[0].return_size);
    result = 1;
  }
  // A name longer than the buffer is cut to fit and still terminated.
  if (name != nullptr && mdname_sz > 0) KORVANE_strlcpy(mdname, name, mdname_sz);
  return result;
}

}  // extern "C"
