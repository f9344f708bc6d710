// Thread-stop handlers. Each task's handlers hang off one thread-local key
// of the opener; a register of every task's list lets deregistration and
// clean-up reach the lists of other tasks.
#include "runtime/runtime.h"
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/stack.h"

namespace {

struct stop_handler {
  const void *index;
  void *arg;
  KRVN_thread_stop_handler_fn handfn;
  stop_handler *next;
};

struct stop_list {
  stop_handler *first;  // the most recently registered first
};

struct stop_register {
  CRYPTO_RWLOCK *lock;
  KORVANE_STACK *lists;
};

}  // namespace

// Null while the key does not exist: before the base stage and after clean-up.
KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, destructor_key, nullptr);
KRVN_GLOBAL(static, stop_register *, stop_lists, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, stop_lists_once, CRYPTO_ONCE_STATIC_INIT);

namespace {

void make_register() {
  auto *r = static_cast<stop_register *>(KRVN_zalloc(sizeof(stop_register)));
  if (r == nullptr) return;
  r->lock = CRYPTO_THREAD_lock_new();
  if (r->lock != nullptr) r->lists = KORVANE_sk_new_null();
  if (r->lists == nullptr) {
    CRYPTO_THREAD_lock_free(r->lock);
    KRVN_free(r);
    return;
  }
  __atomic_store_n(&KRVN_G(stop_lists), r, __ATOMIC_RELEASE);
}

// The register if some task has made it. Tasks that never registered a
// handler read it without the once-gate, so the pointer is published with
// release and read with acquire.
stop_register *made_register() { return __atomic_load_n(&KRVN_G(stop_lists), __ATOMIC_ACQUIRE); }

// The register, made on first use; null when it cannot be made or was
// cleared by clean-up (it is never made again).
stop_register *get_register() {
  if (CRYPTO_THREAD_run_once(&KRVN_G(stop_lists_once), make_register) == 0) return nullptr;
  return made_register();
}

stop_list *task_list() {
  return static_cast<stop_list *>(CRYPTO_THREAD_get_local(&KRVN_G(destructor_key)));
}

// The calling task's list, made and registered when it has none.
stop_list *task_list_for_registration() {
  if (stop_list *list = task_list()) return list;
  CRYPTO_THREAD_LOCAL *key = &KRVN_G(destructor_key);
  auto *list = static_cast<stop_list *>(KRVN_zalloc(sizeof(stop_list)));
  if (list == nullptr) return nullptr;
  if (CRYPTO_THREAD_set_local(key, list) == 0) {
    KRVN_free(list);
    return nullptr;
  }
  stop_register *r = get_register();
  bool pushed = false;
  if (r != nullptr && CRYPTO_THREAD_write_lock(r->lock) != 0) {
    pushed = KORVANE_sk_push(r->lists, list) != 0;
    CRYPTO_THREAD_unlock(r->lock);
  }
  if (!pushed) {
    CRYPTO_THREAD_set_local(key, nullptr);
    KRVN_free(list);
    return nullptr;
  }
  return list;
}

// Runs, unlinks and frees the handlers whose argument is `selector`, or
// all of them for a null selector.
void run_handlers(stop_list *list, void *selector) {
  stop_register *r = made_register();
  bool locked = r != nullptr && CRYPTO_THREAD_write_lock(r->lock) != 0;
  stop_handler **link = &list->first;
  while (stop_handler *h = *link) {
    if (selector != nullptr && h->arg != selector) {
      link = &h->next;
      continue;
    }
    *link = h->next;
    krvn_call(h->handfn, h->arg);
    KRVN_free(h);
  }
  if (locked) CRYPTO_THREAD_unlock(r->lock);
}

// Runs every handler of a list that is no longer any task's, then drops it.
void stop_list_of_task(stop_list *list) {
  run_handlers(list, nullptr);
  if (stop_register *r = made_register()) {
    if (CRYPTO_THREAD_write_lock(r->lock) != 0) {
      KORVANE_sk_delete_ptr(r->lists, list);
      CRYPTO_THREAD_unlock(r->lock);
    }
  }
  KRVN_free(list);
}

void destructor(void *list) {
  if (list != nullptr) stop_list_of_task(static_cast<stop_list *>(list));
}

// Unlinks and frees, without running them, the records that `pick` chooses.
template <class Pick>
void free_handlers(stop_handler **link, Pick pick) {
  while (stop_handler *h = *link) {
    if (!pick(h)) {
      link = &h->next;
      continue;
    }
    *link = h->next;
    KRVN_free(h);
  }
}

// Removes the records registered under `index` from every task's list
// without running them; `all` removes everything and the register itself.
int deregister(const void *index, bool all) {
  stop_register *r = get_register();
  if (r == nullptr || CRYPTO_THREAD_write_lock(r->lock) == 0) return 0;
  int n = KORVANE_sk_num(r->lists);
  for (int i = 0; i < n; ++i) {
    auto *list = static_cast<stop_list *>(KORVANE_sk_value(r->lists, i));
    free_handlers(&list->first, [&](const stop_handler *h) { return all || h->index == index; });
    if (all) KRVN_free(list);
  }
  CRYPTO_THREAD_unlock(r->lock);
  if (all) {
    KORVANE_sk_free(r->lists);
    CRYPTO_THREAD_lock_free(r->lock);
    KRVN_free(r);
    __atomic_store_n(&KRVN_G(stop_lists), nullptr, __ATOMIC_RELEASE);
  }
  return 1;
}

}  // namespace

