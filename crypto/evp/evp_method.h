// What the envelope's method records of every kind do alike: the counted
// life of a fetched record, the fields an application fills once, the
// legacy identifier an algorithm's names lead to, the walk over the
// fetched records, and the questions passed on to the provider's own
// functions. A record type brings the fields these name (origin, refcnt,
// type_name, prov and the provider parameter functions).
#ifndef QUORIX_CRYPTO_EVP_EVP_METHOD_H
#define QUORIX_CRYPTO_EVP_EVP_METHOD_H

#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/internal/refcount.h"

namespace krvn::evp {

// A zero-filled record with one reference.
template <class M>
M *new_record() {
  auto *m = static_cast<M *>(KRVN_zalloc(sizeof(M)));
  if (m != nullptr) m->refcnt = 1;
  return m;
}

// Only fetched records are counted; the others are left alone.
template <class M>
int dynamic_up_ref(M *m) {
  if (m != nullptr && m->origin == EVP_ORIG_DYNAMIC) krvn::refcount::add(m->refcnt);
  return 1;
}

// The final release: the copied first name, the provider reference, the
// record. The description is borrowed from the provider's row.
template <class M>
void free_record(M *m) {
  KRVN_free(m->type_name);
  if (m->prov != nullptr) krvn_provider_free(m->prov);
  KRVN_free(m);
}

// Drops one reference of a fetched record and frees it at zero.
template <class M>
void dynamic_free(M *m) {
  if (m == nullptr || m->origin != EVP_ORIG_DYNAMIC) return;
  if (!krvn::refcount::down_is_last(m->refcnt)) return;
  free_record(m);
}

// Records that only providers make (MACs, key derivations): every one is
// counted, and the last reference frees it.
template <class M>
int counted_up_ref(M *m) {
  krvn::refcount::add(m->refcnt);
  return 1;
}

template <class M>
void counted_free(M *m) {
  if (m == nullptr) return;
  if (!krvn::refcount::down_is_last(m->refcnt)) return;
  free_record(m);
}

// Such a record built from its algorithm row: zero-filled with one
// reference, the name number, a copy of the first name, the borrowed
// description and the table's functions; TakeFunctions fills them and
// says whether the ones the operation needs are there ("invalid provider
// functions" when not). A provider reference is taken last.
template <class M, bool (*TakeFunctions)(M *, const KRVN_DISPATCH *)>
M *provider_record_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  M *m = new_record<M>();
  KRVN_RAISE_RETURN_IF(m == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  m->name_id = name_id;
  m->type_name = krvn_algorithm_get1_first_name(algodef);
  if (m->type_name == nullptr) {
    counted_free(m);
    return nullptr;
  }
  m->description = algodef->algorithm_description;
  if (!TakeFunctions(m, algodef->implementation)) {
    counted_free(m);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INVALID_PROVIDER_FUNCTIONS, nullptr);
  }
  m->prov = prov;
  if (prov != nullptr) krvn_provider_up_ref(prov);
  return m;
}

// Stores value into a field that is still zero; a set field stays.
template <class T, class V>
int set_once(T &field, V value) {
  if (field != T{}) return 0;
  field = static_cast<T>(value);
  return 1;
}

// The first-entry rule for records still being built.
using krvn::take_first;

// A name walk's callback: the identifier of the built-in record of the
// name table (of the given name type) that one of an algorithm's names
// leads to. The data is an int: 0 for none yet, -1 once two different
// records turned up.
template <class M, int32_t M::*Nid, int NameType>
void note_legacy_nid(const char *name, void *vnid) {
  int *nid = static_cast<int *>(vnid);
  if (*nid == -1) return;
  const auto *legacy = reinterpret_cast<const M *>(OBJ_NAME_get(name, NameType));
  if (legacy == nullptr) return;
  if (*nid == 0)
    *nid = legacy->*Nid;
  else if (*nid != legacy->*Nid)
    *nid = -1;
}

