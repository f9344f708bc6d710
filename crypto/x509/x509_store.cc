// The certificate store: a shared, reference-counted cache of certificates
// and lists with its lookups, parameters and callback slots, and the
// searches verification runs against it. Insertions only append; the next
// search that needs order sorts under the write lock, so a bundle costs
// one sort. The lock is never held while a lookup runs.
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// Keeps certificates and lists in one stack ordered by type, then by name, so that entries sharing
// a name form one run once sorted. Additions wrap an item in a counted X509_OBJECT and append it
// under the write lock. A subject search tries this stack, then the lookups in the order they were
// added, and gives its result a reference of its own. The issuer, certificate and list searches
// build on it, then go over the sorted run under the write lock to weigh or collect each
// candidate.
int object_cmp(const X509_OBJECT *const *a, const X509_OBJECT *const *b) {
  const int d = static_cast<int>((*a)->type) - static_cast<int>((*b)->type);
  if (d != 0) return d;
  if ((*a)->type == X509_LU_X509) return X509_subject_name_cmp((*a)->data.x509, (*b)->data.x509);
  if ((*a)->type == X509_LU_CRL) return X509_CRL_cmp((*a)->data.crl, (*b)->data.crl);
  return 0;
}

// Takes the write lock and sorts; false when the lock cannot be had.
bool lock_sorted(X509_STORE *xs) {
  if (CRYPTO_THREAD_write_lock(xs->lock) == 0) return false;
  sk_X509_OBJECT_sort(xs->objs);
  return true;
}

void free_lookup_stack(KORVANE_STACK_OF(X509_LOOKUP) *lookups) {
  for (int i = 0; i < sk_X509_LOOKUP_num(lookups); ++i) {
    X509_LOOKUP *lu = sk_X509_LOOKUP_value(lookups, i);
    // Each lookup is shut down before it is freed.
    X509_LOOKUP_shutdown(lu);
    X509_LOOKUP_free(lu);
  }
  sk_X509_LOOKUP_free(lookups);
}

void free_x509(X509 *x) { X509_free(x); }
void free_crl(X509_CRL *x) { X509_CRL_free(x); }

// The common add of a certificate (type X509_LU_X509) or a list.
int add_object(X509_STORE *xs, X509_LOOKUP_TYPE type, void *data) {
  // A null item is refused before anything is allocated.
  if (data == nullptr) return 0;
  X509_OBJECT *obj = X509_OBJECT_new();
  if (obj == nullptr) return 0;
  obj->type = type;
  obj->data.ptr = data;
  // The entry takes its own reference, so the caller keeps the one it came with and still has to
  // free it.
  if (X509_OBJECT_up_ref_count(obj) == 0) {
    // The count never went up; the entry holds nothing to drop.
    obj->type = X509_LU_NONE;
    X509_OBJECT_free(obj);
    return 0;
  }
  if (CRYPTO_THREAD_write_lock(xs->lock) == 0) {
    X509_OBJECT_free(obj);
    return 0;
  }
  int ret = 1;
  bool inserted = false;
  // An item already in the store counts as success: ret stays 1, nothing is pushed, and the spare
  // entry is freed below together with its reference.
  if (X509_OBJECT_retrieve_match(xs->objs, obj) == nullptr) {
    inserted = sk_X509_OBJECT_push(xs->objs, obj) != 0;
    ret = inserted ? 1 : 0;
  }
  CRYPTO_THREAD_unlock(xs->lock);
  // Freed after the unlock, so the lock is not held while a reference is dropped.
  if (!inserted) X509_OBJECT_free(obj);
  return ret;
}

// The certificate issued cert, by the context's check or, without one,
// by name.
bool issued_by(X509_STORE_CTX *ctx, X509 *cert, X509 *issuer) {
  if (ctx->check_issued != nullptr) return krvn_call(ctx->check_issued, ctx, cert, issuer) != 0;
  return X509_NAME_compare(X509_get0_issuer_name(cert), X509_get0_subject_name(issuer)) == 0;
}

}  // namespace

