// The thread layer of one opener, over exec mutexes. Exec mutexes let their
// owner obtain them again, which run-once relies on: an initialiser may run
// run-once for other flags (loading error texts does), and all flags of an
// opener share one mutex.
#include <cstdint>

#include "include/internal/toolkit_hooks.h"
#include "include/internal/rcu.h"
#include "include/internal/threads.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "runtime/runtime.h"

KRVN_GLOBAL(static, void *, once_mutex, nullptr);

namespace {
// A run-once flag: 0 not yet run, then running (a value no finished flag
// holds), then 1 once the initialiser has returned.
constexpr CRYPTO_ONCE kOnceRunning = 0x80000000U;
constexpr CRYPTO_ONCE kOnceDone = 1;
}  // namespace

namespace {

// An atomic operation: done under the caller's lock, refused without one.
template <class Op>
int under(void *lock, Op op) {
  if (lock == nullptr) return 0;
  rt_mutex_obtain(lock);
  op();
  rt_mutex_release(lock);
  return 1;
}

}  // namespace

// ---- thread-local keys ----
// A key's values live in a small chained hash table keyed by task, made on
// the first value, so a key nobody uses costs no table. The table stays to
// the key's end, and so does one entry given up, for the next value: keys
// set and cleared around every call (a lent record) then allocate nothing,
// and a key holds at most one entry more than it has values. Its memory is
// taken without file and line: a failure here must not reach the error
// queue, whose own state is found through such a key.

namespace {

constexpr uint32_t kBuckets = 17;  // prime: task addresses share their low bits

struct tl_entry {
  void *task;
  void *value;
  tl_entry *next;
};

struct tl_table {
  tl_entry *bucket[kBuckets];
  uint32_t count;     // written under the key's lock, read without it
  tl_entry *spare;    // an entry given up, or null
};

uint32_t task_hash(const void *task) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)) * 13u;
}

tl_entry **slot_of(tl_table *t, const void *task) {
  tl_entry **p = &t->bucket[task_hash(task) % kBuckets];
  while (*p != nullptr && (*p)->task != task) p = &(*p)->next;
  return p;
}

void free_table(tl_table *t) {
  for (tl_entry *&head : t->bucket) {
    while (head != nullptr) {
      tl_entry *next = head->next;
      CRYPTO_free(head, nullptr, 0);
      head = next;
    }
  }
  CRYPTO_free(t->spare, nullptr, 0);
  CRYPTO_free(t, nullptr, 0);
}

}  // namespace

struct crypto_thread_local_st {
  void *mutex;
  tl_table *table;
  uint32_t number;  // never 0; from a count of the whole process that keys, made
                    // a few per opener, never wrap
};

// A task remembers the values it last read or set of a few keys, so that
// reading one again takes no lock: the error queue and the library context
// are found through keys on every operation. Only the task itself ever
// changes its value of a key, through set_local, which keeps the memory
// right; a key's number is never handed out twice, so what a task remembers
// of a key since cleaned up never matches the key made later at its address.
namespace krvn::threads {

struct Remembered {
  uint32_t number;  // 0: an empty place
  void *value;
};
constexpr unsigned kRemembered = 4;
constinit thread_local Remembered t_remembered[kRemembered] = {};
constinit thread_local unsigned t_next_place = 0;
constinit uint32_t g_key_numbers = 0;

}  // namespace krvn::threads

namespace {

using krvn::threads::kRemembered;
using krvn::threads::Remembered;
using krvn::threads::t_next_place;
using krvn::threads::t_remembered;

Remembered *remembered(uint32_t number) {
  for (Remembered &r : t_remembered)
    if (r.number == number) return &r;
  return nullptr;
}

void remember(uint32_t number, void *value) {
  Remembered *r = remembered(number);
  if (r == nullptr) {
    r = &t_remembered[t_next_place];
    t_next_place = (t_next_place + 1) % kRemembered;
  }
  *r = {number, value};
}

void forget(uint32_t number) {
  if (Remembered *r = remembered(number)) *r = {0, nullptr};
}

}  // namespace

