// Configuration modules: the table of known modules, running the modules
// that a configuration's application section names, the list of live
// instances and their finishing. Both lists are replaced by copy and
// publish under one read-copy-update lock per opener, so readers walk a
// list that no writer changes.
#include <cstdint>
#include <cstring>

#include "crypto/conf/conf_local.h"
#include "include/internal/conf.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/internal/rcu.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

// Runs the modules a configuration names and keeps track of them until they are finished and
// unloaded. CONF_modules_load picks a section and passes each of its lines to module_run, which
// finds or loads the module and has module_init create an instance. Modules live in
// supported_modules and instances in initialized_modules; an instance points to its module, whose
// links field counts such instances. A writer copies a list under the lock, publishes the copy,
// unlocks, waits for readers and only then frees the old list. Instances must be finished before
// their modules go, so CONF_modules_unload starts with CONF_modules_finish.
KRVN_DEFINE_STACK_OF(CONF_MODULE)
KRVN_DEFINE_STACK_OF(CONF_IMODULE)

KRVN_GLOBAL(static, KORVANE_STACK_OF(CONF_MODULE) *, supported_modules, nullptr);
// Instances are appended in the order they were set up, and CONF_modules_finish relies on that
// order when it pops from the end.
KRVN_GLOBAL(static, KORVANE_STACK_OF(CONF_IMODULE) *, initialized_modules, nullptr);
KRVN_GLOBAL(static, CRYPTO_RCU_LOCK *, module_list_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, init_module_list_lock, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int, module_list_lock_made, 0);
KRVN_GLOBAL(static, CRYPTO_ONCE, load_builtin_modules, CRYPTO_ONCE_STATIC_INIT);

