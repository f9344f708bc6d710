// A hash table for data read far more often than written. Lookups walk a
// published array of cache-line neighbourhoods; writers replace entries or
// the whole array and leave the old memory to the next synchronize of the
// table's read-copy-update lock. Keys are byte strings with a 64-bit hash.
#ifndef QUORIX_INTERNAL_HASHTABLE_H
#define QUORIX_INTERNAL_HASHTABLE_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

extern "C" {

typedef struct ht_internal_st HT;

typedef struct ht_key_header_st {
  size_t keysize;
  uint8_t *keybuf;
} HT_KEY;

typedef struct ht_value_st {
  void *value;
  uintptr_t *type_id;
  HT_KEY key;
} HT_VALUE;

typedef struct ht_value_list_st {
  size_t list_len;
  HT_VALUE **list;
} HT_VALUE_LIST;

typedef void (*krvn_ht_free_fn)(HT_VALUE *obj);
typedef uint64_t (*krvn_ht_hash_fn)(uint8_t *key, size_t keylen);
// The form a 68k caller's hash function has: 32 bits, taken sign-extended.
typedef int32_t (*krvn_ht_hash68k_fn)(uint8_t *key, uint32_t keylen);
typedef int (*krvn_ht_walk_fn)(HT_VALUE *obj, void *arg);

typedef struct ht_config_st {
  KRVN_LIB_CTX *ctx;
  krvn_ht_free_fn ht_free_fn;
  krvn_ht_hash_fn ht_hash_fn;
  size_t init_neighborhoods;
  uint32_t collision_check;
  uint32_t lockless_reads;
} HT_CONFIG;

HT *krvn_ht_new(const HT_CONFIG *conf);
void krvn_ht_free(HT *htable);
int krvn_ht_flush(HT *htable);
size_t krvn_ht_count(HT *htable);
// 1 inserted (or replaced, when olddata is given), 0 refused, -1 no room.
int krvn_ht_insert(HT *htable, HT_KEY *key, HT_VALUE *data, HT_VALUE **olddata);
HT_VALUE *krvn_ht_get(HT *htable, HT_KEY *key);
int krvn_ht_delete(HT *htable, HT_KEY *key);
void krvn_ht_foreach_until(HT *htable, krvn_ht_walk_fn cb, void *arg);
HT_VALUE_LIST *krvn_ht_filter(HT *htable, size_t max_len, krvn_ht_walk_fn filter, void *arg);
void krvn_ht_value_list_free(HT_VALUE_LIST *list);
void krvn_ht_read_lock(HT *htable);
void krvn_ht_read_unlock(HT *htable);
void krvn_ht_write_lock(HT *htable);
void krvn_ht_write_unlock(HT *htable);
uint64_t krvn_fnv1a_hash(uint8_t *key, size_t len);
// A hash of four bytes a step in 32-bit words, for keys of varying length
// that a 32-bit processor hashes often; its upper 32 bits are zero.
uint64_t krvn_ht_word_hash(uint8_t *key, size_t len);
}

#endif
