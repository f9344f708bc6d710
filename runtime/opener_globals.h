// The runtime's own per-opener globals: the bases this opener knows, the
// libraries it opened for itself and its C-runtime state.
#ifndef QUORIX_RUNTIME_OPENER_GLOBALS_H
#define QUORIX_RUNTIME_OPENER_GLOBALS_H

#include "runtime/library_base.h"
#include "runtime/per_opener.h"
#include "platform/intuition/intuition.h"
#include "platform/locale/locale.h"
#include "platform/utility/utility.h"

// Large blocks the holder freed, kept for its next allocation of the same
// size (runtime/memory.cc).
#define RT_TASK_SPARES 16

// A pool that one task at a time holds for its own allocations
// (runtime/memory.cc).
struct rt_task_heap {
  APTR pool;       // unprotected
  void *returned;  // blocks other tasks freed, for the holder to give back
  int held;
  unsigned char *spares[RT_TASK_SPARES];  // whole blocks, header first; null where none
};

// Tasks beyond these allocate from the shared pool.
#define RT_TASK_POOLS 4

// Every pool of an opener, the shared one and the task pools: its puddle
// size and the threshold above which a block is memory of its own.
#define RT_POOL_PUDDLE 8192
#define RT_POOL_THRESHOLD 4096

struct rt_state {
  APTR pool;
  APTR stream_mutex;
  struct rt_task_heap heaps[RT_TASK_POOLS];
  uint32_t heap_epoch;  // a number no other opener of the process had
  struct List stream_list;
  struct Library *locale_base;
  struct LocaleIFace *ilocale;
  int32_t gmt_offset;  // minutes added to local time to get GMT
};

KRVN_GLOBAL_EXTERN(struct rt_library_base *, rt_master_base);
KRVN_GLOBAL_EXTERN(struct rt_library_base *, rt_opener_base);
KRVN_GLOBAL_EXTERN(struct Library *, UtilityBase);
KRVN_GLOBAL_EXTERN(struct UtilityIFace *, IUtility);
KRVN_GLOBAL_EXTERN(struct Library *, IntuitionBase);
KRVN_GLOBAL_EXTERN(struct IntuitionIFace *, IIntuition);
KRVN_GLOBAL_EXTERN(struct rt_state, rt_crt);

#endif
