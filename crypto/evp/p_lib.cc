// The key object: its life, its typing by legacy type or key manager,
// legacy keys assigned to it, duplicates, the size answers, extra data,
// engines and the export of its contents as parameter arrays.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/dh.h"
#include "include/internal/dsa.h"
#include "include/internal/ec.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "include/internal/refcount.h"

namespace {

constexpr int kNidSm2Curve = 1172;
// The key manager's mark for names that lead to no built-in key method.
constexpr uintptr_t kNoBuiltinMethod = 1;

bool is_provided(const EVP_PKEY *pk) { return pk->keymgmt != nullptr; }
bool is_blank(const EVP_PKEY *pk) { return pk->type == EVP_PKEY_NONE && pk->keymgmt == nullptr; }
bool is_assigned(const EVP_PKEY *pk) { return pk->pkey != nullptr || pk->keydata != nullptr; }

void release_engines(EVP_PKEY *pk) {
  ENGINE_finish(pk->engine);
  pk->engine = nullptr;
  ENGINE_finish(pk->pmeth_engine);
  pk->pmeth_engine = nullptr;
}

// found, when not null, is the key method the type or name was already
// found to lead to, with no engine.
int pkey_set_type(EVP_PKEY *pkey, ENGINE *e, int type, const char *str, int len, EVP_KEYMGMT *keymgmt,
                  const EVP_PKEY_ASN1_METHOD *found = nullptr) {
  KRVN_RAISE_RETURN_IF((type != EVP_PKEY_NONE || e != nullptr) && keymgmt != nullptr, ERR_LIB_EVP,
                       ERR_R_INTERNAL_ERROR, 0);
  // Without an engine of the caller's the lookup may hand one back.
  const bool engine_given = e != nullptr;
  // A key typed by a key manager but never filled still holds its
  // reference: retyping drops it, once the new one is taken.
  struct Drop {
    EVP_KEYMGMT *keymgmt = nullptr;
    ~Drop() { EVP_KEYMGMT_free(keymgmt); }
  } old;
  if (pkey != nullptr) {
    if (is_assigned(pkey)) evp_pkey_empty(pkey);
    // Only a repeated typing by the same type is answered at once: a name
    // is always looked up, as every typing by name asks for type 0.
    if (str == nullptr && pkey->type != EVP_PKEY_NONE && type == pkey->save_type && pkey->ameth != nullptr)
      return 1;
    release_engines(pkey);
    old.keymgmt = pkey->keymgmt;
    pkey->keymgmt = nullptr;
  }
  ENGINE **eptr = engine_given ? nullptr : &e;
  const EVP_PKEY_ASN1_METHOD *ameth = nullptr;
  if (found != nullptr)
    ameth = found;
  else if (str != nullptr)
    ameth = EVP_PKEY_asn1_find_str(eptr, str, len);
  else if (type != EVP_PKEY_NONE)
    ameth = EVP_PKEY_asn1_find(eptr, type);
  if (pkey == nullptr && !engine_given) {
    ENGINE_finish(e);
    e = nullptr;
  }
  KRVN_RAISE_RETURN_IF(ameth == nullptr && keymgmt == nullptr, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, 0);
  if (pkey == nullptr) return 1;

  if (keymgmt != nullptr && EVP_KEYMGMT_up_ref(keymgmt) == 0) {
    if (!engine_given) ENGINE_finish(e);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
  }
  pkey->keymgmt = keymgmt;
  pkey->save_type = type;
  pkey->type = type;
  pkey->ameth = keymgmt == nullptr ? ameth : nullptr;
  if (ameth == nullptr)
    pkey->type = -1;
  else if (type == EVP_PKEY_NONE)
    pkey->type = ameth->pkey_id;
  if (engine_given) KRVN_RAISE_RETURN_IF(ENGINE_init(e) == 0, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  pkey->engine = e;
  return 1;
}

// The names of a key manager that have a key method: the first two.
struct MethodNames {
  const char *first;
  const char *second;
};

void note_method_name(const char *name, void *data) {
  auto *names = static_cast<MethodNames *>(data);
  // Asked for every key a provider makes: a name without a method is the
  // usual answer, so it raises nothing to be popped again.
  ENGINE *e = nullptr;
  const bool known = EVP_PKEY_asn1_find_str(&e, name, -1) != nullptr;
  ENGINE_finish(e);
  if (!known) return;
  if (names->first == nullptr)
    names->first = name;
  else if (names->second == nullptr)
    names->second = name;
}

bool legacy_is_foreign(int type, void *key) {
  switch (type) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS: return krvn_rsa_is_foreign(static_cast<const RSA *>(key)) != 0;
    case EVP_PKEY_DH:
    case EVP_PKEY_DHX: return krvn_dh_is_foreign(static_cast<const DH *>(key)) != 0;
    case EVP_PKEY_DSA: return krvn_dsa_is_foreign(static_cast<const DSA *>(key)) != 0;
    case EVP_PKEY_EC: return krvn_ec_key_is_foreign(static_cast<const EC_KEY *>(key)) != 0;
    default: return false;
  }
}

// One of the key's size answers: its method's when it has the operation,
// else what the key manager reported; 0 or less is unknown.
template <EVP_PKEY_ASN1_SIZE_FN *evp_pkey_asn1_method_st::*Op, int32_t evp_pkey_st::*Cached>
int size_answer(const EVP_PKEY *pkey) {
  if (pkey == nullptr) return 0;
  if (pkey->ameth != nullptr && pkey->ameth->*Op != nullptr) return krvn_call(pkey->ameth->*Op, pkey);
  return pkey->*Cached;
}

// What EVP_PKEY_export hands a legacy method in place of a key manager's
// import: every array goes straight to the caller's callback.
struct ExportTarget {
  KRVN_CALLBACK *cb;
  void *arg;
};

int export_to_callback(void *keydata, int, const KRVN_PARAM params[]) {
  auto *target = static_cast<ExportTarget *>(keydata);
  return krvn_call(target->cb, params, target->arg);
}

int keep_copy(const KRVN_PARAM params[], void *arg) {
  auto **out = static_cast<KRVN_PARAM **>(arg);
  *out = KRVN_PARAM_dup(params);
  return *out != nullptr ? 1 : 0;
}

// An empty list is carried over as an empty list: the copy of a list
// gives none for an empty one, which is no failure.
bool dup_attributes(EVP_PKEY *to, const EVP_PKEY *from) {
  if (from->attributes == nullptr) return true;
  if (sk_X509_ATTRIBUTE_num(from->attributes) == 0)
    to->attributes = sk_X509_ATTRIBUTE_new_null();
  else
    to->attributes = sk_X509_ATTRIBUTE_deep_copy(from->attributes, X509_ATTRIBUTE_dup, X509_ATTRIBUTE_free);
  return to->attributes != nullptr;
}

bool dup_contents(EVP_PKEY *dup, EVP_PKEY *pkey) {
  if (is_blank(pkey)) return true;
  if (is_provided(pkey)) return evp_keymgmt_util_copy(dup, pkey, KRVN_KEYMGMT_SELECT_ALL) != 0;
  const EVP_PKEY_ASN1_METHOD *ameth = pkey->ameth;
  if (ameth != nullptr && ameth->copy != nullptr) return krvn_call(ameth->copy, dup, pkey) > 0;
  if (pkey->pkey == nullptr && EVP_PKEY_set_type(dup, pkey->type) != 0) return true;
  ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE);
  return false;
}

}  // namespace