// ---- read-copy-update emulation ----

namespace {
struct rcu_cb {
  krvn_rcu_cb_fn fn;
  void *data;
  rcu_cb *next;
};
}  // namespace

struct krvn_rcu_lock_st {
  void *mutex;
  rcu_cb *deferred;  // newest first
};

extern "C" {

// ---- set-up of one opener ----

int krvn_threads_init(void) {
  KRVN_G(once_mutex) = rt_mutex_new();
  return KRVN_G(once_mutex) != nullptr ? 1 : 0;
}

void krvn_threads_fini(void) {
  void *&m = KRVN_G(once_mutex);
  if (m != nullptr) rt_mutex_free(m);
  m = nullptr;
}

// ---- plain mutexes ----

CRYPTO_MUTEX *krvn_crypto_mutex_new(void) { return rt_mutex_new(); }
void krvn_crypto_mutex_lock(CRYPTO_MUTEX *mutex) { rt_mutex_obtain(mutex); }
int krvn_crypto_mutex_try_lock(CRYPTO_MUTEX *mutex) {
  return rt_mutex_attempt(mutex);
}
void krvn_crypto_mutex_unlock(CRYPTO_MUTEX *mutex) { rt_mutex_release(mutex); }
void krvn_crypto_mutex_free(CRYPTO_MUTEX **mutex) {
  if (mutex == nullptr || *mutex == nullptr) return;
  rt_mutex_free(*mutex);
  *mutex = nullptr;
}

int krvn_init_fork_handlers(void) { return 0; }
int krvn_get_fork_id(void) { return 0; }

// ---- locks ----

CRYPTO_RWLOCK *CRYPTO_THREAD_lock_new(void) { return rt_mutex_new(); }

void krvn_lock_new_until_end(CRYPTO_RWLOCK **lock, void (*end)(void)) {
  *lock = CRYPTO_THREAD_lock_new();
  if (*lock != nullptr && KORVANE_atexit(end) == 0) {
    CRYPTO_THREAD_lock_free(*lock);
    *lock = nullptr;
  }
}
int CRYPTO_THREAD_read_lock(CRYPTO_RWLOCK *lock) {
  rt_mutex_obtain(lock);
  return 1;
}
int CRYPTO_THREAD_write_lock(CRYPTO_RWLOCK *lock) {
  rt_mutex_obtain(lock);
  return 1;
}
int CRYPTO_THREAD_unlock(CRYPTO_RWLOCK *lock) {
  rt_mutex_release(lock);
  return 1;
}
void CRYPTO_THREAD_lock_free(CRYPTO_RWLOCK *lock) {
  if (lock != nullptr) rt_mutex_free(lock);
}

int CRYPTO_THREAD_run_once(CRYPTO_ONCE *once, void (*init)(void)) {
  void *m = KRVN_G(once_mutex);
  if (m == nullptr) return 0;  // an opener whose set-up failed runs nothing
  // A finished flag needs no lock; one still running makes others wait
  // for its end below.
  if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == kOnceDone) return 1;
  rt_mutex_obtain(m);
  if (__atomic_load_n(once, __ATOMIC_RELAXED) == 0) {
    // Set first: a nested run-once of the same flag must not run it again.
    __atomic_store_n(once, kOnceRunning, __ATOMIC_RELAXED);
    krvn_call(init);
    // An initialiser may clear its own flag to be tried again; that stays.
    CRYPTO_ONCE running = kOnceRunning;
    __atomic_compare_exchange_n(once, &running, kOnceDone, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
  }
  rt_mutex_release(m);
  return 1;
}

int CRYPTO_THREAD_init_local(CRYPTO_THREAD_LOCAL *key, void (*)(void *)) {
  auto *rec = static_cast<crypto_thread_local_st *>(CRYPTO_zalloc(sizeof(crypto_thread_local_st), nullptr, 0));
  if (rec == nullptr) return 0;
  rec->mutex = rt_mutex_new();
  if (rec->mutex == nullptr) {
    CRYPTO_free(rec, nullptr, 0);
    return 0;
  }
  do {
    rec->number = __atomic_add_fetch(&krvn::threads::g_key_numbers, 1, __ATOMIC_RELAXED);
  } while (rec->number == 0);
  *key = rec;
  return 1;
}

void *CRYPTO_THREAD_get_local(CRYPTO_THREAD_LOCAL *key) {
  if (key == nullptr || *key == nullptr) return nullptr;
  crypto_thread_local_st *rec = *key;
  // No table or no value in it means no task holds a value, this one
  // included (its own setting would have counted), so the common empty key
  // takes no lock. A table, once made, lives as long as the key.
  const tl_table *table = __atomic_load_n(&rec->table, __ATOMIC_ACQUIRE);
  if (table == nullptr || __atomic_load_n(&table->count, __ATOMIC_RELAXED) == 0) return nullptr;
  if (const Remembered *r = remembered(rec->number)) return r->value;
  void *task = rt_current_task();
  void *value = nullptr;
  rt_mutex_obtain(rec->mutex);
  if (rec->table != nullptr) {
    tl_entry *e = *slot_of(rec->table, task);
    if (e != nullptr) value = e->value;
  }
  rt_mutex_release(rec->mutex);
  remember(rec->number, value);
  return value;
}

int CRYPTO_THREAD_set_local(CRYPTO_THREAD_LOCAL *key, void *val) {
  if (key == nullptr || *key == nullptr) return 0;
  crypto_thread_local_st *rec = *key;
  void *task = rt_current_task();
  int result = 0;
  rt_mutex_obtain(rec->mutex);
  if (val != nullptr && rec->table == nullptr)
    __atomic_store_n(&rec->table, static_cast<tl_table *>(CRYPTO_zalloc(sizeof(tl_table), nullptr, 0)),
                     __ATOMIC_RELEASE);
  if (tl_table *t = rec->table) {
    tl_entry **slot = slot_of(t, task);
    if (val != nullptr) {
      if (*slot == nullptr) {
        tl_entry *e = t->spare;
        t->spare = nullptr;
        if (e == nullptr) e = static_cast<tl_entry *>(CRYPTO_malloc(sizeof(tl_entry), nullptr, 0));
        if (e != nullptr) {
          *e = {task, nullptr, nullptr};
          *slot = e;
          __atomic_store_n(&t->count, t->count + 1, __ATOMIC_RELAXED);
        }
      }
      if (*slot != nullptr) {
        (*slot)->value = val;
        result = 1;
      }
    } else if (tl_entry *e = *slot) {
      *slot = e->next;
      if (t->spare == nullptr)
        t->spare = e;
      else
        CRYPTO_free(e, nullptr, 0);
      __atomic_store_n(&t->count, t->count - 1, __ATOMIC_RELAXED);
      result = 1;
    }
  }
  rt_mutex_release(rec->mutex);
  // A value that could not be stored leaves the table as it was, which the
  // next read looks up.
  if (result != 0)
    remember(rec->number, val);
  else
    forget(rec->number);
  return result;
}

int CRYPTO_THREAD_cleanup_local(CRYPTO_THREAD_LOCAL *key) {
  if (key == nullptr || *key == nullptr) return 0;
  crypto_thread_local_st *rec = *key;
  if (rec->table != nullptr) free_table(rec->table);
  rt_mutex_free(rec->mutex);
  CRYPTO_free(rec, nullptr, 0);
  *key = nullptr;
  return 1;
}

CRYPTO_THREAD_ID CRYPTO_THREAD_get_current_id(void) { return rt_current_task(); }
int CRYPTO_THREAD_compare_id(CRYPTO_THREAD_ID a, CRYPTO_THREAD_ID b) { return a == b ? 1 : 0; }

// ---- atomics: the lock guards the variable ----

int CRYPTO_atomic_add(int32_t *val, int32_t amount, int32_t *ret, CRYPTO_RWLOCK *lock) {
  // Wrapping as the processor's add does, without signed overflow.
  return under(lock, [&] {
    *ret = *val = static_cast<int32_t>(static_cast<uint32_t>(*val) + static_cast<uint32_t>(amount));
  });
}

int CRYPTO_atomic_add64(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *ret = *val += op; });
}

