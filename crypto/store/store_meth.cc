// Store loaders: the two kinds in one record, the provider loaders built
// from their rows and fetched by scheme through the generic fetch into the
// context's store-loader store, and the registered loaders' setters.
#include "crypto/store/store_local.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/internal/refcount.h"
#include "include/internal/store.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_storeerr.h"
#include "runtime/runtime.h"

namespace {

// Builds, counts and frees store loader records, which come in two kinds told apart by prov. A
// provider's loader is made by loader_from_algorithm when the generic fetch or walk asks for it;
// it holds a provider reference and is shared by count. A loader from KRVN_STORE_LOADER_new has a
// null prov and no count, and is filled in by setters before it is registered. The fetch, walk,
// flush and removal calls pass this same record, so they work on one store and report errors
// alike.
constexpr krvn_fetch_kind kLoaderKind = {
    ERR_LIB_KRVN_STORE, KRVN_LIB_CTX_STORE_LOADER_STORE_INDEX, "Scheme",
    "No store loader found. For standard store loaders you need at least one of the default or base providers "
    "available. Did you forget to load them? Info: "};

// Files one dispatch entry under its slot. Ids not listed are passed over, so a provider may offer
// functions this code does not use.
void take(KRVN_STORE_LOADER *l, const KRVN_DISPATCH *f) {
  switch (f->function_id) {
    case KRVN_FUNC_STORE_OPEN: krvn::take_first(l->p_open, f->function); break;
    case KRVN_FUNC_STORE_ATTACH: krvn::take_first(l->p_attach, f->function); break;
    case KRVN_FUNC_STORE_SETTABLE_CTX_PARAMS: krvn::take_first(l->p_settable_ctx_params, f->function); break;
    case KRVN_FUNC_STORE_SET_CTX_PARAMS: krvn::take_first(l->p_set_ctx_params, f->function); break;
    case KRVN_FUNC_STORE_LOAD: krvn::take_first(l->p_load, f->function); break;
    case KRVN_FUNC_STORE_EOF: krvn::take_first(l->p_eof, f->function); break;
    case KRVN_FUNC_STORE_CLOSE: krvn::take_first(l->p_close, f->function); break;
    case KRVN_FUNC_STORE_EXPORT_OBJECT: krvn::take_first(l->p_export_object, f->function); break;
    case KRVN_FUNC_STORE_DELETE: krvn::take_first(l->p_delete, f->function); break;
    case KRVN_FUNC_STORE_OPEN_EX: krvn::take_first(l->p_open_ex, f->function); break;
    default: break;
  }
}

void *loader_from_algorithm(int scheme_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  auto *l = static_cast<KRVN_STORE_LOADER *>(KRVN_zalloc(sizeof(KRVN_STORE_LOADER)));
  if (l == nullptr) return nullptr;
  // The table ends at function id 0. A null table leaves the slots empty, and the record then
  // fails the completeness test below.
  for (const KRVN_DISPATCH *f = algodef->implementation; f != nullptr && f->function_id != 0; ++f) take(l, f);
  // Either open or attach will do, but load, eof and close are required. A table with attach,
  // load, eof and close passes; one with open and load alone does not, and p_open_ex does not
  // stand in for p_open.
  const bool complete =
      (l->p_open != nullptr || l->p_attach != nullptr) && l->p_load != nullptr && l->p_eof != nullptr &&
      l->p_close != nullptr;
  // The provider reference is tried only for a complete loader. On this path prov is still unset
  // and no reference is held, so a plain KRVN_free is enough.
  if (!complete || krvn_provider_up_ref(prov) == 0) {
    KRVN_free(l);
    KRVN_RAISE_RETURN_IF(!complete, ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADER_INCOMPLETE, nullptr);
    return nullptr;
  }
  // Set only once the reference is held, since a non-null prov is what makes
  // KRVN_STORE_LOADER_free count down and release the provider.
  l->prov = prov;
  l->refcnt = 1;
  l->scheme_id = scheme_id;
  // Both texts are borrowed from the provider's row; KRVN_STORE_LOADER_free does not free them.
  l->propdef = algodef->property_definition;
  l->description = algodef->algorithm_description;
  return l;
}

int method_up_ref(void *m) { return KRVN_STORE_LOADER_up_ref(static_cast<KRVN_STORE_LOADER *>(m)); }
void method_free(void *m) { KRVN_STORE_LOADER_free(static_cast<KRVN_STORE_LOADER *>(m)); }

struct DoAll {
  void (*fn)(KRVN_STORE_LOADER *loader, void *arg);
  void *arg;
};

// Unpacks the DoAll passed as the walk's argument, so that the caller's function sees a typed
// loader and its own argument.
void do_one(void *method, void *varg) {
  const auto *a = static_cast<const DoAll *>(varg);
  krvn_call(a->fn, static_cast<KRVN_STORE_LOADER *>(method), a->arg);
}

// Common body of the setters below. It checks nothing, and a null function empties the slot again;
// whether the set is complete is tested at registration.
template <class F>
int set_fn(F &field, F fn) {
  field = fn;
  return 1;
}

}  // namespace

