// Allocation from the opener's pools: each task's own, or the shared one
// (runtime/memory.cc); a header ahead of each block.
#ifndef QUORIX_RUNTIME_MEMORY_H
#define QUORIX_RUNTIME_MEMORY_H

#include <cstddef>
#include <cstdint>

// Bound inside the library, like everything it defines: its callers reach
// the allocator directly, without the linkage table, and can end in it.
#define RT_MEMORY_LOCAL __attribute__((visibility("hidden")))

extern "C" {
RT_MEMORY_LOCAL void *rt_malloc(size_t size);
// rt_malloc for a caller that found the current data base already (the
// allocation wrappers read their hooks with it): one look-up per block.
RT_MEMORY_LOCAL void *rt_malloc_at(uintptr_t base, size_t size);
RT_MEMORY_LOCAL void rt_free(void *memory);
RT_MEMORY_LOCAL void *rt_realloc(void *memory, size_t size);
// The calling task lets go of its pool with the current opener, for the
// next task that needs one; its blocks stay valid. Part of a task's stop.
void rt_task_heap_release(void);
// The opener's task pools, made with its runtime and deleted at its end
// (blocks other tasks returned are given back first). 0: a pool could not
// be made, and none is left.
int rt_task_heaps_init(void);
void rt_task_heaps_exit(void);
}

#endif
