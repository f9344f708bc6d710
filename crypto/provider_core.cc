// Provider objects and the provider store of a library context: creation,
// initialisation (a built-in init function or a module), activation with
// counted references, the fallback rule, the operation bits of method
// construction. The child contexts' callbacks are kept by
// provider_child.cc.
//
// Locks: the store lock comes before a provider's flag lock; the
// activation-count lock is used only inside the atomic add; the
// operation-bits and default-path locks are taken alone. Read and write
// locks are one exclusive mutex here, so no path takes a lock it holds.
#include <cstring>

#include "crypto/provider_local.h"
#include "runtime/runtime.h"
#include "include/internal/builtin_parts.h"
#include "include/internal/err.h"
#include "include/internal/decoder.h"
#include "include/internal/encoder.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/init.h"
#include "include/internal/install_dirs.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dso.h"
#include "include/korvane/init.h"
#include "include/korvane/stack.h"
#include "include/internal/refcount.h"
#include "include/internal/store.h"

namespace {

// Growth step of the store's description table, in rows: the table goes from 0 to 10 to 20 rows,
// and a row is added to it without a new allocation while spare rows remain.
constexpr size_t kProvinfoBlock = 10;
constexpr char kModulesVariable[] = "KORVANE_MODULES";
constexpr char kModuleInitSymbol[] = "KRVN_provider_init";


// The stack hands its comparison function pointers to its elements, and the elements are provider
// pointers, hence the double indirection. Names are compared by byte value, so "Legacy" and
// "legacy" are two different providers.
int provider_cmp(const void *a, const void *b) {
  const auto *pa = *static_cast<const KRVN_PROVIDER *const *>(a);
  const auto *pb = *static_cast<const KRVN_PROVIDER *const *>(b);
  return std::strcmp(pa->name, pb->name);
}

// A stand-in with just the name, for searching the provider stack.
struct name_key {
  // The key borrows the caller's string and must not outlive it. It has no locks, context or
  // reference count, so it may be passed to the stack search but not to the functions that count,
  // activate or free providers.
  KRVN_PROVIDER prov{};
  explicit name_key(const char *name) { prov.name = const_cast<char *>(name); }
};

// Accepts null, which infopair_add relies on when its first allocation fails, and a pair with one
// text still missing, since that text is null from the zeroed allocation.
void infopair_free(void *p) {
  auto *pair = static_cast<KRVN_INFOPAIR *>(p);
  if (pair == nullptr) return;
  KRVN_free(pair->name);
  KRVN_free(pair->value);
  KRVN_free(pair);
}

// Copies both texts, so a provider's parameters do not depend on the lifetime of the description
// they came from. A null name or value stays null in the copy; a copy that fails halfway is freed
// and gives null.
void *infopair_copy(const void *p) {
  const auto *src = static_cast<const KRVN_INFOPAIR *>(p);
  auto *dest = static_cast<KRVN_INFOPAIR *>(KRVN_zalloc(sizeof(KRVN_INFOPAIR)));
  if (dest == nullptr) return nullptr;
  if (src->name != nullptr && (dest->name = KRVN_strdup(src->name)) == nullptr) {
    infopair_free(dest);
    return nullptr;
  }
  if (src->value != nullptr && (dest->value = KRVN_strdup(src->value)) == nullptr) {
    infopair_free(dest);
    return nullptr;
  }
  return dest;
}

// Appends copies of both texts and creates the stack on first use, so a caller may start from a
// null stack pointer. Returns 1 or 0. On failure the new pair is freed, and a stack created here
// stays with the caller.
int infopair_add(KORVANE_STACK **infopairsk, const char *name, const char *value) {
  auto *pair = static_cast<KRVN_INFOPAIR *>(KRVN_zalloc(sizeof(KRVN_INFOPAIR)));
  if (pair != nullptr && (pair->name = KRVN_strdup(name)) != nullptr &&
      (pair->value = KRVN_strdup(value)) != nullptr) {
    if ((*infopairsk != nullptr || (*infopairsk = KORVANE_sk_new_null()) != nullptr) &&
        KORVANE_sk_push(*infopairsk, pair) > 0)
      return 1;
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
  }
  infopair_free(pair);
  return 0;
}

// The return value tells whether the lock was taken; the answer itself goes to *freeing, which is
// left untouched on failure. Callers must not hold the store lock, because it is an exclusive
// mutex.
bool store_freeing(PROVIDER_STORE *store, bool *freeing) {
  if (!CRYPTO_THREAD_read_lock(store->lock)) return false;
  *freeing = store->freeing != 0;
  CRYPTO_THREAD_unlock(store->lock);
  return true;
}

// Builds an uninitialised provider holding one reference, which belongs to the caller. The library
// context, error library number and store are left for the caller to set. A half-built object can
// go to krvn_provider_free, since the fields not reached yet are zero and teardown is skipped
// while flag_initialized is 0.
KRVN_PROVIDER *provider_new(const char *name, KRVN_provider_init_fn *init_function, const KORVANE_STACK *parameters) {
  auto *prov = static_cast<KRVN_PROVIDER *>(KRVN_zalloc(sizeof(KRVN_PROVIDER)));
  if (prov == nullptr) return nullptr;
  prov->refcnt = 1;
  if ((prov->flag_lock = CRYPTO_THREAD_lock_new()) == nullptr ||
      (prov->opbits_lock = CRYPTO_THREAD_lock_new()) == nullptr ||
      (prov->activatecnt_lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    krvn_provider_free(prov);
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // A deep copy, because the given stack stays with its owner: krvn_provider_new frees its own
  // right after this call, and a description keeps its parameters for later providers. Without
  // parameters the provider gets an empty stack rather than null.
  prov->parameters = parameters != nullptr ? KORVANE_sk_deep_copy(parameters, infopair_copy, infopair_free)
                                           : KORVANE_sk_new_null();
  if (prov->parameters == nullptr) {
    krvn_provider_free(prov);
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  if ((prov->name = KRVN_strdup(name)) == nullptr) {
    krvn_provider_free(prov);
    return nullptr;
  }
  prov->init_function = init_function;
  return prov;
}

// The module directory: the store's own, else the environment's, else the
// system's. *allocated is what the caller frees.
const char *module_directory(PROVIDER_STORE *store, char **allocated, bool *ok) {
  *allocated = nullptr;
  *ok = true;
  if (store != nullptr) {
    if (!CRYPTO_THREAD_read_lock(store->default_path_lock)) {
      *ok = false;
      return nullptr;
    }
    // The path is copied under its lock because KRVN_PROVIDER_set_default_search_path can free the
    // stored string as soon as the lock is released.
    if (store->default_path != nullptr && (*allocated = KRVN_strdup(store->default_path)) == nullptr) *ok = false;
    CRYPTO_THREAD_unlock(store->default_path_lock);
    // Leaves with the copy, or with null when copying failed. A store without a path of its own
    // falls through to the environment, and in those cases *allocated stays null, so the caller
    // frees nothing.
    if (*allocated != nullptr || !*ok) return *allocated;
  }
  if (const char *env = krvn_safe_getenv(kModulesVariable)) return env;
  return krvn_get_modulesdir();
}

// Loads the provider's module and binds its init function.
bool provider_load_module(KRVN_PROVIDER *prov) {
  // A module that is already loaded is kept, and then just the init function is looked up again.
  if (prov->module == nullptr) {
    if ((prov->module = DSO_new()) == nullptr) return false;
    char *allocated_dir = nullptr;
    bool dir_ok = true;
    const char *load_dir = module_directory(krvn_provider_get_store(prov->libctx), &allocated_dir, &dir_ok);
    char *allocated_path = nullptr;
    char *merged = nullptr;
    if (dir_ok) {
      DSO_ctrl(prov->module, DSO_CTRL_SET_FLAGS, DSO_FLAG_NAME_TRANSLATION_EXT_ONLY, nullptr);
      const char *module_path = prov->path;
      // An explicit path is used as it stands; otherwise a file name is derived from the
      // provider's name. The second pointer, allocated_path, records that the derived name must be
      // freed below, while prov->path stays with the provider.
      if (module_path == nullptr) module_path = allocated_path = DSO_convert_filename(prov->module, prov->name);
      if (module_path != nullptr) merged = DSO_merge(prov->module, module_path, load_dir);
    }
    // merged is also null when the directory lookup or the name conversion failed, so those cases
    // end here as well. Resetting the module to null leads to the error below and lets a later
    // call try the load again.
    if (merged == nullptr || DSO_load(prov->module, merged, nullptr, 0) == nullptr) {
      DSO_free(prov->module);
      prov->module = nullptr;
    }
    KRVN_free(merged);
    KRVN_free(allocated_path);
    KRVN_free(allocated_dir);
  }
  if (prov->module == nullptr) {
    ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_DSO_LIB, "name=%s", prov->name);
    return false;
  }
  // A module is usable as a provider if it exports this one symbol; the rest of its functions are
  // reached through the dispatch table that the init function returns.
  prov->init_function = reinterpret_cast<KRVN_provider_init_fn *>(DSO_bind_func(prov->module, kModuleInitSymbol));
  if (prov->init_function == nullptr) {
    ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_UNSUPPORTED, "name=%s, provider has no provider init function",
                   prov->name);
    return false;
  }
  return true;
}

// Registers the provider's reason texts under its own library number.
// Reasons that name a library of their own are refused.
bool provider_load_reasons(KRVN_PROVIDER *prov, krvn_prov_get_reason_strings_fn *get_reasons) {
  // The list ends at a row with id 0. It is checked in full before anything is allocated or
  // registered, so a refused list leaves nothing to undo.
  const KRVN_ITEM *reasons = krvn_call(get_reasons, prov->provctx);
  size_t count = 0;
  if (reasons != nullptr)
    for (; reasons[count].id != 0; ++count)
      if ((reasons[count].id & ~static_cast<unsigned long>(ERR_REASON_MASK)) != 0) return false;
  // Two rows more than there are reasons: the first carries the provider's name as the text of its
  // library number, the last stays zero and ends the table. With 3 reasons there are 5 rows: the
  // name in row 0, reasons in rows 1 to 3, the end mark in row 4.
  auto *rows = static_cast<ERR_STRING_DATA *>(KRVN_zalloc(static_cast<uint32_t>((count + 2) * sizeof(ERR_STRING_DATA))));
  if (rows == nullptr) return false;
  rows[0].error = ERR_PACK(prov->error_lib, 0, 0);
  rows[0].string = prov->name;
  for (size_t i = 0; i < count; ++i) {
    rows[i + 1].error = static_cast<uint32_t>(reasons[i].id);
    rows[i + 1].string = static_cast<const char *>(reasons[i].ptr);
  }
  // The provider owns the rows, but the reason texts still belong to the provider's own code.
  // krvn_provider_free unregisters the rows after teardown and before it unloads the module.
  prov->error_strings = rows;
  ERR_load_strings(prov->error_lib, rows);
  return true;
}

// Runs the init function, copies the provider's functions out of its dispatch table and sets
// flag_initialized as the last step. provider_activate calls it while the provider has no store
// yet, so the fields can be filled in without a lock.
bool provider_init(KRVN_PROVIDER *prov) {
  if (prov->flag_initialized) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // A built-in or child provider already has its init function and skips the module search.
  // Otherwise provider_load_module has to succeed first, as it fills in prov->init_function for
  // the call below.
  if (prov->init_function == nullptr && !provider_load_module(prov)) return false;

  const KRVN_DISPATCH *provider_dispatch = nullptr;
  void *provctx = nullptr;
  if (krvn_call(prov->init_function, krvn_provider_handle(prov), krvn_core_dispatch(), &provider_dispatch, &provctx) ==
      0) {
    ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_INIT_FAIL, "name=%s", prov->name);
    return false;
  }
  // Stored before the reason strings are read, because both that call and the teardown after a
  // refusal pass prov->provctx to the provider.
  prov->provctx = provctx;
  prov->dispatch = provider_dispatch;

  krvn_prov_get_reason_strings_fn *get_reasons = nullptr;
  // A null table counts as empty, and an entry with function id 0 ends the list. Unknown ids are
  // skipped, so a provider may offer functions this core does not know; if an id appears twice,
  // the later entry wins.
  for (const KRVN_DISPATCH *d = provider_dispatch; d != nullptr && d->function_id != 0; ++d) {
    switch (d->function_id) {
      case KRVN_FUNC_PROVIDER_TEARDOWN:
        prov->teardown = reinterpret_cast<krvn_prov_teardown_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_GETTABLE_PARAMS:
        prov->gettable_params = reinterpret_cast<krvn_prov_gettable_params_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_GET_PARAMS:
        prov->get_params = reinterpret_cast<krvn_prov_get_params_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_SELF_TEST:
        prov->self_test = reinterpret_cast<krvn_prov_self_test_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_GET_CAPABILITIES:
        prov->get_capabilities = reinterpret_cast<krvn_prov_get_capabilities_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_GET_REASON_STRINGS:
        // Kept in a local variable and called after the loop, so that teardown is already known if
        // the reasons are refused, wherever the two entries stand in the table.
        get_reasons = reinterpret_cast<krvn_prov_get_reason_strings_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_QUERY_OPERATION:
        prov->query_operation = reinterpret_cast<krvn_prov_query_operation_fn *>(d->function);
        break;
      case KRVN_FUNC_PROVIDER_UNQUERY_OPERATION:
        prov->unquery_operation = reinterpret_cast<krvn_prov_unquery_operation_fn *>(d->function);
        break;
      default:
        break;
    }
  }

  // The init function succeeded, so the provider context is ours to end:
  // a provider that is refused here is never initialised, and teardown at
  // the last reference runs only for initialised ones.
  if (get_reasons != nullptr && !provider_load_reasons(prov, get_reasons)) {
    krvn_provider_teardown(prov);
    prov->provctx = nullptr;
    return false;
  }
  if (!CRYPTO_THREAD_write_lock(prov->flag_lock)) return false;
  prov->flag_initialized = 1;
  CRYPTO_THREAD_unlock(prov->flag_lock);
  // Prepared key decoding contexts know only the decoders seen before.
  krvn_decoder_cache_flush(prov->libctx);
  return true;
}

// The new activation count, or -1.
int provider_activate(KRVN_PROVIDER *prov, bool lock, bool upcalls) {
  PROVIDER_STORE *store = prov->store;
  // Not shared yet: no other task can see it.
  if (store == nullptr) {
    lock = false;
    if (!provider_init(prov)) return -1;
  }
  const bool parent_up = prov->ischild && upcalls;
  // The call to the parent comes before any local lock is taken. If a lock then fails, the same
  // activation is given back to the parent, so that both counts still agree.
  if (parent_up && !krvn_provider_up_ref_parent(prov, 1)) return -1;
  if (lock && !CRYPTO_THREAD_read_lock(store->lock)) {
    if (parent_up) krvn_provider_free_parent(prov, 1);
    return -1;
  }
  if (lock && !CRYPTO_THREAD_write_lock(prov->flag_lock)) {
    CRYPTO_THREAD_unlock(store->lock);
    if (parent_up) krvn_provider_free_parent(prov, 1);
    return -1;
  }
  int32_t count = -1;
  bool ok = true;
  if (CRYPTO_atomic_add(&prov->activatecnt, 1, &count, prov->activatecnt_lock)) {
    prov->flag_activated = 1;
    // Children are created on the step from 0 to 1 for a stored provider; a second activation
    // gives 2 and leaves them alone. A provider activated before it is stored gets its children
    // from krvn_provider_add_to_store instead.
    if (count == 1 && store != nullptr) ok = krvn_provider_create_children(prov);
  }
  if (lock) {
    CRYPTO_THREAD_unlock(prov->flag_lock);
    CRYPTO_THREAD_unlock(store->lock);
  }
  return ok ? count : -1;
}

// The new activation count, or -1.
int provider_deactivate(KRVN_PROVIDER *prov, bool upcalls, bool removechildren) {
  if (prov == nullptr) return -1;
  PROVIDER_STORE *store = krvn_provider_get_store(prov->libctx);
  const bool lock = store != nullptr;
  if (lock && !CRYPTO_THREAD_read_lock(store->lock)) return -1;
  if (lock && !CRYPTO_THREAD_write_lock(prov->flag_lock)) {
    CRYPTO_THREAD_unlock(store->lock);
    return -1;
  }
  int32_t count = 0;
  // With two activations the first call gives 1 and the provider stays active; the second gives 0,
  // clears the flag and, if asked, removes the mirrored providers in child contexts.
  CRYPTO_atomic_add(&prov->activatecnt, -1, &count, prov->activatecnt_lock);
  // A direct activation in the child context raised the parent's count.
  const bool free_parent = count >= 1 && prov->ischild && upcalls;
  if (count < 1) {
    prov->flag_activated = 0;
    if (removechildren && store != nullptr) krvn_provider_remove_children(store, prov);
  }
  if (lock) {
    CRYPTO_THREAD_unlock(prov->flag_lock);
    CRYPTO_THREAD_unlock(store->lock);
  }
  // Called after both locks are released, because it runs a function of the parent's core.
  if (free_parent) krvn_provider_free_parent(prov, 1);
  // Outside the store's locks: freeing the prepared contexts calls into
  // their providers.
  if (count < 1) krvn_decoder_cache_flush(prov->libctx);
  return count;
}

// Empties the method caches of the provider's context once it has become
// active, unless the context is going away.
int provider_flush_store_cache(const KRVN_PROVIDER *prov) {
  PROVIDER_STORE *store = krvn_provider_get_store(prov->libctx);
  bool freeing = false;
  if (store == nullptr || !store_freeing(store, &freeing)) return 0;
  if (freeing) return 1;
  // Every store is flushed, whichever fails.
  const bool evp = evp_method_store_cache_flush(prov->libctx) == 1;
  const bool enc = krvn_encoder_store_cache_flush(prov->libctx) == 1;
  const bool dec = krvn_decoder_store_cache_flush(prov->libctx) == 1;
  const bool sto = krvn_store_loader_store_cache_flush(prov->libctx) == 1;
  return evp && enc && dec && sto ? 1 : 0;
}

// Activates the fallback providers the first time the store is used,
// unless something was loaded before.
bool provider_activate_fallbacks(PROVIDER_STORE *store) {
  if (!CRYPTO_THREAD_read_lock(store->lock)) return false;
  bool use_fallbacks = store->use_fallbacks != 0;
  CRYPTO_THREAD_unlock(store->lock);
  if (!use_fallbacks) return true;

  if (!CRYPTO_THREAD_write_lock(store->lock)) return false;
  // The flag is read again because another task may have activated the fallbacks between the two
  // locks. Without this second look the same providers would be pushed twice.
  if (!store->use_fallbacks) {
    CRYPTO_THREAD_unlock(store->lock);
    return true;
  }
  int activated = 0;
  for (const KRVN_PROVIDER_INFO *p = krvn_builtin_parts.providers; p->name != nullptr; ++p) {
    if (!p->is_fallback) continue;
    // The table's init function is used directly, so no module is searched for.
    KRVN_PROVIDER *prov = provider_new(p->name, p->init, nullptr);
    if (prov == nullptr) {
      CRYPTO_THREAD_unlock(store->lock);
      return false;
    }
    prov->libctx = store->libctx;
    prov->error_lib = ERR_get_next_error_library();
    // The init function runs under the store lock: fallbacks are always the
    // library's own providers, which make no calls back into the store.
    if (provider_activate(prov, false, false) < 0) {
      krvn_provider_free(prov);
      CRYPTO_THREAD_unlock(store->lock);
      return false;
    }
    prov->store = store;
    // The stack takes over the reference from provider_new, so nothing is freed after a successful
    // push.
    if (KORVANE_sk_push(store->providers, prov) <= 0) {
      krvn_provider_free(prov);
      CRYPTO_THREAD_unlock(store->lock);
      return false;
    }
    ++activated;
  }
  // The flag is cleared once the whole table has been handled. After an early failure it stays
  // set, and the next use of the store starts over.
  if (activated > 0) store->use_fallbacks = 0;
  CRYPTO_THREAD_unlock(store->lock);
  return activated > 0;
}

// Releases one entry of the store's provider stack: an active provider is first deactivated
// together with its mirrored children, then the store's reference is dropped. Objects still
// holding references keep the provider itself alive.
void provider_deactivate_free(void *p) {
  auto *prov = static_cast<KRVN_PROVIDER *>(p);
  if (prov->flag_activated) krvn_provider_deactivate(prov, 1);
  krvn_provider_free(prov);
}

// Finds a description by name: the built-in table, then the store's own.
// The row's texts stay owned by their table.
bool find_description(PROVIDER_STORE *store, const char *name, KRVN_PROVIDER_INFO *out) {
  for (const KRVN_PROVIDER_INFO *p = krvn_builtin_parts.providers; p->name != nullptr; ++p) {
    if (std::strcmp(p->name, name) == 0) {
      *out = *p;
      return true;
    }
  }
  if (store == nullptr || !CRYPTO_THREAD_read_lock(store->lock)) return false;
  bool found = false;
  for (size_t i = 0; i < store->numprovinfo && !found; ++i) {
    if (std::strcmp(store->provinfo[i].name, name) == 0) {
      *out = store->provinfo[i];
      found = true;
    }
  }
  CRYPTO_THREAD_unlock(store->lock);
  return found;
}

}  // namespace

