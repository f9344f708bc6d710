// The trust table: whether a certificate is a trust anchor for a use,
// from its trusted and rejected usage lists or from being self-signed.
// The rows, the registered ones and the default-trust function are per
// opener and change under one lock that every reader takes too, since
// verification reads them while an application may be registering.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/threads.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr int kAnyEkuNid = 910;

// Declared ahead because the built-in rows and the default function refer to these before their
// bodies appear.
int trust_by_aux_oid(int nid, X509 *cert, int flags);
int trust_compat_self_signed(X509_TRUST *row, X509 *cert, int flags);
int trust_single_oid(X509_TRUST *row, X509 *cert, int flags);
int trust_single_oid_or_any(X509_TRUST *row, X509 *cert, int flags);

// Also the index of the first registered row: the public index runs through the built-in rows,
// then the registered list.
constexpr int kBuiltinRows = 8;

struct builtin_rows {
  X509_TRUST row[kBuiltinRows];
};

// Rows keep texts they do not own until a registration replaces the name.
KRVN_GLOBAL(static, builtin_rows, builtin,
            {{{1, 0, trust_compat_self_signed, const_cast<char *>("compatible"), 0, nullptr},
              {2, 0, trust_single_oid_or_any, const_cast<char *>("SSL Client"), 130, nullptr},
              {3, 0, trust_single_oid_or_any, const_cast<char *>("SSL Server"), 129, nullptr},
              {4, 0, trust_single_oid_or_any, const_cast<char *>("S/MIME email"), 132, nullptr},
              {5, 0, trust_single_oid_or_any, const_cast<char *>("Object Signer"), 131, nullptr},
              {6, 0, trust_single_oid, const_cast<char *>("OCSP responder"), 180, nullptr},
              {7, 0, trust_single_oid, const_cast<char *>("OCSP request"), 178, nullptr},
              {8, 0, trust_single_oid_or_any, const_cast<char *>("TSA server"), 133, nullptr}}});

using default_trust_fn = int (*)(int, X509 *, int);

// An id without a row is itself taken as the usage NID to look for in the certificate's lists.
int default_by_aux_oid(int id, X509 *cert, int flags) { return trust_by_aux_oid(id, cert, flags); }

// Stays null until the first new id is registered, and becomes null again after cleanup.
KRVN_GLOBAL(static, KORVANE_STACK_OF(X509_TRUST) *, registered, nullptr);
KRVN_GLOBAL(static, default_trust_fn, default_trust, default_by_aux_oid);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, table_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, table_once, CRYPTO_ONCE_STATIC_INIT);

// The registered rows and their lock end with the toolkit, whether or not
// the application cleaned the table up itself.
void end_table(void) {
  // Must come before the lock is freed, because the cleanup takes that lock itself.
  X509_TRUST_cleanup();
  CRYPTO_THREAD_lock_free(KRVN_G(table_lock));
  KRVN_G(table_lock) = nullptr;
}

void make_table_lock(void) { krvn_lock_new_until_end(&KRVN_G(table_lock), end_table); }

CRYPTO_RWLOCK *table_lock_get() {
  // Null comes back both when the one-time setup fails and when no lock exists, and TableLock
  // turns either into ok() being false.
  if (CRYPTO_THREAD_run_once(&KRVN_G(table_once), make_table_lock) == 0) return nullptr;
  return KRVN_G(table_lock);
}

// Holds the table lock for a scope; ok() says whether it was taken.
class TableLock {
 public:
  // Takes the write lock even for readers, because a lookup by id sorts the registered list in
  // place.
  TableLock() : lock_(table_lock_get()) { held_ = lock_ != nullptr && CRYPTO_THREAD_write_lock(lock_) != 0; }
  ~TableLock() {
    if (held_) CRYPTO_THREAD_unlock(lock_);
  }
  // A copy would release the same lock a second time.
  TableLock(const TableLock &) = delete;
  TableLock &operator=(const TableLock &) = delete;
  bool ok() const { return held_; }

 private:
  CRYPTO_RWLOCK *lock_;
  bool held_ = false;
};

// index_by_id_locked sorts and searches by this order, which looks at the id alone.
int row_cmp(const X509_TRUST *const *a, const X509_TRUST *const *b) { return (*a)->trust - (*b)->trust; }

// A list entry for any usage matches every nid, but only if the flag permits it; otherwise the
// entry must be the very usage asked for.
bool oid_matches(const ASN1_OBJECT *obj, int nid, int flags) {
  const int n = OBJ_obj2nid(obj);
  return n == nid || (n == kAnyEkuNid && (flags & X509_TRUST_OK_ANY_EKU) != 0);
}