namespace {

// The function runs once and cannot return a failure, so the null pointer is the only sign of one.
// There is no second attempt: later list_lock calls keep returning null.
void do_init_module_list_lock() {
  KRVN_G(module_list_lock) = krvn_rcu_lock_new(1, nullptr);
  if (KRVN_G(module_list_lock) == nullptr) {
    ERR_raise(ERR_LIB_CONF, ERR_R_CRYPTO_LIB);
    return;
  }
  KRVN_G(module_list_lock_made) = 1;
}

// The lock, made on first use; null when it could not be made or is gone
// after clean-up.
CRYPTO_RCU_LOCK *list_lock() {
  if (CRYPTO_THREAD_run_once(&KRVN_G(init_module_list_lock), do_init_module_list_lock) == 0)
    return nullptr;
  return KRVN_G(module_list_lock);
}

template <class T>
T *deref(T **p) {
  return static_cast<T *>(krvn_rcu_uptr_deref(reinterpret_cast<void **>(p)));
}
template <class T>
void publish(T **p, T *v) {
  // The assign call takes the address of the new pointer, which is why v is a by-value parameter
  // whose own address can be passed.
  krvn_rcu_assign_uptr(reinterpret_cast<void **>(p), reinterpret_cast<void **>(&v));
}

// The list's copy for a writer, or a new empty list.
template <class T>
KORVANE_STACK *copy_of(T *list) {
  // The copy is shallow: old and new list share the same entries. Writers may therefore free the
  // old list itself, but not what it points to.
  const auto *untyped = reinterpret_cast<const KORVANE_STACK *>(list);
  return untyped != nullptr ? KORVANE_sk_dup(untyped) : KORVANE_sk_new_null();
}

// The shared object is released first because its handle is read from md. The module's finish
// function may live in that object, so its instances must be finished before this runs.
void free_module(CONF_MODULE *md) {
  krvn_conf_module_unload_dso(md);
  KRVN_free(md->name);
  KRVN_free(md);
}

void do_load_builtin_modules() {
  KORVANE_load_builtin_modules();
  ENGINE_load_builtin_engines();
}

// The first module whose name matches the line's name up to its last ".".
CONF_MODULE *module_find(const char *name) {
  // The part after the last dot only tells lines apart: "mod.1" and "mod.2" both give n = 3 and
  // reach the same module, so one section can set it up more than once.
  const char *dot = std::strrchr(name, '.');
  const size_t n = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
  CRYPTO_RCU_LOCK *lock = list_lock();
  if (lock == nullptr) return nullptr;
  krvn_rcu_read_lock(lock);
  KORVANE_STACK_OF(CONF_MODULE) *mods = deref(&KRVN_G(supported_modules));
  CONF_MODULE *found = nullptr;
  for (int i = 0; i < sk_CONF_MODULE_num(mods) && found == nullptr; i++) {
    CONF_MODULE *md = sk_CONF_MODULE_value(mods, i);
    if (std::strncmp(md->name, name, n) == 0) found = md;
  }
  krvn_rcu_read_unlock(lock);
  return found;
}

void free_imodule(CONF_IMODULE *imod) {
  KRVN_free(imod->name);
  KRVN_free(imod->value);
  KRVN_free(imod);
}

// An instance of `pmod` for the line, initialised and listed; the init
// result, or -1.
int module_init(CONF_MODULE *pmod, const char *name, const char *value, const CONF *cnf) {
  // Zeroed memory means that a module's init function sees flags of 0 and null user data until it
  // sets them.
  auto *imod = static_cast<CONF_IMODULE *>(KRVN_zalloc(sizeof(CONF_IMODULE)));
  if (imod == nullptr) return -1;
  imod->pmod = pmod;
  imod->name = KRVN_strdup(name);
  imod->value = KRVN_strdup(value);
  if (imod->name == nullptr || imod->value == nullptr) {
    free_imodule(imod);
    return -1;
  }

  int ret = 1;
  // Init runs before the lock is taken, so its work does not hold up other writers. A module
  // without an init function counts as successful, as ret starts at 1.
  if (pmod->init != nullptr) ret = krvn_call(pmod->init, imod, cnf);
  bool listed = false;
  if (ret > 0) {
    CRYPTO_RCU_LOCK *lock = list_lock();
    if (lock != nullptr) {
      krvn_rcu_write_lock(lock);
      KORVANE_STACK_OF(CONF_IMODULE) *old = deref(&KRVN_G(initialized_modules));
      auto *next = reinterpret_cast<KORVANE_STACK_OF(CONF_IMODULE) *>(copy_of(old));
      if (next == nullptr || sk_CONF_IMODULE_push(next, imod) == 0) {
        sk_CONF_IMODULE_free(next);
        ERR_raise(ERR_LIB_CONF, ERR_R_CRYPTO_LIB);
        krvn_rcu_write_unlock(lock);
      } else {
        // Counted while the write lock is held and just before the instance becomes visible. The
        // count keeps CONF_modules_unload(0) from dropping the module until CONF_modules_finish
        // takes it back.
        pmod->links++;
        publish(&KRVN_G(initialized_modules), next);
        krvn_rcu_write_unlock(lock);
        // Readers may still be walking the old list, so it is freed only after this wait, which
        // comes after unlocking so that other writers are not blocked meanwhile.
        krvn_synchronize_rcu(lock);
        sk_CONF_IMODULE_free(old);
        listed = true;
      }
    }
  }
  if (listed) return ret;
  // Failed after init was called: the module undoes what it did.
  if (pmod->init != nullptr && pmod->finish != nullptr) krvn_call(pmod->finish, imod);
  free_imodule(imod);
  return -1;
}

int module_run(const CONF *cnf, const char *name, const char *value, unsigned long flags) {
  // Built-in modules must be in the table before the search; otherwise a line naming one would be
  // treated as a shared object to load.
  if (CRYPTO_THREAD_run_once(&KRVN_G(load_builtin_modules), do_load_builtin_modules) == 0) return -1;
  CONF_MODULE *md = module_find(name);
  // Loading is tried only when no registered module matches, and CONF_MFLAGS_NO_DSO turns it off.
  if (md == nullptr && (flags & CONF_MFLAGS_NO_DSO) == 0) md = krvn_conf_module_load_dso(cnf, name, value);
  if (md == nullptr) {
    if ((flags & CONF_MFLAGS_SILENT) == 0)
      ERR_raise_data(ERR_LIB_CONF, CONF_R_UNKNOWN_MODULE_NAME, "module=%s", name);
    return -1;
  }
  const int ret = module_init(md, name, value, cnf);
  if (ret <= 0 && (flags & CONF_MFLAGS_SILENT) == 0)
    ERR_raise_data(ERR_LIB_CONF, CONF_R_MODULE_INITIALIZATION_ERROR, "module=%s, value=%s retcode=%-8d",
                   name, value, ret);
  return ret;
}

}  // namespace