// Raises an internal error when the context has no store, so callers just return their failure
// value. No lock is taken and no reference is counted.
PROVIDER_STORE *krvn_provider_get_store(KRVN_LIB_CTX *libctx) {
  auto *store = static_cast<PROVIDER_STORE *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_PROVIDER_STORE_INDEX));
  if (store == nullptr) ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
  return store;
}

extern "C" {

// A new store starts with fallbacks enabled; loading a provider explicitly or through the
// configuration turns them off. If a part cannot be created, krvn_provider_store_free clears up
// the partly built store.
void *krvn_provider_store_new(KRVN_LIB_CTX *libctx) {
  auto *store = static_cast<PROVIDER_STORE *>(KRVN_zalloc(sizeof(PROVIDER_STORE)));
  if (store == nullptr || (store->providers = KORVANE_sk_new(provider_cmp)) == nullptr ||
      (store->default_path_lock = CRYPTO_THREAD_lock_new()) == nullptr ||
      (store->child_cbs = KORVANE_sk_new_null()) == nullptr || (store->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    krvn_provider_store_free(store);
    return nullptr;
  }
  store->libctx = libctx;
  store->use_fallbacks = 1;
  return store;
}

void krvn_provider_store_free(void *vstore) {
  auto *store = static_cast<PROVIDER_STORE *>(vstore);
  if (store == nullptr) return;
  // Set before the providers go, so that their deactivation skips emptying method stores for a
  // context that is itself ending.
  store->freeing = 1;
  KRVN_free(store->default_path);
  store->default_path = nullptr;
  // The providers go while the store lock and the child callbacks still exist, because
  // deactivating a provider takes that lock and runs the remove callbacks.
  KORVANE_sk_pop_free(store->providers, provider_deactivate_free);
  krvn_provider_child_cbs_free(store);
  CRYPTO_THREAD_lock_free(store->default_path_lock);
  CRYPTO_THREAD_lock_free(store->lock);
  for (size_t i = 0; i < store->numprovinfo; ++i) krvn_provider_info_clear(&store->provinfo[i]);
  KRVN_free(store->provinfo);
  KRVN_free(store);
}

// Returns a counted reference that the caller must free, or null if the name is not in the store.
// Being found does not mean being active. A non-zero noconfig skips loading the configuration; the
// "providers" configuration module passes 1 because it runs as part of that loading.
KRVN_PROVIDER *krvn_provider_find(KRVN_LIB_CTX *libctx, const char *name, int noconfig) {
  // Configured providers exist once the configuration is loaded.
  if (!noconfig && krvn_lib_ctx_is_default(libctx)) KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr);
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr || name == nullptr) return nullptr;
  name_key key(name);
  KRVN_PROVIDER *prov = nullptr;
  // A write lock for a lookup, because sorting reorders the shared stack.
  if (!CRYPTO_THREAD_write_lock(store->lock)) return nullptr;
  KORVANE_sk_sort(store->providers);
  int i = KORVANE_sk_find(store->providers, &key.prov);
  if (i >= 0) {
    prov = krvn_store_provider_at(store->providers, i);
    // The reference is taken before the lock is released; otherwise the store could drop the
    // provider between the search and the count.
    if (krvn_provider_up_ref(prov) == 0) prov = nullptr;
  }
  CRYPTO_THREAD_unlock(store->lock);
  return prov;
}

