/* Asynchronous jobs and their wait contexts. This system has no fibres:
 * no job can ever start, so ASYNC_start_job answers ASYNC_NO_JOBS and the
 * caller works synchronously; the wait contexts, plain lists of descriptors
 * to wait on, work as everywhere. */
#ifndef KORVANE_ASYNC_H
#define KORVANE_ASYNC_H

#include <stddef.h>

#include "korvane/asyncerr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the calls for running work as pausable jobs and for tracking the descriptors such work
   waits on. A caller hands a function to ASYNC_start_job and branches on the answer; here that is
   the no-jobs code, so the caller runs the function itself. Wait contexts are separate objects:
   descriptors are filed under a key, listed together or as changes, and cleared by the same key. */
typedef struct async_job_st ASYNC_JOB;
typedef struct async_wait_ctx_st ASYNC_WAIT_CTX;
typedef int (*ASYNC_callback_fn)(void *arg);
typedef void *(*ASYNC_stack_alloc_fn)(size_t *num);
typedef void (*ASYNC_stack_free_fn)(void *addr);

/* These codes are not a truth value: failure is 0, while the nonzero ASYNC_NO_JOBS still means
   that the work has not been done. Compare against the names. */
#define ASYNC_ERR 0
#define ASYNC_NO_JOBS 1
#define ASYNC_PAUSE 2
#define ASYNC_FINISH 3

int ASYNC_is_capable(void);
int ASYNC_set_mem_functions(ASYNC_stack_alloc_fn alloc_fn, ASYNC_stack_free_fn free_fn);
void ASYNC_get_mem_functions(ASYNC_stack_alloc_fn *alloc_fn, ASYNC_stack_free_fn *free_fn);

int ASYNC_init_thread(size_t max_size, size_t init_size);
void ASYNC_cleanup_thread(void);

/* As no job starts, func is not run and ret holds no result of it; the caller must call func with
   args itself. */
int ASYNC_start_job(ASYNC_JOB **job, ASYNC_WAIT_CTX *ctx, int *ret, int (*func)(void *), void *args,
                    size_t size);
int ASYNC_pause_job(void);
ASYNC_JOB *ASYNC_get_current_job(void);
ASYNC_WAIT_CTX *ASYNC_get_wait_ctx(ASYNC_JOB *job);
void ASYNC_block_pause(void);
void ASYNC_unblock_pause(void);

ASYNC_WAIT_CTX *ASYNC_WAIT_CTX_new(void);
void ASYNC_WAIT_CTX_free(ASYNC_WAIT_CTX *ctx);
/* The key identifies the entry, so ASYNC_WAIT_CTX_get_fd and ASYNC_WAIT_CTX_clear_fd must be given
   the same pointer. */
int ASYNC_WAIT_CTX_set_wait_fd(ASYNC_WAIT_CTX *ctx, const void *key, int fd, void *custom_data,
                               void (*cleanup)(ASYNC_WAIT_CTX *, const void *, int, void *));
int ASYNC_WAIT_CTX_get_fd(ASYNC_WAIT_CTX *ctx, const void *key, int *fd, void **custom_data);
int ASYNC_WAIT_CTX_get_all_fds(ASYNC_WAIT_CTX *ctx, int *fd, size_t *numfds);
int ASYNC_WAIT_CTX_get_changed_fds(ASYNC_WAIT_CTX *ctx, int *addfd, size_t *numaddfds, int *delfd,
                                   size_t *numdelfds);
int ASYNC_WAIT_CTX_clear_fd(ASYNC_WAIT_CTX *ctx, const void *key);
int ASYNC_WAIT_CTX_set_callback(ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn callback, void *callback_arg);
int ASYNC_WAIT_CTX_get_callback(ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn *callback, void **callback_arg);
int ASYNC_WAIT_CTX_set_status(ASYNC_WAIT_CTX *ctx, int status);
int ASYNC_WAIT_CTX_get_status(ASYNC_WAIT_CTX *ctx);

#ifdef __cplusplus
}
#endif

#endif