extern "C" {

X509_STORE *X509_STORE_new(void) {
  // Zeroed memory matters twice: the callback slots start out null, and the failure path can free
  // members that were never created.
  auto *xs = static_cast<X509_STORE *>(KRVN_zalloc(sizeof(X509_STORE)));
  if (xs == nullptr) return nullptr;
  xs->cache = 1;
  xs->references = 1;
  const char *step = nullptr;
  int reason = ERR_R_CRYPTO_LIB;
  // The object stack gets the comparator its sorting needs; the lookup stack has none and keeps
  // the order of insertion.
  if ((xs->objs = sk_X509_OBJECT_new(object_cmp)) == nullptr || (xs->get_cert_methods = sk_X509_LOOKUP_new_null()) == nullptr) {
    // The step text is only tested for null, as the sign that something failed.
    step = "stack";
  } else if ((xs->param = X509_VERIFY_PARAM_new()) == nullptr) {
    step = "param";
    reason = ERR_R_X509_LIB;
  } else if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509_STORE, xs, &xs->ex_data) == 0) {
    step = "ex_data";
  } else if ((xs->lock = CRYPTO_THREAD_lock_new()) == nullptr) {
    step = "lock";
    // The shared cleanup below does not cover the extra data, and this is the only failure that
    // comes after it was set up.
    CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE, xs, &xs->ex_data);
  }
  if (step == nullptr) return xs;
  ERR_raise(ERR_LIB_X509, reason);
  X509_VERIFY_PARAM_free(xs->param);
  sk_X509_LOOKUP_free(xs->get_cert_methods);
  sk_X509_OBJECT_free(xs->objs);
  KRVN_free(xs);
  return nullptr;
}

int X509_STORE_up_ref(X509_STORE *xs) { return krvn::refcount::add(xs->references) > 1 ? 1 : 0; }

// Does nothing until the last reference goes. Lookups are closed first, while the store they point
// back to is still whole.
void X509_STORE_free(X509_STORE *xs) {
  if (xs == nullptr || !krvn::refcount::down_is_last(xs->references)) return;
  free_lookup_stack(xs->get_cert_methods);
  sk_X509_OBJECT_pop_free(xs->objs, X509_OBJECT_free);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE, xs, &xs->ex_data);
  X509_VERIFY_PARAM_free(xs->param);
  CRYPTO_THREAD_lock_free(xs->lock);
  KRVN_free(xs);
}

// This is the same write lock that the adds and searches take themselves, so a caller holding it
// must not call those on this store.
int X509_STORE_lock(X509_STORE *xs) { return CRYPTO_THREAD_write_lock(xs->lock); }
int X509_STORE_unlock(X509_STORE *xs) { return CRYPTO_THREAD_unlock(xs->lock); }

int X509_STORE_set_flags(X509_STORE *xs, unsigned long flags) { return X509_VERIFY_PARAM_set_flags(xs->param, flags); }

// The parameter setter reports no result, so this cannot fail.
int X509_STORE_set_depth(X509_STORE *xs, int depth) {
  X509_VERIFY_PARAM_set_depth(xs->param, depth);
  return 1;
}

int X509_STORE_set_purpose(X509_STORE *xs, int purpose) { return X509_VERIFY_PARAM_set_purpose(xs->param, purpose); }
int X509_STORE_set_trust(X509_STORE *xs, int trust) { return X509_VERIFY_PARAM_set_trust(xs->param, trust); }
int X509_STORE_set1_param(X509_STORE *xs, const X509_VERIFY_PARAM *pm) { return X509_VERIFY_PARAM_set1(xs->param, pm); }
X509_VERIFY_PARAM *X509_STORE_get0_param(const X509_STORE *xs) { return xs->param; }

