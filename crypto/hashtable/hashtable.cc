// The read-copy-update hash table. Readers of an append-only table take no
// lock at all, so every pointer a reader may follow is published with a
// release store and read with an acquire load, and a neighbourhood entry's
// hash is written before its record is published and never changed while
// the record is there. That makes a lock for the 64-bit hash (which a
// 32-bit processor cannot load in one instruction) unnecessary: a reader
// looks at the hash only after it has seen the record.
#include "include/internal/hashtable.h"

#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/rcu.h"
#include "include/internal/word_hash.h"
#include "include/korvane/crypto.h"

namespace {

constexpr size_t kEntriesPerNeighborhood = 4;
constexpr size_t kDefaultNeighborhoods = 16;
constexpr int kMaxGrowths = 4;

}  // namespace

struct ht_internal_value_st {
  HT_VALUE value;
  HT *ht;
};

namespace {

struct neighborhood_entry {
  uint64_t hash;
  ht_internal_value_st *value;
};

// Arrays are placed on cache lines when the aligned allocation succeeds;
// the type asks no more than its entries do, since the fallback is a plain
// allocation.
struct neighborhood {
  neighborhood_entry entries[kEntriesPerNeighborhood];
};
static_assert(sizeof(neighborhood) == 64, "a neighbourhood is one cache line");

struct table_data {
  neighborhood *neighborhoods;
  void *neighborhood_ptr_to_free;
  uint64_t neighborhood_mask;
  HT *owner;  // for the deferred release, which needs the free function
};

template <class T>
void publish(T **slot, T *value) {
  __atomic_store_n(slot, value, __ATOMIC_RELEASE);
}
template <class T>
T *published(T *const *slot) {
  return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

void free_nothing(HT_VALUE *) {}

}  // namespace

struct ht_internal_st {
  HT_CONFIG config;
  runtime::NativeFn<krvn_ht_hash_fn> hash;  // config.ht_hash_fn, its kind asked once
  CRYPTO_RCU_LOCK *lock;
  table_data *md;
  struct {
    size_t neighborhood_len;
    size_t value_count;
    int need_sync;
  } wpd;
};

namespace {

table_data *new_table_data(HT *h, size_t count) {
  auto *md = static_cast<table_data *>(KRVN_zalloc(sizeof(table_data)));
  if (md == nullptr) return nullptr;
  const size_t bytes = count * sizeof(neighborhood);
  if (count == 0 || bytes / sizeof(neighborhood) != count || bytes > UINT32_MAX - 64) {
    KRVN_free(md);
    return nullptr;
  }
  void *mem = CRYPTO_aligned_alloc(static_cast<uint32_t>(bytes), 64, &md->neighborhood_ptr_to_free, KRVN_FILE,
                                   __LINE__);
  if (mem == nullptr) {
    // A plain allocation still works, only less well placed.
    mem = md->neighborhood_ptr_to_free = KRVN_malloc(static_cast<uint32_t>(bytes));
    if (mem == nullptr) {
      KRVN_free(md);
      return nullptr;
    }
  }
  std::memset(mem, 0, bytes);
  md->neighborhoods = static_cast<neighborhood *>(mem);
  md->neighborhood_mask = count - 1;
  md->owner = h;
  return md;
}

void free_table_data(table_data *md) {
  KRVN_free(md->neighborhood_ptr_to_free);
  KRVN_free(md);
}

void free_entry_record(ht_internal_value_st *v) { KRVN_free(v); }

void call_free_fn(HT *h, ht_internal_value_st *v) { krvn_call(h->config.ht_free_fn, &v->value); }

// Deferred: the old array and record after a growth (the entries moved).
void release_grown_data(void *arg) { free_table_data(static_cast<table_data *>(arg)); }

// Deferred: a replaced entry record (the caller's object lives on).
void release_replaced_entry(void *arg) { free_entry_record(static_cast<ht_internal_value_st *>(arg)); }

// Deferred: a deleted entry, its object handed to the free function first.
void release_deleted_entry(void *arg) {
  auto *v = static_cast<ht_internal_value_st *>(arg);
  call_free_fn(v->ht, v);
  free_entry_record(v);
}

// Deferred: everything of the data a flush replaced.
void release_flushed_data(void *arg) {
  auto *md = static_cast<table_data *>(arg);
  for (uint64_t i = 0; i <= md->neighborhood_mask; ++i)
    for (neighborhood_entry &e : md->neighborhoods[i].entries)
      if (e.value != nullptr) {
        call_free_fn(md->owner, e.value);
        free_entry_record(e.value);
      }
  free_table_data(md);
}

// A 68k hash function answers 32 bits; its value is taken sign-extended.
uint64_t hash_key(HT *h, HT_KEY *key) {
  const runtime::NativeFn<krvn_ht_hash_fn> &fn = h->hash;
  if (fn.get() == krvn_fnv1a_hash) return krvn_fnv1a_hash(key->keybuf, key->keysize);
  if (fn.get() == krvn_ht_word_hash) return krvn_ht_word_hash(key->keybuf, key->keysize);
  if (fn.native()) return fn.get()(key->keybuf, key->keysize);
  const int32_t h32 =
      runtime::call_as(false, reinterpret_cast<krvn_ht_hash68k_fn>(reinterpret_cast<void (*)()>(fn.get())),
                       key->keybuf, static_cast<uint32_t>(key->keysize));
  return static_cast<uint64_t>(static_cast<int64_t>(h32));
}

// With collision checking, equal hashes are not enough: sizes and bytes
// must agree too, so keys of different lengths are never taken for one.
bool keys_equal(const HT *h, uint64_t hash_a, const HT_KEY &a, uint64_t hash_b, const HT_KEY &b) {
  if (hash_a != hash_b) return false;
  if (h->config.collision_check == 0) return true;
  return a.keysize == b.keysize && (a.keysize == 0 || std::memcmp(a.keybuf, b.keybuf, a.keysize) == 0);
}

size_t round_up_pow2(size_t n) {
  if (n == 0) return kDefaultNeighborhoods;
  --n;
  n |= n >> 1;
  n |= n >> 2;
  n |= n >> 4;
  n |= n >> 8;
  n |= n >> 16;
  if constexpr (sizeof(size_t) > 4) n |= n >> 32;
  return n + 1;
}

// Builds a table of at least twice the size into which every entry fits;
// the entries keep their hashes, so no key is hashed again.
bool grow(HT *h) {
  if (h->config.lockless_reads != 0) return false;
  table_data *old = h->md;
  size_t count = h->wpd.neighborhood_len;
  for (;;) {
    if (count > SIZE_MAX / 2) return false;
    count *= 2;
    table_data *md = new_table_data(h, count);
    if (md == nullptr) return false;
    bool fits = true;
    for (uint64_t i = 0; fits && i <= old->neighborhood_mask; ++i) {
      for (const neighborhood_entry &e : old->neighborhoods[i].entries) {
        if (e.value == nullptr) continue;
        neighborhood &dst = md->neighborhoods[e.hash & md->neighborhood_mask];
        neighborhood_entry *slot = nullptr;
        for (neighborhood_entry &d : dst.entries)
          if (d.value == nullptr) {
            slot = &d;
            break;
          }
        if (slot == nullptr) {
          fits = false;
          break;
        }
        *slot = e;
      }
    }
    if (!fits) {
      free_table_data(md);
      continue;
    }
    h->wpd.neighborhood_len = count;
    publish(&h->md, md);
    krvn_rcu_call(h->lock, release_grown_data, old);
    h->wpd.need_sync = 1;
    return true;
  }
}

// One attempt: 1 done, 0 a duplicate refused, -1 no room.
int insert_once(HT *h, uint64_t hash, ht_internal_value_st *rec, HT_VALUE **olddata) {
  table_data *md = h->md;
  const uint64_t start = hash & md->neighborhood_mask;
  uint64_t idx = start;
  neighborhood_entry *empty = nullptr;
  do {
    for (neighborhood_entry &e : md->neighborhoods[idx].entries) {
      ht_internal_value_st *cur = e.value;
      if (cur == nullptr) {
        empty = &e;
        if (h->config.lockless_reads != 0) goto place;
        continue;
      }
      if (!keys_equal(h, e.hash, cur->value.key, hash, rec->value.key)) continue;
      if (olddata == nullptr) return 0;
      // The hash stays: equal keys have equal hashes.
      *olddata = &cur->value;
      publish(&e.value, rec);
      krvn_rcu_call(h->lock, release_replaced_entry, cur);
      h->wpd.need_sync = 1;
      return 1;
    }
    if (h->config.lockless_reads == 0) break;
    idx = (idx + 1) & md->neighborhood_mask;
  } while (idx != start);
place:
  if (empty == nullptr) return -1;
  empty->hash = hash;
  h->wpd.value_count++;
  publish(&empty->value, rec);
  return 1;
}

}  // namespace

extern "C" {

// A zero byte leaves the hash only multiplied by the prime, so the zeros a
// fixed-size key is padded with fold into one power of it: the answer is
// the byte-by-byte one, without a serial multiplication per padding byte.
uint64_t krvn_fnv1a_hash(uint8_t *key, size_t len) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  size_t end = len;
  while (end >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, key + end - sizeof word, sizeof word);
    if (word != 0) break;
    end -= sizeof word;
  }
  while (end > 0 && key[end - 1] == 0) --end;
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < end; ++i) {
    hash ^= key[i];
    hash *= kPrime;
  }
  uint64_t factor = kPrime;
  for (size_t zeros = len - end; zeros != 0; zeros >>= 1) {
    if ((zeros & 1) != 0) hash *= factor;
    factor *= factor;
  }
  return hash;
}

