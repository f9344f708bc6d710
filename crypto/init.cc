// Toolkit initialisation of one opener, in stages that each run at most
// once, and its clean-up at the opener's last Close. A stage of a module
// that is not part of the build yet keeps its flag and its place in the
// order, and does only what exists of it.
#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/comp.h"
#include "include/internal/err_state.h"
#include "include/internal/err_texts.h"
#include "include/internal/toolkit_hooks.h"
#include "include/internal/cpuid.h"
#include "include/internal/ec.h"
#include "include/internal/engine.h"
#include "include/internal/evp_md.h"
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/objects.h"
#include "include/korvane/objects.h"
#include "include/internal/threads.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/cmp.h"
#include "include/korvane/comp.h"
#include "include/korvane/engine.h"
#include "include/internal/bio.h"
#include "include/internal/conf.h"
#include "include/internal/rand.h"
#include "include/internal/async.h"
#include "include/internal/store.h"

namespace {

struct exit_handler {
  void (*handler)(void);
  exit_handler *next;
};

// One run-once flag and the result it recorded.
struct stage {
  CRYPTO_ONCE once;
  int result;
};

}  // namespace

KRVN_GLOBAL(static, stage, base_stage, {});
KRVN_GLOBAL(static, stage, register_atexit_stage, {});
KRVN_GLOBAL(static, stage, load_nodelete_stage, {});
KRVN_GLOBAL(static, stage, load_crypto_strings_stage, {});
KRVN_GLOBAL(static, stage, add_all_ciphers_stage, {});
KRVN_GLOBAL(static, stage, add_all_digests_stage, {});
KRVN_GLOBAL(static, stage, config_stage, {});
KRVN_GLOBAL(static, stage, async_stage, {});
KRVN_GLOBAL(static, stage, engine_korvane_stage, {});
KRVN_GLOBAL(static, stage, engine_rdrand_stage, {});
KRVN_GLOBAL(static, stage, engine_dynamic_stage, {});
KRVN_GLOBAL(static, stage, engine_padlock_stage, {});

KRVN_GLOBAL(static, int, base_inited, 0);
KRVN_GLOBAL(static, int, config_inited, 0);
KRVN_GLOBAL(static, int, async_inited, 0);
KRVN_GLOBAL(static, uint64_t, optsdone, 0);
namespace {

// Whether clean-up ended the toolkit, and the low half of optsdone, where
// every defined option lives: the two words every entry reads, found with
// one look-up of the opener's data. A 32-bit word is read atomically
// without a lock on every target, a 64-bit one is not.
struct Progress {
  int stopped;
  uint32_t optsdone_low;
};

}  // namespace

KRVN_GLOBAL(static, Progress, progress, {});
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, optsdone_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, init_lock, nullptr);
KRVN_GLOBAL(static, const KORVANE_INIT_SETTINGS *, conf_settings, nullptr);
KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, in_init_config_local, nullptr);
KRVN_GLOBAL(static, exit_handler *, stop_handlers, nullptr);

