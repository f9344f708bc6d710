// The name table: names of digests, ciphers and other method kinds with
// their aliases, one table per opener. Names and data are borrowed from the
// caller; the table owns only its entry records.
#include <string.h>

#include "include/internal/lh_strhash.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lhash.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

// An alias chain longer than this is treated as a loop.
constexpr int kMaxAliasHops = 10;

struct NameFuncs {
  uint32_t (*hash_func)(const char *);
  int (*cmp_func)(const char *, const char *);
  void (*free_func)(const char *, int, const char *);
};

KRVN_GLOBAL(static, KORVANE_LHASH *, names_lh, nullptr);
KRVN_GLOBAL(static, KORVANE_STACK *, name_funcs_stack, nullptr);
KRVN_GLOBAL(static, int32_t, names_type_num, OBJ_NAME_TYPE_NUM);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, names_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, names_once, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int32_t, names_init_ok, 0);
KRVN_GLOBAL(static, int32_t, names_free_type, 0);

int default_cmp(const char *a, const char *b) { return KORVANE_strcasecmp(a, b); }
uint32_t default_hash(const char *c) { return krvn_lh_strcasehash(c); }

// The functions of a type, when the type has registered ones.
const NameFuncs *funcs_of(int32_t type) {
  KORVANE_STACK *st = KRVN_G(name_funcs_stack);
  if (st == nullptr || type < 0 || type >= KORVANE_sk_num(st)) return nullptr;
  return static_cast<const NameFuncs *>(KORVANE_sk_value(st, type));
}

uint32_t entry_hash(const void *item) {
  const OBJ_NAME *a = static_cast<const OBJ_NAME *>(item);
  const NameFuncs *f = funcs_of(a->type);
  uint32_t h = f != nullptr ? krvn_call(f->hash_func, a->name) : krvn_lh_strcasehash(a->name);
  return h ^ static_cast<uint32_t>(a->type);
}

int entry_cmp(const void *item, const void *key) {
  const OBJ_NAME *a = static_cast<const OBJ_NAME *>(item);
  const OBJ_NAME *b = static_cast<const OBJ_NAME *>(key);
  int32_t d = a->type - b->type;
  if (d != 0) return d;
  const NameFuncs *f = funcs_of(a->type);
  return f != nullptr ? krvn_call(f->cmp_func, a->name, b->name) : KORVANE_strcasecmp(a->name, b->name);
}

void make_table(void) {
  KRVN_G(names_lock) = CRYPTO_THREAD_lock_new();
  if (KRVN_G(names_lock) == nullptr) return;
  KRVN_G(names_lh) = KORVANE_LH_new(entry_hash, entry_cmp);
  if (KRVN_G(names_lh) == nullptr) {
    CRYPTO_THREAD_lock_free(KRVN_G(names_lock));
    KRVN_G(names_lock) = nullptr;
    return;
  }
  KRVN_G(names_init_ok) = 1;
}

// Hands a replaced or removed entry to its type's free function.
void release_entry(OBJ_NAME *old) {
  const NameFuncs *f = funcs_of(old->type);
  if (f != nullptr && f->free_func != nullptr) krvn_call(f->free_func, old->name, old->type, old->data);
  KRVN_free(old);
}

// The table's clean-up runs inside the toolkit's, when a new start is
// refused, so it removes entries without starting the toolkit again.
int remove_name(const char *name, int type) {
  if (!CRYPTO_THREAD_write_lock(KRVN_G(names_lock))) return 0;
  OBJ_NAME key = {type & ~OBJ_NAME_ALIAS, 0, name, nullptr};
  OBJ_NAME *ret = static_cast<OBJ_NAME *>(KORVANE_LH_delete(KRVN_G(names_lh), &key));
  int ok = 0;
  if (ret != nullptr) {
    release_entry(ret);
    ok = 1;
  }
  CRYPTO_THREAD_unlock(KRVN_G(names_lock));
  return ok;
}

}  // namespace

