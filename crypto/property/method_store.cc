// The method store. Algorithms live in a sparse array by identifier, each
// with its implementations in registration order and a cache of earlier
// answers by query text. Every change to an algorithm's implementations
// clears that algorithm's cache.
#include "include/internal/method_store.h"

#include <cstring>

#include "crypto/property/property_local.h"
#include "runtime/runtime.h"
#include "include/internal/cpuid.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/sparse_array.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/lhash.h"
#include "include/korvane/stack.h"

namespace {

constexpr uint32_t kCacheFlushThreshold = 500;

struct STORE_METHOD {
  void *method;
  krvn_method_up_ref_fn up_ref;
  krvn_method_free_fn free;
};

struct IMPLEMENTATION {
  const KRVN_PROVIDER *provider;
  const KRVN_PROPERTY_LIST *properties;  // borrowed from the definition cache
  STORE_METHOD method;
};

struct QUERY {
  const KRVN_PROVIDER *provider;
  const char *query;
  STORE_METHOD method;
  char body[1];
};

// A key a caller fetches by, with the cache's answer for it under the
// empty query and a reference of its own to that answer: a name, or the
// address of a built-in record that stands for a name (such records live
// as long as the program, so their address never names anything else). A
// record is owned by whoever holds its pointer: a slot of the store, or a
// reader that took it out of its slot and puts it back after. Longer names
// are simply not remembered.
constexpr size_t kNamedLength = 40;
constexpr unsigned kNamedSlots = 16;
struct NAMED {
  uint32_t generation;  // the store's count of cache changes when made
  int operation_id;
  STORE_METHOD method;
  const void *record;  // null for a name
  int record_number;   // the record's own number, compared with its address
  char name[kNamedLength];
};

}  // namespace

KRVN_DEFINE_LHASH_OF(QUERY)

namespace {

struct ALGORITHM {
  int nid;
  KORVANE_STACK *impls;  // of IMPLEMENTATION
  KORVANE_LHASH_OF(QUERY) *cache;
};

}  // namespace

// Seeds the partial flushes of every store of the opener; the time-stamp
// counter says 0 on this system, so this is where the randomness comes from.
KRVN_GLOBAL(static, uint32_t, cache_flush_seed, 1);

struct krvn_method_store_st {
  KRVN_LIB_CTX *ctx;
  SPARSE_ARRAY *algs;
  CRYPTO_RWLOCK *lock;
  CRYPTO_RWLOCK *biglock;
  uint32_t cache_nelem;
  int cache_need_flush;
  // Read without the lock: a reader owns the record it takes out of a
  // slot, and a record made before the last cache change is stale.
  NAMED *named[kNamedSlots];
  NAMED *recorded[kNamedSlots];
  uint32_t named_generation;
};