uint64_t krvn_ht_word_hash(uint8_t *key, size_t len) {
  namespace wh = krvn::word_hash;
  uint32_t hash = wh::start(len);
  size_t i = 0;
  for (; i + sizeof(uint32_t) <= len; i += sizeof(uint32_t)) {
    uint32_t word;
    std::memcpy(&word, key + i, sizeof word);
    hash = wh::step(hash, word);
  }
  if (i < len) {
    uint32_t tail = 0;
    for (; i < len; ++i) tail = (tail << 8) | key[i];
    hash = wh::step(hash, tail);
  }
  return wh::finish(hash);
}

HT *krvn_ht_new(const HT_CONFIG *conf) {
  auto *h = static_cast<HT *>(KRVN_zalloc(sizeof(HT)));
  if (h == nullptr) return nullptr;
  h->config = *conf;
  h->wpd.neighborhood_len = round_up_pow2(conf->init_neighborhoods);
  if (h->config.ht_free_fn == nullptr) h->config.ht_free_fn = free_nothing;
  h->md = new_table_data(h, h->wpd.neighborhood_len);
  if (h->md == nullptr) {
    KRVN_free(h);
    return nullptr;
  }
  h->lock = krvn_rcu_lock_new(1, conf->ctx);
  if (h->lock == nullptr) {
    free_table_data(h->md);
    KRVN_free(h);
    return nullptr;
  }
  if (h->config.ht_hash_fn == nullptr) h->config.ht_hash_fn = krvn_fnv1a_hash;
  h->hash = runtime::NativeFn<krvn_ht_hash_fn>(h->config.ht_hash_fn);
  return h;
}