extern "C" {

int OBJ_NAME_init(void) {
  // Started toolkit, so that its clean-up ends the table.
  if (KORVANE_init_crypto(0, nullptr) == 0) return 0;
  if (CRYPTO_THREAD_run_once(&KRVN_G(names_once), make_table) == 0) return 0;
  return KRVN_G(names_init_ok) != 0 && KRVN_G(names_lh) != nullptr ? 1 : 0;
}

int OBJ_NAME_new_index(uint32_t (*hash_func)(const char *),
                       int (*cmp_func)(const char *, const char *),
                       void (*free_func)(const char *, int, const char *)) {
  if (!OBJ_NAME_init()) return 0;
  if (!CRYPTO_THREAD_write_lock(KRVN_G(names_lock))) return 0;
  int ret = 0;
  if (KRVN_G(name_funcs_stack) == nullptr) KRVN_G(name_funcs_stack) = KORVANE_sk_new_null();
  if (KRVN_G(name_funcs_stack) != nullptr) {
    int32_t t = KRVN_G(names_type_num)++;
    bool ok = true;
    while (ok && KORVANE_sk_num(KRVN_G(name_funcs_stack)) < KRVN_G(names_type_num)) {
      NameFuncs *nf = static_cast<NameFuncs *>(KRVN_zalloc(sizeof(NameFuncs)));
      if (nf == nullptr) {
        ok = false;
        break;
      }
      nf->hash_func = default_hash;
      nf->cmp_func = default_cmp;
      if (KORVANE_sk_push(KRVN_G(name_funcs_stack), nf) == 0) {
        ERR_raise(ERR_LIB_OBJ, ERR_R_CRYPTO_LIB);
        KRVN_free(nf);
        ok = false;
      }
    }
    if (ok) {
      NameFuncs *nf = static_cast<NameFuncs *>(KORVANE_sk_value(KRVN_G(name_funcs_stack), t));
      if (hash_func != nullptr) nf->hash_func = hash_func;
      if (cmp_func != nullptr) nf->cmp_func = cmp_func;
      if (free_func != nullptr) nf->free_func = free_func;
      ret = t;
    }
  }
  CRYPTO_THREAD_unlock(KRVN_G(names_lock));
  return ret;
}

const char *OBJ_NAME_get(const char *name, int type) {
  if (name == nullptr || !OBJ_NAME_init()) return nullptr;
  if (!CRYPTO_THREAD_read_lock(KRVN_G(names_lock))) return nullptr;
  const int alias = type & OBJ_NAME_ALIAS;
  OBJ_NAME key = {type & ~OBJ_NAME_ALIAS, 0, name, nullptr};
  const char *value = nullptr;
  for (int hops = 0;; ++hops) {
    const OBJ_NAME *ret = static_cast<const OBJ_NAME *>(KORVANE_LH_retrieve(KRVN_G(names_lh), &key));
    if (ret == nullptr) break;
    if (ret->alias != 0 && alias == 0) {
      if (hops >= kMaxAliasHops) break;
      key.name = ret->data;
      continue;
    }
    value = ret->data;
    break;
  }
  CRYPTO_THREAD_unlock(KRVN_G(names_lock));
  return value;
}

int OBJ_NAME_add(const char *name, int type, const char *data) {
  if (!OBJ_NAME_init()) return 0;
  const int32_t alias = type & OBJ_NAME_ALIAS;
  OBJ_NAME *onp = static_cast<OBJ_NAME *>(KRVN_malloc(sizeof(OBJ_NAME)));
  if (onp == nullptr) return 0;
  onp->name = name;
  onp->alias = alias;
  onp->type = type & ~OBJ_NAME_ALIAS;
  onp->data = data;
  if (!CRYPTO_THREAD_write_lock(KRVN_G(names_lock))) {
    KRVN_free(onp);
    return 0;
  }
  int ok = 1;
  OBJ_NAME *old = static_cast<OBJ_NAME *>(KORVANE_LH_insert(KRVN_G(names_lh), onp));
  if (old != nullptr) {
    release_entry(old);
  } else if (KORVANE_LH_error(KRVN_G(names_lh))) {
    KRVN_free(onp);
    ok = 0;
  }
  CRYPTO_THREAD_unlock(KRVN_G(names_lock));
  return ok;
}

int OBJ_NAME_remove(const char *name, int type) {
  if (!OBJ_NAME_init()) return 0;
  return remove_name(name, type);
}

}  // extern "C"

