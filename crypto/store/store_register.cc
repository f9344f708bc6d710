// The registry of loaders an application registers, per opener, keyed by
// scheme (case-sensitively). One lock guards every use of the table,
// including its creation and the walk of KRVN_STORE_do_all_loaders.
#include <cstring>

#include "crypto/store/store_local.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/internal/store.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/lhash.h"
#include "runtime/runtime.h"

// Keeps the registered loaders in one hash table that is made on first use. Each register, lookup,
// unregister and walk builds a Registry object, which makes the lock once, takes it for writing,
// creates the table if needed and unlocks when the scope ends. Entries are found by scheme alone,
// so a key record with just that field set is enough for a search. The destroy function works
// outside this scheme and must come last.
KRVN_GLOBAL(static, CRYPTO_ONCE, registry_once, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int, registry_lock_made, 0);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, registry_lock, nullptr);
KRVN_GLOBAL(static, KORVANE_LHASH *, registry, nullptr);

namespace {

// The run-once call does not pass on whether the allocation worked, so the outcome is kept in
// registry_lock_made for later callers to test.
void make_lock() {
  KRVN_G(registry_lock) = CRYPTO_THREAD_lock_new();
  KRVN_G(registry_lock_made) = KRVN_G(registry_lock) != nullptr ? 1 : 0;
}

// Hash and comparison read scheme and nothing else. They must stay in step, and key_for relies on
// no other field being looked at.
uint32_t hash_loader(const void *v) { return KORVANE_LH_strhash(static_cast<const KRVN_STORE_LOADER *>(v)->scheme); }

int compare_loaders(const void *a, const void *b) {
  return std::strcmp(static_cast<const KRVN_STORE_LOADER *>(a)->scheme,
                     static_cast<const KRVN_STORE_LOADER *>(b)->scheme);
}

// Holds the registry lock for a scope, the table made when absent; ok()
// says whether both worked, and failure_reason() which error to record.
class Registry {
 public:
  Registry() {
    if (CRYPTO_THREAD_run_once(&KRVN_G(registry_once), make_lock) == 0 || KRVN_G(registry_lock_made) == 0) {
      reason_ = ERR_R_CRYPTO_LIB;
      return;
    }
    // Lookups take the write lock too, since any use may be the one that creates the table.
    if (CRYPTO_THREAD_write_lock(KRVN_G(registry_lock)) == 0) {
      reason_ = ERR_R_CRYPTO_LIB;
      return;
    }
    // Set before the table is made, so the destructor unlocks even when that allocation fails.
    locked_ = true;
    if (KRVN_G(registry) == nullptr) KRVN_G(registry) = KORVANE_LH_new(hash_loader, compare_loaders);
    if (KRVN_G(registry) == nullptr) reason_ = ERR_R_INTERNAL_ERROR;
  }
  ~Registry() {
    if (locked_) CRYPTO_THREAD_unlock(KRVN_G(registry_lock));
  }
  // A copy would unlock the same lock a second time.
  Registry(const Registry &) = delete;
  Registry &operator=(const Registry &) = delete;

  bool ok() const { return reason_ == 0; }
  int failure_reason() const { return reason_; }
  KORVANE_LHASH *table() const { return KRVN_G(registry); }

 private:
  bool locked_ = false;
  int reason_ = 0;
};

// A scheme as RFC 3986 has it: a letter, then letters, digits, '+', '-'
// and '.'.
bool valid_scheme(const char *s) {
  if (*s == '\0') return true;
  if (!krvn_ctype_check(static_cast<unsigned char>(*s), CTYPE_MASK_alpha)) return false;
  // For instance "pkcs11" and "a+b" pass, "9p" fails on its first character and "my_store" on the
  // underscore.
  for (++s; *s != '\0'; ++s)
    if (!krvn_ctype_check(static_cast<unsigned char>(*s), CTYPE_MASK_alnum) && *s != '+' && *s != '-' && *s != '.') return false;
  return true;
}

// The key borrows the scheme and is used only for the length of one table call.
KRVN_STORE_LOADER key_for(const char *scheme) {
  KRVN_STORE_LOADER key = {};
  key.scheme = scheme;
  return key;
}

struct Walk {
  void (*fn)(const KRVN_STORE_LOADER *loader, void *arg);
  void *arg;
};

void walk_one(void *item, void *varg) {
  const auto *w = static_cast<const Walk *>(varg);
  krvn_call(w->fn, static_cast<const KRVN_STORE_LOADER *>(item), w->arg);
}

}  // namespace