// Creates a provider but neither initialises nor stores it; that is left to krvn_provider_activate
// and krvn_provider_add_to_store. An explicit init function bypasses the description tables.
// Returns null without a name, or when memory or a lock cannot be had.
KRVN_PROVIDER *krvn_provider_new(KRVN_LIB_CTX *libctx, const char *name, KRVN_provider_init_fn *init_function,
                                 KRVN_PARAM *params, int) {
  if (name == nullptr) return nullptr;
  KRVN_PROVIDER_INFO row{};
  if (init_function == nullptr) {
    PROVIDER_STORE *store = krvn_provider_get_store(libctx);
    if (store == nullptr) return nullptr;
    // An unknown name is no error here: the row stays empty, and with no init function the first
    // activation looks for a module named after the provider.
    find_description(store, name, &row);
  } else {
    row.init = init_function;
  }

  // Parameters given by the caller replace the description's; only text
  // values can be configuration parameters.
  KORVANE_STACK *given = nullptr;
  for (const KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING || p->data == nullptr) continue;
    // The value is copied by its given size because infopair_add measures text up to its
    // terminator, which the parameter's data need not have.
    char *value = KRVN_strndup(static_cast<const char *>(p->data), p->data_size);
    int added = value != nullptr ? infopair_add(&given, p->key, value) : 0;
    KRVN_free(value);
    if (added == 0) {
      KORVANE_sk_pop_free(given, infopair_free);
      return nullptr;
    }
  }
  // The test is on params, not on given: a parameter list without usable text values still
  // replaces the description's parameters, and the provider starts with none.
  KRVN_PROVIDER *prov = provider_new(name, row.init, params != nullptr ? given : row.parameters);
  KORVANE_sk_pop_free(given, infopair_free);
  if (prov == nullptr) return nullptr;
  if (!krvn_provider_set_module_path(prov, row.path)) {
    krvn_provider_free(prov);
    return nullptr;
  }
  prov->libctx = libctx;
  prov->error_lib = ERR_get_next_error_library();
  return prov;
}

