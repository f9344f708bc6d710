// The generic fetch: a name and a property query to a method object,
// through the context's name map and one of its method stores (the
// envelope's, or that of another kind of method such as the encoders'). A
// repeated fetch by name alone is one look-up among the names the store
// remembers (by a built-in record, among the records it remembers); with a query or from one provider it is one name look-up and
// one cache look-up; anything else has the method construction build what
// the activated providers offer for the operation, through the method
// type's own constructor.
#include <cstdint>

#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/method_store.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Bits 8..30 the name number, bits 0..7 the operation.
constexpr int kMaxNameId = (1 << 23) - 1;
constexpr int kMaxOperationId = 0xff;

struct EVP_METHOD_DATA {
  const krvn_fetch_kind *kind;
  KRVN_LIB_CTX *libctx;
  int operation_id;
  int name_id;            // 0 while the name is not in the name map
  const char *names;      // may be null
  const char *propquery;  // never null
  KRVN_METHOD_STORE *tmp_store;
  const void *record;  // the built-in record the name was spelt from, or null
  int record_number;   // that record's own number
  unsigned int flag_construct_error_occurred : 1;
  krvn_evp_new_method_fn method_from_algorithm;
  krvn_evp_up_ref_method_fn refcnt_up_method;
  krvn_evp_free_method_fn destruct_method;
};

// 0 ("none") for anything out of range.
int method_id(int name_id, int operation_id) {
  if (name_id <= 0 || name_id > kMaxNameId || operation_id <= 0 || operation_id > kMaxOperationId) return 0;
  return (name_id << 8) | operation_id;
}

constexpr krvn_fetch_kind kEnvelope = {ERR_LIB_EVP, KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX, "Algorithm", nullptr};

KRVN_METHOD_STORE *kind_store(KRVN_LIB_CTX *libctx, const krvn_fetch_kind &kind) {
  return static_cast<KRVN_METHOD_STORE *>(krvn_lib_ctx_get_data(libctx, kind.store_index));
}

KRVN_METHOD_STORE *store_or_kinds(void *store, const EVP_METHOD_DATA &d) {
  return store != nullptr ? static_cast<KRVN_METHOD_STORE *>(store) : kind_store(d.libctx, *d.kind);
}

// The number of the text before the first ':' (all of it without one).
int first_name_id(const KRVN_NAMEMAP *namemap, const char *names) {
  size_t len = 0;
  while (names[len] != '\0' && names[len] != ':') ++len;
  return krvn_namemap_name2num_n(namemap, names, len);
}

void *get_tmp_store(void *data) {
  auto &d = *static_cast<EVP_METHOD_DATA *>(data);
  if (d.tmp_store == nullptr) d.tmp_store = krvn_method_store_new(d.libctx);
  return d.tmp_store;
}

int lock_store(void *store, void *data) {
  return krvn_method_lock_store(store_or_kinds(store, *static_cast<EVP_METHOD_DATA *>(data)));
}

int unlock_store(void *store, void *data) {
  return krvn_method_unlock_store(store_or_kinds(store, *static_cast<EVP_METHOD_DATA *>(data)));
}

void *get_method_from_store(void *store, KRVN_PROVIDER **prov, void *data) {
  const auto &d = *static_cast<EVP_METHOD_DATA *>(data);
  int name_id = d.name_id;
  if (name_id == 0 && d.names != nullptr) name_id = first_name_id(krvn_namemap_stored(d.libctx), d.names);
  const int meth_id = method_id(name_id, d.operation_id);
  if (meth_id == 0) return nullptr;
  void *method = nullptr;
  // The store hands back the provider it chose; it never changes one.
  if (krvn_method_store_fetch(store_or_kinds(store, d), meth_id, d.propquery,
                              const_cast<const KRVN_PROVIDER **>(prov), &method) == 0)
    return nullptr;
  return method;
}

int put_method_in_store(void *store, void *method, const KRVN_PROVIDER *prov, const char *names,
                        const char *propdef, void *data) {
  const auto &d = *static_cast<EVP_METHOD_DATA *>(data);
  const KRVN_NAMEMAP *namemap = krvn_namemap_stored(d.libctx);
  if (names == nullptr || namemap == nullptr) return 0;
  const int meth_id = method_id(first_name_id(namemap, names), d.operation_id);
  if (meth_id == 0) return 0;
  return krvn_method_store_add(store_or_kinds(store, d), prov, meth_id, propdef, method, d.refcnt_up_method,
                               d.destruct_method);
}

void *construct_evp_method(const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov, void *data) {
  auto &d = *static_cast<EVP_METHOD_DATA *>(data);
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(krvn_provider_libctx(prov));
  const int name_id = krvn_namemap_add_names(namemap, 0, algodef->algorithm_names, ':');
  if (name_id == 0) return nullptr;
  void *method = d.method_from_algorithm(name_id, algodef, prov);
  if (method == nullptr) d.flag_construct_error_occurred = 1;
  return method;
}