namespace {

void free_init_locks() {
  CRYPTO_THREAD_lock_free(KRVN_G(optsdone_lock));
  KRVN_G(optsdone_lock) = nullptr;
  CRYPTO_THREAD_lock_free(KRVN_G(init_lock));
  KRVN_G(init_lock) = nullptr;
}

void init_base() {
  int &result = KRVN_G(base_stage).result;
  result = 0;
  KRVN_G(optsdone_lock) = CRYPTO_THREAD_lock_new();
  KRVN_G(init_lock) = CRYPTO_THREAD_lock_new();
  if (KRVN_G(optsdone_lock) != nullptr && KRVN_G(init_lock) != nullptr) {
    krvn_cpuid_setup();
    if (krvn_init_thread() != 0) {
      if (CRYPTO_THREAD_init_local(&KRVN_G(in_init_config_local), nullptr) != 0) {
        KRVN_G(base_inited) = 1;
        result = 1;
        return;
      }
      // Nothing can be registered yet: this only ends the key.
      krvn_cleanup_thread();
    }
  }
  free_init_locks();
}

// Neither form installs a process-exit hook: clean-up runs from the
// library's Close.
void init_register_atexit() { KRVN_G(register_atexit_stage).result = 1; }
void init_no_register_atexit() { KRVN_G(register_atexit_stage).result = 1; }

// The library file stays loaded while it is open; nothing to pin.
void init_load_nodelete() { KRVN_G(load_nodelete_stage).result = 1; }

void init_load_crypto_strings() {
  int &result = KRVN_G(load_crypto_strings_stage).result;
  void *saved = nullptr;
  // The loaders must not make an error state for the task while they run.
  if (krvn_err_shelve_state(&saved) == 0) {
    result = 0;
    return;
  }
  result = krvn_err_load_crypto_strings();
  krvn_err_unshelve_state(saved);
}
void init_no_load_crypto_strings() { KRVN_G(load_crypto_strings_stage).result = 1; }

// The envelope API's name tables: every built-in cipher and digest under
// its names and aliases.
void init_add_all_ciphers() {
  krvn_add_all_ciphers_int();
  KRVN_G(add_all_ciphers_stage).result = 1;
}
void init_no_add_all_ciphers() { KRVN_G(add_all_ciphers_stage).result = 1; }
void init_add_all_digests() {
  krvn_add_all_digests_int();
  KRVN_G(add_all_digests_stage).result = 1;
}
void init_no_add_all_digests() { KRVN_G(add_all_digests_stage).result = 1; }

// A loader result of 0 or less fails the stage.
void init_config() {
  KRVN_G(config_stage).result = krvn_config_int(nullptr) > 0 ? 1 : 0;
  KRVN_G(config_inited) = 1;
}
void init_config_settings() {
  KRVN_G(config_stage).result = krvn_config_int(KRVN_G(conf_settings)) > 0 ? 1 : 0;
  KRVN_G(config_inited) = 1;
}
void init_no_config() {
  krvn_no_config_int();
  KRVN_G(config_stage).result = 1;
  KRVN_G(config_inited) = 1;
}

// The task-local keys of async jobs: their job contexts and pools.
void init_async() {
  if (krvn_async_init() == 0) {
    KRVN_G(async_stage).result = 0;
    return;
  }
  KRVN_G(async_stage).result = 1;
  KRVN_G(async_inited) = 1;
}

// Every stage that loads a built-in engine.
constexpr uint64_t kEngineStages = UINT64_C(0xFE00);

// RDRAND and PadLock have nothing to do on this processor.
void init_engine_korvane() {
  engine_load_korvane_int();
  KRVN_G(engine_korvane_stage).result = 1;
}
void init_engine_rdrand() { KRVN_G(engine_rdrand_stage).result = 1; }
void init_engine_dynamic() {
  engine_load_dynamic_int();
  KRVN_G(engine_dynamic_stage).result = 1;
}
void init_engine_padlock() { KRVN_G(engine_padlock_stage).result = 1; }

bool run_stage(stage &s, void (*init)(void)) {
  return CRYPTO_THREAD_run_once(&s.once, init) != 0 && s.result != 0;
}

bool load_config(const KORVANE_INIT_SETTINGS *settings) {
  CRYPTO_THREAD_LOCAL *key = &KRVN_G(in_init_config_local);
  // A task inside configuration loading (or done with it) does not start
  // it again; the mark is never taken back.
  if (CRYPTO_THREAD_get_local(key) != nullptr) return true;
  if (CRYPTO_THREAD_set_local(key, reinterpret_cast<void *>(~static_cast<uintptr_t>(0))) == 0)
    return false;
  if (settings == nullptr) return run_stage(KRVN_G(config_stage), init_config);
  if (CRYPTO_THREAD_write_lock(KRVN_G(init_lock)) == 0) return false;
  KRVN_G(conf_settings) = settings;
  bool ok = run_stage(KRVN_G(config_stage), init_config_settings);
  KRVN_G(conf_settings) = nullptr;
  CRYPTO_THREAD_unlock(KRVN_G(init_lock));
  return ok;
}

// The requested stages after the base ones, in their fixed order; a
// negative bit and its positive twin share one flag.
bool run_requested_stages(uint64_t opts, const KORVANE_INIT_SETTINGS *settings) {
  struct step {
    uint64_t bit;
    stage *s;
    void (*init)(void);
  };
  const step ordered[] = {
      {KORVANE_INIT_NO_LOAD_CRYPTO_STRINGS, &KRVN_G(load_crypto_strings_stage), init_no_load_crypto_strings},
      {KORVANE_INIT_LOAD_CRYPTO_STRINGS, &KRVN_G(load_crypto_strings_stage), init_load_crypto_strings},
      {KORVANE_INIT_NO_ADD_ALL_CIPHERS, &KRVN_G(add_all_ciphers_stage), init_no_add_all_ciphers},
      {KORVANE_INIT_ADD_ALL_CIPHERS, &KRVN_G(add_all_ciphers_stage), init_add_all_ciphers},
      {KORVANE_INIT_NO_ADD_ALL_DIGESTS, &KRVN_G(add_all_digests_stage), init_no_add_all_digests},
      {KORVANE_INIT_ADD_ALL_DIGESTS, &KRVN_G(add_all_digests_stage), init_add_all_digests},
  };
  for (const step &t : ordered)
    if ((opts & t.bit) != 0 && !run_stage(*t.s, t.init)) return false;

  // There are no fork handlers on this system: asking for them fails.
  if ((opts & KORVANE_INIT_ATFORK) != 0 && krvn_init_fork_handlers() == 0) return false;

  if ((opts & KORVANE_INIT_NO_LOAD_CONFIG) != 0 && !run_stage(KRVN_G(config_stage), init_no_config))
    return false;
  if ((opts & KORVANE_INIT_LOAD_CONFIG) != 0 && !load_config(settings)) return false;

  const step later[] = {
      {KORVANE_INIT_ASYNC, &KRVN_G(async_stage), init_async},
      {KORVANE_INIT_ENGINE_KORVANE, &KRVN_G(engine_korvane_stage), init_engine_korvane},
      {KORVANE_INIT_ENGINE_RDRAND, &KRVN_G(engine_rdrand_stage), init_engine_rdrand},
      {KORVANE_INIT_ENGINE_DYNAMIC, &KRVN_G(engine_dynamic_stage), init_engine_dynamic},
      {KORVANE_INIT_ENGINE_PADLOCK, &KRVN_G(engine_padlock_stage), init_engine_padlock},
  };
  for (const step &t : later)
    if ((opts & t.bit) != 0 && !run_stage(*t.s, t.init)) return false;

  // The engines just loaded take their places in every algorithm table.
  if ((opts & kEngineStages) != 0) ENGINE_register_all_complete();
  return true;
}

// Every entry but one whose options are all done: out of line, so that
// the common answer saves none of what the stages need.
[[gnu::noinline]] int run_init(uint64_t opts, const KORVANE_INIT_SETTINGS *settings) {
  if (KRVN_G(progress).stopped != 0) {
    // The raise looks up the task's error state, which needs the base
    // stage and so finds none: nothing reaches a queue.
    if ((opts & KORVANE_INIT_BASE_ONLY) == 0) ERR_raise(ERR_LIB_CRYPTO, ERR_R_INIT_FAIL);
    return 0;
  }
  if (!run_stage(KRVN_G(base_stage), init_base)) return 0;
  if ((opts & KORVANE_INIT_BASE_ONLY) != 0) return 1;

  uint64_t done = 0;
  if (CRYPTO_atomic_load(&KRVN_G(optsdone), &done, KRVN_G(optsdone_lock)) == 0) return 0;
  if ((done & opts) == opts) return 1;

  bool ok = (opts & KORVANE_INIT_NO_ATEXIT) != 0
                ? run_stage(KRVN_G(register_atexit_stage), init_no_register_atexit)
                : run_stage(KRVN_G(register_atexit_stage), init_register_atexit);
  if (ok) ok = run_stage(KRVN_G(load_nodelete_stage), init_load_nodelete);
  if (ok) ok = run_requested_stages(opts, settings);
  if (!ok) return 0;
  if (CRYPTO_atomic_or(&KRVN_G(optsdone), opts, &done, KRVN_G(optsdone_lock)) == 0) return 0;
  // Published after the stages it records, so a task that sees a bit here
  // sees what its stage set up.
  __atomic_or_fetch(&KRVN_G(progress).optsdone_low, static_cast<uint32_t>(opts), __ATOMIC_RELEASE);
  return 1;
}

}  // namespace