int compat_outcome(X509 *cert, int flags) {
  // Filling the extension cache answers whether the certificate reads at
  // all, and whether it is self-signed.
  if (X509_check_purpose_by_id(cert, -1, 0) != 1) return X509_TRUST_UNTRUSTED;
  // Being self-signed earns trust only here, and X509_TRUST_NO_SS_COMPAT switches that off
  // whatever the caller's other flags say.
  if ((flags & X509_TRUST_NO_SS_COMPAT) != 0 || (X509_cached_extension_flags(cert) & EXFLAG_SS) == 0)
    return X509_TRUST_UNTRUSTED;
  return X509_TRUST_TRUSTED;
}

// Rejections are read first, so a usage found in both lists is rejected. A trusted list that is
// present but lacks the usage also rejects; only a certificate without such a list goes on to the
// self-signed rule.
int trust_by_aux_oid(int nid, X509 *cert, int flags) {
  KORVANE_STACK_OF(ASN1_OBJECT) *rejected = X509_get0_reject_objects(cert);
  for (int i = 0; i < sk_ASN1_OBJECT_num(rejected); ++i)
    if (oid_matches(sk_ASN1_OBJECT_value(rejected, i), nid, flags)) return X509_TRUST_REJECTED;
  KORVANE_STACK_OF(ASN1_OBJECT) *trusted = X509_get0_trust_objects(cert);
  if (trusted != nullptr) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(trusted); ++i)
      if (oid_matches(sk_ASN1_OBJECT_value(trusted, i), nid, flags)) return X509_TRUST_TRUSTED;
    return X509_TRUST_REJECTED;
  }
  if ((flags & X509_TRUST_DO_SS_COMPAT) == 0) return X509_TRUST_UNTRUSTED;
  return compat_outcome(cert, flags);
}

int trust_compat_self_signed(X509_TRUST *, X509 *cert, int flags) { return compat_outcome(cert, flags); }

int trust_single_oid(X509_TRUST *row, X509 *cert, int flags) {
  // Clears both flags even if the caller set them, so these uses need their exact usage in the
  // trusted list and a self-signed certificate alone is not enough.
  return trust_by_aux_oid(row->arg1, cert, flags & ~(X509_TRUST_DO_SS_COMPAT | X509_TRUST_OK_ANY_EKU));
}

int trust_single_oid_or_any(X509_TRUST *row, X509 *cert, int flags) {
  // Sets both flags, so an any-usage entry matches and a certificate without a trusted list may
  // still pass by being self-signed.
  return trust_by_aux_oid(row->arg1, cert, flags | X509_TRUST_DO_SS_COMPAT | X509_TRUST_OK_ANY_EKU);
}

// Callers hold the table lock.
int index_by_id_locked(int id) {
  // Built-in ids map to their place by subtraction, so the rows of the table must stay in id order
  // without gaps.
  if (id >= X509_TRUST_MIN && id <= X509_TRUST_MAX) return id - X509_TRUST_MIN;
  KORVANE_STACK_OF(X509_TRUST) *list = KRVN_G(registered);
  if (list == nullptr) return -1;
  // Only the id is filled in, as row_cmp reads nothing else.
  X509_TRUST key{};
  key.trust = id;
  // Sorting can move rows, so an index is good only until the next registration. With 20
  // registered it has index 8; once 10 is added and looked up, 10 has index 8 and 20 has 9.
  sk_X509_TRUST_sort(list);
  const int i = sk_X509_TRUST_find(list, &key);
  return i < 0 ? -1 : i + kBuiltinRows;
}

X509_TRUST *row_at_locked(int idx) {
  // Lets the -1 of index_by_id_locked be passed straight in and come out as a null row.
  if (idx < 0) return nullptr;
  if (idx < kBuiltinRows) return &KRVN_G(builtin).row[idx];
  return sk_X509_TRUST_value(KRVN_G(registered), idx - kBuiltinRows);
}

void free_row(X509_TRUST *row) {
  // Built-in rows lack the dynamic flag and are left alone, as they are not heap memory.
  if (row == nullptr || (row->flags & X509_TRUST_DYNAMIC) == 0) return;
  if ((row->flags & X509_TRUST_DYNAMIC_NAME) != 0) KRVN_free(row->name);
  KRVN_free(row);
}

}  // namespace