extern "C" {

// Scheme and handlers are checked before the lock is taken, so a refused loader never touches the
// table.
int krvn_store_register_loader_int(KRVN_STORE_LOADER *loader) {
  if (!valid_scheme(loader->scheme)) {
    ERR_raise_data(ERR_LIB_KRVN_STORE, KRVN_STORE_R_INVALID_SCHEME, "scheme=%s", loader->scheme);
    return 0;
  }
  KRVN_RAISE_RETURN_IF(loader->open == nullptr || loader->load == nullptr || loader->eof == nullptr ||
                           loader->error == nullptr || loader->close == nullptr,
                       ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADER_INCOMPLETE, 0);
  Registry reg;
  if (!reg.ok()) {
    KRVN_RAISE_RETURN_IF(reg.failure_reason() == ERR_R_CRYPTO_LIB, ERR_LIB_KRVN_STORE, ERR_R_CRYPTO_LIB, 0);
    return 0;
  }
  // The table holds the pointer itself, not a copy, so the loader must stay alive for as long as
  // it is registered.
  KORVANE_LH_insert(reg.table(), loader);
  // Insertion reports failure through the table's error count, not through its return value.
  return KORVANE_LH_error(reg.table()) != 0 ? 0 : 1;
}

int KRVN_STORE_register_loader(KRVN_STORE_LOADER *loader) { return krvn_store_register_loader_int(loader); }

// The lock is released on return and no reference is taken. The result stays usable only until
// someone unregisters and frees that loader.
const KRVN_STORE_LOADER *krvn_store_get0_loader_int(const char *scheme) {
  Registry reg;
  KRVN_RAISE_RETURN_IF(!reg.ok(), ERR_LIB_KRVN_STORE, reg.failure_reason(), nullptr);
  KRVN_STORE_LOADER key = key_for(scheme);
  auto *found = static_cast<const KRVN_STORE_LOADER *>(KORVANE_LH_retrieve(reg.table(), &key));
  if (found == nullptr) ERR_raise_data(ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNREGISTERED_SCHEME, "scheme=%s", scheme);
  return found;
}

// Takes the loader out of the table without freeing it; the caller gets it back to free.
KRVN_STORE_LOADER *krvn_store_unregister_loader_int(const char *scheme) {
  Registry reg;
  KRVN_RAISE_RETURN_IF(!reg.ok(), ERR_LIB_KRVN_STORE, reg.failure_reason(), nullptr);
  KRVN_STORE_LOADER key = key_for(scheme);
  auto *removed = static_cast<KRVN_STORE_LOADER *>(KORVANE_LH_delete(reg.table(), &key));
  if (removed == nullptr) ERR_raise_data(ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNREGISTERED_SCHEME, "scheme=%s", scheme);
  return removed;
}

KRVN_STORE_LOADER *KRVN_STORE_unregister_loader(const char *scheme) {
  return krvn_store_unregister_loader_int(scheme);
}

int KRVN_STORE_do_all_loaders(void (*do_function)(const KRVN_STORE_LOADER *loader, void *do_arg), void *do_arg) {
  // Registering and unregistering wait while the walk runs, so no entry
  // it reaches is freed under it.
  Registry reg;
  if (!reg.ok()) return 0;
  Walk w = {do_function, do_arg};
  // The function runs with the registry lock held, so it must not register, look up or unregister
  // loaders: those calls would wait for the lock its own thread holds.
  KORVANE_LH_doall_arg(reg.table(), walk_one, &w);
  return 1;
}

// Takes no lock, because it frees the lock itself. No other thread may be using the registry, and
// as make_lock runs only once, no registry call may follow.
void krvn_store_destroy_loaders_int(void) {
  KORVANE_LH_free(KRVN_G(registry));
  KRVN_G(registry) = nullptr;
  CRYPTO_THREAD_lock_free(KRVN_G(registry_lock));
  KRVN_G(registry_lock) = nullptr;
}

void krvn_store_cleanup_int(void) { krvn_store_destroy_loaders_int(); }

}  // extern "C"