// Registers a module; 1, or 0 with nothing left behind.
CONF_MODULE *krvn_conf_module_add(DSO *dso, const char *name, conf_init_func *ifunc,
                                  conf_finish_func *ffunc) {
  CRYPTO_RCU_LOCK *lock = list_lock();
  if (lock == nullptr) return nullptr;
  auto *tmod = static_cast<CONF_MODULE *>(KRVN_zalloc(sizeof(CONF_MODULE)));
  if (tmod == nullptr) return nullptr;
  tmod->dso = dso;
  // The name is duplicated, so the caller's string need not outlive the call. The handle in dso is
  // not: on success the module owns it, on failure it stays with the caller, as module_load_dso
  // expects when it frees it.
  tmod->name = KRVN_strdup(name);
  tmod->init = ifunc;
  tmod->finish = ffunc;
  if (tmod->name == nullptr) {
    KRVN_free(tmod);
    return nullptr;
  }
  krvn_rcu_write_lock(lock);
  KORVANE_STACK_OF(CONF_MODULE) *old = deref(&KRVN_G(supported_modules));
  auto *next = reinterpret_cast<KORVANE_STACK_OF(CONF_MODULE) *>(copy_of(old));
  if (next == nullptr || sk_CONF_MODULE_push(next, tmod) == 0) {
    krvn_rcu_write_unlock(lock);
    sk_CONF_MODULE_free(next);
    KRVN_free(tmod->name);
    KRVN_free(tmod);
    return nullptr;
  }
  publish(&KRVN_G(supported_modules), next);
  krvn_rcu_write_unlock(lock);
  krvn_synchronize_rcu(lock);
  sk_CONF_MODULE_free(old);
  return tmod;
}