int X509_STORE_set_ex_data(X509_STORE *xs, int idx, void *data) { return CRYPTO_set_ex_data(&xs->ex_data, idx, data); }
void *X509_STORE_get_ex_data(const X509_STORE *xs, int idx) { return CRYPTO_get_ex_data(&xs->ex_data, idx); }

// Generates a plain setter and getter for one callback slot. Neither takes the lock, so callbacks
// should be in place before threads share the store.
#define KRVN_STORE_SLOT_(slot, type)                                            \
  void X509_STORE_set_##slot(X509_STORE *xs, type fn) { xs->slot = fn; }        \
  type X509_STORE_get_##slot(const X509_STORE *xs) { return xs->slot; }

KRVN_STORE_SLOT_(verify, X509_STORE_CTX_verify_fn)
KRVN_STORE_SLOT_(verify_cb, X509_STORE_CTX_verify_cb)
KRVN_STORE_SLOT_(get_issuer, X509_STORE_CTX_get_issuer_fn)
KRVN_STORE_SLOT_(check_issued, X509_STORE_CTX_check_issued_fn)
KRVN_STORE_SLOT_(check_revocation, X509_STORE_CTX_check_revocation_fn)
KRVN_STORE_SLOT_(get_crl, X509_STORE_CTX_get_crl_fn)
KRVN_STORE_SLOT_(check_crl, X509_STORE_CTX_check_crl_fn)
KRVN_STORE_SLOT_(cert_crl, X509_STORE_CTX_cert_crl_fn)
KRVN_STORE_SLOT_(check_policy, X509_STORE_CTX_check_policy_fn)
KRVN_STORE_SLOT_(lookup_certs, X509_STORE_CTX_lookup_certs_fn)
KRVN_STORE_SLOT_(lookup_crls, X509_STORE_CTX_lookup_crls_fn)
KRVN_STORE_SLOT_(cleanup, X509_STORE_CTX_cleanup_fn)

KORVANE_STACK_OF(X509_OBJECT) *X509_STORE_get0_objects(const X509_STORE *xs) { return xs->objs; }