void destruct_evp_method(void *method, void *data) {
  static_cast<EVP_METHOD_DATA *>(data)->destruct_method(method);
}

constexpr KRVN_METHOD_CONSTRUCT_METHOD kConstruct = {
    get_tmp_store,    lock_store, unlock_store, get_method_from_store, put_method_in_store, construct_evp_method,
    destruct_evp_method,
};

void *inner_evp_generic_fetch(EVP_METHOD_DATA &d, KRVN_PROVIDER *prov, int operation_id, const char *name,
                              const char *properties, krvn_evp_new_method_fn new_method,
                              krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method) {
  // The default context is found once for both look-ups: finding it asks
  // the task's own default each time.
  const int lib = d.kind->err_lib;
  KRVN_LIB_CTX *const concrete = krvn_lib_ctx_get_concrete(d.libctx);
  KRVN_METHOD_STORE *store = kind_store(concrete, *d.kind);
  const char *const propq = properties != nullptr ? properties : "";
  KRVN_RAISE_RETURN_IF(store == nullptr, lib, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  KRVN_RAISE_RETURN_IF(operation_id <= 0, lib, ERR_R_INTERNAL_ERROR, nullptr);

  // The common repeated fetch, by name alone, is answered before the name
  // map is asked (a remembered name was in it).
  const bool by_name_alone = prov == nullptr && name != nullptr && propq[0] == '\0';
  void *method = nullptr;
  if (by_name_alone && krvn_method_store_named_get(store, operation_id, name, &method) != 0) return method;
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(concrete);
  KRVN_RAISE_RETURN_IF(namemap == nullptr, lib, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);

  int name_id = name != nullptr ? krvn_namemap_name2num(namemap, name) : 0;
  int meth_id = 0;
  if (name_id != 0) {
    meth_id = method_id(name_id, operation_id);
    KRVN_RAISE_RETURN_IF(meth_id == 0, lib, ERR_R_INTERNAL_ERROR, nullptr);
  }
  bool unsupported = name_id == 0;

  if (meth_id == 0 || krvn_method_store_cache_get(store, prov, meth_id, propq, &method) == 0) {
    d.operation_id = operation_id;
    d.name_id = name_id;
    d.names = name;
    d.propquery = propq;
    d.method_from_algorithm = new_method;
    d.refcnt_up_method = up_ref_method;
    d.destruct_method = free_method;
    d.flag_construct_error_occurred = 0;
    method = krvn_method_construct(d.libctx, operation_id, &prov, 0, &kConstruct, &d);
    if (method != nullptr) {
      if (name_id == 0) name_id = krvn_namemap_name2num(namemap, name);
      if (name_id == 0) {
        ERR_raise_data(lib, ERR_R_FETCH_FAILED, "%s %s cannot be found", d.kind->noun, name);
        free_method(method);
        method = nullptr;
      } else if ((meth_id = method_id(name_id, operation_id)) != 0) {
        krvn_method_store_cache_set(store, prov, meth_id, propq, method, up_ref_method, free_method);
      }
    }
    // Nothing offered the name, unless a constructor failed on it.
    unsupported = d.flag_construct_error_occurred == 0;
  }
  if (method != nullptr && by_name_alone && meth_id != 0) {
    krvn_method_store_named_set(store, operation_id, name, meth_id);
    if (d.record != nullptr) krvn_method_store_recorded_set(store, operation_id, d.record, d.record_number, meth_id);
  }

  if (method == nullptr && (name != nullptr || name_id != 0)) {
    if (name == nullptr) name = krvn_namemap_num2name(namemap, name_id, 0);
    const char *hint = unsupported && d.kind->unsupported_hint != nullptr ? d.kind->unsupported_hint : "";
    ERR_raise_data(lib, unsupported ? ERR_R_UNSUPPORTED : ERR_R_FETCH_FAILED, "%s%s, %s (%s : %d), Properties (%s)",
                   hint, krvn_lib_ctx_get_descriptor(d.libctx), d.kind->noun,
                   name != nullptr ? name : "<null>", name_id, properties != nullptr ? properties : "<null>");
  }
  return method;
}

struct DoAll {
  int operation_id;
  void (*user_fn)(void *method, void *arg);
  void *user_arg;
};

void do_one(int id, void *method, void *arg) {
  const auto &a = *static_cast<const DoAll *>(arg);
  if ((id & kMaxOperationId) == a.operation_id) krvn_call(a.user_fn, method, a.user_arg);
}

}  // namespace