// Returns the new count, or 0 on failure. A mirrored provider also raises the parent's count, so
// the parent provider lives at least as long as these references.
int krvn_provider_up_ref(KRVN_PROVIDER *prov) {
  int32_t ref = krvn::refcount::add(prov->refcnt);
  // Only our own count is given back: the parent's was never raised, and
  // the caller's reference keeps the object alive.
  if (prov->ischild && !krvn_provider_up_ref_parent(prov, 0)) {
    krvn::refcount::sub(prov->refcnt);
    return 0;
  }
  return ref;
}

// Drops one reference and destroys the object with the last one. For a child the first reference
// came from its creation and raised nothing in the parent. With two more taken, the frees that
// leave 2 and 1 each give one back to the parent, and the last gives back none.
void krvn_provider_free(KRVN_PROVIDER *prov) {
  if (prov == nullptr) return;
  int32_t ref = krvn::refcount::sub(prov->refcnt);
  if (ref > 0) {
    if (prov->ischild) krvn_provider_free_parent(prov, 0);
    return;
  }
  if (prov->flag_initialized) {
    // Teardown is late on purpose: objects made from the provider may
    // still use its services after its last deactivation.
    krvn_provider_teardown(prov);
    if (prov->error_strings != nullptr) {
      ERR_unload_strings(prov->error_lib, prov->error_strings);
      KRVN_free(prov->error_strings);
      prov->error_strings = nullptr;
    }
    prov->flag_initialized = 0;
  }
  KRVN_free(prov->operation_bits);
  // An init that failed may still have registered thread-stop handlers.
  krvn_init_thread_deregister(prov);
  // Unloading the module has to follow teardown and the removal of the reason strings, since the
  // provider's code and texts may live in that module.
  DSO_free(prov->module);
  KRVN_free(prov->name);
  KRVN_free(prov->path);
  KORVANE_sk_pop_free(prov->parameters, infopair_free);
  CRYPTO_THREAD_lock_free(prov->opbits_lock);
  CRYPTO_THREAD_lock_free(prov->flag_lock);
  CRYPTO_THREAD_lock_free(prov->activatecnt_lock);
  KRVN_free(prov);
}