int CRYPTO_atomic_and(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *ret = *val &= op; });
}

int CRYPTO_atomic_or(uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *ret = *val |= op; });
}

int CRYPTO_atomic_load(uint64_t *val, uint64_t *ret, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *ret = *val; });
}

int CRYPTO_atomic_store(uint64_t *dst, uint64_t val, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *dst = val; });
}

int CRYPTO_atomic_load_int(int32_t *val, int32_t *ret, CRYPTO_RWLOCK *lock) {
  return under(lock, [&] { *ret = *val; });
}

// ---- no thread pool ----

uint32_t KRVN_get_thread_support_flags(void) { return 0; }
int KRVN_set_max_threads(KRVN_LIB_CTX *, uint64_t) { return 0; }
uint64_t KRVN_get_max_threads(KRVN_LIB_CTX *) { return 0; }

// ---- read-copy-update ----

CRYPTO_RCU_LOCK *krvn_rcu_lock_new(int, KRVN_LIB_CTX *) {
  auto *lock = static_cast<CRYPTO_RCU_LOCK *>(KRVN_zalloc(sizeof(CRYPTO_RCU_LOCK)));
  if (lock == nullptr) return nullptr;
  lock->mutex = rt_mutex_new();
  if (lock->mutex == nullptr) {
    KRVN_free(lock);
    return nullptr;
  }
  return lock;
}