// Returns a new stack of new entries, each sharing the certificate or list of the original. The
// caller frees the stack and its entries, and later additions to the store do not appear in it.
KORVANE_STACK_OF(X509_OBJECT) *X509_STORE_get1_objects(X509_STORE *xs) {
  KRVN_RAISE_RETURN_IF(xs == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (CRYPTO_THREAD_read_lock(xs->lock) == 0) return nullptr;
  // The copy gets the same comparator, so it can be sorted and searched like the store's own
  // stack.
  KORVANE_STACK_OF(X509_OBJECT) *copy = sk_X509_OBJECT_new(object_cmp);
  for (int i = 0; copy != nullptr && i < sk_X509_OBJECT_num(xs->objs); ++i) {
    const X509_OBJECT *src = sk_X509_OBJECT_value(xs->objs, i);
    X509_OBJECT *obj = X509_OBJECT_new();
    if (obj != nullptr) {
      obj->type = src->type;
      obj->data = src->data;
      X509_OBJECT_up_ref_count(obj);
    }
    // One failure discards the whole copy; the loop then ends because copy is null, and the unlock
    // below still runs.
    if (obj == nullptr || sk_X509_OBJECT_push(copy, obj) == 0) {
      X509_OBJECT_free(obj);
      sk_X509_OBJECT_pop_free(copy, X509_OBJECT_free);
      copy = nullptr;
    }
  }
  CRYPTO_THREAD_unlock(xs->lock);
  return copy;
}

// Collects the certificates in subject order, each with an added reference. Null means failure,
// while a store without certificates gives an empty stack.
KORVANE_STACK_OF(X509) *X509_STORE_get1_all_certs(X509_STORE *xs) {
  KRVN_RAISE_RETURN_IF(xs == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  if (certs == nullptr) return nullptr;
  if (!lock_sorted(xs)) {
    sk_X509_free(certs);
    return nullptr;
  }
  for (int i = 0; i < sk_X509_OBJECT_num(xs->objs); ++i) {
    X509 *cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(xs->objs, i));
    // Entries that hold lists yield no certificate and are passed over.
    if (cert != nullptr && X509_add_cert(certs, cert, X509_ADD_FLAG_UP_REF) == 0) {
      CRYPTO_THREAD_unlock(xs->lock);
      sk_X509_pop_free(certs, free_x509);
      return nullptr;
    }
  }
  CRYPTO_THREAD_unlock(xs->lock);
  return certs;
}

int X509_STORE_add_cert(X509_STORE *xs, X509 *x) {
  KRVN_RAISE_RETURN_IF(add_object(xs, X509_LU_X509, x) == 0, ERR_LIB_X509, ERR_R_X509_LIB, 0);
  return 1;
}

int X509_STORE_add_crl(X509_STORE *xs, X509_CRL *x) {
  KRVN_RAISE_RETURN_IF(add_object(xs, X509_LU_CRL, x) == 0, ERR_LIB_X509, ERR_R_X509_LIB, 0);
  return 1;
}

// Gives one lookup per method: asking again with the same method returns the existing one. The
// store owns the result, so the caller must not free it.
X509_LOOKUP *X509_STORE_add_lookup(X509_STORE *xs, X509_LOOKUP_METHOD *m) {
  for (int i = 0; i < sk_X509_LOOKUP_num(xs->get_cert_methods); ++i) {
    X509_LOOKUP *lu = sk_X509_LOOKUP_value(xs->get_cert_methods, i);
    if (lu->method == m) return lu;
  }
  X509_LOOKUP *lu = X509_LOOKUP_new(m);
  KRVN_RAISE_RETURN_IF(lu == nullptr, ERR_LIB_X509, ERR_R_X509_LIB, nullptr);
  // A plain back pointer that takes no reference, as a counted one would keep the store alive for
  // good.
  lu->store_ctx = xs;
  if (sk_X509_LOOKUP_push(xs->get_cert_methods, lu) == 0) {
    X509_LOOKUP_free(lu);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, nullptr);
  }
  return lu;
}

// ---- searches ----

X509_STORE *X509_STORE_CTX_get0_store(const X509_STORE_CTX *ctx) { return ctx->store; }

// Returns 1 with a reference in ret that the caller must drop, 0 when nothing is found, there is
// no store or the lock fails, and -1 on an error. ret is written only on success.
int krvn_x509_store_ctx_get_by_subject(const X509_STORE_CTX *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                       X509_OBJECT *ret) {
  X509_STORE *xs = ctx->store;
  if (xs == nullptr) return 0;
  if (CRYPTO_THREAD_read_lock(xs->lock) == 0) return 0;
  // Searching needs order, and sorting needs the write lock, so the read lock is given up first.
  // Either way one lock is held afterwards, and the one unlock below serves both cases.
  if (sk_X509_OBJECT_is_sorted(xs->objs) == 0) {
    CRYPTO_THREAD_unlock(xs->lock);
    if (!lock_sorted(xs)) return 0;
  }
  X509_OBJECT *cached = X509_OBJECT_retrieve_by_subject(xs->objs, type, name);
  X509_OBJECT found{};
  // The entry is copied out while the lock is held, so the lookups below can run without it.
  if (cached != nullptr) found = *cached;
  CRYPTO_THREAD_unlock(xs->lock);
  // Lists are always asked for afresh, so that one published later is
  // read even when an older one is cached.
  if (cached == nullptr || type == X509_LU_CRL) {
    X509_OBJECT local{};
    for (int i = 0; i < sk_X509_LOOKUP_num(xs->get_cert_methods); ++i) {
      X509_LOOKUP *lu = sk_X509_LOOKUP_value(xs->get_cert_methods, i);
      if (lu->skip != 0) continue;
      if (lu->method == nullptr) return -1;
      if (X509_LOOKUP_by_subject_ex(lu, type, name, &local, ctx->libctx, ctx->propq) != 0) {
        // A lookup's answer replaces a cached list. If no lookup has one, the cached list copied
        // earlier stays the result.
        found = local;
        cached = &found;
        break;
      }
    }
    if (cached == nullptr) return 0;
  }
  // One reference is taken here for the caller, whether the entry came from the cache or from a
  // lookup.
  if (X509_OBJECT_up_ref_count(&found) == 0) return -1;
  ret->type = found.type;
  ret->data = found.data;
  return 1;
}

