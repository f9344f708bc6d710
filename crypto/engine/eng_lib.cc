// Engine records: creation, the two reference counts' structural half,
// the plain fields, the global engine lock and the clean-up list.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// Manages an engine record from allocation to its last structural release, along with the lock and
// the clean-up callbacks the engine layer shares. A record starts with one reference, is filled in
// through the setters, and is torn down by whichever release brings the count to zero. The lock is
// made on first demand and must exist before a path takes it. Clean-up runs the queued callbacks
// first and frees the lock after them, then resets the state so that a later call can make a new
// lock.
struct cleanup_item {
  ENGINE_CLEANUP_CB *cb;
  cleanup_item *next;
};

}  // namespace

KRVN_GLOBAL(static, CRYPTO_RWLOCK *, global_engine_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, engine_lock_once, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int, engine_lock_made, 0);
KRVN_GLOBAL(static, cleanup_item *, cleanup_stack, nullptr);
// Only its address matters: a loaded engine compares it with its own.
KRVN_GLOBAL(static, int, internal_static_hack, 0);

namespace {

void do_engine_lock_init() {
  KRVN_G(global_engine_lock) = CRYPTO_THREAD_lock_new();
  // The once-callback returns nothing, so its outcome is kept here. A failed allocation is not
  // retried: later calls see 0 until clean-up resets the once-control.
  KRVN_G(engine_lock_made) = KRVN_G(global_engine_lock) != nullptr;
}

}  // namespace

int engine_lock_init(void) {
  return CRYPTO_THREAD_run_once(&KRVN_G(engine_lock_once), do_engine_lock_init) != 0 &&
         KRVN_G(engine_lock_made) != 0;
}

CRYPTO_RWLOCK *engine_lock(void) { return KRVN_G(global_engine_lock); }

int engine_free_util(ENGINE *e, int not_locked) {
  if (e == nullptr) return 1;
  // Only the release that reaches zero goes on; earlier ones just count down.
  if (!krvn::refcount::down_is_last(e->struct_ref)) return 1;
  // The method tables are freed while the engine's selectors are still set and its destroy handler
  // has not yet run.
  engine_pkey_meths_free(e);
  engine_pkey_asn1_meths_free(e);
  if (e->destroy != nullptr) krvn_call(e->destroy, e);
  // Unlinking reads the record's own links, so it has to come before the record is freed.
  engine_remove_dynamic_id(e, not_locked);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_ENGINE, e, &e->ex_data);
  KRVN_free(e);
  return 1;
}

// The reference counts and ex_data are left alone, so a reference held on the record survives the
// clearing.
void engine_set_all_null(ENGINE *e) {
  e->id = nullptr;
  e->name = nullptr;
  e->rsa_meth = nullptr;
  e->dsa_meth = nullptr;
  e->dh_meth = nullptr;
  e->rand_meth = nullptr;
  e->ciphers = nullptr;
  e->digests = nullptr;
  e->destroy = nullptr;
  e->init = nullptr;
  e->finish = nullptr;
  e->ctrl = nullptr;
  e->load_privkey = nullptr;
  e->load_pubkey = nullptr;
  e->cmd_defns = nullptr;
  e->flags = 0;
  e->dynamic_id = nullptr;
}

namespace {

int cleanup_push(ENGINE_CLEANUP_CB *cb, bool first) {
  // This makes sure the lock exists but does not take it: the engine list queues its callback
  // while already holding the lock.
  if (!engine_lock_init()) return 0;
  auto *item = static_cast<cleanup_item *>(KRVN_malloc(sizeof(cleanup_item)));
  if (item == nullptr) return 0;
  item->cb = cb;
  item->next = nullptr;
  // Points at the link that will hold the new item, so an empty list needs no special case. With
  // A, B queued, adding C first gives C, A, B and adding it last gives A, B, C.
  cleanup_item **at = &KRVN_G(cleanup_stack);
  if (!first)
    while (*at != nullptr) at = &(*at)->next;
  else
    item->next = *at;
  *at = item;
  return 1;
}

}  // namespace

int engine_cleanup_add_first(ENGINE_CLEANUP_CB *cb) { return cleanup_push(cb, true); }
int engine_cleanup_add_last(ENGINE_CLEANUP_CB *cb) { return cleanup_push(cb, false); }

