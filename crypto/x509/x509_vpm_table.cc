// Named parameter sets: six built-in rows sorted by name, and the sets an
// application registers, per opener. The registered list changes under a
// lock that lookups take too, since verification contexts look sets up
// while an application may be registering.
#include <cstring>

#include "include/internal/threads.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// The initialiser is positional, so it must follow the field order of the record. The -1 after
// depth is the unset auth_level. The const_cast only satisfies the field's type: the name is a
// literal and must not be written to or freed.
constexpr X509_VERIFY_PARAM builtin_row(const char *name, uint32_t flags, int32_t purpose, int32_t trust,
                                        int32_t depth) {
  return {const_cast<char *>(name), 0, 0, flags, purpose, trust, depth, -1, nullptr, nullptr, 0, nullptr,
          nullptr, 0, nullptr, 0};
}

// Sorted by name for the binary search.
constexpr X509_VERIFY_PARAM kBuiltin[] = {
    builtin_row("code_sign", 0, 10, 5, -1),
    builtin_row("default", X509_V_FLAG_TRUSTED_FIRST, 0, 0, 100),
    builtin_row("pkcs7", 0, 4, 4, -1),
    builtin_row("smime_sign", 0, 4, 4, -1),
    builtin_row("ssl_client", 0, 1, 2, -1),
    builtin_row("ssl_server", 0, 2, 3, -1),
};
// Also the border between the two id ranges: ids below it are built-in rows, and those from it
// upwards index the registered list.
constexpr int kBuiltinCount = static_cast<int>(sizeof(kBuiltin) / sizeof(kBuiltin[0]));

// Null until the first registration and again after cleanup.
KRVN_GLOBAL(static, KORVANE_STACK_OF(X509_VERIFY_PARAM) *, registered, nullptr);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, table_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, table_once, CRYPTO_ONCE_STATIC_INIT);

// The registered sets and their lock end with the toolkit, whether or not
// the application cleaned the table up itself.
void end_table(void) {
  // Cleanup takes the lock itself, so it has to run before the lock is freed.
  X509_VERIFY_PARAM_table_cleanup();
  CRYPTO_THREAD_lock_free(KRVN_G(table_lock));
  KRVN_G(table_lock) = nullptr;
}

void make_table_lock(void) { krvn_lock_new_until_end(&KRVN_G(table_lock), end_table); }

// Holds the table lock for one scope. Taking it can fail without any exception, so callers must
// test ok() before they touch the registered list.
class TableLock {
 public:
  TableLock() {
    if (CRYPTO_THREAD_run_once(&KRVN_G(table_once), make_table_lock) != 0) lock_ = KRVN_G(table_lock);
    // Even look-ups take the write lock, because registered_index sorts the list in place.
    held_ = lock_ != nullptr && CRYPTO_THREAD_write_lock(lock_) != 0;
  }
  ~TableLock() {
    if (held_) CRYPTO_THREAD_unlock(lock_);
  }
  TableLock(const TableLock &) = delete;
  TableLock &operator=(const TableLock &) = delete;
  bool ok() const { return held_; }

 private:
  CRYPTO_RWLOCK *lock_ = nullptr;
  bool held_ = false;
};

// The list hands over pointers to its elements, hence the double indirection. Names must not be
// null, since strcmp reads them.
int name_cmp(const X509_VERIFY_PARAM *const *a, const X509_VERIFY_PARAM *const *b) {
  return std::strcmp((*a)->name, (*b)->name);
}

// Callers hold the lock.
int registered_index(const char *name) {
  KORVANE_STACK_OF(X509_VERIFY_PARAM) *list = KRVN_G(registered);
  if (list == nullptr) return -1;
  // Only the name is filled in, because name_cmp reads nothing else.
  X509_VERIFY_PARAM key{};
  key.name = const_cast<char *>(name);
  // The search relies on sorted order and a push may have upset it. Sorting can move entries, so
  // the returned index holds only while the lock is held.
  sk_X509_VERIFY_PARAM_sort(list);
  return sk_X509_VERIFY_PARAM_find(list, &key);
}

// For "ssl_server" the probes are index 2 (pkcs7), 4 (ssl_client) and 5, a hit. An unknown name
// ends with lo above hi and gives null.
const X509_VERIFY_PARAM *builtin_lookup(const char *name) {
  int lo = 0, hi = kBuiltinCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = std::strcmp(name, kBuiltin[mid].name);
    if (c == 0) return &kBuiltin[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// On success the table owns param, and a registered set of the same name is freed, so pointers
// handed out for that set end here. On 0 param still belongs to the caller.
int X509_VERIFY_PARAM_add0_table(X509_VERIFY_PARAM *param) {
  TableLock held;
  if (!held.ok()) return 0;
  if (KRVN_G(registered) == nullptr && (KRVN_G(registered) = sk_X509_VERIFY_PARAM_new(name_cmp)) == nullptr)
    return 0;
  const int i = registered_index(param->name);
  if (i >= 0) X509_VERIFY_PARAM_free(sk_X509_VERIFY_PARAM_delete(KRVN_G(registered), i));
  return sk_X509_VERIFY_PARAM_push(KRVN_G(registered), param) != 0 ? 1 : 0;
}

int X509_VERIFY_PARAM_get_count(void) {
  TableLock held;
  // Without the lock or a list, only the built-in rows are counted.
  if (!held.ok() || KRVN_G(registered) == nullptr) return kBuiltinCount;
  return kBuiltinCount + sk_X509_VERIFY_PARAM_num(KRVN_G(registered));
}

// Ids 0 to 5 are the built-in rows and 6 is the first registered set. Which set a registered id
// means can change, since look-ups and registrations sort the list.
const X509_VERIFY_PARAM *X509_VERIFY_PARAM_get0(int id) {
  if (id < 0) return nullptr;
  if (id < kBuiltinCount) return &kBuiltin[id];
  TableLock held;
  return held.ok() ? sk_X509_VERIFY_PARAM_value(KRVN_G(registered), id - kBuiltinCount) : nullptr;
}

// A registered set hides a built-in one of the same name. The result belongs to the table and must
// not be freed by the caller.
const X509_VERIFY_PARAM *X509_VERIFY_PARAM_lookup(const char *name) {
  {
    // The inner scope gives the lock back before the built-in search, which reads only constants.
    // If the lock cannot be had, the built-in rows still answer.
    TableLock held;
    if (held.ok()) {
      const int i = registered_index(name);
      if (i >= 0) return sk_X509_VERIFY_PARAM_value(KRVN_G(registered), i);
    }
  }
  return builtin_lookup(name);
}

void X509_VERIFY_PARAM_table_cleanup(void) {
  TableLock held;
  if (!held.ok()) return;
  sk_X509_VERIFY_PARAM_pop_free(KRVN_G(registered), X509_VERIFY_PARAM_free);
  // The null lets a later registration start a fresh list.
  KRVN_G(registered) = nullptr;
}

}  // extern "C"