// Folds an error (-1) into 0, so callers of this form cannot tell it from a name that was not
// found.
int X509_STORE_CTX_get_by_subject(const X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                  X509_OBJECT *ret) {
  return krvn_x509_store_ctx_get_by_subject(vs, type, name, ret) == 1 ? 1 : 0;
}

// The returned entry belongs to the caller, and freeing it also drops the reference to its
// certificate or list.
X509_OBJECT *X509_STORE_CTX_get_obj_by_subject(X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name) {
  X509_OBJECT *ret = X509_OBJECT_new();
  if (ret == nullptr) return nullptr;
  if (X509_STORE_CTX_get_by_subject(vs, type, name, ret) == 0) {
    X509_OBJECT_free(ret);
    return nullptr;
  }
  return ret;
}

// Finds an issuer for x, preferring one within its validity period. Returns 1 with a reference in
// issuer, 0 when none fits, and a negative value on an error. A result of 1 can also come with a
// certificate outside its period, if no better one exists.
int X509_STORE_CTX_get1_issuer(X509 **issuer, X509_STORE_CTX *ctx, X509 *x) {
  X509_OBJECT *tmp = X509_OBJECT_new();
  if (tmp == nullptr) return -1;
  *issuer = nullptr;
  const X509_NAME *name = X509_get0_issuer_name(x);
  // Besides giving a first candidate, this lets the lookups bring certificates of that name into
  // the store for the scan below.
  const int r = krvn_x509_store_ctx_get_by_subject(ctx, X509_LU_X509, name, tmp);
  if (r != 1) {
    X509_OBJECT_free(tmp);
    return r;
  }
  X509 *found = tmp->data.x509;
  if (issued_by(ctx, x, found) && krvn_x509_check_cert_time(ctx, found, -1) != 0) {
    *issuer = found;
    // The reference moves from the entry to the caller. Emptying the entry first keeps the free
    // below from dropping it.
    tmp->type = X509_LU_NONE;
    tmp->data.ptr = nullptr;
    X509_OBJECT_free(tmp);
    return 1;
  }
  X509_OBJECT_free(tmp);
  X509_STORE *xs = ctx->store;
  // The first candidate did not fit, so every stored certificate of that name is tried under the
  // write lock.
  if (xs == nullptr || !lock_sorted(xs)) return 0;
  int num = 0;
  const int first = krvn_x509_object_idx_run(xs->objs, X509_LU_X509, name, &num);
  int ret = 0;
  // A negative first means that the name has no run. The context's check_issued callback runs here
  // with the lock held, so it must not search or add to this store.
  for (int i = first; first >= 0 && i < first + num; ++i) {
    X509 *cand = sk_X509_OBJECT_value(xs->objs, i)->data.x509;
    if (!issued_by(ctx, x, cand)) continue;
    ret = 1;
    if (krvn_x509_check_cert_time(ctx, cand, -1) != 0) {
      *issuer = cand;
      break;
    }
    // Among candidates outside their period, the latest end wins: one that expired 90 days ago
    // gives way to one that expired 10 days ago, and a currently valid one found later replaces
    // both and ends the loop.
    if (*issuer == nullptr || ASN1_TIME_compare(X509_get0_notAfter(cand), X509_get0_notAfter(*issuer)) > 0)
      *issuer = cand;
  }
  // Until this point the choice is borrowed from the store, so its reference is taken before the
  // lock is released.
  if (*issuer != nullptr && X509_add_ref(*issuer) == 0) {
    *issuer = nullptr;
    ret = -1;
  }
  CRYPTO_THREAD_unlock(xs->lock);
  return ret;
}