// Replaces the path with a copy; null removes it, so that the file name is derived from the
// provider's name. After a failed copy the old path is gone too. The path matters until the module
// has been loaded.
int krvn_provider_set_module_path(KRVN_PROVIDER *prov, const char *module_path) {
  KRVN_free(prov->path);
  prov->path = nullptr;
  if (module_path == nullptr) return 1;
  return (prov->path = KRVN_strdup(module_path)) != nullptr ? 1 : 0;
}

int krvn_provider_add_parameter(KRVN_PROVIDER *prov, const char *name, const char *value) {
  return infopair_add(&prov->parameters, name, value);
}

int krvn_provider_info_add_parameter(KRVN_PROVIDER_INFO *provinfo, const char *name, const char *value) {
  return infopair_add(&provinfo->parameters, name, value);
}

int krvn_provider_parameter_count(const KRVN_PROVIDER *prov) { return KORVANE_sk_num(prov->parameters); }

// The name and value point into the provider's own parameters and must not be freed by the caller.
// When there is no pair at the index, 0 is returned and the outputs are left unchanged.
int krvn_provider_parameter(const KRVN_PROVIDER *prov, int index, const char **name, const char **value) {
  const auto *pair = static_cast<const KRVN_INFOPAIR *>(KORVANE_sk_value(prov->parameters, index));
  if (pair == nullptr) return 0;
  *name = pair->name;
  *value = pair->value;
  return 1;
}