extern "C" {

void *krvn_generic_fetch(const krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx, int operation_id, const char *name,
                         const char *properties, krvn_evp_new_method_fn new_method,
                         krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method) {
  EVP_METHOD_DATA d = {};
  d.kind = kind;
  d.libctx = libctx;
  void *method =
      inner_evp_generic_fetch(d, nullptr, operation_id, name, properties, new_method, up_ref_method, free_method);
  krvn_method_store_free(d.tmp_store);
  return method;
}

void *evp_generic_fetch(KRVN_LIB_CTX *libctx, int operation_id, const char *name, const char *properties,
                        krvn_evp_new_method_fn new_method, krvn_evp_up_ref_method_fn up_ref_method,
                        krvn_evp_free_method_fn free_method) {
  return krvn_generic_fetch(&kEnvelope, libctx, operation_id, name, properties, new_method, up_ref_method,
                            free_method);
}

void *evp_generic_fetch_spelt_record(KRVN_LIB_CTX *libctx, int operation_id, const void *record, int number,
                                     const krvn_evp_record_kind *kind) {
  const char *name = kind->name_of(number);
  if (name == nullptr) return nullptr;
  EVP_METHOD_DATA d = {};
  d.kind = &kEnvelope;
  d.libctx = libctx;
  d.record = record;
  d.record_number = number;
  void *method = inner_evp_generic_fetch(d, nullptr, operation_id, name, "", kind->new_method, kind->up_ref_method,
                                         kind->free_method);
  krvn_method_store_free(d.tmp_store);
  return method;
}

void *evp_generic_fetch_from_prov(KRVN_PROVIDER *prov, int operation_id, const char *name,
                                  const char *properties, krvn_evp_new_method_fn new_method,
                                  krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method) {
  EVP_METHOD_DATA d = {};
  d.kind = &kEnvelope;
  d.libctx = krvn_provider_libctx(prov);
  void *method =
      inner_evp_generic_fetch(d, prov, operation_id, name, properties, new_method, up_ref_method, free_method);
  krvn_method_store_free(d.tmp_store);
  return method;
}

void krvn_generic_do_all(const krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx, int operation_id,
                         void (*user_fn)(void *method, void *arg), void *user_arg, krvn_evp_new_method_fn new_method,
                         krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method) {
  EVP_METHOD_DATA d = {};
  d.kind = kind;
  d.libctx = libctx;
  // Builds every method of the operation; with no name nothing is reported.
  inner_evp_generic_fetch(d, nullptr, operation_id, nullptr, nullptr, new_method, up_ref_method, free_method);
  DoAll arg = {operation_id, user_fn, user_arg};
  if (d.tmp_store != nullptr) krvn_method_store_do_all(d.tmp_store, do_one, &arg);
  KRVN_METHOD_STORE *store = kind_store(libctx, *kind);
  if (store != nullptr) krvn_method_store_do_all(store, do_one, &arg);
  krvn_method_store_free(d.tmp_store);
}

void evp_generic_do_all(KRVN_LIB_CTX *libctx, int operation_id, void (*user_fn)(void *method, void *arg),
                        void *user_arg, krvn_evp_new_method_fn new_method,
                        krvn_evp_up_ref_method_fn up_ref_method, krvn_evp_free_method_fn free_method) {
  krvn_generic_do_all(&kEnvelope, libctx, operation_id, user_fn, user_arg, new_method, up_ref_method, free_method);
}

int krvn_kind_store_cache_flush(const krvn_fetch_kind *kind, KRVN_LIB_CTX *libctx) {
  KRVN_METHOD_STORE *store = kind_store(libctx, *kind);
  return store != nullptr ? krvn_method_store_cache_flush_all(store) : 1;
}

int krvn_kind_store_remove_all_provided(const krvn_fetch_kind *kind, const KRVN_PROVIDER *prov) {
  KRVN_METHOD_STORE *store = kind_store(krvn_provider_libctx(prov), *kind);
  return store != nullptr ? krvn_method_store_remove_all_provided(store, prov) : 1;
}

int evp_method_store_cache_flush(KRVN_LIB_CTX *libctx) { return krvn_kind_store_cache_flush(&kEnvelope, libctx); }

int evp_method_store_remove_all_provided(const KRVN_PROVIDER *prov) {
  return krvn_kind_store_remove_all_provided(&kEnvelope, prov);
}

int evp_is_a(KRVN_PROVIDER *prov, int number, const char *legacy_name, const char *name) {
  // Methods without a provider are the classic ones, named in the default map.
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(prov != nullptr ? krvn_provider_libctx(prov) : nullptr);
  if (prov == nullptr) number = krvn_namemap_name2num(namemap, legacy_name);
  // Number 0 is "not in the map": two unknown names are no match.
  if (number == 0) return 0;
  return krvn_namemap_name2num(namemap, name) == number ? 1 : 0;
}

int evp_names_do_all(KRVN_PROVIDER *prov, int number, void (*fn)(const char *name, void *data), void *data) {
  return krvn_namemap_doall_names(krvn_namemap_stored(krvn_provider_libctx(prov)), number, fn, data);
}

}  // extern "C"
