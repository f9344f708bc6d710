// The classic hash table. Linear hashing: one bucket is split when an
// insertion finds the load at the upper limit and one merged when a deletion
// finds it at the lower one, so no single operation rehashes the table. The
// stored full hash lets chains be split and walked without calling the
// caller's functions again.

#include <cstring>

#include "crypto/lhash/lhash_local.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

constexpr uint32_t kMinNodes = 16;
constexpr uint32_t kUpLoad = 2 * 256;
constexpr uint32_t kDownLoad = 256;

using ChainNode = krvn_lhash_node;

int default_compare(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

uint32_t default_hash(const void *item) { return KORVANE_LH_strhash(static_cast<const char *>(item)); }

uint32_t load(const KORVANE_LHASH *lh) { return lh->num_items * 256u / lh->num_nodes; }

uint32_t hash_of(const KORVANE_LHASH *lh, const void *key) {
  if (lh->hashw != nullptr) return krvn_call(lh->hashw, key, lh->hash);
  return krvn_call(lh->hash, key);
}

uint32_t bucket_of(const KORVANE_LHASH *lh, uint32_t hash) {
  uint32_t nn = hash % lh->pmax;
  if (nn < lh->p) nn = hash % lh->num_alloc_nodes;
  return nn;
}

// The link that points at the node holding an item equal to `key`, or the
// link at the end of its chain.
ChainNode **get_next_ptr(const KORVANE_LHASH *lh, const void *key, uint32_t *rhash) {
  const uint32_t hash = hash_of(lh, key);
  *rhash = hash;
  ChainNode **ret = &lh->b[bucket_of(lh, hash)];
  for (ChainNode *n = *ret; n != nullptr; n = n->next) {
    if (n->hash == hash) {
      const int c = lh->compw != nullptr ? krvn_call(lh->compw, n->data, key, lh->comp)
                                         : krvn_call(lh->comp, n->data, key);
      if (c == 0) break;
    }
    ret = &n->next;
  }
  return ret;
}

int expand(KORVANE_LHASH *lh) {
  const uint32_t p = lh->p;
  const uint32_t pmax = lh->pmax;
  const uint32_t nni = lh->num_alloc_nodes;
  if (p + 1 >= pmax) {
    // Bucket counts only double while the array size stays within 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(sizeof(ChainNode *)) * nni * 2;
    if (bytes > UINT32_MAX) {
      lh->error++;
      return 0;
    }
    auto *n = static_cast<ChainNode **>(KRVN_realloc(static_cast<void *>(lh->b), static_cast<uint32_t>(bytes)));
    if (n == nullptr) {
      lh->error++;
      return 0;
    }
    lh->b = n;
    std::memset(static_cast<void *>(n + nni), 0, sizeof(ChainNode *) * nni);
    lh->pmax = nni;
    lh->num_alloc_nodes = nni * 2;
    lh->p = 0;
  } else {
    lh->p = p + 1;
  }
  lh->num_nodes++;

  ChainNode **from = &lh->b[p];
  ChainNode **to = &lh->b[p + pmax];
  for (ChainNode *np = *from; np != nullptr; np = *from) {
    if (np->hash % nni != p) {
      *from = np->next;
      np->next = *to;
      *to = np;
    } else {
      from = &np->next;
    }
  }
  return 1;
}

void contract(KORVANE_LHASH *lh) {
  ChainNode *np = lh->b[lh->p + lh->pmax - 1];
  lh->b[lh->p + lh->pmax - 1] = nullptr;
  if (lh->p == 0) {
    auto *n = static_cast<ChainNode **>(
        KRVN_realloc(static_cast<void *>(lh->b), static_cast<uint32_t>(sizeof(ChainNode *) * lh->pmax)));
    if (n == nullptr)
      lh->error++;
    else
      lh->b = n;
    // With a failed shrink the larger array stays; the counts halve anyway,
    // so the table works on the lower half of it.
    lh->num_alloc_nodes /= 2;
    lh->pmax /= 2;
    lh->p = lh->pmax - 1;
  } else {
    lh->p--;
  }
  lh->num_nodes--;

  ChainNode **tail = &lh->b[lh->p];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = np;
}

template <class Visit>
void doall_nodes(KORVANE_LHASH *lh, Visit visit) {
  if (lh == nullptr || lh->b == nullptr) return;
  // Reading the next node first lets a callback remove the item it gets.
  for (uint32_t i = lh->num_nodes; i-- > 0;) {
    for (ChainNode *a = lh->b[i]; a != nullptr;) {
      ChainNode *n = a->next;
      visit(a->data);
      a = n;
    }
  }
}

void free_chains(KORVANE_LHASH *lh) {
  for (uint32_t i = 0; i < lh->num_nodes; ++i) {
    for (ChainNode *n = lh->b[i]; n != nullptr;) {
      ChainNode *next = n->next;
      KRVN_free(n);
      n = next;
    }
    lh->b[i] = nullptr;
  }
}

uint32_t rotl(uint32_t h, unsigned r) { return r == 0 ? h : (h << r) | (h >> (32 - r)); }

template <unsigned Fold>
uint32_t string_hash(const char *c) {
  if (c == nullptr || *c == '\0') return 0;
  uint32_t h = 0;
  uint32_t n = 0x100;
  for (const auto *p = reinterpret_cast<const unsigned char *>(c); *p != 0; ++p, n += 0x100) {
    const uint32_t v = n | (*p & Fold);
    const unsigned r = static_cast<unsigned>(((v >> 2) ^ v) & 15);
    h = rotl(h, r);
    h ^= v * v;
  }
  return h ^ (h >> 16);
}

}  // namespace