// Frees what the row holds but not the row itself, which may sit in the store's array or on the
// stack. The pointers are reset so that clearing the row a second time does nothing.
void krvn_provider_info_clear(KRVN_PROVIDER_INFO *info) {
  KRVN_free(info->name);
  KRVN_free(info->path);
  KORVANE_sk_pop_free(info->parameters, infopair_free);
  info->name = info->path = nullptr;
  info->parameters = nullptr;
}

// On success the store takes over the entry's strings and parameters, and the caller must not
// clear them. On failure they stay with the caller, as the configuration module expects when it
// clears its entry.
int krvn_provider_info_add_to_store(KRVN_LIB_CTX *libctx, KRVN_PROVIDER_INFO *entry) {
  if (entry->name == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr) return 0;
  if (!CRYPTO_THREAD_write_lock(store->lock)) return 0;
  int ret = 0;
  // The table is full, which includes the first call with 0 of 0 rows. If it cannot grow, the old
  // array and its size are kept, the check below finds no room, and the result is 0.
  if (store->numprovinfo == store->provinfosz) {
    size_t rows = store->provinfosz + kProvinfoBlock;
    auto *grown = static_cast<KRVN_PROVIDER_INFO *>(
        KRVN_realloc(store->provinfo, static_cast<uint32_t>(rows * sizeof(KRVN_PROVIDER_INFO))));
    if (grown != nullptr) {
      std::memset(static_cast<void *>(grown + store->provinfosz), 0, kProvinfoBlock * sizeof(KRVN_PROVIDER_INFO));
      store->provinfo = grown;
      store->provinfosz = rows;
    }
  }
  if (store->numprovinfo < store->provinfosz) {
    store->provinfo[store->numprovinfo++] = *entry;
    ret = 1;
  }
  CRYPTO_THREAD_unlock(store->lock);
  return ret;
}

// The configuration module calls this before it activates a provider, so that a configuration
// naming its own providers does not get the fallbacks as well.
int krvn_provider_disable_fallback_loading(KRVN_LIB_CTX *libctx) {
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr || !CRYPTO_THREAD_write_lock(store->lock)) return 0;
  store->use_fallbacks = 0;
  CRYPTO_THREAD_unlock(store->lock);
  return 1;
}

// Each successful call has to be matched by a krvn_provider_deactivate. Returns 1 on success, 0 on
// failure.
int krvn_provider_activate(KRVN_PROVIDER *prov, int upcalls, int aschild) {
  if (prov == nullptr) return 0;
  // A provider loaded straight into a child context is left alone.
  if (aschild && !prov->ischild) return 1;
  int count = provider_activate(prov, true, upcalls != 0);
  if (count <= 0) return 0;
  // Method caches are emptied on the first activation; from the second on, the provider's methods
  // were already available and the caches stay.
  return count == 1 ? provider_flush_store_cache(prov) : 1;
}

