// The engine list and the dynamic-engine list of an opener, look-up by
// identifier, and the loading of the built-in engines.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

// Keeps two doubly linked lists under the global engine lock: the engines that can be looked up by
// identifier, and those carrying a dynamic identifier. The first list owns a structural reference
// on each member, while the second holds none and is unlinked as a record is freed. Walking and
// look-up hand the caller a reference of its own, which the caller must release. A look-up first
// has the built-in engines loaded, then searches the list, and as a last resort asks the dynamic
// engine to load one from a directory.
KRVN_GLOBAL(static, ENGINE *, engine_list_head, nullptr);
KRVN_GLOBAL(static, ENGINE *, engine_list_tail, nullptr);
KRVN_GLOBAL(static, ENGINE *, engine_dyn_list_head, nullptr);
KRVN_GLOBAL(static, ENGINE *, engine_dyn_list_tail, nullptr);

namespace {

// The engines this system builds in: the software engine, the dynamic
// engine and the two processor engines that have nothing to load here.
constexpr uint64_t kBuiltinEngines = UINT64_C(0x7600);

// Each removal moves the head on, so the loop drains the list from the front. Only the list's own
// reference is dropped; an engine held elsewhere lives on.
void engine_list_cleanup() {
  while (KRVN_G(engine_list_head) != nullptr) ENGINE_remove(KRVN_G(engine_list_head));
}

// Appends under the lock; records its own reason and returns 0 on failure.
int engine_list_add(ENGINE *e) {
  // Identifiers are compared by content, so a second record with an equal string is refused before
  // anything changes.
  for (ENGINE *it = KRVN_G(engine_list_head); it != nullptr; it = it->next)
    KRVN_RAISE_RETURN_IF(std::strcmp(it->id, e->id) == 0, ERR_LIB_ENGINE, ENGINE_R_CONFLICTING_ENGINE_ID, 0);
  ENGINE *&head = KRVN_G(engine_list_head);
  ENGINE *&tail = KRVN_G(engine_list_tail);
  if (head == nullptr) {
    // Both ends must be null together; a tail without a head means the links are damaged.
    KRVN_RAISE_RETURN_IF(tail != nullptr, ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
    // Queued before the head is set, so a failure here leaves the list empty and the engine
    // unlinked.
    KRVN_RAISE_RETURN_IF(engine_cleanup_add_last(engine_list_cleanup) == 0, ERR_LIB_ENGINE,
                         ENGINE_R_INTERNAL_LIST_ERROR, 0);
    head = e;
    e->prev = nullptr;
  } else {
    KRVN_RAISE_RETURN_IF(tail == nullptr || tail->next != nullptr, ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
    tail->next = e;
    e->prev = tail;
  }
  // The list's own reference, which lets the caller free its own right after adding.
  krvn::refcount::add(e->struct_ref);
  tail = e;
  e->next = nullptr;
  return 1;
}

int engine_list_remove(ENGINE *e) {
  ENGINE *it = KRVN_G(engine_list_head);
  while (it != nullptr && it != e) it = it->next;
  // The search compares addresses, so a copy with the same identifier does not count as a member.
  KRVN_RAISE_RETURN_IF(it == nullptr, ERR_LIB_ENGINE, ENGINE_R_ENGINE_IS_NOT_IN_THE_LIST, 0);
  // Taking B out of A, B, C links A to C both ways and leaves the ends alone; taking out A moves
  // the head to B, and a sole member leaves both ends null.
  if (e->next != nullptr) e->next->prev = e->prev;
  if (e->prev != nullptr) e->prev->next = e->next;
  if (KRVN_G(engine_list_head) == e) KRVN_G(engine_list_head) = e->next;
  if (KRVN_G(engine_list_tail) == e) KRVN_G(engine_list_tail) = e->prev;
  e->next = e->prev = nullptr;
  // The lock is held here, so the 0 keeps the release from taking it a second time.
  engine_free_util(e, 0);
  return 1;
}

// A structural reference on the end the list is read from.
ENGINE *list_end(bool last) {
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, nullptr);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return nullptr;
  ENGINE *e = last ? KRVN_G(engine_list_tail) : KRVN_G(engine_list_head);
  // Counted before the lock is dropped, so a removal by another thread cannot free the engine
  // first.
  if (e != nullptr) krvn::refcount::add(e->struct_ref);
  CRYPTO_THREAD_unlock(engine_lock());
  return e;
}

// The neighbour with a reference, the caller's reference on e given up.
ENGINE *list_step(ENGINE *e, bool back) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return nullptr;
  // The caller's reference keeps e alive while its link is read. At the end of the list the result
  // is null and e is still released, so a loop that runs to null leaves no reference behind.
  ENGINE *ret = back ? e->prev : e->next;
  if (ret != nullptr) krvn::refcount::add(ret->struct_ref);
  CRYPTO_THREAD_unlock(engine_lock());
  // Comes after the unlock because a last release may take the same lock.
  ENGINE_free(e);
  return ret;
}

// A look-up of an engine flagged for copies hands out a fresh record.
ENGINE *engine_copy(const ENGINE *src) {
  // Runs under the global lock. The new record starts with a structural count of 1 for the caller
  // and no functional references, and it is not in the engine list. Method tables and strings are
  // shared with the source by pointer.
  ENGINE *res = ENGINE_new();
  if (res == nullptr) return nullptr;
  res->id = src->id;
  res->name = src->name;
  res->rsa_meth = src->rsa_meth;
  res->dsa_meth = src->dsa_meth;
  res->dh_meth = src->dh_meth;
  res->ec_meth = src->ec_meth;
  res->rand_meth = src->rand_meth;
  res->ciphers = src->ciphers;
  res->digests = src->digests;
  res->pkey_meths = src->pkey_meths;
  res->destroy = src->destroy;
  res->init = src->init;
  res->finish = src->finish;
  res->ctrl = src->ctrl;
  res->load_privkey = src->load_privkey;
  res->load_pubkey = src->load_pubkey;
  res->cmd_defns = src->cmd_defns;
  res->flags = src->flags;
  if (src->dynamic_id != nullptr && engine_add_dynamic_id(res, src->dynamic_id, 0) == 0) {
    ENGINE_free(res);
    return nullptr;
  }
  return res;
}

}  // namespace