void krvn_ht_free(HT *h) {
  if (h == nullptr) return;
  krvn_ht_write_lock(h);
  krvn_ht_flush(h);
  krvn_ht_write_unlock(h);
  krvn_rcu_lock_free(h->lock);
  free_table_data(h->md);
  KRVN_free(h);
}

int krvn_ht_flush(HT *h) {
  table_data *md = new_table_data(h, kDefaultNeighborhoods);
  if (md == nullptr) return 0;
  table_data *old = h->md;
  publish(&h->md, md);
  h->wpd.value_count = 0;
  h->wpd.neighborhood_len = kDefaultNeighborhoods;
  // Without a record to defer to, the readers of a locked table are held
  // off by the lock we hold; those of an append-only one take none, so its
  // old data is left rather than freed under them.
  if (krvn_rcu_call(h->lock, release_flushed_data, old) == 0 && h->config.lockless_reads == 0)
    release_flushed_data(old);
  h->wpd.need_sync = 1;
  return 1;
}

size_t krvn_ht_count(HT *h) { return h->wpd.value_count; }

int krvn_ht_insert(HT *h, HT_KEY *key, HT_VALUE *data, HT_VALUE **olddata) {
  if (data->value == nullptr) return 0;
  const size_t keysize = h->config.collision_check != 0 ? key->keysize : 0;
  if (keysize > UINT32_MAX - sizeof(ht_internal_value_st)) return 0;
  auto *rec =
      static_cast<ht_internal_value_st *>(KRVN_malloc(static_cast<uint32_t>(sizeof(ht_internal_value_st) + keysize)));
  if (rec == nullptr) return 0;
  rec->value.value = data->value;
  rec->value.type_id = data->type_id;
  rec->ht = h;
  rec->value.key.keysize = keysize;
  rec->value.key.keybuf = nullptr;
  if (keysize != 0) {
    rec->value.key.keybuf = reinterpret_cast<uint8_t *>(rec + 1);
    std::memcpy(rec->value.key.keybuf, key->keybuf, keysize);
  } else if (h->config.collision_check != 0) {
    rec->value.key.keybuf = reinterpret_cast<uint8_t *>(rec + 1);
  }
  const uint64_t hash = hash_key(h, key);
  int rc = -1;
  for (int growths = 0;; ++growths) {
    rc = insert_once(h, hash, rec, olddata);
    if (rc != -1 || growths == kMaxGrowths || !grow(h)) break;
  }
  if (rc != 1) free_entry_record(rec);
  return rc;
}

