// Allocation from the opener's C-runtime pool: a size word ahead of each block.
#ifndef QUORIX_RUNTIME_MEMORY_H
#define QUORIX_RUNTIME_MEMORY_H

#include <cstddef>

extern "C" {
void *frame_rt_malloc(size_t size);
void frame_rt_free(void *memory);
void *frame_rt_realloc(void *memory, size_t size);
}

#endif