extern "C" {

KRVN_STORE_LOADER *KRVN_STORE_LOADER_fetch(KRVN_LIB_CTX *libctx, const char *scheme, const char *properties) {
  return static_cast<KRVN_STORE_LOADER *>(krvn_generic_fetch(&kLoaderKind, libctx, KRVN_OP_STORE, scheme, properties,
                                                             loader_from_algorithm, method_up_ref, method_free));
}

// A registered loader is not counted, so for it, as for null, this succeeds without doing
// anything. Its one owner must not free it while others still use it.
int KRVN_STORE_LOADER_up_ref(KRVN_STORE_LOADER *loader) {
  if (loader != nullptr && loader->prov != nullptr) krvn::refcount::add(loader->refcnt);
  return 1;
}

// A registered loader goes at the first call. A provider's goes only with its last reference, and
// its hold on the provider is dropped while the record can still be read.
void KRVN_STORE_LOADER_free(KRVN_STORE_LOADER *loader) {
  if (loader == nullptr) return;
  if (loader->prov != nullptr) {
    if (!krvn::refcount::down_is_last(loader->refcnt)) return;
    krvn_provider_free(loader->prov);
  }
  KRVN_free(loader);
}

// A null result has two meanings: with an error recorded the loader was null, without one it is a
// registered loader.
const KRVN_PROVIDER *KRVN_STORE_LOADER_get0_provider(const KRVN_STORE_LOADER *loader) {
  KRVN_RAISE_RETURN_IF(loader == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return loader->prov;
}

const char *KRVN_STORE_LOADER_get0_properties(const KRVN_STORE_LOADER *loader) {
  KRVN_RAISE_RETURN_IF(loader == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return loader->propdef;
}

const char *KRVN_STORE_LOADER_get0_description(const KRVN_STORE_LOADER *loader) { return loader->description; }

int krvn_store_loader_get_number(const KRVN_STORE_LOADER *loader) {
  KRVN_RAISE_RETURN_IF(loader == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, 0);
  return loader->scheme_id;
}

// Compares through the provider's name number, so a registered loader answers 0 even for its own
// scheme text.
int KRVN_STORE_LOADER_is_a(const KRVN_STORE_LOADER *loader, const char *scheme) {
  if (loader == nullptr || loader->prov == nullptr || scheme == nullptr) return 0;
  return evp_is_a(loader->prov, loader->scheme_id, nullptr, scheme);
}

int KRVN_STORE_LOADER_names_do_all(const KRVN_STORE_LOADER *loader, void (*fn)(const char *name, void *data),
                                   void *data) {
  if (loader == nullptr) return 0;
  // A registered loader has no numbered names: this succeeds without calling fn.
  if (loader->prov == nullptr) return 1;
  return evp_names_do_all(loader->prov, loader->scheme_id, fn, data);
}

void KRVN_STORE_LOADER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(KRVN_STORE_LOADER *loader, void *arg),
                                       void *arg) {
  // Lives on this stack frame, which is enough because the walk is finished when the call returns.
  DoAll all = {fn, arg};
  krvn_generic_do_all(&kLoaderKind, libctx, KRVN_OP_STORE, do_one, &all, loader_from_algorithm, method_up_ref,
                      method_free);
}

int krvn_store_loader_store_cache_flush(KRVN_LIB_CTX *libctx) {
  return krvn_kind_store_cache_flush(&kLoaderKind, libctx);
}

int krvn_store_loader_store_remove_all_provided(const KRVN_PROVIDER *prov) {
  return krvn_kind_store_remove_all_provided(&kLoaderKind, prov);
}

// Keeps the scheme and engine pointers as given, so both must outlive the loader. The zeroed
// record leaves prov null and the handlers empty until the setters run.
KRVN_STORE_LOADER *KRVN_STORE_LOADER_new(ENGINE *e, const char *scheme) {
  KRVN_RAISE_RETURN_IF(scheme == nullptr, ERR_LIB_KRVN_STORE, KRVN_STORE_R_INVALID_SCHEME, nullptr);
  auto *l = static_cast<KRVN_STORE_LOADER *>(KRVN_zalloc(sizeof(KRVN_STORE_LOADER)));
  if (l == nullptr) return nullptr;
  l->engine = e;
  l->scheme = scheme;
  return l;
}

const ENGINE *KRVN_STORE_LOADER_get0_engine(const KRVN_STORE_LOADER *loader) { return loader->engine; }
const char *KRVN_STORE_LOADER_get0_scheme(const KRVN_STORE_LOADER *loader) { return loader->scheme; }

// Registration demands open, load, eof, error and close; open_ex, attach, ctrl, expect and find
// may stay null. Unlike with a provider's loader, attach does not replace open here.
int KRVN_STORE_LOADER_set_open(KRVN_STORE_LOADER *l, KRVN_STORE_open_fn f) { return set_fn(l->open, f); }
int KRVN_STORE_LOADER_set_open_ex(KRVN_STORE_LOADER *l, KRVN_STORE_open_ex_fn f) { return set_fn(l->open_ex, f); }
int KRVN_STORE_LOADER_set_attach(KRVN_STORE_LOADER *l, KRVN_STORE_attach_fn f) { return set_fn(l->attach, f); }
int KRVN_STORE_LOADER_set_ctrl(KRVN_STORE_LOADER *l, KRVN_STORE_ctrl_fn f) { return set_fn(l->ctrl, f); }
int KRVN_STORE_LOADER_set_expect(KRVN_STORE_LOADER *l, KRVN_STORE_expect_fn f) { return set_fn(l->expect, f); }
int KRVN_STORE_LOADER_set_find(KRVN_STORE_LOADER *l, KRVN_STORE_find_fn f) { return set_fn(l->find, f); }
int KRVN_STORE_LOADER_set_load(KRVN_STORE_LOADER *l, KRVN_STORE_load_fn f) { return set_fn(l->load, f); }
int KRVN_STORE_LOADER_set_eof(KRVN_STORE_LOADER *l, KRVN_STORE_eof_fn f) { return set_fn(l->eof, f); }
int KRVN_STORE_LOADER_set_error(KRVN_STORE_LOADER *l, KRVN_STORE_error_fn f) { return set_fn(l->error, f); }
int KRVN_STORE_LOADER_set_close(KRVN_STORE_LOADER *l, KRVN_STORE_close_fn f) { return set_fn(l->close, f); }

}  // extern "C"