int krvn_provider_deactivate(KRVN_PROVIDER *prov, int removechildren) {
  int count = prov != nullptr ? provider_deactivate(prov, true, removechildren != 0) : -1;
  if (count < 0) return 0;
  // At 0 the methods built from this provider are removed from the stores. With activations left,
  // nothing more is done and the call succeeds.
  return count == 0 ? krvn_provider_remove_store_methods(prov) : 1;
}

int krvn_provider_remove_store_methods(KRVN_PROVIDER *prov) {
  PROVIDER_STORE *store = krvn_provider_get_store(prov->libctx);
  bool freeing = false;
  if (store == nullptr || !store_freeing(store, &freeing)) return 0;
  if (freeing) return 1;
  // The operation bits go together with the methods they vouch for. If they survived, a later
  // activation would find an operation marked as done although its methods had been removed.
  if (!CRYPTO_THREAD_write_lock(prov->opbits_lock)) return 0;
  KRVN_free(prov->operation_bits);
  prov->operation_bits = nullptr;
  prov->operation_bits_sz = 0;
  CRYPTO_THREAD_unlock(prov->opbits_lock);
  const bool evp = evp_method_store_remove_all_provided(prov) == 1;
  const bool enc = krvn_encoder_store_remove_all_provided(prov) == 1;
  const bool dec = krvn_decoder_store_remove_all_provided(prov) == 1;
  const bool sto = krvn_store_loader_store_remove_all_provided(prov) == 1;
  return evp && enc && dec && sto ? 1 : 0;
}

// On success the caller's reference to prov is used up: the store takes it over, or it is freed
// when the name is already present. *actualprov gets a separate reference that the caller must
// free. If the store cannot be locked, or adding prov to it fails, prov still belongs to the
// caller.
int krvn_provider_add_to_store(KRVN_PROVIDER *prov, KRVN_PROVIDER **actualprov, int retain_fallbacks) {
  if (actualprov != nullptr) *actualprov = nullptr;
  PROVIDER_STORE *store = krvn_provider_get_store(prov->libctx);
  if (store == nullptr || !CRYPTO_THREAD_write_lock(store->lock)) return 0;
  name_key key(prov->name);
  int i = KORVANE_sk_find(store->providers, &key.prov);
  KRVN_PROVIDER *actual = i >= 0 ? krvn_store_provider_at(store->providers, i) : prov;
  if (i < 0) {
    if (KORVANE_sk_push(store->providers, prov) <= 0) {
      CRYPTO_THREAD_unlock(store->lock);
      return 0;
    }
    prov->store = store;
    // A provider is normally active before it is stored, when provider_activate had no store to
    // mirror it from, so its children are made here. If one child context fails, the provider is
    // taken out again and the caller keeps it.
    if (!krvn_provider_create_children(prov)) {
      KORVANE_sk_delete_ptr(store->providers, prov);
      prov->store = nullptr;
      CRYPTO_THREAD_unlock(store->lock);
      return 0;
    }
    if (!retain_fallbacks) store->use_fallbacks = 0;
  }
  CRYPTO_THREAD_unlock(store->lock);
  // For a newly stored provider, and after the store lock is released, since the flush may call
  // into providers.
  if (i < 0) krvn_decoder_cache_flush(prov->libctx);

  if (actualprov != nullptr) {
    if (krvn_provider_up_ref(actual) == 0) {
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
      return 0;
    }
    *actualprov = actual;
  }
  if (i >= 0) {
    // Another object of this name got there first (two tasks loading the
    // same provider): ours goes, the stored one is used. Ours made no
    // children, so none are removed.
    krvn_provider_deactivate(prov, 0);
    krvn_provider_free(prov);
  }
  return 1;
}

// Calls cb for each active provider until one call returns 0, which also makes the result 0. The
// first pass counts a reference and an activation for each, the second runs the callbacks, the
// third undoes the counts. A context without a store gives 1.
int krvn_provider_doall_activated(KRVN_LIB_CTX *libctx, int (*cb)(KRVN_PROVIDER *provider, void *cbdata),
                                  void *cbdata) {
  if (krvn_lib_ctx_is_default(libctx)) KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr);
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr) return 1;
  if (!provider_activate_fallbacks(store)) return 0;

  // A counted copy, so that the callbacks run without the store lock and
  // no provider goes inactive or away under them.
  if (!CRYPTO_THREAD_read_lock(store->lock)) return 0;
  KORVANE_STACK *provs = KORVANE_sk_dup(store->providers);
  if (provs == nullptr) {
    CRYPTO_THREAD_unlock(store->lock);
    return 0;
  }
  int max = KORVANE_sk_num(provs);
  int curr = max - 1;
  bool ok = true;
  // Runs from the end, because deleting an inactive entry shifts the later ones down. With A, B, C
  // and B inactive, C is counted, B is deleted, C moves to index 1, and A at index 0 is still to
  // come.
  for (; curr >= 0; --curr) {
    KRVN_PROVIDER *prov = krvn_store_provider_at(provs, curr);
    if (!CRYPTO_THREAD_read_lock(prov->flag_lock)) {
      ok = false;
      break;
    }
    if (prov->flag_activated) {
      // No parent reference: that would be an upcall under the lock.
      krvn::refcount::add(prov->refcnt);
      int32_t count = 0;
      if (!CRYPTO_atomic_add(&prov->activatecnt, 1, &count, prov->activatecnt_lock)) {
        krvn::refcount::sub(prov->refcnt);
        CRYPTO_THREAD_unlock(prov->flag_lock);
        ok = false;
        break;
      }
    } else {
      KORVANE_sk_delete(provs, curr);
      --max;
    }
    CRYPTO_THREAD_unlock(prov->flag_lock);
  }
  CRYPTO_THREAD_unlock(store->lock);

  int ret = 0;
  if (ok) {
    ret = 1;
    for (int i = 0; i < max; ++i) {
      if (krvn_call(cb, krvn_store_provider_at(provs, i), cbdata) == 0) {
        ret = 0;
        break;
      }
    }
  }
  // Undo the counts of every provider counted above: all of them, or after
  // a lock failure those past the one that failed.
  for (int i = ok ? 0 : curr + 1; i < max; ++i) {
    KRVN_PROVIDER *prov = krvn_store_provider_at(provs, i);
    int32_t count = 0;
    if (!CRYPTO_atomic_add(&prov->activatecnt, -1, &count, prov->activatecnt_lock)) {
      ret = 0;
      continue;
    }
    if (count < 1) {
      // Deactivated meanwhile: count it back and deactivate in full.
      if (CRYPTO_atomic_add(&prov->activatecnt, 1, &count, prov->activatecnt_lock))
        provider_deactivate(prov, false, true);
      else
        ret = 0;
    }
    // The store keeps its own reference, so this is never the last one.
    krvn::refcount::sub(prov->refcnt);
  }
  KORVANE_sk_free(provs);
  return ret;
}