extern "C" {

int KORVANE_init_crypto(uint64_t opts, const KORVANE_INIT_SETTINGS *settings) {
  // What was asked is done: a bit of optsdone_low is published only after
  // the base stage succeeded for good, and the base-only bit is never one.
  const Progress &progress = KRVN_G(progress);
  uint32_t low = __atomic_load_n(&progress.optsdone_low, __ATOMIC_ACQUIRE);
  if (progress.stopped == 0 && (opts >> 32) == 0 && low != 0 && (low & opts) == opts) return 1;
  return run_init(opts, settings);
}

int krvn_init_stopped(void) { return KRVN_G(progress).stopped; }

void KORVANE_cleanup(void) {
  if (KRVN_G(base_inited) == 0 || KRVN_G(progress).stopped != 0) return;
  KRVN_G(progress).stopped = 1;
  krvn_err_forget_states();

  KORVANE_thread_stop();

  // Most recently added first.
  exit_handler *h = KRVN_G(stop_handlers);
  KRVN_G(stop_handlers) = nullptr;
  while (h != nullptr) {
    exit_handler *next = h->next;
    krvn_call(h->handler);
    KRVN_free(h);
    h = next;
  }

  free_init_locks();
  CRYPTO_THREAD_cleanup_local(&KRVN_G(in_init_config_local));

  // Each module ends here in this order as it is built: compression
  // methods, async jobs (when async_inited), random generators,
  // configuration modules, engines, store loaders.
  krvn_comp_zlib_cleanup();
  krvn_comp_brotli_cleanup();
  krvn_comp_zstd_cleanup();
  if (KRVN_G(async_inited) != 0) {
    krvn_async_deinit();
    KRVN_G(async_inited) = 0;
  }
  krvn_rand_cleanup_int();
  krvn_config_modules_free();
  engine_cleanup_int();
  krvn_store_cleanup_int();
  krvn_lib_ctx_default_deinit();
  krvn_cleanup_thread();
  // Then streams, the envelope API's name tables and object identifiers.
  bio_cleanup();
  evp_cleanup_int();
  krvn_ec_curve_cache_free();
  krvn_obj_cleanup_int();
  err_cleanup();
  CRYPTO_secure_malloc_done();
  // The message log closes here; tracing has nothing to end in this build.
  KRVN_CMP_log_close();

  KRVN_G(base_inited) = 0;
}

int KORVANE_atexit(void (*handler)(void)) {
  auto *h = static_cast<exit_handler *>(KRVN_malloc(sizeof(exit_handler)));
  if (h == nullptr) return 0;
  *h = exit_handler{handler, KRVN_G(stop_handlers)};
  KRVN_G(stop_handlers) = h;
  return 1;
}

}  // extern "C"
