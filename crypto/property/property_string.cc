// Interning of property names and values: each text gets the next small
// number of its kind, per library context, for the life of the context.
#include <cstring>

#include "include/internal/lib_ctx.h"
#include "include/internal/property.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/lhash.h"
#include "include/korvane/stack.h"

namespace {

struct PROPERTY_STRING {
  const char *s;
  KRVN_PROPERTY_IDX idx;
  char body[1];
};

}  // namespace

KRVN_DEFINE_LHASH_OF(PROPERTY_STRING)

struct krvn_property_string_data_st {
  CRYPTO_RWLOCK *lock;
  KORVANE_LHASH_OF(PROPERTY_STRING) *prop_names;
  KORVANE_LHASH_OF(PROPERTY_STRING) *prop_values;
  KRVN_PROPERTY_IDX prop_name_idx;
  KRVN_PROPERTY_IDX prop_value_idx;
  KORVANE_STACK *prop_namelist;  // the text of index i is element i-1
  KORVANE_STACK *prop_valuelist;
};

namespace {

uint32_t property_hash(const PROPERTY_STRING *a) { return KORVANE_LH_strhash(a->s); }
int property_cmp(const PROPERTY_STRING *a, const PROPERTY_STRING *b) { return std::strcmp(a->s, b->s); }
void property_free(PROPERTY_STRING *ps) { KRVN_free(ps); }

void free_table(KORVANE_LHASH_OF(PROPERTY_STRING) *t) {
  if (t == nullptr) return;
  lh_PROPERTY_STRING_doall(t, property_free);
  lh_PROPERTY_STRING_free(t);
}

PROPERTY_STRING *new_property_string(const char *s, KRVN_PROPERTY_IDX idx) {
  const size_t l = std::strlen(s);
  auto *ps = static_cast<PROPERTY_STRING *>(KRVN_malloc(static_cast<uint32_t>(sizeof(PROPERTY_STRING) + l)));
  if (ps == nullptr) return nullptr;
  std::memcpy(ps->body, s, l + 1);
  ps->s = ps->body;
  ps->idx = idx;
  return ps;
}

KRVN_PROPERTY_STRING_DATA *store_of(KRVN_LIB_CTX *ctx) {
  return static_cast<KRVN_PROPERTY_STRING_DATA *>(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_PROPERTY_STRING_INDEX));
}

}  // namespace

extern "C" {

void krvn_property_string_data_free(void *vpropdata) {
  auto *d = static_cast<KRVN_PROPERTY_STRING_DATA *>(vpropdata);
  if (d == nullptr) return;
  CRYPTO_THREAD_lock_free(d->lock);
  free_table(d->prop_names);
  free_table(d->prop_values);
  KORVANE_sk_free(d->prop_namelist);
  KORVANE_sk_free(d->prop_valuelist);
  KRVN_free(d);
}

void *krvn_property_string_data_new(KRVN_LIB_CTX *) {
  auto *d = static_cast<KRVN_PROPERTY_STRING_DATA *>(KRVN_zalloc(sizeof(KRVN_PROPERTY_STRING_DATA)));
  if (d == nullptr) return nullptr;
  d->prop_names = lh_PROPERTY_STRING_new(property_hash, property_cmp);
  d->prop_values = lh_PROPERTY_STRING_new(property_hash, property_cmp);
  d->prop_namelist = KORVANE_sk_new_null();
  d->prop_valuelist = KORVANE_sk_new_null();
  d->lock = CRYPTO_THREAD_lock_new();
  if (d->prop_names == nullptr || d->prop_values == nullptr || d->prop_namelist == nullptr ||
      d->prop_valuelist == nullptr || d->lock == nullptr) {
    krvn_property_string_data_free(d);
    return nullptr;
  }
  return d;
}

KRVN_PROPERTY_IDX krvn_property_string(KRVN_LIB_CTX *ctx, int name, int create, const char *s) {
  KRVN_PROPERTY_STRING_DATA *d = store_of(ctx);
  if (d == nullptr || s == nullptr) return 0;
  KORVANE_LHASH_OF(PROPERTY_STRING) *t = name != 0 ? d->prop_names : d->prop_values;
  PROPERTY_STRING key;
  key.s = s;
  if (CRYPTO_THREAD_read_lock(d->lock) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_UNABLE_TO_GET_READ_LOCK);
    return 0;
  }
  PROPERTY_STRING *ps = lh_PROPERTY_STRING_retrieve(t, &key);
  if (ps != nullptr || create == 0) {
    const KRVN_PROPERTY_IDX idx = ps != nullptr ? ps->idx : 0;
    CRYPTO_THREAD_unlock(d->lock);
    return idx;
  }
  CRYPTO_THREAD_unlock(d->lock);
  if (CRYPTO_THREAD_write_lock(d->lock) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_UNABLE_TO_GET_WRITE_LOCK);
    return 0;
  }
  // Another task may have made it between the two locks.
  if ((ps = lh_PROPERTY_STRING_retrieve(t, &key)) != nullptr) {
    const KRVN_PROPERTY_IDX idx = ps->idx;
    CRYPTO_THREAD_unlock(d->lock);
    return idx;
  }
  KRVN_PROPERTY_IDX *counter = name != 0 ? &d->prop_name_idx : &d->prop_value_idx;
  KORVANE_STACK *texts = name != 0 ? d->prop_namelist : d->prop_valuelist;
  KRVN_PROPERTY_IDX idx = 0;
  if (*counter != INT32_MAX && (ps = new_property_string(s, *counter + 1)) != nullptr) {
    if (KORVANE_sk_push(texts, ps->s) == 0) {
      property_free(ps);
    } else {
      lh_PROPERTY_STRING_insert(t, ps);
      if (lh_PROPERTY_STRING_error(t) != 0) {
        KORVANE_sk_pop(texts);
        property_free(ps);
      } else {
        idx = ++*counter;
      }
    }
  }
  CRYPTO_THREAD_unlock(d->lock);
  return idx;
}

KRVN_PROPERTY_IDX krvn_property_name(KRVN_LIB_CTX *ctx, const char *s, int create) {
  return krvn_property_string(ctx, 1, create, s);
}

KRVN_PROPERTY_IDX krvn_property_value(KRVN_LIB_CTX *ctx, const char *s, int create) {
  return krvn_property_string(ctx, 0, create, s);
}

const char *krvn_property_str(int name, KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx) {
  KRVN_PROPERTY_STRING_DATA *d = store_of(ctx);
  if (d == nullptr || idx <= 0) return nullptr;
  if (CRYPTO_THREAD_read_lock(d->lock) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_UNABLE_TO_GET_READ_LOCK);
    return nullptr;
  }
  const char *r = static_cast<const char *>(KORVANE_sk_value(name != 0 ? d->prop_namelist : d->prop_valuelist, idx - 1));
  CRYPTO_THREAD_unlock(d->lock);
  return r;
}

const char *krvn_property_name_str(KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx) { return krvn_property_str(1, ctx, idx); }

const char *krvn_property_value_str(KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx) {
  return krvn_property_str(0, ctx, idx);
}

int krvn_property_parse_init(KRVN_LIB_CTX *ctx) {
  static const char *const kPredefinedNames[] = {"provider", "version", "fips", "output", "input", "structure"};
  for (const char *n : kPredefinedNames)
    if (krvn_property_name(ctx, n, 1) == 0) return 0;
  return krvn_property_value(ctx, "yes", 1) == KRVN_PROPERTY_TRUE &&
                 krvn_property_value(ctx, "no", 1) == KRVN_PROPERTY_FALSE
             ? 1
             : 0;
}

}  // extern "C"