// Returns 1 for an active provider, 0 for one that is stored but inactive, unknown or unreadable.
// Fallbacks are activated first, so a fallback provider counts as available before anything else
// has used it. The answer can be outdated once the flag lock is released.
int krvn_provider_available(KRVN_LIB_CTX *libctx, const char *name) {
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr || !provider_activate_fallbacks(store)) return 0;
  KRVN_PROVIDER *prov = krvn_provider_find(libctx, name, 0);
  if (prov == nullptr) return 0;
  int available = 0;
  if (CRYPTO_THREAD_read_lock(prov->flag_lock)) {
    available = prov->flag_activated;
    CRYPTO_THREAD_unlock(prov->flag_lock);
  }
  krvn_provider_free(prov);
  return available;
}

// The bit array grows on demand. Bit 10 lives in byte 1 with mask 4, so at least 2 bytes are
// needed.
int krvn_provider_set_operation_bit(KRVN_PROVIDER *prov, size_t bitnum) {
  size_t byte = bitnum / 8;
  unsigned char bit = static_cast<unsigned char>(1u << (bitnum % 8));
  if (!CRYPTO_THREAD_write_lock(prov->opbits_lock)) return 0;
  if (prov->operation_bits_sz <= byte) {
    auto *bits = static_cast<unsigned char *>(KRVN_realloc(prov->operation_bits, static_cast<uint32_t>(byte + 1)));
    if (bits == nullptr) {
      CRYPTO_THREAD_unlock(prov->opbits_lock);
      return 0;
    }
    // The reallocated part has no defined content. Growing from 1 to 3 bytes clears bytes 1 and 2,
    // so that the operations in between read as not set.
    std::memset(bits + prov->operation_bits_sz, 0, byte + 1 - prov->operation_bits_sz);
    prov->operation_bits = bits;
    prov->operation_bits_sz = static_cast<uint32_t>(byte + 1);
  }
  prov->operation_bits[byte] |= bit;
  CRYPTO_THREAD_unlock(prov->opbits_lock);
  return 1;
}

// The return value tells whether the bit could be read; the bit itself goes to *result. A bit
// beyond the end of the array was never set since the array was last emptied, so it reads as 0 and
// nothing is allocated.
int krvn_provider_test_operation_bit(KRVN_PROVIDER *prov, size_t bitnum, int *result) {
  if (result == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  size_t byte = bitnum / 8;
  unsigned char bit = static_cast<unsigned char>(1u << (bitnum % 8));
  *result = 0;
  if (!CRYPTO_THREAD_read_lock(prov->opbits_lock)) return 0;
  if (prov->operation_bits_sz > byte) *result = (prov->operation_bits[byte] & bit) != 0 ? 1 : 0;
  CRYPTO_THREAD_unlock(prov->opbits_lock);
  return 1;
}

// Stores a copy, so the caller keeps its own string. Null removes the store's path, and the search
// then falls back to the environment or the system directory. The copy is made before locking, so
// running out of memory leaves the old path in place.
int KRVN_PROVIDER_set_default_search_path(KRVN_LIB_CTX *libctx, const char *path) {
  char *copy = nullptr;
  if (path != nullptr && (copy = KRVN_strdup(path)) == nullptr) return 0;
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr || !CRYPTO_THREAD_write_lock(store->default_path_lock)) {
    KRVN_free(copy);
    return 0;
  }
  KRVN_free(store->default_path);
  store->default_path = copy;
  CRYPTO_THREAD_unlock(store->default_path_lock);
  return 1;
}

// The pointer belongs to the store: the caller must not free it, and it stays valid until the path
// is set again or the store is freed. Null means no path is set or the store could not be read.
const char *KRVN_PROVIDER_get0_default_search_path(KRVN_LIB_CTX *libctx) {
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  const char *path = nullptr;
  if (store != nullptr && CRYPTO_THREAD_read_lock(store->default_path_lock)) {
    path = store->default_path;
    CRYPTO_THREAD_unlock(store->default_path_lock);
  }
  return path;
}

}  // extern "C"
