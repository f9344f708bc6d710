// The library context's cache of prepared key decoding contexts, one
// template per request. Every look-up, insertion and copy of a template
// runs under the cache's lock, so a flush never frees a template that is
// being copied; the flushed templates are freed after the lock is gone,
// since freeing one calls into providers.
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/encode_decode/decoder_local.h"
#include "include/internal/lh_strhash.h"
#include "include/internal/decoder.h"
#include "include/internal/err.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/lhash.h"

namespace {

struct CacheEntry {
  char *input_type;
  char *input_structure;
  char *keytype;
  int selection;
  char *propquery;
  KRVN_DECODER_CTX *templ;  // owned; never decodes itself
  CacheEntry *next;         // only while a flush gathers the entries
};

struct DecoderCache {
  CRYPTO_RWLOCK *lock;
  KORVANE_LHASH *table;  // of CacheEntry
  // The entry found last, or null: read and set under either lock, cleared
  // under the write lock before a flush frees it. A program mostly repeats
  // one request, whose texts then compare without being hashed.
  CacheEntry *last_found;
};

DecoderCache *cache_of(KRVN_LIB_CTX *libctx) {
  return static_cast<DecoderCache *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_DECODER_CACHE_INDEX));
}

uint32_t entry_hash(const void *item) {
  const auto *e = static_cast<const CacheEntry *>(item);
  uint32_t h = 17;
  const char *const parts[] = {e->propquery, e->input_structure, e->input_type, e->keytype};
  for (const char *text : parts)
    h = h * 23 + (text != nullptr ? krvn_lh_strcasehash(text) : 0);
  return h ^ static_cast<uint32_t>(e->selection);
}

// Two missing texts are equal; a missing one sorts after a present one.
int text_cmp(const char *a, const char *b, bool fold_case) {
  if (a == nullptr || b == nullptr) return (a == nullptr) - (b == nullptr);
  return fold_case ? KORVANE_strcasecmp(a, b) : std::strcmp(a, b);
}

int entry_cmp(const void *x, const void *y) {
  const auto *a = static_cast<const CacheEntry *>(x);
  const auto *b = static_cast<const CacheEntry *>(y);
  if (a->selection != b->selection) return a->selection < b->selection ? -1 : 1;
  if (int c = text_cmp(a->keytype, b->keytype, true)) return c;
  if (int c = text_cmp(a->input_type, b->input_type, true)) return c;
  if (int c = text_cmp(a->input_structure, b->input_structure, true)) return c;
  // Property queries are told apart exactly, as the fetch tells them.
  return text_cmp(a->propquery, b->propquery, false);
}

void entry_free(CacheEntry *e) {
  if (e == nullptr) return;
  KRVN_free(e->input_type);
  KRVN_free(e->input_structure);
  KRVN_free(e->keytype);
  KRVN_free(e->propquery);
  KRVN_DECODER_CTX_free(e->templ);
  KRVN_free(e);
}

// A probe over the caller's texts, which are only read.
CacheEntry probe_for(const krvn::decoder::CacheKey &key) {
  return {const_cast<char *>(key.input_type), const_cast<char *>(key.input_structure),
          const_cast<char *>(key.keytype),    key.selection,
          const_cast<char *>(key.propquery),  nullptr,
          nullptr};
}

bool copy_text(const char *src, char **dst) {
  *dst = src != nullptr ? KRVN_strdup(src) : nullptr;
  return src == nullptr || *dst != nullptr;
}

CacheEntry *entry_new(const krvn::decoder::CacheKey &key) {
  auto *e = static_cast<CacheEntry *>(KRVN_zalloc(sizeof(CacheEntry)));
  if (e == nullptr) return nullptr;
  e->selection = key.selection;
  if (copy_text(key.input_type, &e->input_type) && copy_text(key.input_structure, &e->input_structure) &&
      copy_text(key.keytype, &e->keytype) && copy_text(key.propquery, &e->propquery))
    return e;
  entry_free(e);
  return nullptr;
}

void gather(void *item, void *arg) {
  auto *e = static_cast<CacheEntry *>(item);
  auto **head = static_cast<CacheEntry **>(arg);
  e->next = *head;
  *head = e;
}

void free_gathered(CacheEntry *e) {
  while (e != nullptr) {
    CacheEntry *next = e->next;
    entry_free(e);
    e = next;
  }
}

}  // namespace