extern "C" {

EVP_PKEY *EVP_PKEY_new(void) {
  auto *ret = static_cast<EVP_PKEY *>(KRVN_zalloc(sizeof(EVP_PKEY)));
  if (ret == nullptr) return nullptr;
  ret->references = 1;
  ret->save_parameters = 1;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr || CRYPTO_new_ex_data(CRYPTO_EX_INDEX_EVP_PKEY, ret, &ret->ex_data) == 0) {
    CRYPTO_THREAD_lock_free(ret->lock);
    KRVN_free(ret);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_CRYPTO_LIB, nullptr);
  }
  return ret;
}

int EVP_PKEY_up_ref(EVP_PKEY *pkey) {
  return krvn::refcount::up(pkey->references);
}

void evp_pkey_free_legacy(EVP_PKEY *x) {
  const EVP_PKEY_ASN1_METHOD *ameth = x->ameth;
  ENGINE *tmpe = nullptr;
  if (ameth == nullptr && x->legacy_cache_pkey != nullptr) ameth = EVP_PKEY_asn1_find(&tmpe, x->type);
  if (ameth != nullptr) {
    if (x->legacy_cache_pkey != nullptr) {
      x->pkey = x->legacy_cache_pkey;
      x->legacy_cache_pkey = nullptr;
    }
    if (ameth->pkey_free != nullptr) krvn_call(ameth->pkey_free, x);
    x->pkey = nullptr;
  }
  ENGINE_finish(tmpe);
  release_engines(x);
}

void evp_pkey_empty(EVP_PKEY *pk) {
  evp_keymgmt_util_clear_operation_cache(pk);
  evp_pkey_free_legacy(pk);
  if (pk->keymgmt != nullptr) {
    if (pk->keydata != nullptr) evp_keymgmt_freedata(pk->keymgmt, pk->keydata);
    EVP_KEYMGMT_free(pk->keymgmt);
  }
  pk->keymgmt = nullptr;
  pk->keydata = nullptr;
  pk->type = EVP_PKEY_NONE;
}