// The fields a record under construction takes from its algorithm row:
// the legacy identifier its names lead to, the name number, a copy of the
// first name and the borrowed description. False when one cannot be
// filled; a name clash raises "internal error".
template <class M, int32_t M::*Nid, int NameType>
bool take_names(M *m, int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  int nid = 0;
  if (evp_names_do_all(prov, name_id, note_legacy_nid<M, Nid, NameType>, &nid) == 0 || nid == -1) {
    ERR_raise(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR);
    return false;
  }
  m->*Nid = nid;
  m->name_id = name_id;
  m->type_name = krvn_algorithm_get1_first_name(algodef);
  if (m->type_name == nullptr) return false;
  m->description = algodef->algorithm_description;
  return true;
}

// An application's copy of a record without provider: every field, then
// its own count and origin. Null for a fetched record.
template <class M, M *(*New)()>
M *meth_dup(const M *m) {
  if (m->prov != nullptr) return nullptr;
  M *to = New();
  if (to == nullptr) return nullptr;
  std::memcpy(static_cast<void *>(to), m, sizeof *to);
  to->refcnt = 1;
  to->origin = EVP_ORIG_METH;
  return to;
}

// Frees an application-built record without looking at its count.
template <class M>
void meth_free(M *m) {
  if (m == nullptr || m->origin != EVP_ORIG_METH) return;
  free_record(m);
}

// The user's function of a do-all over fetched records, with its argument.
template <class M>
struct do_all_args {
  void (*fn)(M *m, void *arg);
  void *arg;
};
template <class M>
void do_all_adapter(void *m, void *varg) {
  auto *args = static_cast<do_all_args<M> *>(varg);
  krvn_call(args->fn, static_cast<M *>(m), args->arg);
}

// Whether a record is known by a name: a fetched one by its provider
// context's name map, any other by the default map under the name the
// record gives itself.
template <class M, const char *(*LegacyName)(const M *)>
int is_a(const M *m, const char *name) {
  if (m == nullptr) return 0;
  if (m->prov != nullptr) return evp_is_a(m->prov, m->name_id, nullptr, name);
  return evp_is_a(nullptr, 0, LegacyName(m), name);
}

// Every name of a fetched record; a record without provider has none to
// walk and succeeds.
template <class M>
int names_do_all(const M *m, void (*fn)(const char *name, void *data), void *data) {
  if (m->prov == nullptr) return 1;
  return evp_names_do_all(m->prov, m->name_id, fn, data);
}

// The public questions of a method record: 0 or null for no record or a
// missing function, else the provider function's answer.
template <class M>
int get_params(const M *m, KRVN_PARAM params[]) {
  if (m == nullptr || m->get_params == nullptr) return 0;
  return krvn_call(m->get_params, params);
}

template <class M>
const KRVN_PARAM *gettable_params(const M *m) {
  if (m == nullptr || m->gettable_params == nullptr) return nullptr;
  return krvn_call(m->gettable_params, krvn_provider_ctx(m->prov));
}

// A context parameter list asked of the record itself: no state.
template <class M, class F>
const KRVN_PARAM *ctx_param_list(const M *m, F *M::*list) {
  if (m == nullptr || m->*list == nullptr) return nullptr;
  return krvn_call(m->*list, static_cast<void *>(nullptr), krvn_provider_ctx(m->prov));
}

// The envelope's own parameter calls: 0 for no record, -1 for a record
// without provider, the error and 0 for a provider without the function.
template <class M>
int call_get_params(const M *m, KRVN_PARAM params[]) {
  if (m == nullptr) return 0;
  if (m->prov == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(m->get_params == nullptr, ERR_LIB_EVP, EVP_R_CANNOT_GET_PARAMETERS, 0);
  return krvn_call(m->get_params, params);
}

template <class M>
int call_get_ctx_params(const M *m, void *algctx, KRVN_PARAM params[]) {
  if (m == nullptr) return 0;
  if (m->prov == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(m->get_ctx_params == nullptr, ERR_LIB_EVP, EVP_R_CANNOT_GET_PARAMETERS, 0);
  return krvn_call(m->get_ctx_params, algctx, params);
}

template <class M>
int call_set_ctx_params(const M *m, void *algctx, const KRVN_PARAM params[]) {
  if (m == nullptr) return 0;
  if (m->prov == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(m->set_ctx_params == nullptr, ERR_LIB_EVP, EVP_R_CANNOT_SET_PARAMETERS, 0);
  return krvn_call(m->set_ctx_params, algctx, params);
}

}  // namespace krvn::evp

#endif