extern "C" {

int X509_check_trust(X509 *x, int id, int flags) {
  // The default id bypasses the table and its lock, asking for the any-usage entry with the
  // self-signed rule allowed.
  if (id == X509_TRUST_DEFAULT) return trust_by_aux_oid(kAnyEkuNid, x, flags | X509_TRUST_DO_SS_COMPAT);
  X509_TRUST *row = nullptr;
  int (*check)(X509_TRUST *, X509 *, int) = nullptr;
  default_trust_fn fallback = nullptr;
  {
    // The braces end the lock's scope before the check is called; holding it longer would block a
    // check that calls back into the table.
    TableLock held;
    if (!held.ok()) return X509_TRUST_UNTRUSTED;
    row = row_at_locked(index_by_id_locked(id));
    if (row != nullptr)
      check = row->check_trust;
    else
      fallback = KRVN_G(default_trust);
  }
  // The check runs outside the lock: it may be the application's and ask
  // the table itself.
  if (row == nullptr) return fallback == nullptr ? X509_TRUST_UNTRUSTED : krvn_call(fallback, id, x, flags);
  return check == nullptr ? X509_TRUST_UNTRUSTED : krvn_call(check, row, x, flags);
}

int X509_TRUST_get_count(void) {
  TableLock held;
  // If the lock cannot be had, the count covers the built-in rows alone.
  return kBuiltinRows + (held.ok() && KRVN_G(registered) != nullptr ? sk_X509_TRUST_num(KRVN_G(registered)) : 0);
}

X509_TRUST *X509_TRUST_get0(int idx) {
  TableLock held;
  return held.ok() ? row_at_locked(idx) : nullptr;
}

int X509_TRUST_get_by_id(int id) {
  TableLock held;
  return held.ok() ? index_by_id_locked(id) : -1;
}

int X509_TRUST_set(int *t, int trust) {
  // An unknown id leaves *t as it was and queues an error.
  KRVN_RAISE_RETURN_IF(X509_TRUST_get_by_id(trust) < 0, ERR_LIB_X509, X509_R_INVALID_TRUST, 0);
  *t = trust;
  return 1;
}

// Returns the previous function so that a caller can restore it. Setting null makes
// X509_check_trust answer untrusted for ids that have no row.
int (*X509_TRUST_set_default(int (*trust)(int, X509 *, int)))(int, X509 *, int) {
  TableLock held;
  default_trust_fn old = KRVN_G(default_trust);
  if (held.ok()) KRVN_G(default_trust) = trust;
  return old;
}

// A known id, built-in ones included, has its row overwritten in place; an unknown id gets a new
// row at the end of the list.
int X509_TRUST_add(int id, int flags, int (*ck)(X509_TRUST *, X509 *, int), const char *name, int arg1, void *arg2) {
  // The caller cannot claim that a row is heap memory; that flag is set below only for rows
  // allocated here. The name is always a copy, so its flag is always set.
  flags = (flags & ~X509_TRUST_DYNAMIC) | X509_TRUST_DYNAMIC_NAME;
  // Copied before anything changes, so running out of memory leaves the table as it was.
  char *copy = KRVN_strdup(name);
  if (copy == nullptr) return 0;
  TableLock held;
  if (!held.ok()) {
    KRVN_free(copy);
    return 0;
  }
  X509_TRUST *row = row_at_locked(index_by_id_locked(id));
  const bool fresh = row == nullptr;
  if (fresh) {
    row = static_cast<X509_TRUST *>(KRVN_zalloc(sizeof(X509_TRUST)));
    if (row == nullptr) {
      KRVN_free(copy);
      return 0;
    }
    row->flags = X509_TRUST_DYNAMIC;
  }
  // Frees only a name copied by an earlier registration. The first time a built-in row is replaced
  // its name is a literal and the flag is clear, so nothing is freed.
  if ((row->flags & X509_TRUST_DYNAMIC_NAME) != 0) KRVN_free(row->name);
  row->name = copy;
  // Keeps the row's own dynamic bit, on which free_row relies to tell heap rows from built-in
  // ones.
  row->flags = (row->flags & X509_TRUST_DYNAMIC) | flags;
  row->trust = id;
  row->check_trust = ck;
  row->arg1 = arg1;
  row->arg2 = arg2;
  // A replaced row already has its place, and pushing it again would list it twice.
  if (!fresh) return 1;
  if (KRVN_G(registered) == nullptr) KRVN_G(registered) = sk_X509_TRUST_new(row_cmp);
  if (KRVN_G(registered) == nullptr || sk_X509_TRUST_push(KRVN_G(registered), row) == 0) {
    // Both dynamic flags are set by now, so this releases the name copy along with the row.
    free_row(row);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

void X509_TRUST_cleanup(void) {
  TableLock held;
  if (!held.ok()) return;
  sk_X509_TRUST_pop_free(KRVN_G(registered), free_row);
  // Without this reset, later lookups would use the freed list; with it, the next new id starts a
  // fresh one.
  KRVN_G(registered) = nullptr;
}

int X509_TRUST_get_flags(const X509_TRUST *xp) { return xp->flags; }
// The text still belongs to the row: registering the same id again frees a copied name.
char *X509_TRUST_get0_name(const X509_TRUST *xp) { return xp->name; }
int X509_TRUST_get_trust(const X509_TRUST *xp) { return xp->trust; }

}  // extern "C"