// Collects the stored certificates with subject nm, each with an added reference. An empty stack
// means there are none; null means failure.
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get1_certs(X509_STORE_CTX *ctx, const X509_NAME *nm) {
  X509_STORE *xs = ctx->store;
  if (xs == nullptr) return sk_X509_new_null();
  if (!lock_sorted(xs)) return nullptr;
  int num = 0;
  int first = krvn_x509_object_idx_run(xs->objs, X509_LU_X509, nm, &num);
  if (first < 0) {
    CRYPTO_THREAD_unlock(xs->lock);
    X509_OBJECT tmp{};
    // Runs the lookups for what they may add to the store. The certificate returned is dropped at
    // once, as the result is gathered from the stack afterwards.
    const int r = krvn_x509_store_ctx_get_by_subject(ctx, X509_LU_X509, nm, &tmp);
    if (r == 1) X509_free(tmp.data.x509);
    if (r == 0) return sk_X509_new_null();
    if (r < 0 || !lock_sorted(xs)) return nullptr;
    // The stack may have grown and been sorted again meanwhile, so the earlier position is of no
    // use.
    first = krvn_x509_object_idx_run(xs->objs, X509_LU_X509, nm, &num);
    if (first < 0) {
      CRYPTO_THREAD_unlock(xs->lock);
      return sk_X509_new_null();
    }
  }
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  for (int i = first; certs != nullptr && i < first + num; ++i) {
    // The added reference keeps each certificate alive for the caller after the lock is released.
    if (X509_add_cert(certs, sk_X509_OBJECT_value(xs->objs, i)->data.x509, X509_ADD_FLAG_UP_REF) == 0) {
      sk_X509_pop_free(certs, free_x509);
      certs = nullptr;
    }
  }
  CRYPTO_THREAD_unlock(xs->lock);
  return certs;
}

// Collects the stored lists issued under nm, each with an added reference. Unlike the certificate
// search, it asks the lookups first even if the store already has some, so newer lists can be
// included.
KORVANE_STACK_OF(X509_CRL) *X509_STORE_CTX_get1_crls(const X509_STORE_CTX *ctx, const X509_NAME *nm) {
  KORVANE_STACK_OF(X509_CRL) *crls = sk_X509_CRL_new_null();
  if (crls == nullptr) return nullptr;
  X509_OBJECT tmp{};
  const int r = krvn_x509_store_ctx_get_by_subject(ctx, X509_LU_CRL, nm, &tmp);
  // Only the outcome of the search matters here, so its reference is given back.
  if (r == 1) X509_CRL_free(tmp.data.crl);
  if (r < 0) {
    sk_X509_CRL_free(crls);
    return nullptr;
  }
  if (r == 0) return crls;
  // The store cannot be null here: without one the search above gives 0, and the function has
  // already returned.
  X509_STORE *xs = ctx->store;
  if (!lock_sorted(xs)) {
    sk_X509_CRL_free(crls);
    return nullptr;
  }
  int num = 0;
  const int first = krvn_x509_object_idx_run(xs->objs, X509_LU_CRL, nm, &num);
  // A lookup may answer without adding to the store; first is then negative and the stack stays
  // empty.
  for (int i = first; first >= 0 && i < first + num; ++i) {
    X509_CRL *crl = sk_X509_OBJECT_value(xs->objs, i)->data.crl;
    if (X509_CRL_add_ref(crl) == 0 || sk_X509_CRL_push(crls, crl) == 0) {
      CRYPTO_THREAD_unlock(xs->lock);
      X509_CRL_free(crl);
      sk_X509_CRL_pop_free(crls, free_crl);
      return nullptr;
    }
  }
  CRYPTO_THREAD_unlock(xs->lock);
  return crls;
}

}  // extern "C"
