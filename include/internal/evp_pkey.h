// The key object and the key-manager record it may be backed by, with the
// provider key layer that alone touches provider key data on a key's
// behalf. Shared by the envelope, the key modules' legacy methods and
// the encoders.
#ifndef QUORIX_INTERNAL_EVP_PKEY_H
#define QUORIX_INTERNAL_EVP_PKEY_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/stack.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

struct evp_keymgmt_st {
  int32_t name_id;
  int32_t legacy_alg;
  // The built-in key method its names lead to, found with its first key
  // while no other methods were there: 0 not yet, 1 none, else the record.
  uintptr_t builtin_ameth;
  char *type_name;
  const char *description;
  KRVN_PROVIDER *prov;
  int32_t refcnt;

  KRVN_FUNC_keymgmt_new_fn *new_;
  KRVN_FUNC_keymgmt_free_fn *free;
  KRVN_FUNC_keymgmt_get_params_fn *get_params;
  KRVN_FUNC_keymgmt_gettable_params_fn *gettable_params;
  KRVN_FUNC_keymgmt_set_params_fn *set_params;
  KRVN_FUNC_keymgmt_settable_params_fn *settable_params;
  KRVN_FUNC_keymgmt_gen_init_fn *gen_init;
  KRVN_FUNC_keymgmt_gen_set_template_fn *gen_set_template;
  KRVN_FUNC_keymgmt_gen_get_params_fn *gen_get_params;
  KRVN_FUNC_keymgmt_gen_gettable_params_fn *gen_gettable_params;
  KRVN_FUNC_keymgmt_gen_set_params_fn *gen_set_params;
  KRVN_FUNC_keymgmt_gen_settable_params_fn *gen_settable_params;
  KRVN_FUNC_keymgmt_gen_fn *gen;
  KRVN_FUNC_keymgmt_gen_cleanup_fn *gen_cleanup;
  KRVN_FUNC_keymgmt_load_fn *load;
  KRVN_FUNC_keymgmt_query_operation_name_fn *query_operation_name;
  KRVN_FUNC_keymgmt_has_fn *has;
  KRVN_FUNC_keymgmt_validate_fn *validate;
  KRVN_FUNC_keymgmt_match_fn *match;
  KRVN_FUNC_keymgmt_import_fn *import;
  KRVN_FUNC_keymgmt_import_types_fn *import_types;
  KRVN_FUNC_keymgmt_import_types_ex_fn *import_types_ex;
  KRVN_FUNC_keymgmt_export_fn *export_;
  KRVN_FUNC_keymgmt_export_types_fn *export_types;
  KRVN_FUNC_keymgmt_export_types_ex_fn *export_types_ex;
  KRVN_FUNC_keymgmt_dup_fn *dup;
};

// One copy of a key's contents in a key manager other than the key's own.
struct krvn_pkey_export_st {
  EVP_KEYMGMT *keymgmt;
  void *keydata;
  int32_t selection;
};
typedef struct krvn_pkey_export_st KRVN_PKEY_EXPORT;
KRVN_DEFINE_STACK_OF(KRVN_PKEY_EXPORT)

struct evp_pkey_st {
  int32_t type;
  int32_t save_type;
  const EVP_PKEY_ASN1_METHOD *ameth;
  ENGINE *engine;
  ENGINE *pmeth_engine;
  void *pkey;                  // the legacy key, owned
  void *legacy_cache_pkey;     // legacy copy of a provider key, owned
  int32_t references;
  CRYPTO_RWLOCK *lock;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *attributes;
  int32_t save_parameters;
  unsigned int foreign : 1;
  CRYPTO_EX_DATA ex_data;
  EVP_KEYMGMT *keymgmt;
  void *keydata;
  uint32_t dirty_cnt;
  KORVANE_STACK_OF(KRVN_PKEY_EXPORT) *operation_cache;
  uint32_t dirty_cnt_copy;
  int32_t cache_bits;
  int32_t cache_security_bits;
  int32_t cache_size;
};

extern "C" {

// The key-manager record: construction, identity and its slot callers,
// each with the answer of the table's empty slot.
void *keymgmt_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
EVP_KEYMGMT *evp_keymgmt_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties);
int evp_keymgmt_get_number(const EVP_KEYMGMT *keymgmt);
int evp_keymgmt_get_legacy_alg(const EVP_KEYMGMT *keymgmt);
void *evp_keymgmt_newdata(const EVP_KEYMGMT *keymgmt);
void evp_keymgmt_freedata(const EVP_KEYMGMT *keymgmt, void *keydata);
int evp_keymgmt_get_params(const EVP_KEYMGMT *keymgmt, void *keydata, KRVN_PARAM params[]);
int evp_keymgmt_set_params(const EVP_KEYMGMT *keymgmt, void *keydata, const KRVN_PARAM params[]);
void *evp_keymgmt_gen_init(const EVP_KEYMGMT *keymgmt, int selection, const KRVN_PARAM params[]);
int evp_keymgmt_gen_set_template(const EVP_KEYMGMT *keymgmt, void *genctx, void *templ);
int evp_keymgmt_gen_get_params(const EVP_KEYMGMT *keymgmt, void *genctx, KRVN_PARAM params[]);
int evp_keymgmt_gen_set_params(const EVP_KEYMGMT *keymgmt, void *genctx, const KRVN_PARAM params[]);
void *evp_keymgmt_gen(const EVP_KEYMGMT *keymgmt, void *genctx, KRVN_CALLBACK *cb, void *cbarg);
void evp_keymgmt_gen_cleanup(const EVP_KEYMGMT *keymgmt, void *genctx);
int evp_keymgmt_has_load(const EVP_KEYMGMT *keymgmt);
void *evp_keymgmt_load(const EVP_KEYMGMT *keymgmt, const void *objref, size_t objref_sz);
int evp_keymgmt_has(const EVP_KEYMGMT *keymgmt, void *keydata, int selection);
int evp_keymgmt_validate(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, int checktype);
int evp_keymgmt_match(const EVP_KEYMGMT *keymgmt, const void *keydata1, const void *keydata2, int selection);
int evp_keymgmt_import(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, const KRVN_PARAM params[]);
const KRVN_PARAM *evp_keymgmt_import_types(const EVP_KEYMGMT *keymgmt, int selection);
int evp_keymgmt_export(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, KRVN_CALLBACK *param_cb,
                       void *cbarg);
