// Application data slots. Callback records are copied out of the index
// table and called after its lock is released, so a callback may itself
// make indexes or store values.
#include <cstdint>
#include <cstdlib>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/ex_data.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"

namespace {

struct ex_callback {
  int32_t argl;
  void *argp;
  int priority;
  CRYPTO_EX_new *new_func;
  CRYPTO_EX_free *free_func;
  CRYPTO_EX_dup *dup_func;
};

// Copies of this many records stay on the stack; more are allocated.
constexpr int kLocalRecords = 10;

void dummy_new(void *, void *, CRYPTO_EX_DATA *, int, int32_t, void *) {}
void dummy_free(void *, void *, CRYPTO_EX_DATA *, int, int32_t, void *) {}
int dummy_dup(CRYPTO_EX_DATA *, const CRYPTO_EX_DATA *, void **, int, int32_t, void *) { return 1; }

enum class Access { kRead, kWrite };

// The class's slot in the context's table, with the table's lock taken;
// null (nothing locked) for a bad class or a context without a table.
KORVANE_STACK **lock_class(KRVN_LIB_CTX *ctx, int class_index, Access access,
                           KRVN_EX_DATA_GLOBAL **global_out) {
  KRVN_RAISE_RETURN_IF(class_index < 0 || class_index >= CRYPTO_EX_INDEX__COUNT,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  KRVN_EX_DATA_GLOBAL *global = krvn_lib_ctx_get_ex_data_global(ctx);
  if (global == nullptr || global->ex_data_lock == nullptr) return nullptr;
  int locked = access == Access::kRead ? CRYPTO_THREAD_read_lock(global->ex_data_lock)
                                       : CRYPTO_THREAD_write_lock(global->ex_data_lock);
  if (locked == 0) return nullptr;
  *global_out = global;
  return &global->ex_data[class_index];
}

void unlock(KRVN_EX_DATA_GLOBAL *global) { CRYPTO_THREAD_unlock(global->ex_data_lock); }

// Whether a sound class of a sound table never had an index. Its objects
// have no callbacks to run, so they are made and freed without the table's
// lock; an index made meanwhile is as if made a moment later.
bool class_unused(KRVN_LIB_CTX *ctx, int class_index) {
  if (class_index < 0 || class_index >= CRYPTO_EX_INDEX__COUNT) return false;
  KRVN_EX_DATA_GLOBAL *global = krvn_lib_ctx_get_ex_data_global(ctx);
  return global != nullptr && global->ex_data_lock != nullptr &&
         __atomic_load_n(&global->ex_data[class_index], __ATOMIC_ACQUIRE) == nullptr;
}

void free_record(void *record) { KRVN_free(record); }

// A copy of the first `count` callback records of a class: the caller's
// local array when it is big enough, else an allocated one.
class RecordCopy {
 public:
  RecordCopy() = default;
  RecordCopy(const RecordCopy &) = delete;
  RecordCopy &operator=(const RecordCopy &) = delete;
  ~RecordCopy() {
    if (records_ != local_) KRVN_free(records_);
  }
  bool fill(KORVANE_STACK *stack, int count) {
    if (count >= kLocalRecords) {
      records_ = static_cast<ex_callback **>(KRVN_malloc(static_cast<uint32_t>(count) * sizeof(ex_callback *)));
      if (records_ == nullptr) return false;
    }
    for (int i = 0; i < count; ++i) records_[i] = static_cast<ex_callback *>(KORVANE_sk_value(stack, i));
    return true;
  }
  ex_callback *operator[](int i) const { return records_[i]; }

 private:
  ex_callback *local_[kLocalRecords] = {};
  ex_callback **records_ = local_;
};

// One value of an object being freed, and the callback record of its index.
struct free_pair {
  ex_callback *record;
  int index;
};

// Records before missing ones, then higher priority first.
int compare_free_pairs(const void *a, const void *b) {
  const auto *x = static_cast<const free_pair *>(a);
  const auto *y = static_cast<const free_pair *>(b);
  if (x->record == nullptr) return y->record == nullptr ? 0 : 1;
  if (y->record == nullptr) return -1;
  if (x->record->priority == y->record->priority) return 0;
  return x->record->priority > y->record->priority ? -1 : 1;
}

// An object of a class with indexes (or of a context without a table):
// out of line, so that the common case sets up none of its copies.
[[gnu::noinline]] int new_with_callbacks(KRVN_LIB_CTX *ctx, int class_index, void *obj, CRYPTO_EX_DATA *ad) {
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(ctx, class_index, Access::kRead, &global);
  if (stack == nullptr) return 0;
  ad->ctx = ctx;
  ad->sk = nullptr;
  int mx = KORVANE_sk_num(*stack);
  RecordCopy records;
  bool copied = mx <= 0 || records.fill(*stack, mx);
  unlock(global);
  if (!copied) return 0;
  for (int i = 0; i < mx; ++i) {
    ex_callback *record = records[i];
    if (record != nullptr && record->new_func != nullptr)
      krvn_call(record->new_func, obj, CRYPTO_get_ex_data(ad, i), ad, i, record->argl, record->argp);
  }
  return 1;
}

// The free callbacks of an object whose class has indexes, by priority;
// out of line for the same reason as new_with_callbacks.
[[gnu::noinline]] void free_with_callbacks(int class_index, void *obj, CRYPTO_EX_DATA *ad) {
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(ad->ctx, class_index, Access::kRead, &global);
  if (stack == nullptr) return;
  int mx = KORVANE_sk_num(*stack);
  free_pair local[kLocalRecords];
  free_pair *pairs = local;
  if (mx > kLocalRecords)
    pairs = static_cast<free_pair *>(KRVN_malloc(static_cast<uint32_t>(mx) * sizeof(free_pair)));
  if (pairs != nullptr) {
    for (int i = 0; i < mx; ++i)
      pairs[i] = free_pair{static_cast<ex_callback *>(KORVANE_sk_value(*stack, i)), i};
  }
  unlock(global);
  // Without room for the pairs the callbacks are skipped; the values
  // are still released below.
  if (pairs != nullptr && mx > 0) {
    std::qsort(pairs, static_cast<size_t>(mx), sizeof(free_pair), compare_free_pairs);
    for (int i = 0; i < mx; ++i) {
      ex_callback *record = pairs[i].record;
      if (record == nullptr || record->free_func == nullptr) continue;
      int index = pairs[i].index;
      krvn_call(record->free_func, obj, CRYPTO_get_ex_data(ad, index), ad, index, record->argl,
                record->argp);
    }
  }
  if (pairs != local) KRVN_free(pairs);
}

}  // namespace

extern "C" {

int krvn_do_ex_data_init(KRVN_LIB_CTX *ctx) {
  KRVN_EX_DATA_GLOBAL *global = krvn_lib_ctx_get_ex_data_global(ctx);
  if (global == nullptr) return 0;
  global->ex_data_lock = CRYPTO_THREAD_lock_new();
  return global->ex_data_lock != nullptr ? 1 : 0;
}

void krvn_crypto_cleanup_all_ex_data_int(KRVN_LIB_CTX *ctx) {
  KRVN_EX_DATA_GLOBAL *global = krvn_lib_ctx_get_ex_data_global(ctx);
  if (global == nullptr) return;
  for (KORVANE_STACK *&stack : global->ex_data) {
    KORVANE_sk_pop_free(stack, free_record);
    stack = nullptr;
  }
  CRYPTO_THREAD_lock_free(global->ex_data_lock);
  global->ex_data_lock = nullptr;
}

int krvn_crypto_get_ex_new_index_ex(KRVN_LIB_CTX *ctx, int class_index, int32_t argl, void *argp,
                                    CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func,
                                    CRYPTO_EX_free *free_func, int priority) {
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(ctx, class_index, Access::kWrite, &global);
  if (stack == nullptr) return -1;
  if (*stack == nullptr) {
    // Index 0 is reserved: the first index handed out is 1. The class's
    // list is published whole, for the look without the lock.
    KORVANE_STACK *fresh = KORVANE_sk_new_null();
    if (fresh == nullptr || KORVANE_sk_push(fresh, nullptr) == 0) {
      KORVANE_sk_free(fresh);
      ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
      unlock(global);
      return -1;
    }
    __atomic_store_n(stack, fresh, __ATOMIC_RELEASE);
  }
  auto *record = static_cast<ex_callback *>(KRVN_malloc(sizeof(ex_callback)));
  if (record == nullptr) {
    unlock(global);
    return -1;
  }
  *record = ex_callback{argl, argp, priority, new_func, free_func, dup_func};
  if (KORVANE_sk_push(*stack, nullptr) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB);
    KRVN_free(record);
    unlock(global);
    return -1;
  }
  int index = KORVANE_sk_num(*stack) - 1;
  KORVANE_sk_set(*stack, index, record);
  unlock(global);
  return index;
}

int CRYPTO_get_ex_new_index(int class_index, int32_t argl, void *argp, CRYPTO_EX_new *new_func,
                            CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func) {
  return krvn_crypto_get_ex_new_index_ex(nullptr, class_index, argl, argp, new_func, dup_func,
                                         free_func, 0);
}

int krvn_crypto_free_ex_index_ex(KRVN_LIB_CTX *ctx, int class_index, int idx) {
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(ctx, class_index, Access::kWrite, &global);
  if (stack == nullptr) return 0;
  int result = 0;
  // The record stays, so the index is never handed out again.
  if (idx >= 0 && idx < KORVANE_sk_num(*stack)) {
    if (auto *record = static_cast<ex_callback *>(KORVANE_sk_value(*stack, idx))) {
      record->new_func = dummy_new;
      record->free_func = dummy_free;
      record->dup_func = dummy_dup;
      result = 1;
    }
  }
  unlock(global);
  return result;
}

int CRYPTO_free_ex_index(int class_index, int idx) {
  return krvn_crypto_free_ex_index_ex(nullptr, class_index, idx);
}

int krvn_crypto_new_ex_data_ex(KRVN_LIB_CTX *ctx, int class_index, void *obj, CRYPTO_EX_DATA *ad) {
  if (class_unused(ctx, class_index)) {
    ad->ctx = ctx;
    ad->sk = nullptr;
    return 1;
  }
  return new_with_callbacks(ctx, class_index, obj, ad);
}

int CRYPTO_new_ex_data(int class_index, void *obj, CRYPTO_EX_DATA *ad) {
  return krvn_crypto_new_ex_data_ex(nullptr, class_index, obj, ad);
}

int CRYPTO_dup_ex_data(int class_index, CRYPTO_EX_DATA *to, const CRYPTO_EX_DATA *from) {
  to->ctx = from->ctx;
  if (from->sk == nullptr) return 1;
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(from->ctx, class_index, Access::kRead, &global);
  if (stack == nullptr) return 0;
  int mx = KORVANE_sk_num(*stack);
  int values = KORVANE_sk_num(from->sk);
  if (values < mx) mx = values;
  RecordCopy records;
  bool copied = mx <= 0 || records.fill(*stack, mx);
  unlock(global);
  if (mx <= 0) return 1;
  if (!copied) return 0;
  // Grows the destination to mx values at once, keeping its own last one.
  if (CRYPTO_set_ex_data(to, mx - 1, CRYPTO_get_ex_data(to, mx - 1)) == 0) return 0;
  for (int i = 0; i < mx; ++i) {
    void *value = CRYPTO_get_ex_data(from, i);
    ex_callback *record = records[i];
    if (record != nullptr && record->dup_func != nullptr &&
        krvn_call(record->dup_func, to, from, &value, i, record->argl, record->argp) == 0)
      return 0;
    CRYPTO_set_ex_data(to, i, value);
  }
  return 1;
}

void CRYPTO_free_ex_data(int class_index, void *obj, CRYPTO_EX_DATA *ad) {
  if (!class_unused(ad->ctx, class_index)) free_with_callbacks(class_index, obj, ad);
  KORVANE_sk_free(ad->sk);
  ad->sk = nullptr;
  ad->ctx = nullptr;
}

int CRYPTO_set_ex_data(CRYPTO_EX_DATA *ad, int idx, void *val) {
  // Checked first: a null value stored at a negative index would otherwise
  // come back from the stack looking as if it had been set.
  KRVN_RAISE_RETURN_IF(idx < 0, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (ad->sk == nullptr) {
    ad->sk = KORVANE_sk_new_null();
    KRVN_RAISE_RETURN_IF(ad->sk == nullptr, ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB, 0);
  }
  for (int n = KORVANE_sk_num(ad->sk); n <= idx; ++n) {
    KRVN_RAISE_RETURN_IF(KORVANE_sk_push(ad->sk, nullptr) == 0,
                         ERR_LIB_CRYPTO, ERR_R_CRYPTO_LIB, 0);
  }
  KORVANE_sk_set(ad->sk, idx, val);
  return 1;
}

void *CRYPTO_get_ex_data(const CRYPTO_EX_DATA *ad, int idx) {
  if (ad->sk == nullptr || idx < 0 || idx >= KORVANE_sk_num(ad->sk)) return nullptr;
  return KORVANE_sk_value(ad->sk, idx);
}

int CRYPTO_alloc_ex_data(int class_index, void *obj, CRYPTO_EX_DATA *ad, int idx) {
  if (CRYPTO_get_ex_data(ad, idx) != nullptr) return 1;
  KRVN_EX_DATA_GLOBAL *global = nullptr;
  KORVANE_STACK **stack = lock_class(ad->ctx, class_index, Access::kRead, &global);
  if (stack == nullptr) return 0;
  ex_callback *record = nullptr;
  if (idx >= 0 && idx < KORVANE_sk_num(*stack)) record = static_cast<ex_callback *>(KORVANE_sk_value(*stack, idx));
  unlock(global);
  if (record == nullptr || record->new_func == nullptr) return 0;
  krvn_call(record->new_func, obj, static_cast<void *>(nullptr), ad, idx, record->argl, record->argp);
  return 1;
}

KRVN_LIB_CTX *krvn_crypto_ex_data_get_lib_ctx(const CRYPTO_EX_DATA *ad) { return ad->ctx; }

}  // extern "C"