void krvn_rcu_lock_free(CRYPTO_RCU_LOCK *lock) {
  if (lock == nullptr) return;
  // Callbacks never synchronized are dropped with their records.
  for (rcu_cb *cb = lock->deferred; cb != nullptr;) {
    rcu_cb *next = cb->next;
    KRVN_free(cb);
    cb = next;
  }
  rt_mutex_free(lock->mutex);
  KRVN_free(lock);
}

void krvn_rcu_read_lock(CRYPTO_RCU_LOCK *lock) { rt_mutex_obtain(lock->mutex); }
void krvn_rcu_write_lock(CRYPTO_RCU_LOCK *lock) { rt_mutex_obtain(lock->mutex); }
void krvn_rcu_read_unlock(CRYPTO_RCU_LOCK *lock) { rt_mutex_release(lock->mutex); }
void krvn_rcu_write_unlock(CRYPTO_RCU_LOCK *lock) { rt_mutex_release(lock->mutex); }

int krvn_rcu_call(CRYPTO_RCU_LOCK *lock, krvn_rcu_cb_fn cb, void *data) {
  auto *rec = static_cast<rcu_cb *>(KRVN_malloc(sizeof(rcu_cb)));
  if (rec == nullptr) return 0;
  rec->fn = cb;
  rec->data = data;
  rt_mutex_obtain(lock->mutex);
  rec->next = lock->deferred;
  lock->deferred = rec;
  rt_mutex_release(lock->mutex);
  return 1;
}

// Every reader holds the mutex, so once it is ours no reader is inside.
void krvn_synchronize_rcu(CRYPTO_RCU_LOCK *lock) {
  rt_mutex_obtain(lock->mutex);
  rcu_cb *cb = lock->deferred;
  lock->deferred = nullptr;
  while (cb != nullptr) {
    rcu_cb *next = cb->next;
    krvn_call(cb->fn, cb->data);
    KRVN_free(cb);
    cb = next;
  }
  rt_mutex_release(lock->mutex);
}

void *krvn_rcu_uptr_deref(void **p) { return *p; }
void krvn_rcu_assign_uptr(void **p, void **v) { *p = *v; }

}  // extern "C"