namespace {

bool take_ref(const STORE_METHOD &m) { return krvn_call(m.up_ref, m.method) != 0; }
void method_free(const STORE_METHOD &m) { krvn_call(m.free, m.method); }

void impl_free(IMPLEMENTATION *impl) {
  if (impl == nullptr) return;
  method_free(impl->method);
  KRVN_free(impl);
}

uint32_t query_hash(const QUERY *a) { return KORVANE_LH_strhash(a->query); }

// An entry or key without a provider equals any entry with the same text.
int query_cmp(const QUERY *a, const QUERY *b) {
  const int r = std::strcmp(a->query, b->query);
  if (r != 0 || a->provider == nullptr || b->provider == nullptr) return r;
  return a->provider != b->provider;
}

void query_free(QUERY *elem) {
  if (elem == nullptr) return;
  method_free(elem->method);
  KRVN_free(elem);
}

void named_drop(NAMED *n) {
  if (n == nullptr) return;
  method_free(n->method);
  KRVN_free(n);
}

// Every change to a cache voids what was remembered from the caches. It
// runs before the cache lets go of anything, so the records' own
// references are never the last ones here.
void forget_named(KRVN_METHOD_STORE *store) {
  __atomic_add_fetch(&store->named_generation, 1, __ATOMIC_ACQ_REL);
  for (NAMED *&slot : store->named) named_drop(__atomic_exchange_n(&slot, nullptr, __ATOMIC_ACQ_REL));
  for (NAMED *&slot : store->recorded) named_drop(__atomic_exchange_n(&slot, nullptr, __ATOMIC_ACQ_REL));
}

// The slot of an operation and name; *len is the name's length.
unsigned named_slot(int operation_id, const char *name, size_t *len) {
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(operation_id);
  size_t i = 0;
  for (; name[i] != '\0'; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  *len = i;
  return (h ^ (h >> 16)) % kNamedSlots;
}

// The slot of an operation and a record's address.
unsigned recorded_slot(int operation_id, const void *record) {
  const auto a = reinterpret_cast<uintptr_t>(record);
  return static_cast<unsigned>((a >> 3) ^ (a >> 7) ^ static_cast<uintptr_t>(operation_id)) % kNamedSlots;
}

void alg_flush_cache(KRVN_METHOD_STORE *store, ALGORITHM *alg) {
  forget_named(store);
  store->cache_nelem -= lh_QUERY_num_items(alg->cache);
  lh_QUERY_doall(alg->cache, query_free);
  lh_QUERY_flush(alg->cache);
}

void alg_free(ALGORITHM *alg) {
  if (alg == nullptr) return;
  KORVANE_sk_pop_free(alg->impls, [](void *p) { impl_free(static_cast<IMPLEMENTATION *>(p)); });
  lh_QUERY_doall(alg->cache, query_free);
  lh_QUERY_free(alg->cache);
  KRVN_free(alg);
}

ALGORITHM *get_alg(KRVN_METHOD_STORE *store, int nid) {
  return static_cast<ALGORITHM *>(krvn_sa_get(store->algs, static_cast<uint64_t>(nid)));
}

// Takes the record out of its slot; a current one that `matches` gives its
// method with a reference taken. The record goes back into the slot unless
// a newer one took it meanwhile; one put back across a cache change is
// stale and goes at its next reading.
template <class Match>
int remembered_get(KRVN_METHOD_STORE *store, NAMED *&slot, Match matches, void **result) {
  NAMED *n = __atomic_exchange_n(&slot, static_cast<NAMED *>(nullptr), __ATOMIC_ACQ_REL);
  if (n == nullptr) return 0;
  // The record's own reference keeps its method alive while it is held,
  // whatever the cache does meanwhile.
  if (n->generation != __atomic_load_n(&store->named_generation, __ATOMIC_ACQUIRE)) {
    named_drop(n);
    return 0;
  }
  int res = 0;
  if (matches(*n) && take_ref(n->method)) {
    *result = n->method.method;
    res = 1;
  }
  NAMED *empty = nullptr;
  if (!__atomic_compare_exchange_n(&slot, &empty, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) named_drop(n);
  return res;
}

// Remembers the cache's answer for nid under the empty query in the slot,
// keyed as `key` fills the record in; nothing when the cache has none.
template <class Key>
void remember(KRVN_METHOD_STORE *store, NAMED *&slot, int operation_id, int nid, Key key) {
  auto *n = static_cast<NAMED *>(KRVN_malloc(sizeof(NAMED)));
  if (n == nullptr) return;
  bool made = false;
  if (CRYPTO_THREAD_read_lock(store->lock) != 0) {
    // Cache changes happen under the write lock: the answer and the count
    // read here belong together.
    n->generation = __atomic_load_n(&store->named_generation, __ATOMIC_ACQUIRE);
    QUERY query;
    query.provider = nullptr;
    query.query = "";
    const ALGORITHM *alg = get_alg(store, nid);
    const QUERY *r = alg != nullptr ? lh_QUERY_retrieve(alg->cache, &query) : nullptr;
    if (r != nullptr && take_ref(r->method)) {
      n->operation_id = operation_id;
      n->method = r->method;
      n->record = nullptr;
      n->record_number = 0;
      n->name[0] = '\0';
      key(*n);
      made = true;
    }
    CRYPTO_THREAD_unlock(store->lock);
  }
  if (!made) {
    KRVN_free(n);
    return;
  }
  named_drop(__atomic_exchange_n(&slot, n, __ATOMIC_ACQ_REL));
}

ALGORITHM *get_or_make_alg(KRVN_METHOD_STORE *store, int nid) {
  if (ALGORITHM *alg = get_alg(store, nid); alg != nullptr) return alg;
  auto *alg = static_cast<ALGORITHM *>(KRVN_zalloc(sizeof(ALGORITHM)));
  if (alg == nullptr) return nullptr;
  alg->nid = nid;
  if ((alg->impls = KORVANE_sk_new_null()) == nullptr || (alg->cache = lh_QUERY_new(query_hash, query_cmp)) == nullptr ||
      krvn_sa_set(store->algs, static_cast<uint64_t>(nid), alg) == 0) {
    alg_free(alg);
    return nullptr;
  }
  return alg;
}

IMPLEMENTATION *impl_at(const ALGORITHM *alg, int i) {
  return static_cast<IMPLEMENTATION *>(KORVANE_sk_value(alg->impls, i));
}

// The parsed definition, from the cache or parsed and cached now.
const KRVN_PROPERTY_LIST *definition_of(KRVN_LIB_CTX *ctx, const char *properties) {
  if (KRVN_PROPERTY_LIST *cached = krvn_prop_defn_get(ctx, properties); cached != nullptr) return cached;
  KRVN_PROPERTY_LIST *parsed = krvn_parse_property(ctx, properties);
  if (parsed == nullptr) return nullptr;
  if (krvn_prop_defn_set(ctx, properties, &parsed) == 0) {
    krvn_property_free(parsed);
    return nullptr;
  }
  return parsed;
}

// The caller's query merged over the context's global one; *ok is false
// when the caller's query does not parse or memory runs out. A null result
// with *ok true means no query at all.
KRVN_PROPERTY_LIST *effective_query(KRVN_LIB_CTX *ctx, const char *prop_query, bool *ok) {
  *ok = true;
  KRVN_PROPERTY_LIST *pq = nullptr;
  if (prop_query != nullptr && (pq = krvn_parse_query(ctx, prop_query, 0)) == nullptr) {
    *ok = false;
    return nullptr;
  }
  KRVN_PROPERTY_LIST **plp = krvn_ctx_global_properties(ctx, 0);
  if (plp == nullptr || *plp == nullptr) return pq;
  if (pq == nullptr) {
    // A copy, since the caller frees what it gets.
    const KRVN_PROPERTY_LIST none = {};
    pq = krvn_property_merge(*plp, &none);
    if (pq == nullptr) *ok = false;
    return pq;
  }
  KRVN_PROPERTY_LIST *merged = krvn_property_merge(pq, *plp);
  krvn_property_free(pq);
  if (merged == nullptr) *ok = false;
  return merged;
}

struct FlushState {
  KORVANE_LHASH_OF(QUERY) *cache;
  uint32_t seed;
  uint32_t kept;
};

}  // namespace

KRVN_DEFINE_LHASH_DOALL_ARG(QUERY, FlushState)

namespace {

void flush_one(QUERY *entry, FlushState *state) {
  uint32_t n = state->seed;
  n ^= n << 13;
  n ^= n >> 17;
  n ^= n << 5;
  state->seed = n;
  if ((n & 1) != 0) {
    lh_QUERY_delete(state->cache, entry);
    query_free(entry);
  } else {
    ++state->kept;
  }
}

// About half of every algorithm's cached queries go, chosen at random.
void partial_flush(KRVN_METHOD_STORE *store) {
  forget_named(store);
  store->cache_need_flush = 0;
  uint32_t seed = KORVANE_rdtsc();
  if (seed == 0) seed = __atomic_load_n(&KRVN_G(cache_flush_seed), __ATOMIC_RELAXED);
  FlushState state = {nullptr, seed, 0};
  krvn_sa_doall_arg(
      store->algs,
      [](uint64_t, void *v, void *a) {
        auto *alg = static_cast<ALGORITHM *>(v);
        auto *sweep = static_cast<FlushState *>(a);
        const uint32_t down_load = lh_QUERY_get_down_load(alg->cache);
        // Deletions must not shrink the table while it is being walked.
        lh_QUERY_set_down_load(alg->cache, 0);
        sweep->cache = alg->cache;
        lh_QUERY_doall_FlushState(alg->cache, flush_one, sweep);
        lh_QUERY_set_down_load(alg->cache, down_load);
      },
      &state);
  store->cache_nelem = state.kept;
  __atomic_fetch_add(&KRVN_G(cache_flush_seed), state.seed, __ATOMIC_RELAXED);
}

void flush_all_locked(KRVN_METHOD_STORE *store) {
  forget_named(store);
  krvn_sa_doall_arg(
      store->algs,
      [](uint64_t, void *alg, void *s) {
        alg_flush_cache(static_cast<KRVN_METHOD_STORE *>(s), static_cast<ALGORITHM *>(alg));
      },
      store);
  store->cache_nelem = 0;
}

}  // namespace

extern "C" {

KRVN_METHOD_STORE *krvn_method_store_new(KRVN_LIB_CTX *ctx) {
  auto *store = static_cast<KRVN_METHOD_STORE *>(KRVN_zalloc(sizeof(KRVN_METHOD_STORE)));
  if (store == nullptr) return nullptr;
  store->ctx = ctx;
  if ((store->algs = krvn_sa_new()) == nullptr || (store->lock = CRYPTO_THREAD_lock_new()) == nullptr ||
      (store->biglock = CRYPTO_THREAD_lock_new()) == nullptr) {
    krvn_method_store_free(store);
    return nullptr;
  }
  return store;
}

void krvn_method_store_free(KRVN_METHOD_STORE *store) {
  if (store == nullptr) return;
  forget_named(store);
  if (store->algs != nullptr) {
    krvn_sa_doall(store->algs, [](uint64_t, void *alg) { alg_free(static_cast<ALGORITHM *>(alg)); });
    krvn_sa_free(store->algs);
  }
  CRYPTO_THREAD_lock_free(store->lock);
  CRYPTO_THREAD_lock_free(store->biglock);
  KRVN_free(store);
}

int krvn_method_lock_store(KRVN_METHOD_STORE *store) {
  return store != nullptr ? CRYPTO_THREAD_write_lock(store->biglock) : 0;
}

int krvn_method_unlock_store(KRVN_METHOD_STORE *store) {
  return store != nullptr ? CRYPTO_THREAD_unlock(store->biglock) : 0;
}

int krvn_method_store_add(KRVN_METHOD_STORE *store, const KRVN_PROVIDER *prov, int nid, const char *properties,
                          void *method, krvn_method_up_ref_fn method_up_ref, krvn_method_free_fn method_destruct) {
  if (nid <= 0 || method == nullptr || store == nullptr || prov == nullptr) return 0;
  if (properties == nullptr) properties = "";
  auto *impl = static_cast<IMPLEMENTATION *>(KRVN_malloc(sizeof(IMPLEMENTATION)));
  if (impl == nullptr) return 0;
  impl->provider = prov;
  impl->properties = nullptr;
  impl->method = {method, method_up_ref, method_destruct};
  if (!take_ref(impl->method)) {
    KRVN_free(impl);
    return 0;
  }
  if (CRYPTO_THREAD_write_lock(store->lock) == 0) {
    impl_free(impl);
    return 0;
  }
  if (ALGORITHM *alg = get_alg(store, nid); alg != nullptr) alg_flush_cache(store, alg);
  ALGORITHM *alg = nullptr;
  bool added = false;
  if ((impl->properties = definition_of(store->ctx, properties)) != nullptr &&
      (alg = get_or_make_alg(store, nid)) != nullptr) {
    bool present = false;
    for (int i = 0; i < KORVANE_sk_num(alg->impls) && !present; ++i) {
      const IMPLEMENTATION *other = impl_at(alg, i);
      present = other->provider == impl->provider && other->properties == impl->properties;
    }
    added = !present && KORVANE_sk_push(alg->impls, impl) != 0;
  }
  CRYPTO_THREAD_unlock(store->lock);
  if (!added) impl_free(impl);
  return added ? 1 : 0;
}

int krvn_method_store_remove(KRVN_METHOD_STORE *store, int nid, const void *method) {
  if (nid <= 0 || method == nullptr || store == nullptr) return 0;
  if (CRYPTO_THREAD_write_lock(store->lock) == 0) return 0;
  int removed = 0;
  if (ALGORITHM *alg = get_alg(store, nid); alg != nullptr) {
    alg_flush_cache(store, alg);
    for (int i = 0; i < KORVANE_sk_num(alg->impls); ++i) {
      if (impl_at(alg, i)->method.method != method) continue;
      impl_free(static_cast<IMPLEMENTATION *>(KORVANE_sk_delete(alg->impls, i)));
      removed = 1;
      break;
    }
  }
  CRYPTO_THREAD_unlock(store->lock);
  return removed;
}

int krvn_method_store_remove_all_provided(KRVN_METHOD_STORE *store, const KRVN_PROVIDER *prov) {
  if (store == nullptr || CRYPTO_THREAD_write_lock(store->lock) == 0) return 0;
  struct Arg {
    KRVN_METHOD_STORE *store;
    const KRVN_PROVIDER *prov;
  } arg = {store, prov};
  krvn_sa_doall_arg(
      store->algs,
      [](uint64_t, void *v, void *a) {
        auto *alg = static_cast<ALGORITHM *>(v);
        auto *p = static_cast<Arg *>(a);
        bool removed = false;
        for (int i = KORVANE_sk_num(alg->impls); i-- > 0;) {
          if (impl_at(alg, i)->provider != p->prov) continue;
          impl_free(static_cast<IMPLEMENTATION *>(KORVANE_sk_delete(alg->impls, i)));
          removed = true;
        }
        if (removed) alg_flush_cache(p->store, alg);
      },
      &arg);
  CRYPTO_THREAD_unlock(store->lock);
  return 1;
}

void krvn_method_store_do_all(KRVN_METHOD_STORE *store, void (*fn)(int id, void *method, void *fnarg), void *fnarg) {
  if (store == nullptr || CRYPTO_THREAD_read_lock(store->lock) == 0) return;
  KORVANE_STACK *algs = KORVANE_sk_new_reserve(nullptr, static_cast<int>(krvn_sa_num(store->algs)));
  if (algs != nullptr)
    krvn_sa_doall_arg(
        store->algs, [](uint64_t, void *alg, void *sk) { KORVANE_sk_push(static_cast<KORVANE_STACK *>(sk), alg); },
        algs);
  CRYPTO_THREAD_unlock(store->lock);
  if (algs == nullptr) return;
  for (int i = 0; i < KORVANE_sk_num(algs); ++i) {
    const auto *alg = static_cast<const ALGORITHM *>(KORVANE_sk_value(algs, i));
    for (int j = 0; j < KORVANE_sk_num(alg->impls); ++j) krvn_call(fn, alg->nid, impl_at(alg, j)->method.method, fnarg);
  }
  KORVANE_sk_free(algs);
}

int krvn_method_store_fetch(KRVN_METHOD_STORE *store, int nid, const char *prop_query, const KRVN_PROVIDER **prov,
                            void **method) {
  if (nid <= 0 || method == nullptr || store == nullptr) return 0;
  if (krvn_lib_ctx_is_default(store->ctx) != 0 && KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr) == 0)
    return 0;
  if (CRYPTO_THREAD_read_lock(store->lock) == 0) return 0;
  const ALGORITHM *alg = get_alg(store, nid);
  if (alg == nullptr) {
    CRYPTO_THREAD_unlock(store->lock);
    return 0;
  }
  bool ok = true;
  KRVN_PROPERTY_LIST *pq = effective_query(store->ctx, prop_query, &ok);
  const KRVN_PROVIDER *want = prov != nullptr ? *prov : nullptr;
  const IMPLEMENTATION *best = nullptr;
  if (ok) {
    int best_score = -1;
    const bool optional = pq != nullptr && krvn_property_has_optional(pq) != 0;
    for (int i = 0; i < KORVANE_sk_num(alg->impls); ++i) {
      const IMPLEMENTATION *impl = impl_at(alg, i);
      if (want != nullptr && impl->provider != want) continue;
      if (pq == nullptr) {
        best = impl;
        break;
      }
      const int score = krvn_property_match_count(pq, impl->properties);
      if (score > best_score) {
        best_score = score;
        best = impl;
        if (!optional) break;
      }
    }
  }
  int ret = 0;
  if (best != nullptr && take_ref(best->method)) {
    *method = best->method.method;
    if (prov != nullptr) *prov = best->provider;
    ret = 1;
  }
  CRYPTO_THREAD_unlock(store->lock);
  krvn_property_free(pq);
  return ret;
}

int krvn_method_store_cache_flush_all(KRVN_METHOD_STORE *store) {
  if (store == nullptr || CRYPTO_THREAD_write_lock(store->lock) == 0) return 0;
  flush_all_locked(store);
  CRYPTO_THREAD_unlock(store->lock);
  return 1;
}

int krvn_method_store_replace_global_query(KRVN_METHOD_STORE *store, KRVN_PROPERTY_LIST **slot,
                                           KRVN_PROPERTY_LIST *list) {
  if (store == nullptr || slot == nullptr || CRYPTO_THREAD_write_lock(store->lock) == 0) return 0;
  KRVN_PROPERTY_LIST *old = *slot;
  *slot = list;
  // Answers found under the old query must not outlive it.
  flush_all_locked(store);
  CRYPTO_THREAD_unlock(store->lock);
  krvn_property_free(old);
  return 1;
}

int krvn_method_store_cache_get(KRVN_METHOD_STORE *store, KRVN_PROVIDER *prov, int nid, const char *prop_query,
                                void **result) {
  if (nid <= 0 || store == nullptr || prop_query == nullptr || result == nullptr) return 0;
  if (CRYPTO_THREAD_read_lock(store->lock) == 0) return 0;
  int res = 0;
  if (ALGORITHM *alg = get_alg(store, nid); alg != nullptr) {
    QUERY key;
    key.provider = prov;
    key.query = prop_query;
    if (QUERY *r = lh_QUERY_retrieve(alg->cache, &key); r != nullptr && take_ref(r->method)) {
      *result = r->method.method;
      res = 1;
    }
  }
  CRYPTO_THREAD_unlock(store->lock);
  return res;
}

int krvn_method_store_cache_set(KRVN_METHOD_STORE *store, KRVN_PROVIDER *prov, int nid, const char *prop_query,
                                void *method, krvn_method_up_ref_fn method_up_ref_fn,
                                krvn_method_free_fn method_destruct) {
  if (nid <= 0 || store == nullptr || prop_query == nullptr || prov == nullptr) return 0;
  if (CRYPTO_THREAD_write_lock(store->lock) == 0) return 0;
  forget_named(store);
  if (store->cache_need_flush != 0) partial_flush(store);
  int res = 0;
  ALGORITHM *alg = get_alg(store, nid);
  if (alg != nullptr && method == nullptr) {
    QUERY key;
    key.provider = prov;
    key.query = prop_query;
    if (QUERY *old = lh_QUERY_delete(alg->cache, &key); old != nullptr) {
      query_free(old);
      store->cache_nelem--;
    }
    res = 1;
  } else if (alg != nullptr) {
    const size_t len = std::strlen(prop_query);
    auto *p = static_cast<QUERY *>(KRVN_malloc(static_cast<uint32_t>(sizeof(QUERY) + len)));
    if (p != nullptr) {
      p->provider = prov;
      std::memcpy(p->body, prop_query, len + 1);
      p->query = p->body;
      p->method = {method, method_up_ref_fn, method_destruct};
      if (!take_ref(p->method)) {
        KRVN_free(p);
      } else if (QUERY *old = lh_QUERY_insert(alg->cache, p); old != nullptr) {
        query_free(old);
        res = 1;
      } else if (lh_QUERY_error(alg->cache) != 0) {
        query_free(p);
      } else {
        if (++store->cache_nelem >= kCacheFlushThreshold) store->cache_need_flush = 1;
        res = 1;
      }
    }
  }
  CRYPTO_THREAD_unlock(store->lock);
  return res;
}

int krvn_method_store_named_get(KRVN_METHOD_STORE *store, int operation_id, const char *name, void **result) {
  if (store == nullptr || operation_id <= 0 || name == nullptr || result == nullptr) return 0;
  size_t len = 0;
  NAMED *&slot = store->named[named_slot(operation_id, name, &len)];
  if (len >= kNamedLength) return 0;
  return remembered_get(
      store, slot,
      [operation_id, name](const NAMED &n) { return n.operation_id == operation_id && std::strcmp(n.name, name) == 0; },
      result);
}

void krvn_method_store_named_set(KRVN_METHOD_STORE *store, int operation_id, const char *name, int nid) {
  if (store == nullptr || operation_id <= 0 || name == nullptr || nid <= 0) return;
  size_t len = 0;
  NAMED *&slot = store->named[named_slot(operation_id, name, &len)];
  if (len >= kNamedLength) return;
  remember(store, slot, operation_id, nid, [name, len](NAMED &n) { std::memcpy(n.name, name, len + 1); });
}

int krvn_method_store_recorded_get(KRVN_METHOD_STORE *store, int operation_id, const void *record, int number,
                                   void **result) {
  if (store == nullptr || operation_id <= 0 || record == nullptr || result == nullptr) return 0;
  return remembered_get(
      store, store->recorded[recorded_slot(operation_id, record)],
      [operation_id, record, number](const NAMED &n) {
        return n.record == record && n.record_number == number && n.operation_id == operation_id;
      },
      result);
}

void krvn_method_store_recorded_set(KRVN_METHOD_STORE *store, int operation_id, const void *record, int number,
                                    int nid) {
  if (store == nullptr || operation_id <= 0 || record == nullptr || nid <= 0) return;
  remember(store, store->recorded[recorded_slot(operation_id, record)], operation_id, nid,
           [record, number](NAMED &n) {
             n.record = record;
             n.record_number = number;
           });
}

}  // extern "C"