void engine_cleanup_int(void) {
  cleanup_item *item = KRVN_G(cleanup_stack);
  // The list is detached before any callback runs, so a callback sees it empty.
  KRVN_G(cleanup_stack) = nullptr;
  while (item != nullptr) {
    // Read before the callback and the free, as the item is gone afterwards.
    cleanup_item *next = item->next;
    item->cb();
    KRVN_free(item);
    item = next;
  }
  // Freed only after the callbacks, because the engine list's callback removes engines under this
  // lock.
  CRYPTO_THREAD_lock_free(KRVN_G(global_engine_lock));
  KRVN_G(global_engine_lock) = nullptr;
  KRVN_G(engine_lock_made) = 0;
  // Without this reset the next engine_lock_init would not run its callback again and would report
  // failure.
  KRVN_G(engine_lock_once) = CRYPTO_ONCE_STATIC_INIT;
}

extern "C" {

ENGINE *ENGINE_new(void) {
  // Making the lock here means a record's final release, which may take it, finds it in place.
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, nullptr);
  auto *e = static_cast<ENGINE *>(KRVN_zalloc(sizeof(ENGINE)));
  if (e == nullptr) return nullptr;
  // This reference belongs to the caller. Adding the engine to the list makes it 2, and the
  // caller's ENGINE_free brings it back to 1, held by the list.
  e->struct_ref = 1;
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_ENGINE, e, &e->ex_data) == 0) {
    KRVN_free(e);
    return nullptr;
  }
  return e;
}

int ENGINE_free(ENGINE *e) { return engine_free_util(e, 1); }

int ENGINE_up_ref(ENGINE *e) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  krvn::refcount::add(e->struct_ref);
  return 1;
}

int ENGINE_set_id(ENGINE *e, const char *id) {
  KRVN_RAISE_RETURN_IF(id == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The pointer is stored, not the text, so the string must stay valid as long as the record uses
  // it.
  e->id = id;
  return 1;
}
const char *ENGINE_get_id(const ENGINE *e) { return e->id; }

int ENGINE_set_name(ENGINE *e, const char *name) {
  KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  e->name = name;
  return 1;
}
const char *ENGINE_get_name(const ENGINE *e) { return e->name; }

// Generates a setter that always returns 1 and its getter. Neither takes the lock nor checks e for
// null.
#define KRVN_ENGINE_FIELD_(field, type, setter, getter) \
  int setter(ENGINE *e, type value) {                   \
    e->field = value;                                   \
    return 1;                                           \
  }                                                     \
  type getter(const ENGINE *e) { return e->field; }

KRVN_ENGINE_FIELD_(destroy, ENGINE_GEN_INT_FUNC_PTR, ENGINE_set_destroy_function, ENGINE_get_destroy_function)
KRVN_ENGINE_FIELD_(init, ENGINE_GEN_INT_FUNC_PTR, ENGINE_set_init_function, ENGINE_get_init_function)
KRVN_ENGINE_FIELD_(finish, ENGINE_GEN_INT_FUNC_PTR, ENGINE_set_finish_function, ENGINE_get_finish_function)
KRVN_ENGINE_FIELD_(ctrl, ENGINE_CTRL_FUNC_PTR, ENGINE_set_ctrl_function, ENGINE_get_ctrl_function)
KRVN_ENGINE_FIELD_(flags, int, ENGINE_set_flags, ENGINE_get_flags)
KRVN_ENGINE_FIELD_(cmd_defns, const ENGINE_CMD_DEFN *, ENGINE_set_cmd_defns, ENGINE_get_cmd_defns)
KRVN_ENGINE_FIELD_(load_privkey, ENGINE_LOAD_KEY_PTR, ENGINE_set_load_privkey_function,
                   ENGINE_get_load_privkey_function)
KRVN_ENGINE_FIELD_(load_pubkey, ENGINE_LOAD_KEY_PTR, ENGINE_set_load_pubkey_function,
                   ENGINE_get_load_pubkey_function)
KRVN_ENGINE_FIELD_(load_ssl_client_cert, ENGINE_SSL_CLIENT_CERT_PTR, ENGINE_set_load_ssl_client_cert_function,
                   ENGINE_get_ssl_client_cert_function)

#undef KRVN_ENGINE_FIELD_

int ENGINE_set_ex_data(ENGINE *e, int idx, void *arg) { return CRYPTO_set_ex_data(&e->ex_data, idx, arg); }
void *ENGINE_get_ex_data(const ENGINE *e, int idx) { return CRYPTO_get_ex_data(&e->ex_data, idx); }

void *ENGINE_get_static_state(void) { return &KRVN_G(internal_static_hack); }

}  // extern "C"