int engine_add_dynamic_id(ENGINE *e, void *dynamic_id, int not_locked) {
  // With a null dynamic_id the engine must already carry one, and is then only linked.
  if (e->dynamic_id == nullptr && dynamic_id == nullptr) return 0;
  if (not_locked && CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
  int result = 0;
  ENGINE *&head = KRVN_G(engine_dyn_list_head);
  ENGINE *&tail = KRVN_G(engine_dyn_list_tail);
  if (dynamic_id != nullptr) {
    ENGINE *it = head;
    while (it != nullptr && it->dynamic_id != dynamic_id) it = it->next_dyn;
    // Fails when another engine has this identifier or when e already has one.
    if (it != nullptr || e->dynamic_id != nullptr) goto done;
    e->dynamic_id = dynamic_id;
  }
  if (head == nullptr) {
    if (tail != nullptr) goto done;
    head = e;
    e->prev_dyn = nullptr;
  } else {
    if (tail == nullptr || tail->next_dyn != nullptr) goto done;
    tail->next_dyn = e;
    e->prev_dyn = tail;
  }
  tail = e;
  e->next_dyn = nullptr;
  result = 1;
done:
  // Every exit after the lock was taken passes here, so it is released on failure as well.
  if (not_locked) CRYPTO_THREAD_unlock(engine_lock());
  return result;
}

void engine_remove_dynamic_id(ENGINE *e, int not_locked) {
  // An engine without a dynamic identifier is left alone, so a release can call this for any
  // record.
  if (e == nullptr || e->dynamic_id == nullptr) return;
  if (not_locked && CRYPTO_THREAD_write_lock(engine_lock()) == 0) return;
  e->dynamic_id = nullptr;
  if (e->next_dyn != nullptr) e->next_dyn->prev_dyn = e->prev_dyn;
  if (e->prev_dyn != nullptr) e->prev_dyn->next_dyn = e->next_dyn;
  if (KRVN_G(engine_dyn_list_head) == e) KRVN_G(engine_dyn_list_head) = e->next_dyn;
  if (KRVN_G(engine_dyn_list_tail) == e) KRVN_G(engine_dyn_list_tail) = e->prev_dyn;
  e->next_dyn = e->prev_dyn = nullptr;
  if (not_locked) CRYPTO_THREAD_unlock(engine_lock());
}

extern "C" {

int ENGINE_add(ENGINE *e) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Look-up compares id strings without a null check, so no engine may enter the list without one.
  KRVN_RAISE_RETURN_IF(e->id == nullptr || e->name == nullptr, ERR_LIB_ENGINE, ENGINE_R_ID_OR_NAME_MISSING, 0);
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, 0);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
  int ok = engine_list_add(e);
  CRYPTO_THREAD_unlock(engine_lock());
  // Adds a general reason on top of the specific one the list code has recorded.
  KRVN_RAISE_RETURN_IF(ok == 0, ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
  return 1;
}

int ENGINE_remove(ENGINE *e) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, 0);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
  int ok = engine_list_remove(e);
  CRYPTO_THREAD_unlock(engine_lock());
  KRVN_RAISE_RETURN_IF(ok == 0, ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
  return 1;
}