extern "C" {

// Returns 1 when there is nothing to run, and otherwise the result of the first failing line
// unless CONF_MFLAGS_IGNORE_ERRORS is set. Lines run in list order, and instances set up before a
// failure stay listed until CONF_modules_finish.
int CONF_modules_load(const CONF *cnf, const char *appname, unsigned long flags) {
  if (cnf == nullptr) return 1;

  KRVN_LIB_CTX *libctx = NCONF_get0_libctx(cnf);
  long diag = 0;
  ERR_set_mark();
  const int present = NCONF_get_number_e(cnf, nullptr, "config_diagnostics", &diag);
  ERR_pop_to_mark();
  // The setting changes only if the configuration has the entry; without one, the context keeps
  // its earlier value. A value of "1" switches diagnostics on and "0" off.
  if (present != 0) KRVN_LIB_CTX_set_conf_diagnostics(libctx, diag > 0 ? 1 : 0);
  // Diagnostics remove the lenient flags so that failures are reported. Only the local copy of
  // flags changes, which is why CONF_modules_load_file_ex checks diagnostics again for itself.
  if (KRVN_LIB_CTX_get_conf_diagnostics(libctx) != 0)
    flags &= ~static_cast<unsigned long>(CONF_MFLAGS_IGNORE_ERRORS | CONF_MFLAGS_IGNORE_RETURN_CODES |
                                         CONF_MFLAGS_SILENT | CONF_MFLAGS_IGNORE_MISSING_FILE);

  ERR_set_mark();
  const char *vsection = nullptr;
  if (appname != nullptr) vsection = NCONF_get_string(cnf, nullptr, appname);
  if (appname == nullptr || (vsection == nullptr && (flags & CONF_MFLAGS_DEFAULT_SECTION) != 0))
    vsection = NCONF_get_string(cnf, nullptr, "korvane_conf");
  if (vsection == nullptr) {
    ERR_pop_to_mark();
    return 1;
  }
  KORVANE_STACK_OF(CONF_VALUE) *values = NCONF_get_section(cnf, vsection);
  // A section that is named but absent is a failure even with CONF_MFLAGS_SILENT, which suppresses
  // only the error entry. ERR_clear_last_mark drops the mark and keeps the errors, while
  // ERR_pop_to_mark discards them too.
  if (values == nullptr) {
    if ((flags & CONF_MFLAGS_SILENT) == 0) {
      ERR_clear_last_mark();
      ERR_raise_data(ERR_LIB_CONF, CONF_R_KORVANE_CONF_REFERENCES_MISSING_SECTION, "korvane_conf=%s",
                     vsection);
    } else {
      ERR_pop_to_mark();
    }
    return 0;
  }
  ERR_pop_to_mark();

  for (int i = 0; i < sk_CONF_VALUE_num(values); i++) {
    const CONF_VALUE *vl = sk_CONF_VALUE_value(values, i);
    ERR_set_mark();
    const int ret = module_run(cnf, vl->name, vl->value, flags);
    // When the line failed and errors count, the mark is dropped so that the module's own errors
    // reach the caller. Otherwise whatever the line recorded is discarded and the next line runs.
    if (ret <= 0 && (flags & CONF_MFLAGS_IGNORE_ERRORS) == 0) {
      ERR_clear_last_mark();
      return ret;
    }
    ERR_pop_to_mark();
  }
  return 1;
}

int CONF_modules_load_file_ex(KRVN_LIB_CTX *libctx, const char *filename, const char *appname,
                              unsigned long flags) {
  int diagnostics = KRVN_LIB_CTX_get_conf_diagnostics(libctx);
  int ret = 0;
  ERR_set_mark();
  char *file = nullptr;
  if (filename == nullptr) file = CONF_get1_default_config_file();
  const char *name = filename != nullptr ? filename : file;
  // An empty file name means no configuration is wanted and counts as success, whereas a null name
  // here means the default could not be built and leaves ret at 0.
  if (name != nullptr && *name == '\0') {
    ret = 1;
  } else if (name != nullptr) {
    if (CONF *conf = NCONF_new_ex(libctx, nullptr)) {
      if (NCONF_load(conf, name, nullptr) <= 0) {
        // Only a missing file is forgiven; a file that exists but fails to load still counts as a
        // failure.
        if ((flags & CONF_MFLAGS_IGNORE_MISSING_FILE) != 0 &&
            ERR_GET_REASON(ERR_peek_last_error()) == CONF_R_NO_SUCH_FILE)
          ret = 1;
      } else {
        ret = CONF_modules_load(conf, appname, flags);
        // The file may have switched diagnostics.
        diagnostics = KRVN_LIB_CTX_get_conf_diagnostics(libctx);
      }
      NCONF_free(conf);
    }
  }
  KRVN_free(file);
  // Comes after loading so that a file which switches diagnostics on also stops its own failures
  // from being hidden.
  if ((flags & CONF_MFLAGS_IGNORE_RETURN_CODES) != 0 && diagnostics == 0) ret = 1;
  if (ret > 0)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  return ret;
}

int CONF_modules_load_file(const char *filename, const char *appname, unsigned long flags) {
  return CONF_modules_load_file_ex(nullptr, filename, appname, flags);
}

void CONF_modules_finish(void) {
  CRYPTO_RCU_LOCK *lock = list_lock();
  if (lock == nullptr) return;
  krvn_rcu_write_lock(lock);
  KORVANE_STACK_OF(CONF_IMODULE) *old = deref(&KRVN_G(initialized_modules));
  // Publishing null first detaches the whole list, so the finish functions below run without the
  // lock held and each instance is finished by one caller only.
  publish(&KRVN_G(initialized_modules), static_cast<KORVANE_STACK_OF(CONF_IMODULE) *>(nullptr));
  krvn_rcu_write_unlock(lock);
  krvn_synchronize_rcu(lock);
  // Newest first: an instance may lean on one set up before it.
  while (sk_CONF_IMODULE_num(old) > 0) {
    CONF_IMODULE *imod = sk_CONF_IMODULE_pop(old);
    // Finish runs while the instance is still whole, so it can read the name, value and user data
    // before free_imodule releases the strings and the record.
    if (imod->pmod->finish != nullptr) krvn_call(imod->pmod->finish, imod);
    imod->pmod->links--;
    free_imodule(imod);
  }
  sk_CONF_IMODULE_free(old);
}

void CONF_modules_unload(int all) {
  CONF_modules_finish();
  CRYPTO_RCU_LOCK *lock = list_lock();
  if (lock == nullptr) return;
  krvn_rcu_write_lock(lock);
  KORVANE_STACK_OF(CONF_MODULE) *old = deref(&KRVN_G(supported_modules));
  KORVANE_STACK_OF(CONF_MODULE) *next = nullptr;
  KORVANE_STACK_OF(CONF_MODULE) *gone = sk_CONF_MODULE_new_null();
  // A null old list is left as null rather than copied to an empty one, so a null next is an error
  // only when there was something to copy.
  if (old != nullptr) next = reinterpret_cast<KORVANE_STACK_OF(CONF_MODULE) *>(copy_of(old));
  if (gone == nullptr || (old != nullptr && next == nullptr)) {
    krvn_rcu_write_unlock(lock);
    sk_CONF_MODULE_free(next);
    sk_CONF_MODULE_free(gone);
    return;
  }
  // Walking from the end keeps the remaining indexes valid, as deleting entry i moves only the
  // entries after it, which were already visited.
  for (int i = sk_CONF_MODULE_num(next) - 1; i >= 0; i--) {
    CONF_MODULE *md = sk_CONF_MODULE_value(next, i);
    // Built-in modules and those in use stay, unless all must go.
    if (all == 0 && (md->links > 0 || md->dso == nullptr)) continue;
    // The push cannot fail: the list was made for the walk and grows by
    // one each time; when it does, the module stays listed.
    if (sk_CONF_MODULE_push(gone, md) == 0) continue;
    sk_CONF_MODULE_delete(next, i);
  }
  // An empty table is stored as null, the same state as before the first registration.
  if (sk_CONF_MODULE_num(next) == 0) {
    sk_CONF_MODULE_free(next);
    next = nullptr;
  }
  publish(&KRVN_G(supported_modules), next);
  krvn_rcu_write_unlock(lock);
  krvn_synchronize_rcu(lock);
  sk_CONF_MODULE_free(old);
  // Modules are released only after the new table is published and the wait is over, since readers
  // of the old table could still reach them.
  sk_CONF_MODULE_pop_free(gone, free_module);
}

int CONF_module_add(const char *name, conf_init_func *ifunc, conf_finish_func *ffunc) {
  // The null shared object marks the module as built in, so CONF_modules_unload keeps it unless
  // all is set.
  return krvn_conf_module_add(nullptr, name, ifunc, ffunc) != nullptr ? 1 : 0;
}

// Unloading needs the lock, so it comes before the lock is freed. Since the run-once step has
// already happened, list_lock returns null from then on and later registrations fail.
void krvn_config_modules_free(void) {
  CONF_modules_unload(1);
  krvn_rcu_lock_free(KRVN_G(module_list_lock));
  KRVN_G(module_list_lock) = nullptr;
  sk_CONF_MODULE_free(KRVN_G(supported_modules));
  KRVN_G(supported_modules) = nullptr;
  sk_CONF_IMODULE_free(KRVN_G(initialized_modules));
  KRVN_G(initialized_modules) = nullptr;
}

// ---- accessors (no null checks) ----

const char *CONF_imodule_get_name(const CONF_IMODULE *md) { return md->name; }
const char *CONF_imodule_get_value(const CONF_IMODULE *md) { return md->value; }
// This pointer belongs to one instance; CONF_module_get_usr_data reads the one on the module,
// which all its instances share.
void *CONF_imodule_get_usr_data(const CONF_IMODULE *md) { return md->usr_data; }
void CONF_imodule_set_usr_data(CONF_IMODULE *md, void *usr_data) { md->usr_data = usr_data; }
CONF_MODULE *CONF_imodule_get_module(const CONF_IMODULE *md) { return md->pmod; }
unsigned long CONF_imodule_get_flags(const CONF_IMODULE *md) { return md->flags; }
void CONF_imodule_set_flags(CONF_IMODULE *md, unsigned long flags) { md->flags = static_cast<uint32_t>(flags); }
void *CONF_module_get_usr_data(CONF_MODULE *pmod) { return pmod->usr_data; }
void CONF_module_set_usr_data(CONF_MODULE *pmod, void *usr_data) { pmod->usr_data = usr_data; }

// ---- the default file and list splitting ----

char *CONF_get1_default_config_file(void) {
  if (const char *t = krvn_safe_getenv("KORVANE_CONF")) return KRVN_strdup(t);
  // The certificate area, "Quorix:", is the configuration folder here.
  const char *area = X509_get_default_cert_area();
  if (area == nullptr) return KRVN_strdup("");
  // The 13 covers the 11 characters of "korvane.cnf", a possible separator and the terminator. For
  // "Quorix:" the size is 7 + 13 = 20, and "Quorix:korvane.cnf" needs 19 with its terminator.
  const size_t size = std::strlen(area) + 13;
  auto *file = static_cast<char *>(KRVN_malloc(size));
  if (file == nullptr) return nullptr;
  std::memcpy(file, area, std::strlen(area) + 1);
  if (rt_add_part(file, "korvane.cnf", static_cast<uint32_t>(size)) == 0) {
    KRVN_free(file);
    return nullptr;
  }
  return file;
}

// Calls list_cb for each element with a pointer into the list and a length; elements are not
// null-terminated. An empty element is passed as null with length 0: with sep ',' the list "a,,b"
// gives "a", null, "b", and "a," gives "a", null. A callback result of 0 or less ends the walk and
// is returned.
int CONF_parse_list(const char *list_, int sep, int nospc,
                    int (*list_cb)(const char *elem, int len, void *usr), void *arg) {
  KRVN_RAISE_RETURN_IF(list_ == nullptr, ERR_LIB_CONF, CONF_R_LIST_CANNOT_BE_NULL, 0);
  auto is_space = [](char c) {
    return krvn_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_space) != 0;
  };
  const char *lstart = list_;
  for (;;) {
    if (nospc != 0)
      while (*lstart != '\0' && is_space(*lstart)) lstart++;
    const char *p = std::strchr(lstart, sep);
    int ret;
    if (p == lstart || *lstart == '\0') {
      ret = krvn_call(list_cb, static_cast<const char *>(nullptr), 0, arg);
    } else {
      const char *end = p != nullptr ? p : lstart + std::strlen(lstart);
      // Trailing spaces are trimmed by moving end back: for "a , b" with sep ',' the first element
      // has length 1.
      if (nospc != 0)
        while (end > lstart && is_space(end[-1])) end--;
      ret = krvn_call(list_cb, lstart, static_cast<int>(end - lstart), arg);
    }
    if (ret <= 0) return ret;
    if (p == nullptr) return 1;
    lstart = p + 1;
  }
}

}  // extern "C"
