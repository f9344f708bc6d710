// Functional references: the first runs an engine's init handler, the last
// its finish handler. Every count changes under the global engine lock.
#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

// Counts the users of an engine's working state, pairing each functional reference with a
// structural one. The unlocked pair does the counting for a caller that holds the global lock, and
// the exported pair wraps it in that lock. An init handler runs while the functional count is
// still 0, so its failure leaves both counts unchanged.
int engine_unlocked_init(ENGINE *e) {
  int to_return = 1;
  if (e->funct_ref == 0 && e->init != nullptr) to_return = krvn_call(e->init, e);
  if (to_return != 0) {
    krvn::refcount::add(e->struct_ref);
    e->funct_ref++;
  }
  return to_return;
}

int engine_unlocked_finish(ENGINE *e, int unlock_for_handlers) {
  int to_return = 1;
  e->funct_ref--;
  if (e->funct_ref == 0 && e->finish != nullptr) {
    if (unlock_for_handlers) CRYPTO_THREAD_unlock(engine_lock());
    to_return = krvn_call(e->finish, e);
    // The caller unlocks after this returns and the release below expects the lock held, so it is
    // taken again.
    if (unlock_for_handlers && CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
    if (to_return == 0) return 0;
  }
  // Gives back the structural reference init took: counts of 1 structural and 0 functional become
  // 2 and 1, then 1 and 0 again.
  engine_free_util(e, 0);
  return to_return;
}

extern "C" {

int ENGINE_init(ENGINE *e) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(!engine_lock_init(), ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, 0);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
  int ret = engine_unlocked_init(e);
  CRYPTO_THREAD_unlock(engine_lock());
  return ret;
}

int ENGINE_finish(ENGINE *e) {
  if (e == nullptr) return 1;
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return 0;
  int to_return = engine_unlocked_finish(e, 1);
  CRYPTO_THREAD_unlock(engine_lock());
  KRVN_RAISE_RETURN_IF(to_return == 0, ERR_LIB_ENGINE, ENGINE_R_FINISH_FAILED, 0);
  return to_return;
}

}  // extern "C"