void EVP_PKEY_free(EVP_PKEY *x) {
  if (x == nullptr) return;
  if (!krvn::refcount::down_is_last(x->references)) return;
  evp_pkey_empty(x);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_EVP_PKEY, x, &x->ex_data);
  CRYPTO_THREAD_lock_free(x->lock);
  sk_X509_ATTRIBUTE_pop_free(x->attributes, X509_ATTRIBUTE_free);
  KRVN_free(x);
}

int evp_pkey_set_type_engine(EVP_PKEY *pkey, ENGINE *e, int type, const char *str, int len) {
  return pkey_set_type(pkey, e, type, str, len, nullptr);
}

int EVP_PKEY_set_type(EVP_PKEY *pkey, int type) { return pkey_set_type(pkey, nullptr, type, nullptr, -1, nullptr); }

int EVP_PKEY_set_type_str(EVP_PKEY *pkey, const char *str, int len) {
  return pkey_set_type(pkey, nullptr, EVP_PKEY_NONE, str, len, nullptr);
}

int EVP_PKEY_set_type_by_keymgmt(EVP_PKEY *pkey, EVP_KEYMGMT *keymgmt) {
  // Every key a provider makes is typed here. Among the built-in methods
  // alone the answer depends on the key manager's names only, so it keeps
  // what the first search found; methods added later are searched again.
  const bool builtin = krvn_asn1_methods_only_builtin();
  const uintptr_t kept = builtin ? __atomic_load_n(&keymgmt->builtin_ameth, __ATOMIC_ACQUIRE) : 0;
  if (kept > kNoBuiltinMethod)
    return pkey_set_type(pkey, nullptr, EVP_PKEY_NONE, nullptr, -1, keymgmt,
                         reinterpret_cast<const EVP_PKEY_ASN1_METHOD *>(kept));
  if (kept == kNoBuiltinMethod) return pkey_set_type(pkey, nullptr, EVP_PKEY_NONE, nullptr, -1, keymgmt);
  MethodNames names = {nullptr, nullptr};
  // Two names with key methods of their own would make the legacy type a
  // guess.
  if (EVP_KEYMGMT_names_do_all(keymgmt, note_method_name, &names) == 0 || names.second != nullptr)
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
  if (builtin) {
    const EVP_PKEY_ASN1_METHOD *m = names.first != nullptr ? EVP_PKEY_asn1_find_str(nullptr, names.first, -1) : nullptr;
    __atomic_store_n(&keymgmt->builtin_ameth, m != nullptr ? reinterpret_cast<uintptr_t>(m) : kNoBuiltinMethod,
                     __ATOMIC_RELEASE);
  }
  return pkey_set_type(pkey, nullptr, EVP_PKEY_NONE, names.first, -1, keymgmt);
}

int EVP_PKEY_get_id(const EVP_PKEY *pkey) { return pkey->type; }

int EVP_PKEY_type(int type) {
  ENGINE *e = nullptr;
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(&e, type);
  const int ret = ameth != nullptr ? ameth->pkey_id : EVP_PKEY_NONE;
  ENGINE_finish(e);
  return ret;
}

int EVP_PKEY_get_base_id(const EVP_PKEY *pkey) { return EVP_PKEY_type(pkey->type); }

int EVP_PKEY_is_a(const EVP_PKEY *pkey, const char *name) {
  if (pkey == nullptr) return 0;
  if (is_provided(pkey)) return EVP_KEYMGMT_is_a(pkey->keymgmt, name);
  return pkey->type == evp_pkey_name2type(name) ? 1 : 0;
}

int EVP_PKEY_type_names_do_all(const EVP_PKEY *pkey, void (*fn)(const char *name, void *data), void *data) {
  if (pkey == nullptr || is_blank(pkey)) return 0;
  if (is_provided(pkey)) return EVP_KEYMGMT_names_do_all(pkey->keymgmt, fn, data);
  krvn_call(fn, OBJ_nid2sn(pkey->type), data);
  return 1;
}

const char *EVP_PKEY_get0_description(const EVP_PKEY *pkey) {
  if (pkey == nullptr || !is_assigned(pkey)) return nullptr;
  if (is_provided(pkey)) {
    const char *description = EVP_KEYMGMT_get0_description(pkey->keymgmt);
    if (description != nullptr) return description;
  }
  return pkey->ameth != nullptr ? pkey->ameth->info : nullptr;
}