ENGINE *ENGINE_get_first(void) { return list_end(false); }
ENGINE *ENGINE_get_last(void) { return list_end(true); }
ENGINE *ENGINE_get_next(ENGINE *e) { return list_step(e, false); }
ENGINE *ENGINE_get_prev(ENGINE *e) { return list_step(e, true); }

void ENGINE_load_builtin_engines(void) { KORVANE_init_crypto(kBuiltinEngines, nullptr); }

ENGINE *ENGINE_by_id(const char *id) {
  KRVN_RAISE_RETURN_IF(id == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // Must come before the lock is taken, since loading an engine adds it to the list under that
  // same lock.
  ENGINE_load_builtin_engines();
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, nullptr);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return nullptr;
  ENGINE *it = KRVN_G(engine_list_head);
  while (it != nullptr && std::strcmp(id, it->id) != 0) it = it->next;
  if (it != nullptr) {
    // A flagged engine yields a separate record; otherwise the caller shares the listed one and
    // gets a reference on it.
    if ((it->flags & ENGINE_FLAGS_BY_ID_COPY) != 0)
      it = engine_copy(it);
    else
      krvn::refcount::add(it->struct_ref);
  }
  CRYPTO_THREAD_unlock(engine_lock());
  if (it != nullptr) return it;
  // Looking up the dynamic engine calls this function again; this test stops the recursion when
  // that engine is itself missing.
  if (std::strcmp(id, "dynamic") != 0) {
    // The environment setting takes precedence over the built-in directory.
    const char *dir = krvn_safe_getenv("KORVANE_ENGINES");
    if (dir == nullptr) dir = KORVANE_info(KORVANE_INFO_ENGINES_DIR);
    ENGINE *dyn = ENGINE_by_id("dynamic");
    // The commands run in order and the first failure stops the chain. On success the dynamic
    // engine's record itself is returned, with the reference the look-up gave.
    if (dyn != nullptr && ENGINE_ctrl_cmd_string(dyn, "ID", id, 0) && ENGINE_ctrl_cmd_string(dyn, "DIR_LOAD", "2", 0) &&
        ENGINE_ctrl_cmd_string(dyn, "DIR_ADD", dir, 0) && ENGINE_ctrl_cmd_string(dyn, "LIST_ADD", "1", 0) &&
        ENGINE_ctrl_cmd_string(dyn, "LOAD", nullptr, 0))
      return dyn;
    // Also reached with null, when there is no dynamic engine; ENGINE_free accepts that.
    ENGINE_free(dyn);
  }
  ERR_raise_data(ERR_LIB_ENGINE, ENGINE_R_NO_SUCH_ENGINE, "id=%s", id);
  return nullptr;
}

}  // extern "C"
