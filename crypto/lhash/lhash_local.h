// The table record, shared by the table operations and the statistics texts.
#ifndef QUORIX_CRYPTO_LHASH_LHASH_LOCAL_H
#define QUORIX_CRYPTO_LHASH_LHASH_LOCAL_H

#include <cstdint>

#include "include/internal/lh_strhash.h"
#include "include/korvane/buffer.h"
#include "include/korvane/lhash.h"

struct krvn_lhash_node {
  void *data;
  krvn_lhash_node *next;
  uint32_t hash;
};

struct korvane_lhash_st {
  krvn_lhash_node **b;
  KORVANE_LH_COMPFUNC comp;
  KORVANE_LH_HASHFUNC hash;
  KORVANE_LH_HASHFUNCTHUNK hashw;
  KORVANE_LH_COMPFUNCTHUNK compw;
  KORVANE_LH_DOALL_FUNC_THUNK daw;
  KORVANE_LH_DOALL_FUNCARG_THUNK daaw;
  uint32_t num_nodes;
  uint32_t num_alloc_nodes;
  uint32_t p;
  uint32_t pmax;
  uint32_t up_load;
  uint32_t down_load;
  uint32_t num_items;
  int32_t error;
};

extern "C" {
// The statistics as text, appended to `out`: 1 when written, 0 when the
// buffer could not grow. A null table writes nothing.
int krvn_lh_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out);
int krvn_lh_node_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out);
int krvn_lh_node_usage_stats_text(const KORVANE_LHASH *lh, BUF_MEM *out);
}

#endif
