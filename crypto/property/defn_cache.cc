// The per-context cache of parsed definitions, so that every distinct
// definition text is parsed once and its list shared, and the context's
// global query.
#include <cstring>

#include "include/internal/lib_ctx.h"
#include "include/internal/property.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/lhash.h"

namespace {

// Maps definition text to its parsed list in a hash table held by the library context, and keeps
// that context's global query list and mirroring flag beside it. A lookup takes the context's read
// lock and a store or delete its write lock. Callers look up first, parse on a miss, then offer
// the result, which may be exchanged for a list already cached. Cached lists belong to the table,
// so callers only borrow them.
struct PROPERTY_DEFN_ELEM {
  // Points at body in a stored entry, but at the caller's text in a lookup key.
  const char *prop;
  KRVN_PROPERTY_LIST *defn;
  char body[1];
};

}  // namespace

KRVN_DEFINE_LHASH_OF(PROPERTY_DEFN_ELEM)

struct krvn_property_defns_st {
  KORVANE_LHASH_OF(PROPERTY_DEFN_ELEM) *table;
};

namespace {

uint32_t defn_hash(const PROPERTY_DEFN_ELEM *a) { return KORVANE_LH_strhash(a->prop); }
int defn_cmp(const PROPERTY_DEFN_ELEM *a, const PROPERTY_DEFN_ELEM *b) { return std::strcmp(a->prop, b->prop); }
// The text lies in the same block as the entry, so one free releases both.
void defn_free(PROPERTY_DEFN_ELEM *elem) {
  krvn_property_free(elem->defn);
  KRVN_free(elem);
}

KORVANE_LHASH_OF(PROPERTY_DEFN_ELEM) *cache_of(KRVN_LIB_CTX *ctx) {
  auto *d = static_cast<KRVN_PROPERTY_DEFNS *>(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_PROPERTY_DEFN_INDEX));
  return d != nullptr ? d->table : nullptr;
}

KRVN_GLOBAL_PROPERTIES *globals_of(KRVN_LIB_CTX *ctx) {
  return static_cast<KRVN_GLOBAL_PROPERTIES *>(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_GLOBAL_PROPERTIES));
}

}  // namespace

extern "C" {

void *krvn_property_defns_new(KRVN_LIB_CTX *) {
  auto *d = static_cast<KRVN_PROPERTY_DEFNS *>(KRVN_zalloc(sizeof(KRVN_PROPERTY_DEFNS)));
  if (d == nullptr) return nullptr;
  if ((d->table = lh_PROPERTY_DEFN_ELEM_new(defn_hash, defn_cmp)) == nullptr) {
    KRVN_free(d);
    return nullptr;
  }
  return d;
}

void krvn_property_defns_free(void *vproperty_defns) {
  auto *d = static_cast<KRVN_PROPERTY_DEFNS *>(vproperty_defns);
  if (d == nullptr) return;
  // Entries go first, since only the table leads to them.
  lh_PROPERTY_DEFN_ELEM_doall(d->table, defn_free);
  lh_PROPERTY_DEFN_ELEM_free(d->table);
  KRVN_free(d);
}

// Null means a miss, a null text, no cache or a failed lock; definition_of in the method store
// then parses. The list is used after the lock is dropped, so it lasts only as long as its entry.
KRVN_PROPERTY_LIST *krvn_prop_defn_get(KRVN_LIB_CTX *ctx, const char *prop) {
  KORVANE_LHASH_OF(PROPERTY_DEFN_ELEM) *t = cache_of(ctx);
  if (t == nullptr || prop == nullptr || krvn_lib_ctx_read_lock(ctx) == 0) return nullptr;
  PROPERTY_DEFN_ELEM key;
  key.prop = prop;
  PROPERTY_DEFN_ELEM *r = lh_PROPERTY_DEFN_ELEM_retrieve(t, &key);
  krvn_lib_ctx_unlock(ctx);
  return r != nullptr ? r->defn : nullptr;
}

// On success with a list, *pl is the cached one and no longer the caller's to free; on 0 the
// caller still owns it. A null pl deletes the entry, and succeeds even if there was none.
int krvn_prop_defn_set(KRVN_LIB_CTX *ctx, const char *prop, KRVN_PROPERTY_LIST **pl) {
  if (prop == nullptr) return 1;
  KORVANE_LHASH_OF(PROPERTY_DEFN_ELEM) *t = cache_of(ctx);
  if (t == nullptr || krvn_lib_ctx_write_lock(ctx) == 0) return 0;
  PROPERTY_DEFN_ELEM key;
  key.prop = prop;
  int res = 1;
  if (pl == nullptr) {
    if (PROPERTY_DEFN_ELEM *old = lh_PROPERTY_DEFN_ELEM_delete(t, &key); old != nullptr) defn_free(old);
  } else if (PROPERTY_DEFN_ELEM *old = lh_PROPERTY_DEFN_ELEM_retrieve(t, &key); old != nullptr) {
    // Someone cached the same text meanwhile: theirs is the list all share.
    krvn_property_free(*pl);
    *pl = old->defn;
  } else {
    const size_t len = std::strlen(prop);
    // body already counts one byte, which holds the terminator: a text of 8 characters adds 8 and
    // copies 9.
    auto *p = static_cast<PROPERTY_DEFN_ELEM *>(KRVN_malloc(static_cast<uint32_t>(sizeof(PROPERTY_DEFN_ELEM) + len)));
    res = 0;
    if (p != nullptr) {
      std::memcpy(p->body, prop, len + 1);
      p->prop = p->body;
      p->defn = *pl;
      lh_PROPERTY_DEFN_ELEM_insert(t, p);
      // A failed insert frees the entry alone, not its list, because the caller frees that on 0.
      if (lh_PROPERTY_DEFN_ELEM_error(t) == 0)
        res = 1;
      else
        KRVN_free(p);
    }
  }
  krvn_lib_ctx_unlock(ctx);
  return res;
}

// Zeroed memory means no global query and mirroring not stopped.
void *krvn_ctx_global_properties_new(KRVN_LIB_CTX *) { return KRVN_zalloc(sizeof(KRVN_GLOBAL_PROPERTIES)); }

void krvn_ctx_global_properties_free(void *vglobp) {
  auto *g = static_cast<KRVN_GLOBAL_PROPERTIES *>(vglobp);
  if (g == nullptr) return;
  krvn_property_free(g->list);
  KRVN_free(g);
}

// Gives the address of the list pointer, so a caller can replace the list as well as read it.
KRVN_PROPERTY_LIST **krvn_ctx_global_properties(KRVN_LIB_CTX *ctx, int loadconfig) {
  if (loadconfig != 0 && KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr) == 0) return nullptr;
  KRVN_GLOBAL_PROPERTIES *g = globals_of(ctx);
  return g != nullptr ? &g->list : nullptr;
}

int krvn_global_properties_no_mirrored(KRVN_LIB_CTX *ctx) {
  KRVN_GLOBAL_PROPERTIES *g = globals_of(ctx);
  return g != nullptr && g->no_mirrored ? 1 : 0;
}

void krvn_global_properties_stop_mirroring(KRVN_LIB_CTX *ctx) {
  if (KRVN_GLOBAL_PROPERTIES *g = globals_of(ctx); g != nullptr) g->no_mirrored = 1;
}

}  // extern "C"