const EVP_PKEY_ASN1_METHOD *EVP_PKEY_get0_asn1(const EVP_PKEY *pkey) { return pkey->ameth; }

int EVP_PKEY_assign(EVP_PKEY *pkey, int type, void *key) {
  // The curve, not the caller, decides between EC and SM2.
  if (key != nullptr && EVP_PKEY_type(type) == EVP_PKEY_EC) {
    const EC_GROUP *group = EC_KEY_get0_ec_group(static_cast<const EC_KEY *>(key));
    if (group != nullptr) type = EC_GROUP_get_curve_nid(group) == kNidSm2Curve ? EVP_PKEY_SM2 : EVP_PKEY_EC;
  }
  if (pkey == nullptr || EVP_PKEY_set_type(pkey, type) == 0) return 0;
  pkey->pkey = key;
  if (key == nullptr)
    pkey->foreign = 0;
  else if (type != EVP_PKEY_SM2)
    pkey->foreign = legacy_is_foreign(type, key) ? 1 : 0;
  return key != nullptr ? 1 : 0;
}

void *EVP_PKEY_get0(const EVP_PKEY *pkey) {
  if (pkey == nullptr || is_provided(pkey)) return nullptr;
  return pkey->pkey;
}

EVP_PKEY *EVP_PKEY_dup(EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  EVP_PKEY *dup = EVP_PKEY_new();
  if (dup == nullptr) return nullptr;
  if (!dup_contents(dup, pkey) || CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_EVP_PKEY, &dup->ex_data, &pkey->ex_data) == 0 ||
      !dup_attributes(dup, pkey)) {
    EVP_PKEY_free(dup);
    return nullptr;
  }
  return dup;
}

int EVP_PKEY_get_bits(const EVP_PKEY *pkey) {
  const int size = size_answer<&evp_pkey_asn1_method_st::pkey_bits, &evp_pkey_st::cache_bits>(pkey);
  KRVN_RAISE_RETURN_IF(size <= 0, ERR_LIB_EVP, EVP_R_UNKNOWN_BITS, 0);
  return size;
}

int EVP_PKEY_get_security_bits(const EVP_PKEY *pkey) {
  const int size =
      size_answer<&evp_pkey_asn1_method_st::pkey_security_bits, &evp_pkey_st::cache_security_bits>(pkey);
  KRVN_RAISE_RETURN_IF(size <= 0, ERR_LIB_EVP, EVP_R_UNKNOWN_SECURITY_BITS, 0);
  return size;
}

int EVP_PKEY_get_size(const EVP_PKEY *pkey) {
  const int size = size_answer<&evp_pkey_asn1_method_st::pkey_size, &evp_pkey_st::cache_size>(pkey);
  KRVN_RAISE_RETURN_IF(size <= 0, ERR_LIB_EVP, EVP_R_UNKNOWN_MAX_SIZE, 0);
  return size;
}

int EVP_PKEY_set_ex_data(EVP_PKEY *key, int idx, void *arg) { return CRYPTO_set_ex_data(&key->ex_data, idx, arg); }

void *EVP_PKEY_get_ex_data(const EVP_PKEY *key, int idx) { return CRYPTO_get_ex_data(&key->ex_data, idx); }

int EVP_PKEY_set1_engine(EVP_PKEY *pkey, ENGINE *e) {
  if (e != nullptr) {
    KRVN_RAISE_RETURN_IF(ENGINE_init(e) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB, 0);
    if (ENGINE_get_pkey_meth(e, pkey->type) == nullptr) {
      ENGINE_finish(e);
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, 0);
    }
  }
  ENGINE_finish(pkey->pmeth_engine);
  pkey->pmeth_engine = e;
  return 1;
}

ENGINE *EVP_PKEY_get0_engine(const EVP_PKEY *pkey) { return pkey->engine; }

int EVP_PKEY_export(const EVP_PKEY *pkey, int selection, KRVN_CALLBACK *export_cb, void *export_cbarg) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (is_provided(pkey)) return evp_keymgmt_util_export(pkey, selection, export_cb, export_cbarg);
  if (pkey->ameth == nullptr || pkey->ameth->export_to == nullptr) return 0;
  ExportTarget target = {export_cb, export_cbarg};
  auto *importer = reinterpret_cast<void *>(export_to_callback);
  return krvn_call(pkey->ameth->export_to, pkey, static_cast<void *>(&target), importer,
                   static_cast<KRVN_LIB_CTX *>(nullptr), static_cast<const char *>(nullptr));
}

int EVP_PKEY_todata(const EVP_PKEY *pkey, int selection, KRVN_PARAM **params) {
  if (params == nullptr) return 0;
  return EVP_PKEY_export(pkey, selection, keep_copy, params);
}

}  // extern "C"
