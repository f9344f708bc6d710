// Finding the calling task's error state, and moving whole queues aside and
// back. Each task's state hangs off one thread-local key per opener.
#include <cstdint>
#include <cstring>

#include "crypto/err/err_local.h"
#include "include/internal/err_state.h"
#include "include/internal/init.h"
#include "include/korvane/init.h"
#include "runtime/runtime.h"
#include "include/internal/rt_errno.h"
#include "include/korvane/crypto.h"

KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, err_thread_local, nullptr);
KRVN_GLOBAL(static, int, err_key_made, 0);
// Set once the base stage and the key were both found ready; cleared with
// the key.
KRVN_GLOBAL(static, int, err_ready, 0);
KRVN_GLOBAL(static, CRYPTO_ONCE, err_key_once, CRYPTO_ONCE_STATIC_INIT);

// The state a task found last and the opener whose data base it names:
// every error operation asks for it, and the key's look-up (the opener's
// readiness, the key, the task's remembered values) costs more than the
// operation itself. Only this file changes a task's value of the key; the
// task's own changes forget what it holds, and the changes that end every
// task's state at once (an opener's clean-up, the key's end) bump the count.
namespace krvn::err {

struct Held {
  uintptr_t base;  // 0: nothing held
  uint32_t changes;
  ERR_STATE *state;
};
constinit thread_local Held t_held = {0, 0, nullptr};
constinit uint32_t g_state_changes = 0;

}  // namespace krvn::err

using namespace krvn::err;

namespace {

void forget_held() { t_held.base = 0; }

// The key's value while the task's state is being made: the allocations
// that make it must not make another.
void *const kBuilding = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));

// A key that could not be made (memory ran short) is tried again at the
// next use: a run-once flag left set would disable the queue for good.
// The flag is reset under the run-once lock that is held here; other tasks
// read it without the lock, so the reset is an atomic store.
void make_key() {
  if (CRYPTO_THREAD_init_local(&KRVN_G(err_thread_local), nullptr) != 0)
    KRVN_G(err_key_made) = 1;
  else
    __atomic_store_n(&KRVN_G(err_key_once), CRYPTO_ONCE_STATIC_INIT, __ATOMIC_RELAXED);
}

bool key_ready() {
  if (CRYPTO_THREAD_run_once(&KRVN_G(err_key_once), make_key) == 0) return false;
  return KRVN_G(err_key_made) != 0;
}

void zero_slot(ERR_STATE *es, int i) {
  es->err_flags[i] = 0;
  es->err_marks[i] = 0;
  es->err_buffer[i] = 0;
  es->err_data[i] = nullptr;
  es->err_data_size[i] = 0;
  es->err_data_flags[i] = 0;
  es->err_file[i] = nullptr;
  es->err_line[i] = 0;
  es->err_func[i] = nullptr;
}

void clear_all(ERR_STATE *es) {
  for (int i = 0; i < ERR_NUM_ERRORS; ++i) clear_slot(es, i, true);
  es->top = es->bottom = 0;
}

// The look-up behind the held state, which it sets.
[[gnu::noinline]] ERR_STATE *find_state(uintptr_t base) {
  // Read before the look-up: a change after it makes the next call look
  // again.
  const uint32_t changes = __atomic_load_n(&g_state_changes, __ATOMIC_ACQUIRE);
  // After the opener's clean-up the base stage refuses, so no error can be
  // queued any more. Until the clean-up begins, the base stage and the key
  // stay ready once both were: only the first looks ask for them.
  int *ready = &KRVN_G(err_ready);
  if (krvn_init_stopped() != 0 || __atomic_load_n(ready, __ATOMIC_ACQUIRE) == 0) {
    if (KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr) == 0 || !key_ready()) return nullptr;
    __atomic_store_n(ready, 1, __ATOMIC_RELEASE);
  }
  CRYPTO_THREAD_LOCAL *key = &KRVN_G(err_thread_local);
  void *value = CRYPTO_THREAD_get_local(key);
  if (value == kBuilding) return nullptr;
  // Nothing above touches the task's errno, so it is read as the caller
  // left it, with the record looked up once.
  if (value != nullptr) {
    rt_keep_task_errno();
    t_held = {base, changes, static_cast<ERR_STATE *>(value)};
    return static_cast<ERR_STATE *>(value);
  }
  // Making the state may set the task's errno: the caller's is read first.
  const int32_t task_errno = rt_get_errno();
  if (CRYPTO_THREAD_set_local(key, kBuilding) == 0) return nullptr;
  ERR_STATE *es = KRVN_ERR_STATE_new();
  // The state goes away with the task's other per-task state at its clean-up.
  if (es == nullptr || krvn_init_thread_start(nullptr, nullptr, err_delete_thread_state) == 0 ||
      CRYPTO_THREAD_set_local(key, es) == 0) {
    KRVN_ERR_STATE_free(es);
    CRYPTO_THREAD_set_local(key, nullptr);
    return nullptr;
  }
  KORVANE_init_crypto(KORVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  rt_set_toolkit_errno(task_errno);
  t_held = {base, changes, es};
  return es;
}

}  // namespace

