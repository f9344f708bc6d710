/* The forwarders korvane/lhash.h calls when a program calls the toolkit
 * through interface "main"; inline4/quorix.h defines them. */
/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and
 * the public headers; do not edit. */
#ifndef KORVANE_LHASH_FORWARD_H
#define KORVANE_LHASH_FORWARD_H

#include "korvane/lhash.h"

#ifdef QUORIX_INTERFACE_CALLS
static inline KORVANE_LHASH *quorix_KORVANE_LH_new_(KORVANE_LH_HASHFUNC h, KORVANE_LH_COMPFUNC c);
static inline void quorix_KORVANE_LH_free_(KORVANE_LHASH *lh);
static inline void *quorix_KORVANE_LH_insert_(KORVANE_LHASH *lh, void *data);
static inline void *quorix_KORVANE_LH_delete_(KORVANE_LHASH *lh, const void *data);
static inline void *quorix_KORVANE_LH_retrieve_(KORVANE_LHASH *lh, const void *data);
static inline void quorix_KORVANE_LH_doall_(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNC func);
static inline void quorix_KORVANE_LH_doall_arg_(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG func, void *arg);
static inline uint32_t quorix_KORVANE_LH_strhash_(const char *c);
static inline uint32_t quorix_KORVANE_LH_num_items_(const KORVANE_LHASH *lh);
static inline void quorix_KORVANE_LH_stats_bio_(const KORVANE_LHASH *lh, BIO *out);
static inline void quorix_KORVANE_LH_node_stats_bio_(const KORVANE_LHASH *lh, BIO *out);
static inline void quorix_KORVANE_LH_node_usage_stats_bio_(const KORVANE_LHASH *lh, BIO *out);
static inline int quorix_KORVANE_LH_error_(KORVANE_LHASH *lh);
static inline uint32_t quorix_KORVANE_LH_get_down_load_(const KORVANE_LHASH *lh);
static inline void quorix_KORVANE_LH_set_down_load_(KORVANE_LHASH *lh, uint32_t down_load);
static inline void quorix_KORVANE_LH_flush_(KORVANE_LHASH *lh);
static inline KORVANE_LHASH *quorix_KORVANE_LH_set_thunks_(KORVANE_LHASH *lh, KORVANE_LH_HASHFUNCTHUNK hw, KORVANE_LH_COMPFUNCTHUNK cw, KORVANE_LH_DOALL_FUNC_THUNK daw, KORVANE_LH_DOALL_FUNCARG_THUNK daaw);
static inline void quorix_KORVANE_LH_doall_arg_thunk_(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG_THUNK daaw, KORVANE_LH_DOALL_FUNCARG fn, void *arg);
#endif

#endif