namespace {

struct DoAllArg {
  int32_t type;
  void (*fn)(const OBJ_NAME *, void *);
  void *arg;
};

void do_all_one(void *item, void *arg) {
  const OBJ_NAME *name = static_cast<const OBJ_NAME *>(item);
  const DoAllArg *d = static_cast<const DoAllArg *>(arg);
  if (name->type == d->type) krvn_call(d->fn, name, d->arg);
}

struct Collected {
  const OBJ_NAME **names;
  int32_t n;
};

void collect_one(const OBJ_NAME *name, void *arg) {
  Collected *c = static_cast<Collected *>(arg);
  c->names[c->n++] = name;
}

int name_order(const OBJ_NAME *a, const OBJ_NAME *b) { return strcmp(a->name, b->name); }

// Quick sort by byte-wise name; the array is small (one method kind).
void sort_names(const OBJ_NAME **v, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const OBJ_NAME *pivot = v[lo + (hi - lo) / 2];
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (name_order(v[i], pivot) < 0) ++i;
      while (name_order(v[j], pivot) > 0) --j;
      if (i <= j) {
        const OBJ_NAME *t = v[i];
        v[i++] = v[j];
        v[j--] = t;
      }
    }
    // Recurse into the smaller side so the depth stays logarithmic.
    if (j - lo < hi - i) {
      sort_names(v, lo, j);
      lo = i;
    } else {
      sort_names(v, i, hi);
      hi = j;
    }
  }
}

void cleanup_one(void *item) {
  const OBJ_NAME *name = static_cast<const OBJ_NAME *>(item);
  if (KRVN_G(names_free_type) < 0 || name->type == KRVN_G(names_free_type))
    remove_name(name->name, name->type);
}

void free_funcs(void *p) { KRVN_free(p); }

}  // namespace

extern "C" {

void OBJ_NAME_do_all(int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg) {
  DoAllArg d = {type, fn, arg};
  KORVANE_LH_doall_arg(KRVN_G(names_lh), do_all_one, &d);
}

void OBJ_NAME_do_all_sorted(int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg) {
  uint32_t total = KRVN_G(names_lh) != nullptr ? KORVANE_LH_num_items(KRVN_G(names_lh)) : 0;
  Collected c = {static_cast<const OBJ_NAME **>(KRVN_malloc(sizeof(OBJ_NAME *) * (total + 1))), 0};
  if (c.names == nullptr) return;
  OBJ_NAME_do_all(type, collect_one, &c);
  if (c.n > 1) sort_names(c.names, 0, c.n - 1);
  for (int32_t i = 0; i < c.n; ++i) krvn_call(fn, c.names[i], arg);
  KRVN_free(c.names);
}

void OBJ_NAME_cleanup(int type) {
  KORVANE_LHASH *lh = KRVN_G(names_lh);
  if (lh == nullptr) return;
  KRVN_G(names_free_type) = type;
  uint32_t down_load = KORVANE_LH_get_down_load(lh);
  KORVANE_LH_set_down_load(lh, 0);
  KORVANE_LH_doall(lh, cleanup_one);
  if (type >= 0) {
    KORVANE_LH_set_down_load(lh, down_load);
    return;
  }
  KORVANE_LH_free(lh);
  KORVANE_sk_pop_free(KRVN_G(name_funcs_stack), free_funcs);
  CRYPTO_THREAD_lock_free(KRVN_G(names_lock));
  KRVN_G(names_lh) = nullptr;
  KRVN_G(name_funcs_stack) = nullptr;
  KRVN_G(names_lock) = nullptr;
}

}  // extern "C"
