// Key-manager method objects: built from a provider's algorithm row,
// fetched and counted, and one caller per function of the table, each
// giving the table's answer for an empty slot.
#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

namespace ev = krvn::evp;

// Builds key-manager objects from a provider's dispatch table and gives the rest of the library
// one caller per slot. The table is read up to its zero id, each known id fills its slot, and the
// result is refused if the slots do not fit together. Generic fetch code does the searching and is
// handed the constructor and reference functions in void pointer form. The callers for free and
// has rely on the construction check, while those for optional slots test first and give a
// default. That default means success in some and failure in others, so check it before relying on
// a result.
void take_function(EVP_KEYMGMT *k, const KRVN_DISPATCH *f) {
  switch (f->function_id) {
    case KRVN_FUNC_KEYMGMT_NEW: ev::take_first(k->new_, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_INIT: ev::take_first(k->gen_init, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE: ev::take_first(k->gen_set_template, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS: ev::take_first(k->gen_set_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS: ev::take_first(k->gen_settable_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS: ev::take_first(k->gen_get_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS: ev::take_first(k->gen_gettable_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN: ev::take_first(k->gen, f->function); break;
    case KRVN_FUNC_KEYMGMT_GEN_CLEANUP: ev::take_first(k->gen_cleanup, f->function); break;
    case KRVN_FUNC_KEYMGMT_LOAD: ev::take_first(k->load, f->function); break;
    case KRVN_FUNC_KEYMGMT_FREE: ev::take_first(k->free, f->function); break;
    case KRVN_FUNC_KEYMGMT_GET_PARAMS: ev::take_first(k->get_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS: ev::take_first(k->gettable_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_SET_PARAMS: ev::take_first(k->set_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS: ev::take_first(k->settable_params, f->function); break;
    case KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME: ev::take_first(k->query_operation_name, f->function); break;
    case KRVN_FUNC_KEYMGMT_HAS: ev::take_first(k->has, f->function); break;
    case KRVN_FUNC_KEYMGMT_VALIDATE: ev::take_first(k->validate, f->function); break;
    case KRVN_FUNC_KEYMGMT_MATCH: ev::take_first(k->match, f->function); break;
    case KRVN_FUNC_KEYMGMT_IMPORT: ev::take_first(k->import, f->function); break;
    case KRVN_FUNC_KEYMGMT_IMPORT_TYPES: ev::take_first(k->import_types, f->function); break;
    case KRVN_FUNC_KEYMGMT_IMPORT_TYPES_EX: ev::take_first(k->import_types_ex, f->function); break;
    case KRVN_FUNC_KEYMGMT_EXPORT: ev::take_first(k->export_, f->function); break;
    case KRVN_FUNC_KEYMGMT_EXPORT_TYPES: ev::take_first(k->export_types, f->function); break;
    case KRVN_FUNC_KEYMGMT_EXPORT_TYPES_EX: ev::take_first(k->export_types_ex, f->function); break;
    case KRVN_FUNC_KEYMGMT_DUP: ev::take_first(k->dup, f->function); break;
    // Unknown ids are passed over, so a table that offers additional functions still loads.
    default: break;
  }
}

// Both present or both absent passes. The two template types are needed because a parameter
// function and the function listing its parameters have different signatures.
template <class A, class B>
bool paired(A *a, B *b) {
  return (a == nullptr) == (b == nullptr);
}

// A transfer function without any list of its types, or a list without
// the function, is a table the envelope cannot drive.
template <class F, class T, class X>
bool transfer_complete(F *fn, T *types, X *types_ex) {
  return (fn == nullptr) == (types == nullptr && types_ex == nullptr);
}

bool take_functions(EVP_KEYMGMT *k, const KRVN_DISPATCH *fns) {
  // A null table reads as an empty one, which then fails the check below because free and has are
  // missing.
  for (; fns != nullptr && fns->function_id != 0; ++fns) take_function(k, fns);
  // Besides free and has, a manager needs at least one source of key data: new, gen or load. For
  // example, free, has and load alone pass, but adding gen without gen_init and gen_cleanup makes
  // the table fail, since a generation could not be started or ended.
  return k->free != nullptr && k->has != nullptr &&
         (k->new_ != nullptr || k->gen != nullptr || k->load != nullptr) &&
         paired(k->get_params, k->gettable_params) && paired(k->set_params, k->settable_params) &&
         paired(k->gen_set_params, k->gen_settable_params) && paired(k->gen_get_params, k->gen_gettable_params) &&
         transfer_complete(k->import, k->import_types, k->import_types_ex) &&
         transfer_complete(k->export_, k->export_types, k->export_types_ex) &&
         (k->gen == nullptr || (k->gen_init != nullptr && k->gen_cleanup != nullptr));
}

// The first of a key manager's names that is a legacy key type wins.
void note_legacy_alg(const char *name, void *data) {
  int *alg = static_cast<int *>(data);
  if (*alg == 0) *alg = evp_pkey_name2type(name);
}

// This and free_method give the counting functions the void pointer signatures that the generic
// fetch code takes.
int up_ref_method(void *k) { return EVP_KEYMGMT_up_ref(static_cast<EVP_KEYMGMT *>(k)); }
void free_method(void *k) { EVP_KEYMGMT_free(static_cast<EVP_KEYMGMT *>(k)); }

// The provider's own context, for slots that are asked about the manager as a whole or create
// something from nothing, before any key data exists.
void *provctx(const EVP_KEYMGMT *k) { return krvn_provider_ctx(k->prov); }

}  // namespace

extern "C" {

// The constructor handed to the generic fetch code, returning the object as a void pointer. The
// shared builder is given take_functions as the step that fills and checks the slots.
void *keymgmt_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  EVP_KEYMGMT *k = ev::provider_record_from_algorithm<EVP_KEYMGMT, take_functions>(name_id, algodef, prov);
  if (k != nullptr && prov != nullptr) {
    // Must start at 0, because note_legacy_alg writes only while the value is still 0. It stays 0
    // when none of the names maps to a legacy type.
    int alg = 0;
    evp_names_do_all(prov, name_id, note_legacy_alg, &alg);
    k->legacy_alg = alg;
  }
  return k;
}

// Only the casts tie the void pointers to EVP_KEYMGMT, so the constructor and both reference
// functions must all be the ones for this type.
EVP_KEYMGMT *EVP_KEYMGMT_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {
  return static_cast<EVP_KEYMGMT *>(evp_generic_fetch(libctx, KRVN_OP_KEYMGMT, algorithm, properties,
                                                      keymgmt_from_algorithm, up_ref_method, free_method));
}

// Same as EVP_KEYMGMT_fetch, but the search is made in the one given provider instead of a library
// context.
EVP_KEYMGMT *evp_keymgmt_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties) {
  return static_cast<EVP_KEYMGMT *>(evp_generic_fetch_from_prov(prov, KRVN_OP_KEYMGMT, name, properties,
                                                                keymgmt_from_algorithm, up_ref_method, free_method));
}

void EVP_KEYMGMT_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEYMGMT *keymgmt, void *arg), void *arg) {
  // Carries fn and arg through the single argument of the adapter. It lives in this stack frame,
  // so it is valid only until the walk below returns.
  ev::do_all_args<EVP_KEYMGMT> args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_KEYMGMT, ev::do_all_adapter<EVP_KEYMGMT>, &args, keymgmt_from_algorithm,
                     up_ref_method, free_method);
}

int EVP_KEYMGMT_up_ref(EVP_KEYMGMT *keymgmt) { return ev::counted_up_ref(keymgmt); }
void EVP_KEYMGMT_free(EVP_KEYMGMT *keymgmt) { ev::counted_free(keymgmt); }

// This getter and the four after it read the object without a null test, unlike EVP_KEYMGMT_is_a.
// The pointers they return are borrowed from the method object and must not be freed.
const KRVN_PROVIDER *EVP_KEYMGMT_get0_provider(const EVP_KEYMGMT *keymgmt) { return keymgmt->prov; }
int evp_keymgmt_get_number(const EVP_KEYMGMT *keymgmt) { return keymgmt->name_id; }
int evp_keymgmt_get_legacy_alg(const EVP_KEYMGMT *keymgmt) { return keymgmt->legacy_alg; }
const char *EVP_KEYMGMT_get0_description(const EVP_KEYMGMT *keymgmt) { return keymgmt->description; }
const char *EVP_KEYMGMT_get0_name(const EVP_KEYMGMT *keymgmt) { return keymgmt->type_name; }

int EVP_KEYMGMT_is_a(const EVP_KEYMGMT *keymgmt, const char *name) {
  if (keymgmt == nullptr) return 0;
  // The name id is passed rather than type_name, so the comparison can cover the manager's other
  // names too.
  return evp_is_a(keymgmt->prov, keymgmt->name_id, nullptr, name);
}

int EVP_KEYMGMT_names_do_all(const EVP_KEYMGMT *keymgmt, void (*fn)(const char *name, void *data), void *data) {
  return ev::names_do_all(keymgmt, fn, data);
}

// Null can mean that the slot is empty as well as that the provider failed: a table with only gen
// or load is valid. Such a manager cannot receive key data through evp_keymgmt_util_fromdata.
void *evp_keymgmt_newdata(const EVP_KEYMGMT *keymgmt) {
  if (keymgmt->new_ == nullptr) return nullptr;
  return krvn_call(keymgmt->new_, provctx(keymgmt));
}

// The slot needs no test because take_functions refuses a table without free. The data must come
// from this same manager.
void evp_keymgmt_freedata(const EVP_KEYMGMT *keymgmt, void *keydata) { krvn_call(keymgmt->free, keydata); }

// An empty slot answers 1 with params untouched, so success does not prove that anything was
// filled in. Callers preset their variables, as evp_keymgmt_util_cache_keyinfo does, or test
// KRVN_PARAM_modified.
int evp_keymgmt_get_params(const EVP_KEYMGMT *keymgmt, void *keydata, KRVN_PARAM params[]) {
  if (keymgmt->get_params == nullptr) return 1;
  return krvn_call(keymgmt->get_params, keydata, params);
}

// Takes no key data: the list describes what the manager can report, and null means that it has no
// such list.
const KRVN_PARAM *EVP_KEYMGMT_gettable_params(const EVP_KEYMGMT *keymgmt) {
  if (keymgmt->gettable_params == nullptr) return nullptr;
  return krvn_call(keymgmt->gettable_params, provctx(keymgmt));
}

int evp_keymgmt_set_params(const EVP_KEYMGMT *keymgmt, void *keydata, const KRVN_PARAM params[]) {
  // Success here may mean that nothing was set, because the manager takes no parameters.
  if (keymgmt->set_params == nullptr) return 1;
  return krvn_call(keymgmt->set_params, keydata, params);
}

const KRVN_PARAM *EVP_KEYMGMT_settable_params(const EVP_KEYMGMT *keymgmt) {
  if (keymgmt->settable_params == nullptr) return nullptr;
  return krvn_call(keymgmt->settable_params, provctx(keymgmt));
}

// Starts a generation and returns the context that the other gen callers expect. That context is
// released with evp_keymgmt_gen_cleanup, whether or not a key was generated.
void *evp_keymgmt_gen_init(const EVP_KEYMGMT *keymgmt, int selection, const KRVN_PARAM params[]) {
  if (keymgmt->gen_init == nullptr) return nullptr;
  return krvn_call(keymgmt->gen_init, provctx(keymgmt), selection, params);
}

int evp_keymgmt_gen_set_template(const EVP_KEYMGMT *keymgmt, void *genctx, void *templ) {
  // A generator that takes no template simply ignores it.
  if (keymgmt->gen_set_template == nullptr) return 1;
  return krvn_call(keymgmt->gen_set_template, genctx, templ);
}

int evp_keymgmt_gen_get_params(const EVP_KEYMGMT *keymgmt, void *genctx, KRVN_PARAM params[]) {
  // Fails on an empty slot, unlike evp_keymgmt_get_params, so the caller learns that its
  // parameters were not answered.
  if (keymgmt->gen_get_params == nullptr) return 0;
  return krvn_call(keymgmt->gen_get_params, genctx, params);
}

const KRVN_PARAM *EVP_KEYMGMT_gen_gettable_params(const EVP_KEYMGMT *keymgmt) {
  if (keymgmt->gen_gettable_params == nullptr) return nullptr;
  // The slot takes a generation context first, but this query has none to give. The cast gives the
  // null argument a real pointer type instead of nullptr_t.
  return krvn_call(keymgmt->gen_gettable_params, static_cast<void *>(nullptr), provctx(keymgmt));
}

int evp_keymgmt_gen_set_params(const EVP_KEYMGMT *keymgmt, void *genctx, const KRVN_PARAM params[]) {
  // An empty slot is a failure, so settings meant for the generator are never dropped silently.
  if (keymgmt->gen_set_params == nullptr) return 0;
  return krvn_call(keymgmt->gen_set_params, genctx, params);
}

const KRVN_PARAM *EVP_KEYMGMT_gen_settable_params(const EVP_KEYMGMT *keymgmt) {
  if (keymgmt->gen_settable_params == nullptr) return nullptr;
  return krvn_call(keymgmt->gen_settable_params, static_cast<void *>(nullptr), provctx(keymgmt));
}

// The new key data belongs to the caller until it is assigned to a key object, as
// evp_keymgmt_util_gen does. Null covers both a manager without a generator and a failed
// generation.
void *evp_keymgmt_gen(const EVP_KEYMGMT *keymgmt, void *genctx, KRVN_CALLBACK *cb, void *cbarg) {
  if (keymgmt->gen == nullptr) return nullptr;
  return krvn_call(keymgmt->gen, genctx, cb, cbarg);
}

void evp_keymgmt_gen_cleanup(const EVP_KEYMGMT *keymgmt, void *genctx) {
  // The slot may be empty, since construction demands it only together with gen.
  if (keymgmt->gen_cleanup != nullptr) krvn_call(keymgmt->gen_cleanup, genctx);
}

// Accepts a null manager, which lets evp_keymgmt_load below use it as its only check.
int evp_keymgmt_has_load(const EVP_KEYMGMT *keymgmt) { return keymgmt != nullptr && keymgmt->load != nullptr; }

void *evp_keymgmt_load(const EVP_KEYMGMT *keymgmt, const void *objref, size_t objref_sz) {
  if (!evp_keymgmt_has_load(keymgmt)) return nullptr;
  return krvn_call(keymgmt->load, objref, objref_sz);
}

int evp_keymgmt_has(const EVP_KEYMGMT *keymgmt, void *keydata, int selection) {
  // No slot test is needed, as a table without has is refused at construction.
  return krvn_call(keymgmt->has, static_cast<const void *>(keydata), selection);
}

// Without a validator every check passes: the answer 1 then means that no
// check ran, which callers that validate by default (a peer key set for
// a derivation) rely on to accept such a key manager's keys.
int evp_keymgmt_validate(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, int checktype) {
  if (keymgmt->validate == nullptr) return 1;
  return krvn_call(keymgmt->validate, static_cast<const void *>(keydata), selection, checktype);
}

int evp_keymgmt_match(const EVP_KEYMGMT *keymgmt, const void *keydata1, const void *keydata2, int selection) {
  // An empty slot gives the same 0 as unequal keys. evp_keymgmt_util_match looks at the slot
  // before moving a key to another manager, but two keys of one manager without match compare as
  // different.
  if (keymgmt->match == nullptr) return 0;
  return krvn_call(keymgmt->match, keydata1, keydata2, selection);
}

int evp_keymgmt_import(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, const KRVN_PARAM params[]) {
  // With no importer this is a plain failure, so callers such as evp_keymgmt_util_try_import free
  // the data they had just made.
  if (keymgmt->import == nullptr) return 0;
  return krvn_call(keymgmt->import, keydata, selection, params);
}

const KRVN_PARAM *evp_keymgmt_import_types(const EVP_KEYMGMT *keymgmt, int selection) {
  // The extended list is preferred because it also receives the provider context. Construction
  // ensures that a manager with import has at least one of the two lists.
  if (keymgmt->import_types_ex != nullptr) return krvn_call(keymgmt->import_types_ex, provctx(keymgmt), selection);
  if (keymgmt->import_types == nullptr) return nullptr;
  return krvn_call(keymgmt->import_types, selection);
}

// The exported parameters are delivered to param_cb along with cbarg, and only a status comes
// back. In a transfer between managers, param_cb is evp_keymgmt_util_try_import and cbarg names
// the destination.
int evp_keymgmt_export(const EVP_KEYMGMT *keymgmt, void *keydata, int selection, KRVN_CALLBACK *param_cb,
                       void *cbarg) {
  if (keymgmt->export_ == nullptr) return 0;
  return krvn_call(keymgmt->export_, keydata, selection, param_cb, cbarg);
}

const KRVN_PARAM *evp_keymgmt_export_types(const EVP_KEYMGMT *keymgmt, int selection) {
  // Same preference as for the import types: the list that takes the provider context comes first.
  if (keymgmt->export_types_ex != nullptr) return krvn_call(keymgmt->export_types_ex, provctx(keymgmt), selection);
  if (keymgmt->export_types == nullptr) return nullptr;
  return krvn_call(keymgmt->export_types, selection);
}

// The copy is new data that the caller must free or assign. evp_keymgmt_util_copy tests the slot
// itself beforehand, so that a manager without dup goes through export and import instead of
// failing here.
void *evp_keymgmt_dup(const EVP_KEYMGMT *keymgmt, const void *keydata_from, int selection) {
  if (keymgmt->dup == nullptr) return nullptr;
  return krvn_call(keymgmt->dup, keydata_from, selection);
}

// Gives the algorithm name to use for an operation with this manager's keys. The result is
// borrowed and is not to be freed.
const char *evp_keymgmt_util_query_operation_name(EVP_KEYMGMT *keymgmt, int op_id) {
  if (keymgmt == nullptr) return nullptr;
  const char *name = nullptr;
  if (keymgmt->query_operation_name != nullptr) name = krvn_call(keymgmt->query_operation_name, op_id);
  // The manager's own name stands in both when the slot is empty and when the provider answers
  // null for this op_id.
  return name != nullptr ? name : keymgmt->type_name;
}

}  // extern "C"