namespace krvn::decoder {

int cache_copy_cached(KRVN_LIB_CTX *libctx, const CacheKey &key, const TemplateCopy &copy, KRVN_DECODER_CTX **out) {
  *out = nullptr;
  DecoderCache *cache = cache_of(libctx);
  KRVN_RAISE_RETURN_IF(cache == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, -1);
  KRVN_RAISE_RETURN_IF(!CRYPTO_THREAD_read_lock(cache->lock), ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, -1);
  CacheEntry probe = probe_for(key);
  CacheEntry *found = __atomic_load_n(&cache->last_found, __ATOMIC_ACQUIRE);
  if (found == nullptr || entry_cmp(&probe, found) != 0) {
    found = static_cast<CacheEntry *>(KORVANE_LH_retrieve(cache->table, &probe));
    if (found != nullptr) __atomic_store_n(&cache->last_found, found, __ATOMIC_RELEASE);
  }
  if (found != nullptr) *out = copy.copy(found->templ, copy.arg);
  CRYPTO_THREAD_unlock(cache->lock);
  return found != nullptr ? 1 : 0;
}

KRVN_DECODER_CTX *cache_insert_and_copy(KRVN_LIB_CTX *libctx, const CacheKey &key, KRVN_DECODER_CTX *templ,
                                        const TemplateCopy &copy) {
  DecoderCache *cache = cache_of(libctx);
  CacheEntry *entry = cache != nullptr ? entry_new(key) : nullptr;
  if (entry == nullptr) {
    KRVN_DECODER_CTX_free(templ);
    KRVN_RAISE_RETURN_IF(cache == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, nullptr);
    KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, nullptr);
  }
  // The template outlives the caller's texts: it keeps the entry's copies.
  templ->start_input_type = entry->input_type;
  templ->input_structure = entry->input_structure;
  entry->templ = templ;
  if (!CRYPTO_THREAD_write_lock(cache->lock)) {
    entry_free(entry);
    KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, nullptr);
  }
  auto *cached = static_cast<CacheEntry *>(KORVANE_LH_retrieve(cache->table, entry));
  CacheEntry *unused = nullptr;
  if (cached != nullptr) {
    // Another task built the same template meanwhile: its entry stays.
    unused = entry;
  } else {
    const int errors = KORVANE_LH_error(cache->table);
    KORVANE_LH_insert(cache->table, entry);
    if (KORVANE_LH_error(cache->table) != errors) {
      CRYPTO_THREAD_unlock(cache->lock);
      entry_free(entry);
      KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, nullptr);
    }
    cached = entry;
  }
  KRVN_DECODER_CTX *out = copy.copy(cached->templ, copy.arg);
  CRYPTO_THREAD_unlock(cache->lock);
  entry_free(unused);
  return out;
}

}  // namespace krvn::decoder

extern "C" {

void *krvn_decoder_cache_new(KRVN_LIB_CTX *) {
  auto *cache = static_cast<DecoderCache *>(KRVN_zalloc(sizeof(DecoderCache)));
  if (cache == nullptr) return nullptr;
  cache->lock = CRYPTO_THREAD_lock_new();
  cache->table = KORVANE_LH_new(entry_hash, entry_cmp);
  if (cache->lock == nullptr || cache->table == nullptr) {
    krvn_decoder_cache_free(cache);
    return nullptr;
  }
  return cache;
}

void krvn_decoder_cache_free(void *vcache) {
  auto *cache = static_cast<DecoderCache *>(vcache);
  if (cache == nullptr) return;
  CacheEntry *all = nullptr;
  if (cache->table != nullptr) KORVANE_LH_doall_arg(cache->table, gather, &all);
  free_gathered(all);
  KORVANE_LH_free(cache->table);
  CRYPTO_THREAD_lock_free(cache->lock);
  KRVN_free(cache);
}

int krvn_decoder_cache_flush(KRVN_LIB_CTX *libctx) {
  DecoderCache *cache = cache_of(libctx);
  if (cache == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(!CRYPTO_THREAD_write_lock(cache->lock), ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, 0);
  CacheEntry *all = nullptr;
  __atomic_store_n(&cache->last_found, nullptr, __ATOMIC_RELEASE);
  KORVANE_LH_doall_arg(cache->table, gather, &all);
  KORVANE_LH_flush(cache->table);
  CRYPTO_THREAD_unlock(cache->lock);
  free_gathered(all);
  return 1;
}

}  // extern "C"