extern "C" {

KORVANE_LHASH *KORVANE_LH_new(KORVANE_LH_HASHFUNC h, KORVANE_LH_COMPFUNC c) {
  auto *ret = static_cast<KORVANE_LHASH *>(KRVN_zalloc(sizeof(KORVANE_LHASH)));
  if (ret == nullptr) return nullptr;
  ret->b = static_cast<ChainNode **>(KRVN_zalloc(sizeof(ChainNode *) * kMinNodes));
  if (ret->b == nullptr) {
    KRVN_free(ret);
    return nullptr;
  }
  ret->comp = c == nullptr ? default_compare : c;
  ret->hash = h == nullptr ? default_hash : h;
  ret->num_nodes = kMinNodes / 2;
  ret->num_alloc_nodes = kMinNodes;
  ret->pmax = kMinNodes / 2;
  ret->up_load = kUpLoad;
  ret->down_load = kDownLoad;
  return ret;
}

KORVANE_LHASH *KORVANE_LH_set_thunks(KORVANE_LHASH *lh, KORVANE_LH_HASHFUNCTHUNK hw,
                                     KORVANE_LH_COMPFUNCTHUNK cw, KORVANE_LH_DOALL_FUNC_THUNK daw,
                                     KORVANE_LH_DOALL_FUNCARG_THUNK daaw) {
  if (lh == nullptr) return nullptr;
  lh->compw = cw;
  lh->hashw = hw;
  lh->daw = daw;
  lh->daaw = daaw;
  return lh;
}

void KORVANE_LH_free(KORVANE_LHASH *lh) {
  if (lh == nullptr) return;
  KORVANE_LH_flush(lh);
  KRVN_free(static_cast<void *>(lh->b));
  KRVN_free(lh);
}

void KORVANE_LH_flush(KORVANE_LHASH *lh) {
  if (lh == nullptr) return;
  free_chains(lh);
  lh->num_items = 0;
}

void *KORVANE_LH_insert(KORVANE_LHASH *lh, void *data) {
  lh->error = 0;
  if (lh->up_load <= load(lh) && !expand(lh)) return nullptr;

  uint32_t hash;
  ChainNode **rn = get_next_ptr(lh, data, &hash);
  if (*rn != nullptr) {
    void *ret = (*rn)->data;
    (*rn)->data = data;
    return ret;
  }
  auto *nn = static_cast<ChainNode *>(KRVN_malloc(sizeof(ChainNode)));
  if (nn == nullptr) {
    lh->error++;
    return nullptr;
  }
  nn->data = data;
  nn->next = nullptr;
  nn->hash = hash;
  *rn = nn;
  lh->num_items++;
  return nullptr;
}

void *KORVANE_LH_delete(KORVANE_LHASH *lh, const void *data) {
  lh->error = 0;
  uint32_t hash;
  ChainNode **rn = get_next_ptr(lh, data, &hash);
  if (*rn == nullptr) return nullptr;
  ChainNode *nn = *rn;
  *rn = nn->next;
  void *ret = nn->data;
  KRVN_free(nn);
  lh->num_items--;
  // A down load of 0 switches contraction off outright: with integer loads a
  // nearly empty, wide table would otherwise still reach load 0 and move
  // chains under a walk that is deleting.
  if (lh->num_nodes > kMinNodes && lh->down_load != 0 && lh->down_load >= load(lh)) contract(lh);
  return ret;
}

void *KORVANE_LH_retrieve(KORVANE_LHASH *lh, const void *data) {
  if (lh->error != 0) lh->error = 0;
  uint32_t hash;
  ChainNode **rn = get_next_ptr(lh, data, &hash);
  return *rn == nullptr ? nullptr : (*rn)->data;
}

// A table without adapters (made by KORVANE_LH_new alone) has its walk
// functions called directly rather than through a null adapter.
void KORVANE_LH_doall(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNC func) {
  if (lh == nullptr) return;
  if (lh->daw != nullptr)
    doall_nodes(lh, [lh, func](void *item) { krvn_call(lh->daw, item, func); });
  else
    doall_nodes(lh, [func](void *item) { krvn_call(func, item); });
}

void KORVANE_LH_doall_arg(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG func, void *arg) {
  if (lh == nullptr) return;
  KORVANE_LH_doall_arg_thunk(lh, lh->daaw, func, arg);
}

void KORVANE_LH_doall_arg_thunk(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG_THUNK daaw,
                                KORVANE_LH_DOALL_FUNCARG fn, void *arg) {
  if (lh == nullptr) return;
  if (daaw != nullptr)
    doall_nodes(lh, [daaw, fn, arg](void *item) { krvn_call(daaw, item, arg, fn); });
  else
    doall_nodes(lh, [fn, arg](void *item) { krvn_call(fn, item, arg); });
}

uint32_t KORVANE_LH_strhash(const char *c) { return string_hash<0xFF>(c); }

uint32_t krvn_lh_strcasehash(const char *c) { return string_hash<0xDF>(c); }

uint32_t KORVANE_LH_num_items(const KORVANE_LHASH *lh) { return lh == nullptr ? 0 : lh->num_items; }

int KORVANE_LH_error(KORVANE_LHASH *lh) { return lh->error; }

uint32_t KORVANE_LH_get_down_load(const KORVANE_LHASH *lh) { return lh->down_load; }

void KORVANE_LH_set_down_load(KORVANE_LHASH *lh, uint32_t down_load) { lh->down_load = down_load; }

}  // extern "C"
