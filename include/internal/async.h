// The async module's stage and clean-up, and what the tests look at.
#ifndef QUORIX_INTERNAL_ASYNC_H
#define QUORIX_INTERNAL_ASYNC_H

#include <stddef.h>

extern "C" {
// Makes the two task-local keys (job context and pool); 0 when either fails.
int krvn_async_init(void);
void krvn_async_deinit(void);
// 1 with the calling task's pool size and maximum when it has a pool, else 0.
int krvn_async_pool_info(size_t *curr_size, size_t *max_size);
}

#endif