HT_VALUE *krvn_ht_get(HT *h, HT_KEY *key) {
  const uint64_t hash = hash_key(h, key);
  const table_data *md = published(&h->md);
  const bool lockless = h->config.lockless_reads != 0;
  const uint64_t start = hash & md->neighborhood_mask;
  uint64_t idx = start;
  do {
    const neighborhood &n = md->neighborhoods[idx];
    for (const neighborhood_entry &e : n.entries) {
      ht_internal_value_st *v = published(&e.value);
      if (v == nullptr) {
        if (lockless) return nullptr;
        continue;
      }
      if (keys_equal(h, e.hash, v->value.key, hash, *key)) return &v->value;
    }
    if (!lockless) break;
    idx = (idx + 1) & md->neighborhood_mask;
  } while (idx != start);
  return nullptr;
}

int krvn_ht_delete(HT *h, HT_KEY *key) {
  if (h->config.lockless_reads != 0) return 0;
  const uint64_t hash = hash_key(h, key);
  table_data *md = h->md;
  for (neighborhood_entry &e : md->neighborhoods[hash & md->neighborhood_mask].entries) {
    ht_internal_value_st *v = e.value;
    if (v == nullptr || !keys_equal(h, e.hash, v->value.key, hash, *key)) continue;
    e.hash = 0;
    h->wpd.value_count--;
    publish(&e.value, static_cast<ht_internal_value_st *>(nullptr));
    if (krvn_rcu_call(h->lock, release_deleted_entry, v) == 0) release_deleted_entry(v);
    h->wpd.need_sync = 1;
    return 1;
  }
  return 0;
}

void krvn_ht_foreach_until(HT *h, krvn_ht_walk_fn cb, void *arg) {
  const table_data *md = published(&h->md);
  for (uint64_t i = 0; i <= md->neighborhood_mask; ++i)
    for (const neighborhood_entry &e : md->neighborhoods[i].entries) {
      ht_internal_value_st *v = published(&e.value);
      if (v != nullptr && krvn_call(cb, &v->value, arg) == 0) return;
    }
}

HT_VALUE_LIST *krvn_ht_filter(HT *h, size_t max_len, krvn_ht_walk_fn filter, void *arg) {
  if (max_len > (UINT32_MAX - sizeof(HT_VALUE_LIST)) / sizeof(HT_VALUE *)) return nullptr;
  auto *list =
      static_cast<HT_VALUE_LIST *>(KRVN_zalloc(static_cast<uint32_t>(sizeof(HT_VALUE_LIST) + max_len * sizeof(HT_VALUE *))));
  if (list == nullptr) return nullptr;
  list->list = reinterpret_cast<HT_VALUE **>(list + 1);
  const table_data *md = published(&h->md);
  for (uint64_t i = 0; i <= md->neighborhood_mask && list->list_len < max_len; ++i)
    for (const neighborhood_entry &e : md->neighborhoods[i].entries) {
      if (list->list_len == max_len) break;
      ht_internal_value_st *v = published(&e.value);
      if (v != nullptr && krvn_call(filter, &v->value, arg) != 0) list->list[list->list_len++] = &v->value;
    }
  return list;
}

void krvn_ht_value_list_free(HT_VALUE_LIST *list) { KRVN_free(list); }

void krvn_ht_read_lock(HT *h) { krvn_rcu_read_lock(h->lock); }
void krvn_ht_read_unlock(HT *h) { krvn_rcu_read_unlock(h->lock); }

void krvn_ht_write_lock(HT *h) {
  krvn_rcu_write_lock(h->lock);
  h->wpd.need_sync = 0;
}

void krvn_ht_write_unlock(HT *h) {
  const int need_sync = h->wpd.need_sync;
  h->wpd.need_sync = 0;
  krvn_rcu_write_unlock(h->lock);
  if (need_sync != 0) krvn_synchronize_rcu(h->lock);
}

}  // extern "C"