extern "C" {

int krvn_init_thread(void) {
  return CRYPTO_THREAD_init_local(&KRVN_G(destructor_key), destructor);
}

void krvn_cleanup_thread(void) {
  if (made_register() != nullptr) deregister(nullptr, true);
  if (KRVN_G(destructor_key) != nullptr) CRYPTO_THREAD_cleanup_local(&KRVN_G(destructor_key));
  KRVN_G(destructor_key) = nullptr;
}

int krvn_init_thread_start(const void *index, void *arg, KRVN_thread_stop_handler_fn handfn) {
  if (KRVN_G(destructor_key) == nullptr) return 0;
  stop_list *list = task_list_for_registration();
  if (list == nullptr) return 0;
  auto *h = static_cast<stop_handler *>(KRVN_malloc(sizeof(stop_handler)));
  if (h == nullptr) return 0;
  // Other tasks' deregistration and context clean-up edit this list under
  // the register's lock.
  stop_register *r = made_register();
  if (r == nullptr || CRYPTO_THREAD_write_lock(r->lock) == 0) {
    KRVN_free(h);
    return 0;
  }
  *h = stop_handler{index, arg, handfn, list->first};
  list->first = h;
  CRYPTO_THREAD_unlock(r->lock);
  return 1;
}

int krvn_init_thread_deregister(void *index) {
  if (KRVN_G(destructor_key) == nullptr) return 0;
  return deregister(index, false);
}

void krvn_ctx_thread_stop(KRVN_LIB_CTX *ctx) {
  if (KRVN_G(destructor_key) == nullptr) return;
  if (stop_list *list = task_list()) run_handlers(list, ctx);
}

void krvn_ctx_thread_forget(KRVN_LIB_CTX *ctx) {
  stop_register *r = made_register();
  if (ctx == nullptr || r == nullptr || CRYPTO_THREAD_write_lock(r->lock) == 0) return;
  const int n = KORVANE_sk_num(r->lists);
  for (int i = 0; i < n; ++i) {
    auto *list = static_cast<stop_list *>(KORVANE_sk_value(r->lists, i));
    free_handlers(&list->first, [ctx](const stop_handler *h) { return h->arg == ctx; });
  }
  CRYPTO_THREAD_unlock(r->lock);
}

void KORVANE_thread_stop(void) {
  stop_list *list = KRVN_G(destructor_key) != nullptr ? task_list() : nullptr;
  if (list != nullptr) {
    CRYPTO_THREAD_set_local(&KRVN_G(destructor_key), nullptr);
    stop_list_of_task(list);
  }
  // Last, after the handlers' frees: the task's pool goes to the next task
  // that needs one.
  rt_task_heap_release();
}

void KORVANE_thread_stop_ex(KRVN_LIB_CTX *ctx) {
  // Without any default there is no context whose handlers could run;
  // a null selector would run them all.
  KRVN_LIB_CTX *concrete = krvn_lib_ctx_get_concrete(ctx);
  if (concrete != nullptr) krvn_ctx_thread_stop(concrete);
}

}  // extern "C"