const KRVN_PARAM *evp_keymgmt_export_types(const EVP_KEYMGMT *keymgmt, int selection);
void *evp_keymgmt_dup(const EVP_KEYMGMT *keymgmt, const void *keydata_from, int selection);
const char *evp_keymgmt_util_query_operation_name(EVP_KEYMGMT *keymgmt, int op_id);

// The provider key layer.
struct evp_keymgmt_util_try_import_data_st {
  EVP_KEYMGMT *keymgmt;
  void *keydata;
  int keydata_created;  // made by the import itself, freed by it on failure
  int selection;
};
int evp_keymgmt_util_try_import(const KRVN_PARAM params[], void *arg);
int evp_keymgmt_util_assign_pkey(EVP_PKEY *pkey, EVP_KEYMGMT *keymgmt, void *keydata);
EVP_PKEY *evp_keymgmt_util_make_pkey(EVP_KEYMGMT *keymgmt, void *keydata);
void evp_keymgmt_util_cache_keyinfo(EVP_PKEY *pk);
void *evp_keymgmt_util_fromdata(EVP_PKEY *target, EVP_KEYMGMT *keymgmt, int selection, const KRVN_PARAM params[]);
void *evp_keymgmt_util_gen(EVP_PKEY *target, EVP_KEYMGMT *keymgmt, void *genctx, KRVN_CALLBACK *cb, void *cbarg);
int evp_keymgmt_util_has(EVP_PKEY *pk, int selection);
int evp_keymgmt_util_export(const EVP_PKEY *pk, int selection, KRVN_CALLBACK *export_cb, void *export_cbarg);
int evp_keymgmt_util_copy(EVP_PKEY *to, EVP_PKEY *from, int selection);
KRVN_PKEY_EXPORT *evp_keymgmt_util_find_operation_cache(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection);
int evp_keymgmt_util_cache_keydata(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, void *keydata, int selection);
int evp_keymgmt_util_clear_operation_cache(EVP_PKEY *pk);
void *evp_keymgmt_util_export_to_provider(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection);
// The copy cached for (keymgmt, selection) while the origin's dirty count
// is still dirty, looked up under the key's read lock; null when there is
// none or the lock failed (lock_failed then set).
void *evp_keymgmt_util_lookup_export(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, int selection, uint32_t dirty,
                                     int *lock_failed);
// Keeps fresh, exported from an origin whose dirty count was dirty, in
// the key's export cache, unless another task cached a copy meanwhile:
// the kept data is returned and the other freed. Takes the key's lock.
void *evp_keymgmt_util_keep_export(EVP_PKEY *pk, EVP_KEYMGMT *keymgmt, void *fresh, int selection, uint32_t dirty);
int evp_keymgmt_util_match(EVP_PKEY *pk1, EVP_PKEY *pk2, int selection);
int evp_keymgmt_util_get_deflt_digest_name(EVP_KEYMGMT *keymgmt, void *keydata, char *mdname, size_t mdname_sz);

// The key object's own internal steps.
int evp_pkey_name2type(const char *name);
const char *evp_pkey_type2name(int type);
void evp_pkey_free_legacy(EVP_PKEY *x);
// Typed by legacy type or key-method name, with the caller's engine or
// the one the key-method look-up hands back.
int evp_pkey_set_type_engine(EVP_PKEY *pkey, ENGINE *e, int type, const char *str, int len);
void *evp_pkey_get_legacy(EVP_PKEY *pk);
int evp_pkey_copy_downgraded(EVP_PKEY **dest, const EVP_PKEY *src);
// Keys of which at least one is provider-backed, compared in one key
// manager for the selection: 1, 0, -1 (different types), -2.
int evp_pkey_cmp_any(const EVP_PKEY *a, const EVP_PKEY *b, int selection);
void *evp_pkey_export_to_provider(EVP_PKEY *pk, KRVN_LIB_CTX *libctx, EVP_KEYMGMT **keymgmt, const char *propquery);
// Emptied of its contents (both caches, the legacy key, the key data and
// the key manager), typed 0; what the key may be typed as again stays.
void evp_pkey_empty(EVP_PKEY *pk);

}

#endif
