// Allocation from the opener's C-runtime pool: a size word ahead of each block.
#ifndef QUORIX_RUNTIME_MEMORY_H
#define QUORIX_RUNTIME_MEMORY_H

#include <cstddef>

extern "C" {
void *rt_malloc(size_t size);
void rt_free(void *memory);
void *rt_realloc(void *memory, size_t size);
}

#endif