extern "C" {

// Every error operation passes through here, so this is where the toolkit's
// own errno takes the task's number: what failed last stays readable there
// while the task's errno is free to change. Both words are the calling
// task's own, so other tasks' error operations leave them alone.
ERR_STATE *krvn_err_get_state(void) {
  const uintptr_t base = krvn::data::current_base();
  const Held &held = t_held;
  if (held.base == base && held.changes == __atomic_load_n(&g_state_changes, __ATOMIC_ACQUIRE)) {
    rt_keep_task_errno();
    return held.state;
  }
  return find_state(base);
}

ERR_STATE *ERR_get_state(void) { return krvn_err_get_state(); }

ERR_STATE *KRVN_ERR_STATE_new(void) {
  return static_cast<ERR_STATE *>(CRYPTO_zalloc(sizeof(ERR_STATE), nullptr, 0));
}

void KRVN_ERR_STATE_free(ERR_STATE *state) {
  if (state == nullptr) return;
  for (int i = 0; i < ERR_NUM_ERRORS; ++i) clear_slot(state, i, true);
  CRYPTO_free(state, nullptr, 0);
}

void KRVN_ERR_STATE_save(ERR_STATE *state) {
  if (state == nullptr) return;
  clear_all(state);
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  std::memcpy(state, es, sizeof *es);
  std::memset(es, 0, sizeof *es);
}

void KRVN_ERR_STATE_save_to_mark(ERR_STATE *state) {
  if (state == nullptr) return;
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) {
    clear_all(state);
    return;
  }
  int count = 0;
  int stop = es->top;
  while (stop != es->bottom && es->err_marks[stop] == 0) {
    ++count;
    stop = prev_slot(stop);
  }
  for (int j = 0; j < count; ++j) {
    int src = (stop + 1 + j) % ERR_NUM_ERRORS;
    clear_slot(state, j, true);
    state->err_flags[j] = es->err_flags[src];
    state->err_marks[j] = 0;
    state->err_buffer[j] = es->err_buffer[src];
    state->err_data[j] = es->err_data[src];
    state->err_data_size[j] = es->err_data_size[src];
    state->err_data_flags[j] = es->err_data_flags[src];
    state->err_file[j] = es->err_file[src];
    state->err_line[j] = es->err_line[src];
    state->err_func[j] = es->err_func[src];
    zero_slot(es, src);
  }
  if (count > 0) {
    es->top = stop;
    state->top = count - 1;
    state->bottom = ERR_NUM_ERRORS - 1;
  } else {
    state->top = state->bottom = 0;
  }
  for (int j = count; j < ERR_NUM_ERRORS; ++j) clear_slot(state, j, true);
}

void KRVN_ERR_STATE_restore(const ERR_STATE *state) {
  if (state == nullptr || state->bottom == state->top) return;
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  for (int i = next_slot(state->bottom);; i = next_slot(i)) {
    if ((state->err_flags[i] & ERR_FLAG_CLEAR) == 0) {
      open_slot(es);
      int t = es->top;
      es->err_flags[t] = state->err_flags[i];
      es->err_buffer[t] = state->err_buffer[i];
      set_debug(es, t, state->err_file[i], state->err_line[i], state->err_func[i]);
      uint32_t size = state->err_data_size[i];
      char *copy = nullptr;
      if (state->err_data[i] != nullptr && size != 0)
        copy = static_cast<char *>(CRYPTO_malloc(size, nullptr, 0));
      if (copy != nullptr) {
        std::memcpy(copy, state->err_data[i], size);
        set_data(es, t, copy, size, state->err_data_flags[i] | ERR_TXT_MALLOCED);
      } else {
        clear_data(es, t, false);
      }
    }
    if (i == state->top) break;
  }
}

int krvn_err_shelve_state(void **saved) {
  if (!key_ready()) return 0;
  CRYPTO_THREAD_LOCAL *key = &KRVN_G(err_thread_local);
  *saved = CRYPTO_THREAD_get_local(key);
  forget_held();
  return CRYPTO_THREAD_set_local(key, kBuilding);
}

void krvn_err_unshelve_state(void *saved) {
  if (saved == kBuilding || KRVN_G(err_key_made) == 0) return;
  forget_held();
  CRYPTO_THREAD_set_local(&KRVN_G(err_thread_local), saved);
}

void err_delete_thread_state(void *) {
  if (KRVN_G(err_key_made) == 0) return;
  CRYPTO_THREAD_LOCAL *key = &KRVN_G(err_thread_local);
  void *value = CRYPTO_THREAD_get_local(key);
  if (value == nullptr || value == kBuilding) return;
  forget_held();
  CRYPTO_THREAD_set_local(key, nullptr);
  KRVN_ERR_STATE_free(static_cast<ERR_STATE *>(value));
}

void krvn_err_forget_states(void) { __atomic_add_fetch(&g_state_changes, 1, __ATOMIC_RELEASE); }

void krvn_err_end_state_key(void) {
  krvn_err_forget_states();
  __atomic_store_n(&KRVN_G(err_ready), 0, __ATOMIC_RELAXED);
  if (KRVN_G(err_key_made) == 0) return;
  CRYPTO_THREAD_cleanup_local(&KRVN_G(err_thread_local));
  KRVN_G(err_key_made) = 0;
}

}  // extern "C"
